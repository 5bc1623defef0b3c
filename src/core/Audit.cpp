#include "core/Audit.h"

#include "core/Clock.h"
#include "core/Rights.h"
#include "core/uSys.h"

namespace Audit
{

QString change(const QString& before, const QString& after)
{
    if (before.isEmpty())
        return after;
    if (after.isEmpty())
        return before;
    return before + QStringLiteral(" → ") + after;
}

bool record(const QString& operation, const QString& object, const QString& detail)
{
    return recordAs(Rights::currentUser(), operation, object, detail);
}

bool recordAs(const QString& user, const QString& operation, const QString& object, const QString& detail)
{
    return ExecSql(QStringLiteral("INSERT INTO RZ (RZSJ, YHMC, CZ, DX, NR) VALUES (?, ?, ?, ?, ?)"),
        { DateTimeText(Clock::now()), user, operation, object, detail });
}

} // namespace Audit
