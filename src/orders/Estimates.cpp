/*
 * Turns a saved order into an estimate and keeps numbered revisions of its lines, each a copy that
 * later edits do not touch. WX holds the latest and the signed revision numbers, BJ one row per
 * revision, and BJL that revision's lines. Starting an estimate writes revision 1; after that the
 * order-save participant compares the stored lines with the latest revision and writes another
 * when they differ. Confirming records a signature on the latest revision, and the text, question
 * and report functions read what was stored. Starting and confirming open their own transactions,
 * while revising runs inside the order save's.
 */
#include "orders/Estimates.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/Codes.h"
#include "core/DataSet.h"
#include "core/Money.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "orders/OrderHooks.h"
#include "orders/OrderReport.h"
#include "store/Database.h"

#include <QFile>

namespace Orders
{

const QString kEstimate = QStringLiteral("报价单");
const QString kEstimateLines = QStringLiteral("报价明细");

namespace
{

bool open(DataSet& set, const QString& sql, const QVariantList& params, QString* why)
{
    if (set.open(sql, params))
        return true;
    *why = sql + QLatin1Char('\n') + set.lastError();
    return false;
}

// The order's lines as stored, with what the customer is shown of their items.
const char* const kStoredLines
    = "SELECT L.XMBH AS XMBH, X.XMMC AS XMMC, X.GG AS GG, (SELECT DWMC FROM DW WHERE DWBH=X.DWBH) AS DWMC, "
      "L.SL AS SL, L.DJ AS DJ, L.ZKL AS ZKL, L.JE AS JE, L.BZ AS BZ FROM WXL AS L LEFT JOIN XM AS X ON X.XMBH=L.XMBH "
      "WHERE L.ZDBH=? ORDER BY L.ID";
// Returns the same column names as kStoredLines, so signature() can read either result. Item name,
// specification and unit come from the copy in BJL here, not from the item table, so a later
// change to an item leaves a shown revision as it was.
const char* const kRevisionLines = "SELECT XMBH, XMMC, GG, DWMC, SL, DJ, ZKL, JE, BZ FROM BJL WHERE ZDBH=? AND BB=? ORDER BY ID";

// What a revision is made of: what the customer agrees to (item, quantity, price, rate, amount, remark).
QStringList signature(const DataSet& lines)
{
    // One string per line, in row order: a line added, dropped or moved makes the lists differ.
    // Name, specification and unit are left out, so renaming an item alone makes no new revision.
    QStringList out;
    for (int r = 0; r < lines.rowCount(); ++r) {
        QStringList cells;
        for (const char* f : { "XMBH", "SL", "DJ", "ZKL", "JE", "BZ" }) {
            const QVariant v = lines.value(r, QString::fromLatin1(f));
            // A null and an empty text count as the same, so a remark that merely went from one to
            // the other is no change.
            cells << (v.isNull() ? QString() : v.toString());
        }
        // The separator keeps neighbouring cells apart: without it "12" and "3" would join to the
        // same text as "1" and "23".
        out << cells.join(QLatin1Char('\x1f'));
    }
    return out;
}

// Writes the lines as stored as revision `revision`; inside the caller's transaction.
bool writeRevision(const QString& zdbh, int revision, QString* why)
{
    DataSet lines;
    if (!open(lines, QString::fromLatin1(kStoredLines), { zdbh }, why))
        return false;
    // The total is summed from the very rows copied below, so the revision's head and its lines
    // agree.
    Money total;
    for (int r = 0; r < lines.rowCount(); ++r)
        total += Money::fromVariant(lines.value(r, QStringLiteral("JE")));
    QString error;
    if (!RunSql(QStringLiteral("INSERT INTO BJ (ZDBH, BB, BJSJ, YHMC, HJJE) VALUES (?, ?, ?, ?, ?)"),
            { zdbh, revision, DateTimeText(Clock::now()), Rights::currentUser(), total.toVariant() }, &error)) {
        *why = error;
        return false;
    }
    for (int r = 0; r < lines.rowCount(); ++r) {
        // Two leading values and the nine fields fill the eleven placeholders, so the field list
        // must keep the order of the INSERT's columns.
        QVariantList values { zdbh, revision };
        for (const char* f : { "XMBH", "XMMC", "GG", "DWMC", "SL", "DJ", "ZKL", "JE", "BZ" })
            values << lines.value(r, QString::fromLatin1(f));
        if (!RunSql(QStringLiteral("INSERT INTO BJL (ZDBH, BB, XMBH, XMMC, GG, DWMC, SL, DJ, ZKL, JE, BZ) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                values, &error)) {
            *why = error;
            return false;
        }
    }
    // Moves the order on to this revision but leaves QRBB alone, so a signature on an earlier
    // revision stays on record and no longer counts as signing the latest.
    if (!RunSql(QStringLiteral("UPDATE WX SET BJBB=? WHERE ZDBH=?"), { revision, zdbh }, &error)) {
        *why = error;
        return false;
    }
    // The log entry is part of the write: if it fails, the caller gets false and must not commit.
    return Audit::record(QString::fromUtf8(Audit::Estimate), QStringLiteral("维修单 %1").arg(zdbh),
        QStringLiteral("报价单第%1版，%2项，合计 %3").arg(revision).arg(lines.rowCount()).arg(total.toGrouped()));
}

} // namespace

bool estimateState(const QString& zdbh, EstimateState* out, QString* why)
{
    DataSet order;
    if (!open(order, QStringLiteral("SELECT BJBB, QRBB, QRR, QRSJ FROM WX WHERE ZDBH=?"), { zdbh }, why))
        return false;
    *out = EstimateState();
    // An order that is not found is no failure: the caller gets true and a zeroed state, which
    // reads as no estimate.
    if (order.isEmpty())
        return true;
    // A null number converts to 0, so an order never estimated has latest 0.
    out->latest = order.value(0, 0).toInt();
    out->confirmed = order.value(0, 1).toInt();
    out->signer = order.value(0, 2).toString();
    out->signedAt = order.value(0, 3).toString();
    return true;
}

QString estimateText(const EstimateState& s)
{
    if (!s.isEstimate())
        return {};
    const QString head = QStringLiteral("报价单 第%1版").arg(s.latest);
    if (s.confirmed <= 0)
        return head + QStringLiteral(" · 待客户确认");
    // Sixteen characters cut the time to the minute, as in "2027-01-04 10:30". The two-argument
    // arg() fills both places in one pass, so a "%3" within the signer's name stays as typed.
    const QString signedBy = QStringLiteral("客户已确认第%1版（%2 %3）").arg(s.confirmed).arg(s.signer, s.signedAt.left(16));
    // With latest 2 and confirmed 1 the text names the signature on 1 and adds that 2 is waiting;
    // with both at 2 the addition is dropped.
    return s.latestSigned() ? head + QStringLiteral(" · ") + signedBy
                            : head + QStringLiteral(" · ") + signedBy + QStringLiteral("，第%1版待确认").arg(s.latest);
}

bool startEstimate(const QString& zdbh, QString* why)
{
    why->clear();
    if (!Rights::can(Rights::Action::ChangeData)) {
        *why = Rights::refusalText(Rights::Action::ChangeData);
        return false;
    }
    Store::Transaction tx;
    if (!tx.isActive()) {
        *why = tx.lastError();
        return false;
    }
    DataSet order;
    // Read with the lock clause inside the transaction, so the checks below still hold when
    // revision 1 is written.
    if (!open(order, QStringLiteral("SELECT BJBB, SKZT FROM WX WHERE ZDBH=?") + Store::lockRowsClause(), { zdbh }, why))
        return false;
    if (order.isEmpty()) {
        *why = QStringLiteral("维修单 %1 已不存在").arg(zdbh);
        return false;
    }
    if (order.value(0, 0).toInt() > 0) {
        *why = QStringLiteral("维修单 %1 已是报价单").arg(zdbh);
        return false;
    }
    // Only an order still uncollected may become an estimate; any other payment status is refused.
    if (order.value(0, 1).toString() != OrderStatus::Uncollected) {
        *why = QStringLiteral("此维修单已做过账款处理，不能再报价");
        return false;
    }
    if (!writeRevision(zdbh, 1, why))
        return false;
    // The revision, its lines, the order's number and the log entry take effect together here.
    if (!tx.commit()) {
        *why = tx.lastError();
        return false;
    }
    return true;
}

// Opens no transaction and checks no rights, leaving both to the order save that calls it. It must
// run after the lines are written, since it reads them back from the database.
bool reviseEstimate(const QString& zdbh, bool* revised, QString* why)
{
    *revised = false;
    EstimateState state;
    if (!estimateState(zdbh, &state, why))
        return false;
    // An ordinary order passes through untouched, so the participant can run on every save.
    if (!state.isEstimate())
        return true;
    DataSet now, shown;
    if (!open(now, QString::fromLatin1(kStoredLines), { zdbh }, why)
        || !open(shown, QString::fromLatin1(kRevisionLines), { zdbh, state.latest }, why))
        return false;
    // Saving without a change to the agreed content uses up no revision number and leaves a
    // signature on the latest revision valid.
    if (signature(now) == signature(shown))
        return true;
    *revised = true;
    // The flag is already set at this point, so it means something only when the result is true.
    return writeRevision(zdbh, state.latest + 1, why);
}

bool confirmEstimate(const QString& zdbh, int revision, const QString& signer, QString* why)
{
    why->clear();
    // The trimmed name is what gets checked and stored, so a name of blanks alone is refused.
    const QString who = signer.trimmed();
    if (who.isEmpty()) {
        *why = QStringLiteral("请填写签字确认的客户");
        return false;
    }
    if (who.size() > 255) {
        *why = QStringLiteral("签字人不能超过255个字符");
        return false;
    }
    if (!Rights::can(Rights::Action::ChangeData)) {
        *why = Rights::refusalText(Rights::Action::ChangeData);
        return false;
    }
    Store::Transaction tx;
    if (!tx.isActive()) {
        *why = tx.lastError();
        return false;
    }
    DataSet order;
    // Locks the order's row so that the revision number compared below cannot move on before the
    // signature is written.
    if (!open(order, QStringLiteral("SELECT BJBB, QRBB FROM WX WHERE ZDBH=?") + Store::lockRowsClause(), { zdbh }, why))
        return false;
    if (order.isEmpty() || order.value(0, 0).toInt() <= 0) {
        *why = QStringLiteral("维修单 %1 不是报价单").arg(zdbh);
        return false;
    }
    // An older revision is past: the customer signs what the order now holds.
    if (order.value(0, 0).toInt() != revision) {
        *why = QStringLiteral("报价单已改到第%1版，请确认最新一版").arg(order.value(0, 0).toInt());
        return false;
    }
    // A second confirmation is refused, which keeps the first signer and time from being
    // overwritten.
    if (order.value(0, 1).toInt() == revision) {
        *why = QStringLiteral("报价单第%1版已确认过").arg(revision);
        return false;
    }
    // Taken once, so the order and the revision carry the same time.
    const QString when = DateTimeText(Clock::now());
    QString error;
    // WX keeps the newest signature for quick state checks, while BJ keeps one per revision. If
    // revision 1 was signed and 2 is signed now, WX names 2 and the row of revision 1 still shows
    // its own signer.
    if (!RunSql(QStringLiteral("UPDATE WX SET QRBB=?, QRR=?, QRSJ=? WHERE ZDBH=?"), { revision, who, when, zdbh }, &error)
        || !RunSql(QStringLiteral("UPDATE BJ SET QRR=?, QRSJ=? WHERE ZDBH=? AND BB=?"), { who, when, zdbh, revision }, &error)) {
        *why = error;
        return false;
    }
    if (!Audit::record(QString::fromUtf8(Audit::EstimateSigned), QStringLiteral("维修单 %1").arg(zdbh),
            QStringLiteral("客户 %1 确认报价单第%2版").arg(who).arg(revision)))
        return false;
    if (!tx.commit()) {
        *why = tx.lastError();
        return false;
    }
    return true;
}

QString workQuestion(const QString& zdbh)
{
    EstimateState s;
    QString why;
    if (!estimateState(zdbh, &s, &why) || !s.isEstimate() || s.latestSigned())
        return {};
    // Latest 3 with confirmed 2 gives the first wording, which names both; confirmed 0 gives the
    // second, which names only the latest.
    return s.confirmed > 0
        ? QStringLiteral("维修单 %1 的报价单已改到第%2版，客户只确认了第%3版。仍要开工吗？").arg(zdbh).arg(s.latest).arg(s.confirmed)
        : QStringLiteral("维修单 %1 的报价单第%2版客户尚未确认。仍要开工吗？").arg(zdbh).arg(s.latest);
}

bool setEstimateData(Report::Engine& engine, const QString& zdbh, int revision, QString* why)
{
    DataSet company, head, lines;
    // Read as their tables' columns: amounts, quantities and rates print as such.
    head.setTable(QStringLiteral("BJ"));
    lines.setTable(QStringLiteral("BJL"));
    if (!open(company, QStringLiteral("SELECT GSMC, DH, LXR, DZ FROM GS WHERE GSBH = '00001'"), {}, why)
        || !open(head,
            QStringLiteral("SELECT W.ZDBH AS ZDBH, B.BB AS BB, B.BJSJ AS BJSJ, B.YHMC AS YHMC, B.HJJE AS HJJE, "
                           "B.QRR AS QRR, B.QRSJ AS QRSJ, K.KHMC AS KHMC, K.DH AS DH, C.CPHM AS CPHM, C.QCXH AS QCXH, "
                           "W.JCLC AS JCLC, W.GZMS AS GZMS FROM BJ AS B JOIN WX AS W ON W.ZDBH=B.ZDBH "
                           "LEFT JOIN KH AS K ON K.KHBH=W.KHBH LEFT JOIN CL AS C ON C.CLBH=W.CLBH "
                           "WHERE B.ZDBH=? AND B.BB=?"),
            { zdbh, revision }, why)
        || !open(lines, QString::fromLatin1(kRevisionLines), { zdbh, revision }, why))
        return false;
    // An inner join supplies the head, so it is empty when either the revision or its order does
    // not exist; a missing customer or vehicle only leaves blanks.
    if (head.isEmpty()) {
        *why = QStringLiteral("维修单 %1 没有第%2版报价").arg(zdbh).arg(revision);
        return false;
    }
    // Cleared only after all reads have succeeded, so a failure leaves the engine's earlier data
    // in place.
    engine.clear();
    engine.addDataSource(Report::fromDataSet(Report::kCompany, company,
        { QStringLiteral("GSMC=公司名称"), QStringLiteral("DH=电话"), QStringLiteral("LXR=联系人"),
            QStringLiteral("DZ=地址") }));
    // Each pair maps a column to the name given to the report. The customer's phone is selected as
    // DH but named apart from the company's, which is also DH.
    Report::DataSource sheet = Report::fromDataSet(kEstimate, head,
        { QStringLiteral("ZDBH=维修编号"), QStringLiteral("BB=版本"), QStringLiteral("BJSJ=报价时间"),
            QStringLiteral("YHMC=报价人"), QStringLiteral("HJJE=合计金额"), QStringLiteral("QRR=确认人"),
            QStringLiteral("QRSJ=确认时间"), QStringLiteral("KHMC=客户名称"), QStringLiteral("DH=客户电话"),
            QStringLiteral("CPHM=车牌号码"), QStringLiteral("QCXH=汽车型号"), QStringLiteral("JCLC=进厂里程"),
            QStringLiteral("GZMS=故障描述") });
    engine.addDataSource(sheet);
    engine.addDataSource(Report::fromDataSet(kEstimateLines, lines,
        { QStringLiteral("XMBH=项目编号"), QStringLiteral("XMMC=项目名称"), QStringLiteral("GG=规格"),
            QStringLiteral("DWMC=单位"), QStringLiteral("SL=数量"), QStringLiteral("DJ=单价"),
            QStringLiteral("ZKL=折扣率"), QStringLiteral("JE=金额"), QStringLiteral("BZ=备注") }));
    return true;
}

QString estimateTemplate(QString* why)
{
    QString text;
    const QString path = Report::templateFile(QStringLiteral("BJD.fr3"));
    // Existence alone decides: once the shop has its own file, a failed read gives an empty text
    // and the built-in template is not tried.
    if (QFile::exists(path))
        return Report::readTemplateFile(path, &text, why) ? text : QString();
    return Report::readTemplateFile(QStringLiteral(":/Rep/BJD.fr3"), &text, why) ? text : QString();
}

void installEstimateParticipant()
{
    Participant p;
    p.name = QStringLiteral("estimates");
    // Runs after the stock participant at 30 and the technicians' shares at 40, since lower ranks
    // go first.
    p.rank = 50;
    // Only the save step is set, so nothing is asked beforehand and a deletion does no work here.
    // Returning false fails the whole order save.
    p.save = [](OrderSave& save, QString* why) {
        bool revised = false;
        return reviseEstimate(save.zdbh, &revised, why);
    };
    registerParticipant(p);
}

} // namespace Orders
