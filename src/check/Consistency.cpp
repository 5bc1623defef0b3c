#include "check/Consistency.h"

#include "core/Money.h"
#include "stock/StockLogic.h"
#include "store/AuditChain.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>

namespace Consistency
{

namespace
{

class Checker
{
public:
    Checker(QSqlDatabase db, int perCheck)
        : m_db(db)
        , m_perCheck(std::max(perCheck, 1))
    {
    }

    QStringList faults() const { return m_faults; }

    // Each row the statement returns is one fault: its columns joined, then `what`.
    void rows(const QString& name, const QString& sql, const QString& what)
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            failed(name, q);
            return;
        }
        int n = 0;
        while (q.next()) {
            QStringList key;
            for (int i = 0; i < q.record().count(); ++i)
                key << q.value(i).toString();
            if (++n <= m_perCheck)
                m_faults << QStringLiteral("%1 %2: %3").arg(name, key.join(QLatin1Char('/')), what);
        }
        more(name, n);
    }

    void fault(const QString& name, int* n, const QString& text)
    {
        if (++*n <= m_perCheck)
            m_faults << name + QLatin1Char(' ') + text;
    }
    void more(const QString& name, int n)
    {
        if (n > m_perCheck)
            m_faults << QStringLiteral("%1: %2 more").arg(name).arg(n - m_perCheck);
    }
    void failed(const QString& name, const QSqlQuery& q)
    {
        m_faults << QStringLiteral("%1: cannot be checked: %2").arg(name, q.lastError().text());
    }

    QSqlDatabase m_db;

private:
    int m_perCheck;
    QStringList m_faults;
};

// Both directions of a table kept from others: rows the sources give that the table lacks or holds
// otherwise, and rows the table holds that the sources do not give. A kept row whose figures are all
// zero stands for no row (what is left when its last source row went).
void sameRows(Checker& c, const QString& name, const QString& derived, const QString& kept, const QString& keys,
    const QString& nonZero, const QString& what)
{
    const QString sources = QStringLiteral("SELECT * FROM (%1) AS S").arg(derived);
    const QString table = QStringLiteral("SELECT * FROM (%1) AS K WHERE %2").arg(kept, nonZero);
    c.rows(name, QStringLiteral("SELECT %1 FROM (%2 EXCEPT %3) AS D").arg(keys, sources, table), what);
    c.rows(name, QStringLiteral("SELECT %1 FROM (%2 EXCEPT %3) AS D").arg(keys, table, sources), what);
}

void orderTotals(Checker& c)
{
    sameRows(c, QStringLiteral("WXTJ"),
        QStringLiteral("SELECT COALESCE(ZDRQ,'') AS ZDRQ, COALESCE(SKZT,'') AS SKZT, COUNT(*) AS N, "
                       "COALESCE(SUM(HJJE),0) AS HJJE, COALESCE(SUM(YSJE),0) AS YSJE, COALESCE(SUM(YHJE),0) AS YHJE, "
                       "COALESCE(SUM(SSJE),0) AS SSJE, COALESCE(SUM(QKJE),0) AS QKJE, COALESCE(SUM(HZJE),0) AS HZJE "
                       "FROM WX GROUP BY COALESCE(ZDRQ,''), COALESCE(SKZT,'')"),
        QStringLiteral("SELECT ZDRQ, SKZT, N, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE FROM WXTJ"),
        QStringLiteral("ZDRQ, SKZT"),
        QStringLiteral("N<>0 OR HJJE<>0 OR YSJE<>0 OR YHJE<>0 OR SSJE<>0 OR QKJE<>0 OR HZJE<>0"),
        QStringLiteral("the day's order totals differ from its orders"));
}

