/*
 * Gathers the data of a repair order, or of one payment on it, from the store and hands it to the
 * report engine as named tables with Chinese field aliases. The work has two phases: the open
 * functions run the queries into data sets that the caller supplies, then the set functions turn
 * those sets into the engine's data sources. The receipt path builds on the order path in both
 * phases, so a receipt template can use the order's fields too. The open call has to succeed
 * before its set call, which reads the data sets without checking them.
 */
#include "orders/OrderReport.h"

#include "core/Codes.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"

namespace Report
{

// Templates address a block by its data source's name, so changing one of these strings breaks the
// templates that use it. The last three differ in scope: the order's receipts still in force, one
// payment merged into a single row, and that same payment receipt by receipt.
const QString kCompany = QStringLiteral("公司资料");
const QString kHeader = QStringLiteral("维修单主表");
const QString kLines = QStringLiteral("维修单从表项目");
const QString kCustomer = QStringLiteral("客户资料");
const QString kReceipts = QStringLiteral("收款记录");
const QString kReceipt = QStringLiteral("收款单");
const QString kReceiptParts = QStringLiteral("收款明细");

namespace
{

// Each entry pairs a query column with its alias as "column=alias". The left side must match the
// column name the SELECT gives.
const QStringList kCompanyAliases = { QStringLiteral("GSMC=公司名称"), QStringLiteral("DH=电话"),
    QStringLiteral("LXR=联系人"), QStringLiteral("DZ=地址") };
const QStringList kHeaderAliases = { QStringLiteral("ZDBH=维修编号"), QStringLiteral("ZDSJ=维修时间"),
    QStringLiteral("HJJE=合计金额"), QStringLiteral("YSJE=应收金额"), QStringLiteral("YHJE=优惠金额"),
    QStringLiteral("SSJE=实收金额"), QStringLiteral("QKJE=欠款金额"), QStringLiteral("HZJE=坏账金额"),
    QStringLiteral("BZ=备注"), QStringLiteral("JCLC=进厂里程"), QStringLiteral("GSF=工时费"),
    QStringLiteral("CLF=材料费") };
const QStringList kLineAliases = { QStringLiteral("ZDBH=维修编号"), QStringLiteral("XMBH=项目编号"),
    QStringLiteral("XMMC=项目名称"), QStringLiteral("GG=规格"), QStringLiteral("DWMC=单位"), QStringLiteral("SL=数量"),
    QStringLiteral("DJ=单价"), QStringLiteral("JE=金额"), QStringLiteral("ZKL=折扣率"), QStringLiteral("FWRY=服务人员"),
    QStringLiteral("XMLX=项目类型"), QStringLiteral("BZ=备注") };
const QStringList kCustomerAliases = { QStringLiteral("KHBH=客户编号"), QStringLiteral("KHMC=客户名称"),
    QStringLiteral("LXR=联系人"), QStringLiteral("DZ=地址"), QStringLiteral("DH=电话"), QStringLiteral("CPHM=车牌号码"),
    QStringLiteral("QCXH=汽车型号"), QStringLiteral("CJH=车架号"), QStringLiteral("XSLC=行驶里程") };
// Shared by all three receipt sources, since they all come from the columns of receiptColumns().
const QStringList kReceiptAliases = { QStringLiteral("SKBH=收款编号"), QStringLiteral("SKSJ=收款时间"),
    QStringLiteral("SKLB=收款类别"), QStringLiteral("SK=收款金额"), QStringLiteral("QK=欠款金额"),
    QStringLiteral("HZ=坏账金额"), QStringLiteral("FKMC=付款方式"), QStringLiteral("BZ=备注"),
    QStringLiteral("YDBH=维修编号"), QStringLiteral("SYJE=收银金额"), QStringLiteral("ZLJE=找零金额"),
    QStringLiteral("SKR=收款人"), QStringLiteral("KYE=卡余额") };

// A receipt's columns, its category named; the order number and kinds are bound.
QString receiptColumns()
{
    // The three placeholders of the CASE come first in the text, so a caller binds Collection,
    // Repayment and Reversal, in that order, before the values of the WHERE it appends. KYE is
    // NULL for a receipt without a HYKLS row, and setReceiptData() relies on that to tell whether
    // a card paid.
    return QStringLiteral("SELECT S.SKBH AS SKBH, S.SKSJ AS SKSJ,"
                          " CASE S.SKLB WHEN ? THEN '收款' WHEN ? THEN '还款' WHEN ? THEN '红冲' ELSE '' END AS SKLB,"
                          " S.SK AS SK, S.QK AS QK, S.HZ AS HZ, (SELECT FKMC FROM FKFS WHERE FKBH = S.FKBH) AS FKMC,"
                          " S.BZ AS BZ, S.YDBH AS YDBH, S.SYJE AS SYJE, S.ZLJE AS ZLJE, S.SKRBH AS SKR,"
                          // What a member card paying this receipt holds after it.
                          " (SELECT L.HYE FROM HYKLS AS L WHERE L.YDBH = S.SKBH ORDER BY L.ID DESC LIMIT 1) AS KYE"
                          " FROM SK AS S");
}

void setReceiptKinds(DataSet* set)
{
    using K = Store::Kind;
    set->setFieldKind(QStringLiteral("SKSJ"), K::DateTime);
    for (const char* f : { "SK", "QK", "HZ", "SYJE", "ZLJE", "KYE" })
        set->setFieldKind(QString::fromLatin1(f), K::Money);
}

// The payment methods of the order's receipts, each once, in the order they were used: "现金、微信".
QString paymentMethods(const DataSet& receipts)
{
    // Blank names are skipped, so a receipt whose method is not found in FKFS leaves no empty
    // entry between separators. Receipts by 现金, 微信 and 现金 again give two names, not three.
    QStringList names;
    for (int r = 0; r < receipts.rowCount(); ++r) {
        const QString name = receipts.value(r, QStringLiteral("FKMC")).toString().trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names.join(QStringLiteral("、"));
}

} // namespace

namespace
{

// Receipts still in force: collections and repayments not taken back by a reversal.
bool openReceipts(const QString& zdbh, DataSet* sk)
{
    setReceiptKinds(sk);
    // A reversal points to the receipt it takes back through YSKBH. The NOT EXISTS drops the
    // receipt taken back and the IN list drops the reversal itself, so neither half of such a pair
    // is printed. Ordering by ID is what gives paymentMethods() its order of use.
    return OpenQuery(*sk,
        receiptColumns()
            + QStringLiteral(" WHERE S.YDBH = ? AND S.SKLB IN (?, ?)"
                             " AND NOT EXISTS (SELECT 1 FROM SK AS R WHERE R.YSKBH = S.SKBH) ORDER BY S.ID"),
        { ReceiptKind::Collection, ReceiptKind::Repayment, ReceiptKind::Reversal, zdbh, ReceiptKind::Collection,
            ReceiptKind::Repayment });
}

} // namespace

// The queries are chained with &&, so the first failure ends the run and leaves the later data
// sets unopened. `q.sk` may be null, in which case the receipts are left out and the result is
// still true.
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
    q.wx->setFieldKind(QStringLiteral("JCLC"), K::Real);
    // Together the two sums cover every line once. The labour sum uses an inner join and the parts
    // sum a left join, so a line whose item is no longer in XM counts as parts. With a service
    // line of 300, a part of 120 and a line of 30 with an unknown item, GSF is 300 and CLF is 150.
    q.wx->setFieldKind(QStringLiteral("GSF"), K::Money);
    q.wx->setFieldKind(QStringLiteral("CLF"), K::Money);
    // The customer query joins KH with an inner join, so an order without a known customer, such
    // as a counter sale, gives an empty set here and not a failure.
    q.kh->setFieldKind(QStringLiteral("XSLC"), K::Real);

