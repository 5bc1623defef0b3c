#include "masterdata/CustomerSearch.h"

#include "core/Messages.h"
#include "core/uSys.h"
#include "store/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace MasterData
{

namespace
{

const QChar kLineBreak = QLatin1Char('\n');

// Runs a statement with its values bound; on failure shows it with the database's text.
bool run(QSqlQuery& q, const QString& sql, const QVariantList& params)
{
    q.setForwardOnly(true);
    bool ok = q.prepare(Store::dialect(sql));
    if (ok) {
        for (const QVariant& p : params)
            q.addBindValue(p);
        ok = q.exec();
    }
    if (!ok)
        Messages::show(sql + QLatin1Char('\n') + q.lastError().text());
    return ok;
}

// LIKE pattern for text found at the start of one of the values of a search column (each value on its
// own line).
QString startsAValue(const QString& typed)
{
    const QString contains = LikeContains(typed); // "%" + escaped + "%"
    return QLatin1Char('%') + kLineBreak + contains.mid(1);
}

QString startsWith(const QString& typed)
{
    return LikeContains(typed).mid(1);
}

QString placeholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// The vehicles of the customers in `hits`, in the order they were added.
bool readVehicles(QList<CustomerHit>* hits)
{
    if (hits->isEmpty())
        return true;
    QVariantList codes;
    for (const CustomerHit& h : *hits)
        codes << h.khbh;
    QSqlQuery q(Store::connection());
    if (!run(q,
            QStringLiteral("SELECT KHBH, CLBH, CPHM FROM CL WHERE KHBH IN (%1) ORDER BY ID")
                .arg(placeholders(int(codes.size()))),
            codes))
        return false;
    while (q.next()) {
        const QString khbh = q.value(0).toString();
        for (CustomerHit& h : *hits)
            if (h.khbh == khbh)
                h.vehicles.append({ q.value(1).toString(), q.value(2).toString() });
    }
    return true;
}

} // namespace

QString CustomerHit::plates() const
{
    QStringList p;
    for (const Vehicle& v : vehicles)
        p << v.cphm;
    return p.join(QLatin1Char(' '));
}

QString CustomerHit::vehicleToPick() const
{
    if (!matchedClbh.isEmpty())
        return matchedClbh;
    return vehicles.size() == 1 ? vehicles.first().clbh : QString();
}

QString TooLongMessage(const QString& caption, const QString& text)
{
    if (text.size() <= TextMax)
        return {};
    return QStringLiteral("%1不能超过%2个字符").arg(caption).arg(TextMax);
}

bool FindCustomers(const QString& typed, QList<CustomerHit>* hits, int limit)
{
    hits->clear();
    const QString t = SearchText(typed);
    if (t.isEmpty() || t.size() > TextMax)
        return true;
    const QString contains = LikeContains(t);
    const QString first = startsWith(t);
    const QString later = startsAValue(t);
    // The search text holds the name first: ordering by it orders by name. SQLite's LIKE ignores the
    // case of Latin letters. Initials of a name's less likely reading (长城 by zc) come after the rest.
    QSqlQuery q(Store::connection());
    if (!run(q,
            QStringLiteral("SELECT K.KHBH, K.KHMC, K.DH, K.LXR FROM (SELECT KHBH, CASE WHEN KHNR LIKE ? ESCAPE '\\' OR "
                           "KHNR LIKE ? "
                           "ESCAPE '\\' OR CPNR LIKE ? ESCAPE '\\' OR CPNR LIKE ? ESCAPE '\\' THEN 0 "
                           "WHEN KHNR LIKE ? ESCAPE '\\' OR CPNR LIKE ? ESCAPE '\\' THEN 1 ELSE 2 END AS R, "
                           "KHNR FROM KHSS "
                           "WHERE KHNR LIKE ? ESCAPE '\\' OR CPNR LIKE ? ESCAPE '\\' OR PYNR LIKE ? ESCAPE '\\' OR "
                           "PYNR LIKE ? ESCAPE '\\' ORDER BY R, KHNR, KHBH LIMIT ?) S "
                           "JOIN KH K ON K.KHBH=S.KHBH ORDER BY S.R, S.KHNR, S.KHBH"),
            { first, later, first, later, contains, contains, contains, contains, first, later, limit }))
        return false;
    while (q.next()) {
        CustomerHit h;
        h.khbh = q.value(0).toString();
        h.khmc = q.value(1).toString();
        h.dh = q.value(2).toString();
        h.lxr = q.value(3).toString();
        hits->append(h);
    }
    if (!readVehicles(hits))
        return false;
    for (CustomerHit& h : *hits) {
        const bool byCustomer = h.khmc.contains(t, Qt::CaseInsensitive) || h.dh.contains(t, Qt::CaseInsensitive)
            || h.lxr.contains(t, Qt::CaseInsensitive) || h.khbh.contains(t, Qt::CaseInsensitive);
        if (byCustomer)
            continue;
        QString matched;
        int n = 0;
        for (const Vehicle& v : h.vehicles)
            if (v.cphm.contains(t, Qt::CaseInsensitive)) {
                matched = v.clbh;
                ++n;
            }
        if (n == 1)
            h.matchedClbh = matched;
    }
    return true;
}

bool CustomerByCode(const QString& khbh, CustomerHit* hit)
{
    *hit = CustomerHit();
    if (khbh.isEmpty())
        return false;
    QSqlQuery q(Store::connection());
    if (!run(q, QStringLiteral("SELECT KHBH, KHMC, DH, LXR FROM KH WHERE KHBH=?"), { khbh }) || !q.next())
        return false;
    QList<CustomerHit> one { CustomerHit {
        q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), {}, {} } };
    if (!readVehicles(&one))
        return false;
    *hit = one.first();
    return true;
}

