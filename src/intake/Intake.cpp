/*
 * Keeps vehicle intakes: a YJ header with its checklist rows in YJJC and its damage marks in YJSS.
 * saveIntake checks the form first and then writes the three tables in one transaction; markSigned
 * stamps QZSJ, after which saveIntake refuses changes. setPendingIntake remembers the intake being
 * turned into an order, and the participant registered by installOrderParticipants links the two
 * when that order is saved.
 */
#include "intake/Intake.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/ShopSettings.h"
#include "core/uSys.h"
#include "orders/OrderHooks.h"
#include "store/Database.h"

namespace Intake
{

namespace
{

const QString kChecklistSetting = QStringLiteral("YJ.JCXM");

struct Pending {
    QString yjbh;
    QString clbh;
};
// Both fields are empty while no intake waits for its order. There is one such slot for the
// process, so a later intake replaces an earlier one.
Pending g_pending;

// Writes through `why` unconditionally, so callers must pass a valid pointer.
bool fail(QString* why, const QString& text)
{
    *why = text;
    return false;
}

// The result says whether the read worked; the answer is in `isSigned`, false also when the row
// doesn't exist. saveIntake calls this inside its transaction, with the row-locking clause, so
// that the test and the write after it belong together.
bool signedAlready(const QString& yjbh, bool* isSigned, QString* why)
{
    DataSet row;
    if (!row.open(QStringLiteral("SELECT QZSJ FROM YJ WHERE YJBH=?") + Store::lockRowsClause(), { yjbh }))
        return fail(why, row.lastError());
    *isSigned = !row.isEmpty() && !row.text(QStringLiteral("QZSJ")).isEmpty();
    return true;
}

} // namespace

QStringList checkStates()
{
    return { QString::fromUtf8(NotChecked), QString::fromUtf8(Normal), QString::fromUtf8(Abnormal) };
}

// The order is a contract: the car outline uses the index to pick cell, caption and drawing, so a
// new or moved view must be changed there too.
QStringList views()
{
    return { QStringLiteral("前"), QStringLiteral("后"), QStringLiteral("左"), QStringLiteral("右"), QStringLiteral("顶") };
}

QStringList damageKinds()
{
    return { QStringLiteral("划痕"), QStringLiteral("凹陷"), QStringLiteral("破损") };
}

QStringList fuelLevels()
{
    return { QStringLiteral("空"), QStringLiteral("1/4"), QStringLiteral("1/2"), QStringLiteral("3/4"), QStringLiteral("满") };
}

// Blank lines are dropped and the rest trimmed. With nothing left the six built-in items are used,
// which is also what storing an empty list leads to.
QStringList checklistItems()
{
    const QString stored = ShopSettings::value(kChecklistSetting);
    QStringList items;
    for (const QString& line : stored.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            items << line.trimmed();
    if (!items.isEmpty())
        return items;
    return { QStringLiteral("外观"), QStringLiteral("内饰"), QStringLiteral("仪表警告灯"), QStringLiteral("轮胎"),
        QStringLiteral("油液"), QStringLiteral("车内物品") };
}

bool storeChecklistItems(const QStringList& items)
{
    QStringList kept;
    for (const QString& item : items)
        if (!item.trimmed().isEmpty() && !kept.contains(item.trimmed()))
            kept << item.trimmed().left(40);
    return ShopSettings::store(QStringLiteral("预检检查项目"), { { kChecklistSetting, kept.join(QLatin1Char('\n')) } },
        { { kChecklistSetting, QStringLiteral("预检检查项目") } });
}

QString checkMark(const Mark& mark)
{
    if (!views().contains(mark.view))
        return QStringLiteral("损伤的部位“%1”无法识别").arg(mark.view);
    if (!damageKinds().contains(mark.kind))
        return QStringLiteral("损伤类型“%1”无法识别").arg(mark.kind);
    // Written as a negated range so that NaN, which fails these comparisons, is refused too.
    if (!(mark.x >= 0 && mark.x <= 1 && mark.y >= 0 && mark.y <= 1))
        return QStringLiteral("损伤标记不在车辆图上");
    return {};
}

// Cleared first, so a failed read leaves an empty list. Values are taken by position: the SELECT's
// columns must stay in the order of Check's fields.
bool readChecks(const QString& yjbh, QVector<Check>* out, QString* why)
{
    out->clear();
    DataSet rows;
    if (!rows.open(QStringLiteral("SELECT XMMC, ZT, BZ FROM YJJC WHERE YJBH=? ORDER BY XH, ID"), { yjbh }))
        return fail(why, rows.lastError());
    for (int r = 0; r < rows.rowCount(); ++r)
        out->append({ rows.value(r, 0).toString(), rows.value(r, 1).toString(), rows.value(r, 2).toString() });
    return true;
}

// Relies on ID rising as rows are inserted: saveIntake inserts in list order, so the marks keep
// their drawn numbers after a reload.
bool readMarks(const QString& yjbh, QVector<Mark>* out, QString* why)
{
    out->clear();
    DataSet rows;
    if (!rows.open(QStringLiteral("SELECT MW, X, Y, LX, BZ FROM YJSS WHERE YJBH=? ORDER BY ID"), { yjbh }))
        return fail(why, rows.lastError());
    for (int r = 0; r < rows.rowCount(); ++r)
        out->append({ rows.value(r, 0).toString(), rows.value(r, 1).toDouble(), rows.value(r, 2).toDouble(),
            rows.value(r, 3).toString(), rows.value(r, 4).toString() });
    return true;
}

QVector<Check> newChecklist()
{
    QVector<Check> out;
    for (const QString& item : checklistItems())
        out.append({ item, QString::fromUtf8(NotChecked), QString() });
    return out;
}

// `number` turns false for text that isn't a number or is negative. `lower` is only reported, and
// saveIntake doesn't refuse on it: 48000 typed against 52000 recorded sets it, while a vehicle
// with no recorded mileage doesn't, as recordedOk stays false.
MileageCheck checkMileage(const QString& khbh, const QString& clbh, const QVariant& typed)
{
    MileageCheck out;
    const QString text = typed.toString().trimmed();
    if (text.isEmpty())
        return out;
    bool ok = false;
    out.typed = text.toDouble(&ok);
    if (!ok || out.typed < 0) {
        out.number = false;
        return out;
    }
    if (clbh.isEmpty())
        return out;
    const QVariant recorded
        = QueryValue(QStringLiteral("SELECT XSLC FROM CL WHERE KHBH=? AND CLBH=?"), { khbh, clbh });
    bool recordedOk = false;
    out.recorded = recorded.isNull() ? 0 : recorded.toDouble(&recordedOk);
    out.lower = recordedOk && out.typed < out.recorded;
    return out;
}

// `checks` and `marks` are the complete new content, not changes to the stored rows. The form is
// checked before the transaction opens, and the header is finished only after the commit.
bool saveIntake(DataSet& header, const QVector<Check>& checks, const QVector<Mark>& marks, QString* why)
{
    if (!Rights::can(Rights::Action::ChangeData))
        return fail(why, Rights::refusalText(Rights::Action::ChangeData));
    if (!header.isEditing())
        return fail(why, QStringLiteral("预检单不在修改状态"));
    if (header.text(QStringLiteral("CLBH")).isEmpty() || header.text(QStringLiteral("KHBH")).isEmpty())
        return fail(why, QStringLiteral("请先输入车牌号码"));
    const MileageCheck km = checkMileage(header.text(QStringLiteral("KHBH")), header.text(QStringLiteral("CLBH")),
        header.value(QStringLiteral("JCLC")));
    if (!km.number)
        return fail(why, QStringLiteral("进厂里程必须是数字"));
    // A blank mileage is stored as null, so it stays distinct from a real 0.
    if (!header.value(QStringLiteral("JCLC")).toString().trimmed().isEmpty())
        header.setValue(QStringLiteral("JCLC"), km.typed);
    else
        header.setValue(QStringLiteral("JCLC"), QVariant(QMetaType::fromType<double>()));
    const QString fuel = header.text(QStringLiteral("YL"));
    if (!fuel.isEmpty() && !fuelLevels().contains(fuel))
        return fail(why, QStringLiteral("油量“%1”无法识别").arg(fuel));
    for (const Check& c : checks)
        if (!checkStates().contains(c.state))
            return fail(why, QStringLiteral("检查项目“%1”的状态“%2”无法识别").arg(c.item, c.state));
    for (const Mark& m : marks) {
        const QString problem = checkMark(m);
        if (!problem.isEmpty())
            return fail(why, problem);
    }

    Store::Transaction tx;
    if (!tx.isActive())
        return fail(why, tx.lastError());
    const bool isNew = header.state() == DataSet::State::Insert;
    if (isNew) {
        const QString number = CreateOrderNum(QStringLiteral("YJBH"), QStringLiteral("YJ"), QStringLiteral("YJRQ"),
            QStringLiteral("YJ"));
        if (number.isEmpty())
            return fail(why, QString());
        header.setValue(QStringLiteral("YJBH"), number);
        header.setValue(QStringLiteral("YJRQ"), DateText(Clock::today()));
        header.setValue(QStringLiteral("YJSJ"), DateTimeText(Clock::now()));
        header.setValue(QStringLiteral("JCR"), Rights::currentUser());
    } else {
        bool isSigned = false;
        // Asked of the database again, since the customer may have signed after the form was
        // opened.
        if (!signedAlready(header.text(QStringLiteral("YJBH")), &isSigned, why))
            return false;
        if (isSigned)
            return fail(why, QStringLiteral("预检单已由客户签字，不能再修改"));
    }
    const QString yjbh = header.text(QStringLiteral("YJBH"));
    if (!header.writeRecord())
        return fail(why, header.lastError());
    QString error;
    // The child rows are replaced as a whole, so items and marks taken off the form disappear as
    // well.
    if (!RunSql(QStringLiteral("DELETE FROM YJJC WHERE YJBH=?"), { yjbh }, &error)
        || !RunSql(QStringLiteral("DELETE FROM YJSS WHERE YJBH=?"), { yjbh }, &error))
        return fail(why, error);
    for (int i = 0; i < checks.size(); ++i)
        if (!RunSql(QStringLiteral("INSERT INTO YJJC (YJBH, XH, XMMC, ZT, BZ) VALUES (?, ?, ?, ?, ?)"),
                { yjbh, i + 1, checks.at(i).item, checks.at(i).state, checks.at(i).note }, &error))
            return fail(why, error);
    for (const Mark& m : marks)
        if (!RunSql(QStringLiteral("INSERT INTO YJSS (YJBH, MW, X, Y, LX, BZ) VALUES (?, ?, ?, ?, ?, ?)"),
                { yjbh, m.view, m.x, m.y, m.kind, m.note }, &error))
            return fail(why, error);
    if (!tx.commit())
        return fail(why, tx.lastError());
    header.finishPost();
    return true;
}

// Signing happens once: the row is read with the locking clause and refused if QZSJ is filled, so
// the first signature's time stays.
bool markSigned(const QString& yjbh, QString* why)
{
    if (!Rights::can(Rights::Action::ChangeData))
        return fail(why, Rights::refusalText(Rights::Action::ChangeData));
    Store::Transaction tx;
    if (!tx.isActive())
        return fail(why, tx.lastError());
    DataSet row;
    if (!row.open(QStringLiteral("SELECT QZSJ, CLBH, JCLC FROM YJ WHERE YJBH=?") + Store::lockRowsClause(), { yjbh }))
        return fail(why, row.lastError());
    if (row.isEmpty())
        return fail(why, QStringLiteral("没有预检单 %1").arg(yjbh));
    if (!row.text(QStringLiteral("QZSJ")).isEmpty())
        return fail(why, QStringLiteral("预检单 %1 已于 %2 签字").arg(yjbh, row.text(QStringLiteral("QZSJ"))));
    const QString now = DateTimeText(Clock::now());
    QString error;
    if (!RunSql(QStringLiteral("UPDATE YJ SET QZSJ=?, QZR=? WHERE YJBH=?"), { now, Rights::currentUser(), yjbh }, &error))
        return fail(why, error);
    const int marks = QueryValue(QStringLiteral("SELECT COUNT(*) FROM YJSS WHERE YJBH=?"), { yjbh }).toInt();
    const int photos = QueryValue(QStringLiteral("SELECT COUNT(*) FROM YJZP WHERE YJBH=?"), { yjbh }).toInt();
    // The counts record what the customer signed for. A failed audit entry returns before the
    // commit, so no signature is committed without its record.
    if (!Audit::record(QStringLiteral("预检签字"), QStringLiteral("预检单 %1").arg(yjbh),
            QStringLiteral("客户签字确认车况：损伤标记 %1 处，照片 %2 张").arg(marks).arg(photos)))
        return fail(why, QString());
    if (!tx.commit())
        return fail(why, tx.lastError());
    return true;
}

// An intake already linked keeps its order. That case updates no row and is no error, so true
// doesn't prove that a new link was made.
bool linkOrder(const QString& yjbh, const QString& zdbh, QString* why)
{
    QString error;
    if (!RunSql(QStringLiteral("UPDATE YJ SET ZDBH=? WHERE YJBH=? AND (ZDBH IS NULL OR ZDBH='')"), { zdbh, yjbh },
            &error))
        return fail(why, error);
    return true;
}

void setPendingIntake(const QString& yjbh, const QString& clbh)
{
    g_pending = { yjbh, yjbh.isEmpty() ? QString() : clbh };
}

void installOrderParticipants()
{
    Orders::Participant p;
    p.name = QStringLiteral("intake");
    p.rank = 80;
    // A new order of the vehicle an intake is being turned into links the two in the order's own save.
    p.save = [](Orders::OrderSave& save, QString* why) {
        // Returning true here lets the order save go on unlinked: an existing order, no intake
        // waiting, or another vehicle than the pending one.
        if (!save.isNew || g_pending.yjbh.isEmpty()
            || save.header.text(QStringLiteral("CLBH")) != g_pending.clbh)
            return true;
        // The slot stays filled after this. A second new order of the same vehicle leaves the link
        // alone, because linkOrder only fills an empty ZDBH.
        if (!linkOrder(g_pending.yjbh, save.zdbh, why))
            return false;
        return true;
    };
    Orders::registerParticipant(p);
}

// Without the guard, an empty number would match unlinked intakes whose ZDBH is ''. MIN picks one
// intake if several share the order, and no match gives empty text.
QString intakeOfOrder(const QString& zdbh)
{
    if (zdbh.isEmpty())
        return {};
    return QueryValue(QStringLiteral("SELECT MIN(YJBH) FROM YJ WHERE ZDBH=?"), { zdbh }).toString();
}

// Newest first, with ID deciding between intakes of the same day.
bool vehicleIntakes(const QString& clbh, DataSet* out)
{
    out->setTable(QStringLiteral("YJ"));
    return out->open(QStringLiteral("SELECT ID, YJBH, YJRQ, JCLC, YL, GZMS, ZDBH, QZSJ FROM YJ WHERE CLBH=? "
                                    "ORDER BY YJRQ DESC, ID DESC"),
        { clbh });
}

} // namespace Intake
