/*
 * Turns one repair order into the data behind its printed dispatch sheet, and moves the order's
 * status on when it is dispatched. setDispatchData does its reading first, matches technician
 * shares to order lines in memory, and only then fills the engine with three data sources:
 * company, order head and order lines. markDispatched is a separate step that deals with the
 * status alone, so preparing the sheet writes nothing to the database. Both return false with a
 * text in `why` when they fail.
 */
#include "workshop/Dispatch.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Money.h"
#include "core/uSys.h"
#include "orders/OrderReport.h"
#include "workshop/WorkStatus.h"

#include <QHash>

namespace Workshop
{

// The extern declarations in the header give these two constants external linkage; without that
// include, const at namespace scope would keep them private to this source file.
const QString kSheet = QStringLiteral("派工单");
const QString kSheetLines = QStringLiteral("派工明细");

namespace
{

// On failure `why` gets the statement followed by the database error, so a caller can return false
// without adding anything.
bool open(DataSet& set, const QString& sql, const QVariantList& params, QString* why)
{
    if (set.open(sql, params))
        return true;
    *why = sql + QLatin1Char('\n') + set.lastError();
    return false;
}

QString cell(const DataSet& set, int row, const QString& field)
{
    return set.value(row, set.fieldIndex(field)).toString();
}

} // namespace

bool setDispatchData(Report::Engine& engine, const QString& zdbh, QString* why)
{
    // The opens are chained with ||, so the first failure ends the chain and `why` describes that
    // query. The lines and shares may be empty; only a missing head is refused.
    DataSet company, head, lines, shares;
    if (!open(company, QStringLiteral("SELECT GSMC, DH, LXR, DZ FROM GS WHERE GSBH = '00001'"), {}, why)
        || !open(head,
            QStringLiteral("SELECT W.ZDBH AS ZDBH, W.ZDSJ AS ZDSJ, K.KHMC AS KHMC, C.CPHM AS CPHM, C.QCXH AS QCXH, "
                           "C.CJH AS CJH, W.JCLC AS JCLC, W.GZMS AS GZMS, W.YJJC AS YJJC, W.BZ AS BZ, W.GZZT AS GZZT "
                           "FROM WX W LEFT JOIN KH K ON K.KHBH=W.KHBH LEFT JOIN CL C ON C.CLBH=W.CLBH WHERE W.ZDBH=?"),
            { zdbh }, why)
        || !open(lines,
            QStringLiteral("SELECT L.ID AS ID, L.XMBH AS XMBH, X.XMMC AS XMMC, X.GG AS GG, "
                           "(SELECT DWMC FROM DW WHERE DWBH=X.DWBH) AS DWMC, L.SL AS SL, "
                           "COALESCE(L.GS, X.GS) AS GS, X.XMLX AS XMLX, L.FWRY AS FWRY, L.BZ AS BZ "
                           "FROM WXL L LEFT JOIN XM X ON X.XMBH=L.XMBH WHERE L.ZDBH=? ORDER BY L.ID"),
            { zdbh }, why)
        || !open(shares,
            QStringLiteral("SELECT J.WXLID AS WXLID, Y.YGXM AS YGXM, J.YGBH AS YGBH, J.FE AS FE FROM WXLJS J "
                           "LEFT JOIN YG Y ON Y.YGBH=J.YGBH WHERE J.ZDBH=? ORDER BY J.ID"),
            { zdbh }, why))
        return false;
    if (head.isEmpty()) {
        *why = QStringLiteral("维修单 %1 已不存在").arg(zdbh);
        return false;
    }
    // Each line's technicians by name with their shares; a line without any is its 服务人员's.
    QHash<qint64, QStringList> who;
    for (int r = 0; r < shares.rowCount(); ++r) {
        const QString name = cell(shares, r, QStringLiteral("YGXM")).isEmpty() ? cell(shares, r, QStringLiteral("YGBH"))
                                                                              : cell(shares, r, QStringLiteral("YGXM"));
        const Rate share = Rate::fromVariant(shares.value(r, shares.fieldIndex(QStringLiteral("FE"))));
        // Rounds the share to the nearest whole percent by adding half a percent before the
        // integer division. With a Scale of 10000, for example, raw 3333 gives 3383 / 100 = 33 and
        // raw 6667 gives 67. A share that rounds to 100 prints the name alone.
        const qint64 percent = (share.raw() + Rate::Scale / 200) / (Rate::Scale / 100);
        who[shares.value(r, shares.fieldIndex(QStringLiteral("WXLID"))).toLongLong()]
            << (percent >= 100 ? name : QStringLiteral("%1 %2%").arg(name).arg(percent));
    }
    DataSet staff;
    if (!open(staff, QStringLiteral("SELECT YGBH, YGXM FROM YG"), {}, why))
        return false;
    // Needed for lines without shares, which hold only an employee number in FWRY.
    QHash<QString, QString> nameOf;
    for (int r = 0; r < staff.rowCount(); ++r)
        nameOf.insert(cell(staff, r, QStringLiteral("YGBH")), cell(staff, r, QStringLiteral("YGXM")));

    // Cleared only after every read has succeeded, so a failed call leaves the engine's earlier
    // data in place.
    engine.clear();
    engine.addDataSource(Report::fromDataSet(Report::kCompany, company,
        { QStringLiteral("GSMC=公司名称"), QStringLiteral("DH=电话"), QStringLiteral("LXR=联系人"),
            QStringLiteral("DZ=地址") }));
    Report::DataSource sheet = Report::fromDataSet(kSheet, head,
        { QStringLiteral("ZDBH=维修编号"), QStringLiteral("ZDSJ=维修时间"), QStringLiteral("KHMC=客户名称"),
            QStringLiteral("CPHM=车牌号码"), QStringLiteral("QCXH=汽车型号"), QStringLiteral("CJH=车架号"),
            QStringLiteral("JCLC=进厂里程"), QStringLiteral("GZMS=故障描述"), QStringLiteral("YJJC=预计交车"),
            QStringLiteral("BZ=备注"), QStringLiteral("GZZT=工作状态") });
    // The print time is no column of the query, so it is appended by hand. Field, alias, type and
    // cell must be added together, since they are matched by position; rows[0] relies on the head
    // having been found above.
    sheet.fields << QStringLiteral("DYSJ");
    sheet.aliases << QStringLiteral("打印时间");
    sheet.types << Report::Type::DateTime;
    sheet.rows[0] << DateTimeText(Clock::now());
    engine.addDataSource(sheet);

    Report::DataSource rows;
    rows.name = kSheetLines;
    // These three lists run in parallel, nine entries each, and the cells appended per row below
    // must follow the same order.
    rows.fields = { QStringLiteral("XMBH"), QStringLiteral("XMMC"), QStringLiteral("GG"), QStringLiteral("DWMC"),
        QStringLiteral("SL"), QStringLiteral("GS"), QStringLiteral("XMLX"), QStringLiteral("JS"), QStringLiteral("BZ") };
    rows.aliases = { QStringLiteral("项目编号"), QStringLiteral("项目名称"), QStringLiteral("规格"), QStringLiteral("单位"),
        QStringLiteral("数量"), QStringLiteral("工时"), QStringLiteral("项目类型"), QStringLiteral("技师"),
        QStringLiteral("备注") };
    rows.types = { Report::Type::Text, Report::Type::Text, Report::Type::Text, Report::Type::Text,
        Report::Type::Quantity, Report::Type::Quantity, Report::Type::Text, Report::Type::Text, Report::Type::Text };
    for (int r = 0; r < lines.rowCount(); ++r) {
        const qint64 id = lines.value(r, lines.fieldIndex(QStringLiteral("ID"))).toLongLong();
        QStringList techs = who.value(id);
        // Without shares the line falls back to FWRY, shown as the employee's name, or as the
        // stored number when the staff table has no such employee.
        if (techs.isEmpty() && !cell(lines, r, QStringLiteral("FWRY")).isEmpty())
            techs << nameOf.value(cell(lines, r, QStringLiteral("FWRY")), cell(lines, r, QStringLiteral("FWRY")));
        QVector<QVariant> row;
        for (const char* f : { "XMBH", "XMMC", "GG", "DWMC", "SL", "GS", "XMLX" })
            row << lines.value(r, lines.fieldIndex(QString::fromLatin1(f)));
        // The technicians go in eighth and the remark ninth, after the seven cells copied straight
        // from the query.
        row << techs.join(QStringLiteral("、")) << lines.value(r, lines.fieldIndex(QStringLiteral("BZ")));
        rows.rows << row;
    }
    engine.addDataSource(rows);
    return true;
}

bool markDispatched(const QString& zdbh, QString* why)
{
    bool ok = false;
    const QString now = QueryValue(QStringLiteral("SELECT GZZT FROM WX WHERE ZDBH=?"), { zdbh }, &ok).toString();
    if (!ok) {
        *why = QStringLiteral("读取维修单失败");
        return false;
    }
    // Only a blank status or TakenIn moves on. Dispatching again a car already in repair succeeds
    // without pulling its status back.
    if (!now.isEmpty() && now != TakenIn)
        return true;
    return setStatus(zdbh, Dispatched, {}, why);
}

} // namespace Workshop
