#include "orders/OrderReport.h"

#include "core/DataSet.h"
#include "core/uSys.h"

namespace Report
{

const QString kCompany = QStringLiteral("公司资料");
const QString kHeader = QStringLiteral("维修单主表");
const QString kLines = QStringLiteral("维修单从表项目");
const QString kCustomer = QStringLiteral("客户资料");

namespace
{

const QStringList kCompanyAliases = { QStringLiteral("GSMC=公司名称"), QStringLiteral("DH=电话"),
    QStringLiteral("LXR=联系人"), QStringLiteral("DZ=地址") };
const QStringList kHeaderAliases = { QStringLiteral("ZDBH=维修编号"), QStringLiteral("ZDSJ=维修时间"),
    QStringLiteral("HJJE=合计金额"), QStringLiteral("YSJE=应收金额"), QStringLiteral("YHJE=优惠金额"),
    QStringLiteral("SSJE=实收金额"), QStringLiteral("QKJE=欠款金额"), QStringLiteral("HZJE=坏账金额") };
const QStringList kLineAliases = { QStringLiteral("ZDBH=维修编号"), QStringLiteral("XMBH=项目编号"),
    QStringLiteral("XMMC=项目名称"), QStringLiteral("GG=规格"), QStringLiteral("DWMC=单位"), QStringLiteral("SL=数量"),
    QStringLiteral("DJ=单价"), QStringLiteral("JE=金额"), QStringLiteral("ZKL=折扣率"), QStringLiteral("FWRY=服务人员"),
    QStringLiteral("XMLX=项目类型"), QStringLiteral("BZ=备注") };
const QStringList kCustomerAliases = { QStringLiteral("KHBH=客户编号"), QStringLiteral("KHMC=客户名称"),
    QStringLiteral("LXR=联系人"), QStringLiteral("DZ=地址"), QStringLiteral("DH=电话"), QStringLiteral("CPHM=车牌号码"),
    QStringLiteral("QCXH=汽车型号") };

} // namespace

bool openOrderData(const QString& zdbh, const OrderQueries& q)
{
    using K = Store::Kind;
    q.wx->setFieldKind(QStringLiteral("ZDSJ"), K::DateTime);
    for (const char* f : { "HJJE", "YSJE", "YHJE", "SSJE", "QKJE", "HZJE" })
        q.wx->setFieldKind(QString::fromLatin1(f), K::Money);
    q.wxxm->setFieldKind(QStringLiteral("SL"), K::Quantity);
    q.wxxm->setFieldKind(QStringLiteral("DJ"), K::Money);
    q.wxxm->setFieldKind(QStringLiteral("JE"), K::Money);
    q.wxxm->setFieldKind(QStringLiteral("ZKL"), K::Rate);

    // The order number is bound, never spliced: any quote in it is harmless.
    return OpenQuery(*q.gs, QStringLiteral("SELECT GSMC, DH, LXR, DZ FROM GS WHERE GSBH = '00001'"))
        && OpenQuery(*q.wx,
            QStringLiteral("SELECT ZDBH, ZDSJ, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE FROM WX WHERE ZDBH = ?"), { zdbh })
        && OpenQuery(*q.wxxm,
            QStringLiteral("SELECT WL.ZDBH AS ZDBH, WL.XMBH AS XMBH, X.XMMC AS XMMC, X.GG AS GG,"
                           " (SELECT DWMC FROM DW WHERE DWBH = X.DWBH) AS DWMC, WL.SL AS SL, WL.DJ AS DJ,"
                           " WL.JE AS JE, WL.ZKL AS ZKL,"
                           " (SELECT YGXM FROM YG WHERE YGBH = WL.FWRY) AS FWRY, X.XMLX AS XMLX,"
                           " WL.BZ AS BZ"
                           " FROM WXL AS WL LEFT JOIN XM AS X ON X.XMBH = WL.XMBH"
                           " WHERE WL.ZDBH = ? ORDER BY WL.ID"),
            { zdbh })
        && OpenQuery(*q.kh,
            QStringLiteral("SELECT W.KHBH AS KHBH, K.KHMC AS KHMC, K.LXR AS LXR, K.DZ AS DZ, K.DH AS DH,"
                           " (SELECT CPHM FROM CL WHERE KHBH = W.KHBH AND CLBH = W.CLBH) AS CPHM,"
                           " (SELECT QCXH FROM CL WHERE KHBH = W.KHBH AND CLBH = W.CLBH) AS QCXH"
                           " FROM WX AS W JOIN KH AS K ON K.KHBH = W.KHBH WHERE W.ZDBH = ?"),
            { zdbh });
}

void setOrderData(Engine& engine, const OrderQueries& q)
{
    engine.clear();
    engine.addDataSource(fromDataSet(kCompany, *q.gs, kCompanyAliases));
    engine.addDataSource(fromDataSet(kHeader, *q.wx, kHeaderAliases));
    engine.addDataSource(fromDataSet(kLines, *q.wxxm, kLineAliases));
    engine.addDataSource(fromDataSet(kCustomer, *q.kh, kCustomerAliases));
}

Engine orderEngine()
{
    Engine e;
    e.registerFunction(moneyToCnFunction());
    return e;
}

} // namespace Report