    // The order number is bound, never spliced: any quote in it is harmless.
    return OpenQuery(*q.gs, QStringLiteral("SELECT GSMC, DH, LXR, DZ FROM GS WHERE GSBH = '00001'"))
        // Before collection nothing is fixed yet but the total: that is what the customer is asked for.
        && OpenQuery(*q.wx,
            QStringLiteral("SELECT ZDBH, ZDSJ, HJJE, CASE WHEN SKZT = ? THEN HJJE ELSE YSJE END AS YSJE, YHJE, SSJE,"
                           " QKJE, HZJE, BZ, JCLC,"
                           // Labour and parts apart, as a repair settlement shows them: services are labour.
                           " (SELECT COALESCE(SUM(L.JE), 0) FROM WXL L JOIN XM X ON X.XMBH = L.XMBH"
                           " WHERE L.ZDBH = W.ZDBH AND X.XMLX = '服务') AS GSF,"
                           " (SELECT COALESCE(SUM(L.JE), 0) FROM WXL L LEFT JOIN XM X ON X.XMBH = L.XMBH"
                           " WHERE L.ZDBH = W.ZDBH AND COALESCE(X.XMLX, '') <> '服务') AS CLF"
                           " FROM WX W WHERE ZDBH = ?"),
            { OrderStatus::Uncollected, zdbh })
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
                           " (SELECT QCXH FROM CL WHERE KHBH = W.KHBH AND CLBH = W.CLBH) AS QCXH,"
                           " (SELECT CJH FROM CL WHERE KHBH = W.KHBH AND CLBH = W.CLBH) AS CJH,"
                           // The mileage recorded with the order, else the vehicle's.
                           " COALESCE(W.JCLC, (SELECT XSLC FROM CL WHERE KHBH = W.KHBH AND CLBH = W.CLBH)) AS XSLC"
                           " FROM WX AS W JOIN KH AS K ON K.KHBH = W.KHBH WHERE W.ZDBH = ?"),
            { zdbh })
        && (!q.sk || openReceipts(zdbh, q.sk));
}