void receiptTotals(Checker& c)
{
    // A reversal counts under the kind of the receipt it takes back.
    sameRows(c, QStringLiteral("SKTJ"),
        QStringLiteral("SELECT COALESCE(S.SKRQ,'') AS SKRQ, COALESCE(S.FKBH,'') AS FKBH, CASE WHEN S.SKLB='3' THEN "
                       "COALESCE(O.SKLB,'') ELSE COALESCE(S.SKLB,'') END AS SKLB, COUNT(*) AS N, "
                       "COALESCE(SUM(S.SK),0) AS SK, COALESCE(SUM(S.QK),0) AS QK, COALESCE(SUM(S.HZ),0) AS HZ "
                       "FROM SK AS S LEFT JOIN SK AS O ON O.SKBH=S.YSKBH GROUP BY COALESCE(S.SKRQ,''), "
                       "COALESCE(S.FKBH,''), CASE WHEN S.SKLB='3' THEN COALESCE(O.SKLB,'') ELSE COALESCE(S.SKLB,'') END"),
        QStringLiteral("SELECT SKRQ, FKBH, SKLB, N, SK, QK, HZ FROM SKTJ"), QStringLiteral("SKRQ, FKBH, SKLB"),
        QStringLiteral("N<>0 OR SK<>0 OR QK<>0 OR HZ<>0"), QStringLiteral("the day's receipt totals differ from its receipts"));
}

// The reports' tables: the vehicles of each month and year and their count, each vehicle's first and
// last order date, each customer's debt.
void reportTotals(Checker& c)
{
    const QString pairs = QStringLiteral(
        "SELECT substr(ZDRQ,1,7) AS QJ, CLBH, COUNT(*) AS N FROM WX WHERE COALESCE(CLBH,'')<>'' AND ZDRQ IS NOT NULL "
        "GROUP BY substr(ZDRQ,1,7), CLBH UNION ALL SELECT substr(ZDRQ,1,4), CLBH, COUNT(*) FROM WX WHERE "
        "COALESCE(CLBH,'')<>'' AND ZDRQ IS NOT NULL GROUP BY substr(ZDRQ,1,4), CLBH");
    sameRows(c, QStringLiteral("CLQJ"), pairs, QStringLiteral("SELECT QJ, CLBH, N FROM CLQJ"), QStringLiteral("QJ, CLBH"),
        QStringLiteral("N<>0"), QStringLiteral("the vehicle's orders of the period differ from its orders"));
    sameRows(c, QStringLiteral("CLTJ"), QStringLiteral("SELECT QJ, COUNT(*) AS CLS FROM (%1) AS P GROUP BY QJ").arg(pairs),
        QStringLiteral("SELECT QJ, CLS FROM CLTJ"), QStringLiteral("QJ"), QStringLiteral("CLS<>0"),
        QStringLiteral("the period's count of vehicles differs from its orders"));
    sameRows(c, QStringLiteral("CLFW"),
        QStringLiteral("SELECT CLBH, MIN(ZDRQ) AS SCRQ, MAX(ZDRQ) AS ZJRQ FROM WX WHERE COALESCE(CLBH,'')<>'' AND "
                       "ZDRQ IS NOT NULL GROUP BY CLBH"),
        QStringLiteral("SELECT CLBH, SCRQ, ZJRQ FROM CLFW"), QStringLiteral("CLBH"), QStringLiteral("1=1"),
        QStringLiteral("the vehicle's first or last order date differs from its orders"));
    sameRows(c, QStringLiteral("KHQK"),
        QStringLiteral("SELECT COALESCE(KHBH,'') AS KHBH, COUNT(*) AS DS, SUM(QKJE) AS QKJE, MIN(ZDRQ) AS ZZRQ FROM WX "
                       "WHERE SKZT='2' AND COALESCE(QKJE,0)<>0 GROUP BY COALESCE(KHBH,'')"),
        QStringLiteral("SELECT KHBH, DS, QKJE, ZZRQ FROM KHQK"), QStringLiteral("KHBH"), QStringLiteral("DS<>0 OR QKJE<>0"),
        QStringLiteral("the customer's debt differs from its owing orders"));
}

