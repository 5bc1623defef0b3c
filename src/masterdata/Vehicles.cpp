/*
 * Reads mileages from stored or typed values, words them in kilometres, and refuses or questions
 * the ones that cannot stand.
 */
#include "masterdata/Vehicles.h"

#include "core/Messages.h"
#include "core/Rights.h"

#include <cmath>

namespace Vehicles
{

QString kmText(double km)
{
    // A value equal to its own floor is whole: 12000 gives "12000", 12000.5 gives "12000.5".
    return QString::number(km, 'f', km == std::floor(km) ? 0 : 1);
}

bool toNumber(const QVariant& v, double* out)
{
    if (!v.isValid() || v.isNull())
        return false;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    // On failure *out keeps what it had, so callers initialise their variable.
    if (ok)
        *out = d;
    return ok;
}

bool confirmLowerMileage(double typed, double recorded)
{
    const QString told = QStringLiteral("进厂里程 %1 公里小于该车已记录的行驶里程 %2 公里")
                             .arg(QString::number(typed, 'f', 0), QString::number(recorded, 'f', 0));
    if (Rights::currentRole() == Rights::Role::Technician) {
        Messages::show(told + QStringLiteral("，请重新输入（换过里程表请由前台录入）"));
        return false;
    }
    return Messages::confirmTitled(QStringLiteral("进厂里程"),
        told + QStringLiteral("。\n是否换过里程表？\n确定：按新里程表记录这个里程；取消：回去修改进厂里程"));
}

// Without a readable current mileage there is no lower limit: 5000 passes beside an empty one, but
// is refused beside 5000 or 6000. An empty next mileage passes, as the field is optional.
QString checkNextServiceKm(const QVariant& nextKm, const QVariant& currentKm)
{
    if (!nextKm.isValid() || nextKm.isNull() || nextKm.toString().trimmed().isEmpty())
        return QString();
    double next = 0, current = 0;
    if (!toNumber(nextKm, &next))
        return QStringLiteral("下次保养里程必须是数字，请重新输入");
    // At the current mileage the service would be due at once.
    if (toNumber(currentKm, &current) && next <= current)
        return QStringLiteral("下次保养里程（%1 公里）必须大于当前行驶里程（%2 公里），请重新输入")
            .arg(kmText(next), kmText(current));
    return QString();
}

} // namespace Vehicles