bool FindVehicles(const QString& typed, const QString& khbh, QList<VehicleHit>* hits, int limit)
{
    hits->clear();
    const QString t = SearchText(typed);
    if (t.isEmpty() || t.size() > TextMax)
        return true;
    QString where = QStringLiteral("C.CPHM LIKE ? ESCAPE '\\'");
    QVariantList params { LikeContains(t) };
    if (!khbh.isEmpty()) {
        where += QStringLiteral(" AND C.KHBH=?");
        params << khbh;
    }
    params << startsWith(t) << limit;
    QSqlQuery q(Store::connection());
    if (!run(q,
            QStringLiteral("SELECT C.KHBH, C.CLBH, C.CPHM, (SELECT KHMC FROM KH WHERE KH.KHBH=C.KHBH) FROM CL C "
                           "WHERE %1 ORDER BY CASE WHEN C.CPHM LIKE ? ESCAPE '\\' THEN 0 ELSE 1 END, C.CPHM, C.ID "
                           "LIMIT ?")
                .arg(where),
            params))
        return false;
    while (q.next())
        hits->append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString() });
    return true;
}

bool VehiclesWithPlate(const QString& plate, qint64 exceptId, QList<VehicleHit>* hits)
{
    hits->clear();
    const QString p = plate.trimmed();
    if (p.isEmpty())
        return true;
    // Plates are kept in capitals; one typed in small letters is the same plate. Both are looked up by
    // the plate index.
    QSqlQuery q(Store::connection());
    if (!run(q,
            QStringLiteral("SELECT C.KHBH, C.CLBH, C.CPHM, (SELECT KHMC FROM KH WHERE KH.KHBH=C.KHBH) FROM CL C "
                           "WHERE C.CPHM IN (?, ?, ?) AND C.ID<>? ORDER BY C.ID"),
            { p, p.toUpper(), p.toLower(), exceptId }))
        return false;
    while (q.next())
        hits->append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString() });
    return true;
}

bool CustomersNamed(const QString& name, const QString& phone, qint64 exceptId, QList<CustomerHit>* hits)
{
    hits->clear();
    const QString n = name.trimmed();
    const QString d = phone.trimmed();
    if (n.isEmpty())
        return true;
    QSqlQuery q(Store::connection());
    if (!run(q,
            QStringLiteral(
                "SELECT KHBH, KHMC, DH, LXR FROM KH WHERE KHMC=? AND COALESCE(DH,'')=? AND ID<>? ORDER BY ID"),
            { n, d, exceptId }))
        return false;
    while (q.next())
        hits->append(CustomerHit {
            q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), {}, {} });
    return readVehicles(hits);
}

QString SameCustomerQuestion(const CustomerHit& existing)
{
    QString who = existing.khmc;
    if (!existing.dh.isEmpty())
        who += QStringLiteral("，电话 ") + existing.dh;
    if (!existing.vehicles.isEmpty())
        who += QStringLiteral("，车牌 ") + existing.plates();
    return QStringLiteral("已有同名同电话的客户（编号 %1）：%2。\n\n按“确定”改用这个客户，按“取消”仍然新建。")
        .arg(existing.khbh, who);
}

QString SamePlateQuestion(const VehicleHit& existing, bool offerIt)
{
    const QString owner = QStringLiteral("车牌号码 %1 已登记在客户 %2（编号 %3）名下。\n\n")
                              .arg(existing.cphm, existing.khmc, existing.khbh);
    return owner
        + (offerIt ? QStringLiteral("按“确定”改用这辆车，按“取消”仍然新建。")
                   : QStringLiteral("按“确定”仍然新建，按“取消”返回修改车牌号码。"));
}

} // namespace MasterData