void setOrderData(Engine& engine, const OrderQueries& q)
{
    // Clearing drops the sources of an earlier report, so anything else must be added after this
    // function has run, as setReceiptData() does.
    engine.clear();
    engine.addDataSource(fromDataSet(kCompany, *q.gs, kCompanyAliases));
    DataSource header = fromDataSet(kHeader, *q.wx, kHeaderAliases);
    // How the order was paid, as one field of the header.
    header.fields << QStringLiteral("FKFS");
    // Fields, aliases, types and the cells of each row are matched by position, so the extra
    // column has to be appended to all four. Without receipts the field still exists and holds an
    // empty text.
    header.aliases << QStringLiteral("付款方式");
    header.types << Type::Text;
    const QString methods = q.sk ? paymentMethods(*q.sk) : QString();
    for (auto& row : header.rows)
        row << QVariant(methods);
    engine.addDataSource(header);
    engine.addDataSource(fromDataSet(kLines, *q.wxxm, kLineAliases));
    engine.addDataSource(fromDataSet(kCustomer, *q.kh, kCustomerAliases));
    if (q.sk)
        engine.addDataSource(fromDataSet(kReceipts, *q.sk, kReceiptAliases));
}

// Unlike openReceipts(), this does not filter by kind or reversal, so a receipt that was taken
// back can still be opened by its number.
bool openReceiptData(const QString& skbh, DataSet* receipt, const OrderQueries& order)
{
    // Receipts of one payment share SKPC, and one without it counts under its own number. If R1
    // and R2 both carry the same SKPC, asking for either number gives both rows; a receipt paid
    // alone gives one.
    setReceiptKinds(receipt);
    // The receipt with those taken together with it (one payment by several methods), first first.
    if (!OpenQuery(*receipt,
            receiptColumns()
                + QStringLiteral(" WHERE S.YDBH = (SELECT YDBH FROM SK WHERE SKBH = ?)"
                                 " AND COALESCE(S.SKPC, S.SKBH) = (SELECT COALESCE(SKPC, SKBH) FROM SK WHERE SKBH = ?)"
                                 " ORDER BY S.ID"),
            { ReceiptKind::Collection, ReceiptKind::Repayment, ReceiptKind::Reversal, skbh, skbh }))
        return false;
    if (receipt->isEmpty()) {
        Messages::show(QStringLiteral("收款记录 %1 不存在，无法打印收据").arg(skbh));
        return false;
    }
    // All rows found share one YDBH by the query's first condition, so it does not matter which of
    // them is current.
    return openOrderData(receipt->text(QStringLiteral("YDBH")), order);
}