void orders(Checker& c)
{
    c.rows(QStringLiteral("WX"),
        QStringLiteral("SELECT W.ZDBH FROM WX AS W LEFT JOIN (SELECT ZDBH, SUM(JE) AS JE FROM WXL GROUP BY ZDBH) AS L "
                       "ON L.ZDBH=W.ZDBH WHERE COALESCE(W.HJJE,0)<>COALESCE(L.JE,0)"),
        QStringLiteral("合计金额 is not the sum of its lines"));
    // What the order says was received and written off is what its receipts say; what is owed is the rest.
    c.rows(QStringLiteral("WX"),
        QStringLiteral("SELECT W.ZDBH FROM WX AS W LEFT JOIN (SELECT YDBH, SUM(SK) AS SK, SUM(COALESCE(HZ,0)) AS HZ "
                       "FROM SK GROUP BY YDBH) AS S ON S.YDBH=W.ZDBH WHERE COALESCE(W.SSJE,0)<>COALESCE(S.SK,0) "
                       "OR COALESCE(W.HZJE,0)<>COALESCE(S.HZ,0)"),
        QStringLiteral("实收金额 or 坏账金额 differs from its receipts"));
    c.rows(QStringLiteral("WX"),
        QStringLiteral("SELECT ZDBH FROM WX WHERE COALESCE(SKZT,'')<>'1' AND (COALESCE(QKJE,0)<>COALESCE(YSJE,0)-"
                       "COALESCE(SSJE,0)-COALESCE(HZJE,0) OR COALESCE(YSJE,0)+COALESCE(YHJE,0)<>COALESCE(HJJE,0) "
                       "OR (COALESCE(QKJE,0)=0) <> (SKZT='3'))"),
        QStringLiteral("欠款金额, 应收金额 or 收款状态 do not follow from its figures"));
    c.rows(QStringLiteral("WX"),
        QStringLiteral("SELECT ZDBH FROM WX WHERE COALESCE(SKZT,'')='1' AND (COALESCE(SSJE,0)<>0 OR "
                       "COALESCE(QKJE,0)<>0 OR COALESCE(HZJE,0)<>0)"),
        QStringLiteral("uncollected, yet it has money received, owed or written off"));
    // The technicians' shares of a line make it whole.
    c.rows(QStringLiteral("WXLJS"),
        QStringLiteral("SELECT J.WXLID FROM WXLJS AS J LEFT JOIN WXL AS L ON L.ID=J.WXLID GROUP BY J.WXLID "
                       "HAVING SUM(J.FE)<>%1 OR MAX(COALESCE(L.ZDBH,''))<>MAX(J.ZDBH) OR MIN(COALESCE(L.ZDBH,''))<>MIN(J.ZDBH)")
            .arg(Rate::Scale),
        QStringLiteral("the technicians' shares of the line do not add up to 100% or name another order"));
}

// The workshop: every order is somewhere on the floor; where it is is the last move its ledger records;
// only a delivered car has a delivery time, only a waiting one says what for; a technician's clock runs
// on one car at a time and never backwards; one change counter.
void workshop(Checker& c)
{
    c.rows(QStringLiteral("WX"),
        QStringLiteral("SELECT ZDBH FROM WX WHERE GZZT NOT IN ('接车','派工','维修中','待料','质检','完工','交车')"),
        QStringLiteral("工作状态 is no work status"));
    c.rows(QStringLiteral("GZZTLS"),
        QStringLiteral("SELECT W.ZDBH FROM WX AS W JOIN GZZTLS AS L ON L.ZDBH=W.ZDBH WHERE L.ID=(SELECT MAX(ID) FROM "
                       "GZZTLS WHERE ZDBH=W.ZDBH) AND COALESCE(L.GZZT,'')<>COALESCE(W.GZZT,'')"),
        QStringLiteral("工作状态 is not the last move of its ledger"));
    c.rows(QStringLiteral("GZZTLS"), QStringLiteral("SELECT L.ZDBH FROM GZZTLS AS L LEFT JOIN WX AS W ON W.ZDBH=L.ZDBH WHERE W.ID IS NULL"),
        QStringLiteral("a status move of an order that does not exist"));
    c.rows(QStringLiteral("WX"),
        QStringLiteral("SELECT ZDBH FROM WX WHERE (JCSJ IS NOT NULL AND GZZT<>'交车') OR (DLBZ IS NOT NULL AND GZZT<>'待料')"),
        QStringLiteral("a delivery time without 交车, or a part awaited without 待料"));
    c.rows(QStringLiteral("BGJL"),
        QStringLiteral("SELECT YGBH FROM BGJL WHERE JSSJ IS NULL GROUP BY YGBH HAVING COUNT(*)>1"),
        QStringLiteral("the technician's clock runs on more than one car"));
    c.rows(QStringLiteral("BGJL"),
        QStringLiteral("SELECT B.ID FROM BGJL AS B LEFT JOIN WX AS W ON W.ZDBH=B.ZDBH WHERE W.ID IS NULL OR "
                       "(B.JSSJ IS NOT NULL AND (B.JSSJ<B.KSSJ OR B.SC IS NULL OR B.SC<0)) OR (B.JSSJ IS NULL AND B.SC IS NOT NULL)"),
        QStringLiteral("a clock of no order, ending before it started or without its seconds"));
    c.rows(QStringLiteral("BDJS"), QStringLiteral("SELECT COUNT(*) FROM BDJS HAVING COUNT(*)<>1"),
        QStringLiteral("the workshop's change counter is not one row"));
}

