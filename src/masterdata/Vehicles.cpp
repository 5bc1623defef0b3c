#include "masterdata/Vehicles.h"

#include <cmath>

namespace Vehicles
{

QString kmText(double km)
{
    return QString::number(km, 'f', km == std::floor(km) ? 0 : 1);
}

bool toNumber(const QVariant& v, double* out)
{
    if (!v.isValid() || v.isNull())
        return false;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok)
        *out = d;
    return ok;
}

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
