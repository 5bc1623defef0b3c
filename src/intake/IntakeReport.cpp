/*
 * Reads one intake from the database and hands it to the report engine as four named sources: the
 * company, the intake sheet, its checklist rows and its damage rows. setIntakeData runs all four
 * queries before it touches the engine, so a failed read or a deleted intake leaves the engine's
 * earlier sources as they were.
 */
#include "intake/IntakeReport.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/OrderReport.h"

namespace Intake
{

const QString kSheet = QStringLiteral("预检单");
const QString kChecks = QStringLiteral("检查项目");
const QString kMarks = QStringLiteral("损伤标记");
const QString kOutlinePicture = QStringLiteral("预检车况图");

namespace
{

// `why` is written on failure alone, as the SQL text, a line break and the database's error.
bool open(DataSet& set, const QString& sql, const QVariantList& params, QString* why)
{
    if (set.open(sql, params))
        return true;
    *why = sql + QLatin1Char('\n') + set.lastError();
    return false;
}

} // namespace

bool setIntakeData(Report::Engine& engine, const QString& yjbh, QString* why)
{
    DataSet company, head, checks, marks;
    head.setTable(QStringLiteral("YJ"));
    // The `||` chain stops at the first query that fails, so `why` describes that one. Customer
    // and vehicle are left joined: an intake whose customer or vehicle row is gone still prints,
    // with those fields empty.
    if (!open(company, QStringLiteral("SELECT GSMC, DH, LXR, DZ FROM GS WHERE GSBH = '00001'"), {}, why)
        || !open(head,
            QStringLiteral("SELECT Y.YJBH AS YJBH, Y.YJSJ AS YJSJ, K.KHMC AS KHMC, K.DH AS DH, C.CPHM AS CPHM, "
                           "C.QCXH AS QCXH, C.CJH AS CJH, Y.JCLC AS JCLC, Y.YL AS YL, Y.GZMS AS GZMS, Y.BZ AS BZ, "
                           "Y.JCR AS JCR, Y.ZDBH AS ZDBH, Y.QZSJ AS QZSJ FROM YJ Y LEFT JOIN KH K ON K.KHBH=Y.KHBH "
                           "LEFT JOIN CL C ON C.CLBH=Y.CLBH WHERE Y.YJBH=?"),
            { yjbh }, why)
        || !open(checks, QStringLiteral("SELECT XMMC, ZT, BZ FROM YJJC WHERE YJBH=? ORDER BY XH, ID"), { yjbh }, why)
        || !open(marks, QStringLiteral("SELECT MW, LX, BZ FROM YJSS WHERE YJBH=? ORDER BY ID"), { yjbh }, why))
        return false;
    // This check also guards sheet.rows[0] below, which needs the intake's row to exist.
    if (head.isEmpty()) {
        *why = QStringLiteral("预检单 %1 已不存在").arg(yjbh);
        return false;
    }
    engine.clear();
    engine.addDataSource(Report::fromDataSet(Report::kCompany, company,
        { QStringLiteral("GSMC=公司名称"), QStringLiteral("DH=电话"), QStringLiteral("LXR=联系人"),
            QStringLiteral("DZ=地址") }));
    Report::DataSource sheet = Report::fromDataSet(kSheet, head,
        { QStringLiteral("YJBH=预检单号"), QStringLiteral("YJSJ=预检时间"), QStringLiteral("KHMC=客户名称"),
            QStringLiteral("DH=客户电话"), QStringLiteral("CPHM=车牌号码"), QStringLiteral("QCXH=汽车型号"),
            QStringLiteral("CJH=车架号"), QStringLiteral("JCLC=进厂里程"), QStringLiteral("YL=油量"),
            QStringLiteral("GZMS=客户描述"), QStringLiteral("BZ=备注"), QStringLiteral("JCR=接车人"),
            QStringLiteral("ZDBH=维修编号"), QStringLiteral("QZSJ=签字时间") });
    // Two values that the query does not return are added by hand. Fields, aliases, types and the
    // row are parallel lists, so each must get the print time first and the mark count second.
    sheet.fields << QStringLiteral("DYSJ") << QStringLiteral("SSS");
    sheet.aliases << QStringLiteral("打印时间") << QStringLiteral("损伤数");
    sheet.types << Report::Type::DateTime << Report::Type::Integer;
    sheet.rows[0] << DateTimeText(Clock::now()) << marks.rowCount();
    engine.addDataSource(sheet);
    engine.addDataSource(Report::fromDataSet(kChecks, checks,
        { QStringLiteral("XMMC=检查项目"), QStringLiteral("ZT=状态"), QStringLiteral("BZ=说明") }));
    engine.addDataSource(Report::fromDataSet(kMarks, marks,
        { QStringLiteral("MW=部位"), QStringLiteral("LX=类型"), QStringLiteral("BZ=说明") }));
    return true;
}

} // namespace Intake