void setReceiptData(Engine& engine, const DataSet& receipt, const OrderQueries& order)
{
    setOrderData(engine, order);
    // Each method with its amount, for a template that lists them.
    DataSource parts = fromDataSet(kReceiptParts, receipt, kReceiptAliases);
    // The payment as one: the first receipt's number, tendered, change and operator; the amounts of all of
    // them, the debt the last one left, every method with its amount, the card's balance after.
    DataSource whole = fromDataSet(kReceipt, receipt, kReceiptAliases);
    // A single receipt stays as it is, with the bare method name in FKMC. Two or more become one
    // row: SK 100 with QK 60, then SK 50 with HZ 10 and QK 0, print as SK 150, HZ 10 and QK 0.
    if (whole.rows.size() > 1) {
        const int sk = whole.column(QStringLiteral("SK"));
        const int hz = whole.column(QStringLiteral("HZ"));
        const int qk = whole.column(QStringLiteral("QK"));
        const int fk = whole.column(QStringLiteral("FKMC"));
        const int kye = whole.column(QStringLiteral("KYE"));
        Money paid;
        Money writtenOff;
        QStringList methods;
        QVariant card;
        for (int r = 0; r < receipt.rowCount(); ++r) {
            const Money amount = Money::fromVariant(receipt.value(r, QStringLiteral("SK")));
            paid += amount;
            writtenOff += Money::fromVariant(receipt.value(r, QStringLiteral("HZ")));
            methods << QStringLiteral("%1 %2").arg(receipt.value(r, QStringLiteral("FKMC")).toString(), moneyText(amount));
            // The last receipt with a balance wins, and `card` stays null when no card was used,
            // which later empties the 会员卡 block. Row r must mean the same receipt in `receipt` and
            // in `whole`, so the merge may replace the rows only after this loop.
            if (!receipt.value(r, QStringLiteral("KYE")).isNull())
                card = whole.rows[r][kye];
        }
        QVector<QVariant> row = whole.rows.first();
        row[sk] = paid.toVariant();
        row[hz] = writtenOff.toVariant();
        // The debt is a running balance, not a share of the payment, so it is taken from the last
        // row and never summed.
        row[qk] = whole.rows.last()[qk];
        row[fk] = methods.join(QStringLiteral("、"));
        row[kye] = card;
        whole.rows = { row };
    }
    engine.addDataSource(whole);
    engine.addDataSource(parts);
    // Blocks shown only when they apply: {{#收银}} when cash was tendered, {{#会员卡}} when a card paid.
    const auto onlyWhen = [&whole](const QString& name, const QString& field) {
        // Works on a copy, so the rows removed here stay in `whole`. The source is registered even
        // when no row is left. It must run after the merge, or a payment by several methods would
        // show the block from unmerged rows.
        DataSource s = whole;
        s.name = name;
        const int c = s.column(field);
        s.rows.removeIf([c](const QVector<QVariant>& row) { return c < 0 || row.value(c).isNull(); });
        return s;
    };
    engine.addDataSource(onlyWhen(QStringLiteral("收银"), QStringLiteral("SYJE")));
    engine.addDataSource(onlyWhen(QStringLiteral("会员卡"), QStringLiteral("KYE")));
}

Engine orderEngine()
{
    // The engine leaves here with its template functions but no order data; setOrderData() or
    // setReceiptData() supplies that.
    Engine e;
    e.registerFunction(moneyToCnFunction());
    e.registerFunction(qrCodeFunction());
    return e;
}

} // namespace Report