// KHSS: one row per customer, its name, pinyin, phone, code and contact, and the plates of its vehicles.
void customerSearch(Checker& c)
{
    const QString name = QStringLiteral("KHSS");
    QHash<QString, QStringList> plates;
    {
        QSqlQuery q(c.m_db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT KHBH, CPHM FROM CL WHERE KHBH IS NOT NULL AND CPHM IS NOT NULL"))) {
            c.failed(name, q);
            return;
        }
        while (q.next())
            plates[q.value(0).toString()] << q.value(1).toString();
    }
    QHash<QString, QPair<QString, QStringList>> kept;
    {
        QSqlQuery q(c.m_db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT KHBH, KHNR, CPNR, COALESCE(PYNR,'') FROM KHSS"))) {
            c.failed(name, q);
            return;
        }
        while (q.next()) {
            QStringList p = q.value(2).isNull() ? QStringList() : q.value(2).toString().split(QLatin1Char('\n'));
            p.sort();
            kept.insert(q.value(0).toString(), { q.value(1).toString() + QLatin1Char('\t') + q.value(3).toString(), p });
        }
    }
    QSqlQuery q(c.m_db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT KHBH, KHMC, PYJM, DH, LXR, COALESCE(PYQT,'') FROM KH WHERE KHBH IS NOT NULL"))) {
        c.failed(name, q);
        return;
    }
    int n = 0;
    int customers = 0;
    while (q.next()) {
        ++customers;
        const QString khbh = q.value(0).toString();
        const QString text = QStringList { q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), khbh,
            q.value(4).toString() }
                                 .join(QLatin1Char('\n'))
            + QLatin1Char('\t') + q.value(5).toString();
        QStringList p = plates.value(khbh);
        p.sort();
        const auto it = kept.constFind(khbh);
        if (it == kept.constEnd())
            c.fault(name, &n, khbh + QStringLiteral(": the customer has no search row"));
        else if (it->first != text)
            c.fault(name, &n, khbh + QStringLiteral(": the search row's text is not the customer's"));
        else if (it->second != p)
            c.fault(name, &n, khbh + QStringLiteral(": the search row's plates are not the customer's vehicles'"));
    }
    // No search row is newer than the count of changes that a search in memory reads up to.
    {
        QSqlQuery newer(c.m_db);
        if (!newer.exec(QStringLiteral("SELECT COUNT(*) FROM KHSS WHERE BB > (SELECT MAX(BB) FROM SSBB)")) || !newer.next())
            c.failed(name, newer);
        else if (newer.value(0).toLongLong() > 0)
            c.fault(name, &n, QStringLiteral("%1 search rows newer than the count of changes").arg(newer.value(0).toLongLong()));
    }
    if (kept.size() > customers)
        c.fault(name, &n, QStringLiteral("%1 search rows of customers that do not exist").arg(kept.size() - customers));
    c.more(name, n);
}

// The stock ledger: each movement starts where the part's last one ended, and the part's stock and
// moving-average cost are where its ledger leaves them.
void stock(Checker& c)
{
    const QString name = QStringLiteral("KCLS");
    struct Part {
        qint64 onHand = 0;
        Money average;
        bool averageKnown = false; // from a purchase into an empty shelf on
        qint64 rows = 0;
    };
    QHash<QString, Part> parts;
    int n = 0;
    {
        QSqlQuery q(c.m_db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT ID, XMBH, LX, SL, QCSL, QMSL, DJ FROM KCLS ORDER BY ID"))) {
            c.failed(name, q);
            return;
        }
        while (q.next()) {
            Part& p = parts[q.value(1).toString()];
            const qint64 sl = q.value(3).toLongLong();
            const qint64 before = q.value(4).toLongLong();
            const qint64 after = q.value(5).toLongLong();
            if (before != p.onHand || after != before + sl || sl == 0)
                c.fault(name, &n,
                    QStringLiteral("%1 (%2): the movement does not follow the one before it")
                        .arg(q.value(0).toString(), q.value(1).toString()));
            if (q.value(2).toString() == Stock::moveCode(Stock::Move::Purchase)) {
                if (before <= 0)
                    p.averageKnown = true;
                p.average = Stock::movingAverage(before, p.average, sl, Money::fromVariant(q.value(6)));
            }
            p.onHand = after;
            ++p.rows;
        }
    }
    QSqlQuery q(c.m_db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT XMBH, KCSL, CBJ FROM XM"))) {
        c.failed(name, q);
        return;
    }
    while (q.next()) {
        const QString xmbh = q.value(0).toString();
        const Part p = parts.value(xmbh);
        if (q.value(1).toLongLong() != p.onHand)
            c.fault(QStringLiteral("XM"), &n,
                QStringLiteral("%1: 库存数量 %2 is not its ledger's %3").arg(xmbh).arg(q.value(1).toLongLong()).arg(p.onHand));
        else if (p.averageKnown && Money::fromVariant(q.value(2)) != p.average)
            c.fault(QStringLiteral("XM"), &n,
                QStringLiteral("%1: 成本价 %2 is not the moving average of its purchases, %3")
                    .arg(xmbh, Money::fromVariant(q.value(2)).toPlain(), p.average.toPlain()));
    }
    c.more(name, n);
}

// Purchase orders: each one's state is what its deliveries (the purchases received against it) say, no
// line received beyond what was ordered, and no delivery of an item the order does not hold. What each line
// received is summed once over all deliveries: looked up line by line, the store went through every
// purchase of the item for each.
void purchaseOrders(Checker& c)
{
    c.rows(QStringLiteral("CGDD"),
        QStringLiteral("SELECT DDBH, ZT FROM (SELECT D.DDBH AS DDBH, D.ZT AS ZT, COUNT(*) AS N, "
                       "SUM(CASE WHEN X.R>0 THEN 1 ELSE 0 END) AS GOT, SUM(CASE WHEN X.R>=X.SL THEN 1 ELSE 0 END) AS WHOLE, "
                       "SUM(CASE WHEN X.R>X.SL THEN 1 ELSE 0 END) AS OVER FROM CGDD AS D JOIN (SELECT L.DDBH AS DDBH, "
                       "L.SL AS SL, COALESCE(R.Q,0) AS R FROM CGDDL AS L LEFT JOIN (SELECT G.DDBH AS DDBH, C.XMBH AS XMBH, "
                       "SUM(C.SL) AS Q FROM CG AS G JOIN CGL AS C ON C.CGBH=G.CGBH WHERE G.DDBH IS NOT NULL AND G.CGLX='1' "
                       "GROUP BY G.DDBH, C.XMBH) AS R ON R.DDBH=L.DDBH AND R.XMBH=L.XMBH) AS X "
                       "ON X.DDBH=D.DDBH GROUP BY D.DDBH, D.ZT) AS T WHERE OVER>0 OR (ZT='1' AND GOT>0) "
                       "OR (ZT='2' AND (GOT=0 OR WHOLE=N)) OR (ZT='3' AND WHOLE<N) OR (ZT='4' AND GOT>0) "
                       "OR ZT NOT IN ('1','2','3','4')"),
        QStringLiteral("the order's state is not what its deliveries say"));
    c.rows(QStringLiteral("CG"),
        QStringLiteral("SELECT G.CGBH, C.XMBH FROM CG AS G JOIN CGL AS C ON C.CGBH=G.CGBH WHERE G.DDBH IS NOT NULL "
                       "AND NOT EXISTS (SELECT 1 FROM CGDDL AS L WHERE L.DDBH=G.DDBH AND L.XMBH=C.XMBH)"),
        QStringLiteral("a delivery of an item its purchase order does not hold"));
}

// Member cards: every balance and count is where its ledger leaves it; a card payment is what its
// receipt took.
void cards(Checker& c)
{
    const QString name = QStringLiteral("HYKLS");
    QHash<QString, qint64> balance; // card + '\n' + item ('' for the money)
    int n = 0;
    {
        QSqlQuery q(c.m_db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT LSBH, HYKH, COALESCE(XMBH,''), JE, QYE, HYE, CS, QCS, HCS FROM HYKLS "
                                   "ORDER BY ID"))) {
            c.failed(name, q);
            return;
        }
        while (q.next()) {
            const QString item = q.value(2).toString();
            const bool value = item.isEmpty();
            qint64& b = balance[q.value(1).toString() + QLatin1Char('\n') + item];
            const qint64 delta = q.value(value ? 3 : 6).toLongLong();
            const qint64 before = q.value(value ? 4 : 7).toLongLong();
            const qint64 after = q.value(value ? 5 : 8).toLongLong();
            if (before != b || after != before + delta || after < 0)
                c.fault(name, &n,
                    QStringLiteral("%1 (%2): the movement does not follow the one before it")
                        .arg(q.value(0).toString(), q.value(1).toString()));
            b = after;
        }
    }
    auto compare = [&](const QString& sql, const QString& what) {
        QSqlQuery q(c.m_db);
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            c.failed(name, q);
            return;
        }
        while (q.next()) {
            const QString key = q.value(0).toString() + QLatin1Char('\n') + q.value(1).toString();
            if (q.value(2).toLongLong() != balance.value(key))
                c.fault(QStringLiteral("HYK"), &n,
                    QStringLiteral("%1 %2: %3 %4 is not its ledger's %5")
                        .arg(q.value(0).toString(), q.value(1).toString(), what)
                        .arg(q.value(2).toLongLong())
                        .arg(balance.value(key)));
        }
    };
    compare(QStringLiteral("SELECT HYKH, '', COALESCE(YE,0) FROM HYK"), QStringLiteral("余额"));
    compare(QStringLiteral("SELECT HYKH, XMBH, COALESCE(SYCS,0) FROM HYKCS"), QStringLiteral("剩余次数"));
    c.more(name, n);
    // A receipt paid from a card took from the cards what it says, less what a reversal gave back.
    c.rows(QStringLiteral("SK"),
        QStringLiteral("SELECT S.SKBH FROM SK AS S JOIN FKFS AS F ON F.FKBH=S.FKBH WHERE F.HYK=1 AND "
                       "COALESCE(S.SKLB,'')<>'3' AND COALESCE(S.SK,0) + COALESCE((SELECT SUM(R.SK) FROM SK AS R "
                       "WHERE R.YSKBH=S.SKBH),0) + COALESCE((SELECT SUM(L.JE) FROM HYKLS AS L WHERE L.YDBH=S.SKBH "
                       "AND COALESCE(L.XMBH,'')=''),0) <> 0"),
        QStringLiteral("paid by member card, yet the cards' ledger holds another amount for it"));
}

// The audit log's chain: the first row whose hash is not what the rows before it imply was changed,
// slipped in or follows a removed one.
void auditChain(Checker& c)
{
    Store::ChainBreak broken;
    QString error;
    int n = 0;
    if (!Store::checkChain(c.m_db, &broken, &error))
        c.fault(QStringLiteral("RZ"), &n, QStringLiteral("cannot be read: ") + error);
    else if (broken.broken)
        c.fault(QStringLiteral("RZ"), &n,
            QStringLiteral("%1 (row %2, %3): its hash breaks the log's chain from here on").arg(broken.id).arg(broken.position).arg(broken.time));
}

} // namespace

QStringList check(QSqlDatabase db, int perCheck)
{
    Checker c(db, perCheck);
    orderTotals(c);
    receiptTotals(c);
    reportTotals(c);
    orders(c);
    customerSearch(c);
    stock(c);
    purchaseOrders(c);
    cards(c);
    workshop(c);
    auditChain(c);
    return c.faults();
}

} // namespace Consistency
