// Who may do what, the audit log, and the schema version that brought them.
#include "TestSupport.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/SystemInit.h"
#include "core/uSys.h"
#include "masterdata/ItemSave.h"
#include "orders/OrderLogic.h"
#include "receivables/Receivables.h"
#include "stock/StockLogic.h"
#include "cards/CardLogic.h"
#include "reminders/Reminders.h"
#include "check/Consistency.h"
#include "store/AuditChain.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "users/Users.h"

#include <QSqlQuery>
#include <QtTest>

using Rights::Action;
using Rights::Role;

namespace
{
// Every schema object of the open file, by type and name, with its SQL text.
QStringList schemaObjects()
{
    QStringList out;
    QSqlQuery q(Store::connection());
    // Names starting with sqlite_ belong to the engine, such as its automatic indexes, and are
    // left out. Sorting by type and name makes two lists comparable whatever order the objects
    // were created in. The table sqlite_master exists in SQLite alone, so the one test that uses
    // this helper skips on a server.
    q.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QStringLiteral(": ")
                + q.value(2).toString();
    return out;
}
} // namespace

// Qt Test runs each private slot as a test of its own and feeds a slot from the slot of the same
// name ending in _data. Tests that need a database open their own TempDatabase, so rows never
// carry over from one to the next. The signed-in session and the clock do outlive a test, and
// cleanup resets them.
class TestRightsAudit : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test and each data row, also when a failed check has left the
    // slot early. A role left signed in would upset the next row of rightsTable, which starts by
    // expecting that everything is allowed.
    void cleanup()
    {
        Rights::clearSession();
        Clock::setFixed({});
    }

    // One row per action: the verdict for each role and the text a refused user reads. The text
    // has to agree with the columns: where the front desk is true it names owner and front desk,
    // otherwise the owner alone. A new action needs its row here, or its default rights go
    // untested.
    void rightsTable_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("frontDesk");
        QTest::addColumn<bool>("technician");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("系统初始化") << int(Action::SystemInit) << true << false << false << "仅限老板使用";
        QTest::newRow("用户") << int(Action::ManageUsers) << true << false << false << "仅限老板使用";
        QTest::newRow("日志") << int(Action::ViewAuditLog) << true << false << false << "仅限老板使用";
        QTest::newRow("坏账") << int(Action::WriteOffBadDebt) << true << false << false << "仅限老板使用";
        QTest::newRow("红冲") << int(Action::ReverseReceipt) << true << false << false << "仅限老板使用";
        QTest::newRow("删除资料") << int(Action::DeleteMasterData) << true << false << false << "仅限老板使用";
        QTest::newRow("恢复备份") << int(Action::RestoreBackup) << true << false << false << "仅限老板使用";
        QTest::newRow("修改") << int(Action::ChangeData) << true << true << false << "仅限老板、前台使用";
        QTest::newRow("金额") << int(Action::SeeMoney) << true << true << false << "仅限老板、前台使用";
        QTest::newRow("成本") << int(Action::SeeCosts) << true << false << false << "仅限老板使用";
        QTest::newRow("大折扣") << int(Action::BigDiscount) << true << false << false << "仅限老板使用";
        QTest::newRow("删单") << int(Action::DeleteOrder) << true << true << false << "仅限老板、前台使用";
        QTest::newRow("收款") << int(Action::Collect) << true << true << false << "仅限老板、前台使用";
        QTest::newRow("还款") << int(Action::Repay) << true << true << false << "仅限老板、前台使用";
        QTest::newRow("改价") << int(Action::ChangePrice) << true << true << false << "仅限老板、前台使用";
        QTest::newRow("出入库") << int(Action::StockMove) << true << true << false << "仅限老板、前台使用";
        QTest::newRow("付款") << int(Action::PaySupplier) << true << true << false << "仅限老板、前台使用";
        QTest::newRow("电话地址") << int(Action::SeeContacts) << true << true << false << "仅限老板、前台使用";
        QTest::newRow("导出") << int(Action::Export) << true << true << false << "仅限老板、前台使用";
        QTest::newRow("备份") << int(Action::MakeBackup) << true << true << false << "仅限老板、前台使用";
        QTest::newRow("退卡") << int(Action::RefundCard) << true << false << false << "仅限老板使用";
    }

    // Checks the same table by two ways: asked directly for a role, and through the session as the
    // rest of the program asks. No database is opened here, so these are the rights that hold
    // before a shop stores its own.
    void rightsTable()
    {
        QFETCH(int, action);
        QFETCH(bool, owner);
        QFETCH(bool, frontDesk);
        QFETCH(bool, technician);
        QFETCH(QString, tooltip);
        const auto a = Action(action);
        // Without users nobody signs in and everything stays allowed.
        QVERIFY(Rights::can(a));
        QCOMPARE(Rights::allowed(Role::Owner, a), owner);
        QCOMPARE(Rights::allowed(Role::FrontDesk, a), frontDesk);
        QCOMPARE(Rights::allowed(Role::Technician, a), technician);
        QCOMPARE(Rights::deniedText(a), tooltip);
        // With a session the answer must equal the front desk's column, and clearing the session
        // must give everything back. For 退卡 that runs true, false, true; for 收款 it stays true
        // throughout.
        Rights::setSession(QStringLiteral("小王"), Role::FrontDesk);
        QCOMPARE(Rights::can(a), frontDesk);
        Rights::clearSession();
        QVERIFY(Rights::can(a));
    }

    void roleNamesRoundTrip()
    {
        // The roles are listed by hand, so a new one has to be added here to be covered.
        for (Role r : { Role::Owner, Role::FrontDesk, Role::Technician })
            QCOMPARE(Rights::roleFromName(Rights::roleName(r)), r);
        // An unknown stored role gets the fewest rights.
        QCOMPARE(Rights::roleFromName(QStringLiteral("boss")), Role::Technician);
    }

    void auditLogIsAppendOnly()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        // The single-digit 5 seconds show that the stored time is padded to two digits and keeps
        // its seconds.
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5)));
        Rights::setSession(QStringLiteral("老张"), Role::Owner);
        // The user's name isn't passed: record takes it from the session. Audit::change joins the
        // old and the new value with an arrow into the text kept in NR.
        QVERIFY(Audit::record(QString::fromUtf8(Audit::PriceChange), QStringLiteral("机油"),
            Audit::change(QStringLiteral("售价 80"), QStringLiteral("售价 95"))));
        // The columns are joined in SQL so that one comparison covers the whole row. A NULL in any
        // of them would turn the joined value into NULL and fail the check.
        QCOMPARE(sqlValue("SELECT RZSJ || '|' || YHMC || '|' || CZ || '|' || DX || '|' || NR FROM RZ").toString(),
            QStringLiteral("2026-03-01 09:30:05|老张|改价|机油|售价 80 → 售价 95"));

        // Neither a change nor a removal gets through, not even through plain SQL.
        QVERIFY(!ExecSql(QStringLiteral("UPDATE RZ SET NR='x'")));
        QVERIFY(!ExecSql(QStringLiteral("DELETE FROM RZ")));
        QCOMPARE(sqlValue("SELECT NR FROM RZ").toString(), QStringLiteral("售价 80 → 售价 95"));
        // The count also shows that writing the log row itself reported nothing.
        QCOMPARE(rec.take().size(), 2); // each refusal reported
    }

    void systemInitIsOwnerOnlyAndRecorded()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        // One unpaid order and one WXDL row tied to it by ZDBH. The second table is there to show
        // that the initialization empties it along with the orders.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT) VALUES ('WX_202603010001', '2026-03-01', '00001', '1')");
        sqlExec("INSERT INTO WXDL (ZDBH, WXLID, XMBH, DDBH, ZT) VALUES ('WX_202603010001', 1, 'P1', 'DD_202603010001', '1')");

        Rights::setSession(QStringLiteral("小王"), Role::FrontDesk);
        // The refusal has to come before anything is touched: the order is still there afterwards
        // and the log has no row for the attempt.
        QVERIFY(!SystemInitialize());
        QCOMPARE(rec.takeOne(), QStringLiteral("当前用户（前台）无此权限：仅限老板使用"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 1);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ").toInt(), 0);

        // A server database of the version before gets the function that empties them too.
        if (TempDatabase::onServer()) {
            // Rebuilds the older state on the server: the clearing function is read back, stored
            // again without WXDL, and the version is set one below the one that added it. The
            // check for "WXDL, " matters because replace would otherwise change nothing and the
            // upgrade would go untested.
            const QString made = sqlValue("SELECT pg_get_functiondef('varnel_clear_orders'::regproc)").toString();
            QVERIFY(made.contains("WXDL, "));
            sqlExec(QString(made).replace("WXDL, ", ""));
            sqlExec(QString("UPDATE VARNEL_SCHEMA SET VERSION = %1").arg(Store::ClearAwaitedVersion - 1));
            // Upgrading happens on opening, so the database must be closed and opened again before
            // the function can be expected to clear WXDL.
            Store::closeDatabase();
            QString error;
            QVERIFY2(TempDatabase::openLocation(db.location(), &error), qPrintable(error));
        }
        Rights::setSession(QStringLiteral("老张"), Role::Owner);
        // The answer to the confirmation must be waiting before the call, since SystemInitialize
        // asks while it runs. Only the last recorded message is compared, as the question may
        // stand before it.
        rec.answer(true);
        QVERIFY(SystemInitialize());
        QVERIFY(rec.take().last().startsWith(QStringLiteral("系统初始化完毕")));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 0);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXDL").toInt(), 0); // no line left waiting for a gone order
        // The log outlives the initialization and tells what was lost: one order was inserted
        // above and no receipt, hence 1 and 0.
        QCOMPARE(sqlValue("SELECT YHMC || '|' || CZ || '|' || NR FROM RZ").toString(),
            QStringLiteral("老张|系统初始化|维修单 1 张，收款 0 笔 → 清空"));
    }

    // A deleted master record leaves what it was in the log; the two stand or fall together.
    void masterDataDeletionIsRecordedWithTheDeletion()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
        Rights::setSession(QStringLiteral("老张"), Role::Owner);
        sqlExec("INSERT INTO DW (DWBH, DWMC) VALUES ('00090', '桶'), ('00091', '箱')");
        DataSet units;
        units.setTable(QStringLiteral("DW"));
        // Sorting by ID puts 00090 first, and that is the record the data set stands on after
        // opening. removeRecord takes the current record, so every call below is about 00090.
        QVERIFY(units.open(QStringLiteral("SELECT * FROM DW WHERE DWBH IN ('00090', '00091') ORDER BY ID")));

        // The store refuses the deletion: no log row either.
        sqlRefuse(QStringLiteral("TR_TEST_DW"), QStringLiteral("DW"), QStringLiteral("DELETE"), QStringLiteral("磁盘已满"));
        QVERIFY(!Audit::removeRecord(units));
        QVERIFY(rec.takeOne().startsWith(QStringLiteral("删除失败：")));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ").toInt(), 0);
        sqlDropRefusal(QStringLiteral("TR_TEST_DW"), QStringLiteral("DW"));
        // The log refuses its row: the unit stays.
        sqlRefuse(QStringLiteral("TR_TEST_RZ"), QStringLiteral("RZ"), QStringLiteral("INSERT"), QStringLiteral("磁盘已满"));
        QVERIFY(!Audit::removeRecord(units));
        QVERIFY(rec.takeOne().startsWith(QStringLiteral("出错")));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM DW WHERE DWBH='00090'").toInt(), 1);
        // The data set must keep its row too, or the screen would show a unit as gone that the
        // database still holds.
        QCOMPARE(units.rowCount(), 2);
        sqlDropRefusal(QStringLiteral("TR_TEST_RZ"), QStringLiteral("RZ"));

        QVERIFY(Audit::removeRecord(units));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM DW WHERE DWBH='00090'").toInt(), 0);
        QCOMPARE(units.rowCount(), 1);
        // The text is built from the record's fields with their labels, so DWBH and DWMC appear as
        // 单位编号 and 单位名称. After the deletion this is where the old values can still be read.
        QCOMPARE(sqlValue("SELECT RZSJ || '|' || YHMC || '|' || CZ || '|' || DX || '|' || NR FROM RZ").toString(),
            QStringLiteral("2026-03-01 09:30:00|老张|删除|单位 00090|单位编号：00090，单位名称：桶 → 已删除"));
    }

    // Deleting an order touches the order, its lines and the log. The test refuses it first by
    // role, then by a failure in the middle, and lets it through last, so the data set must stay
    // usable after each refusal.
    void orderDeletionIsRecordedWithTheDeletion()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        Rights::setSession(QStringLiteral("小王"), Role::FrontDesk);
        // Money is stored in ten-thousandths: 1205000 is 120.5. The two lines, 800000 and 405000,
        // add up to it.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, SKZT, HJJE) VALUES ('WX_202603010001', '2026-03-01', "
                "'2026-03-01 09:00:00', '00001', '00001', '1', 1205000)");
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202603010001', 'X1', 1, 800000, 800000), "
                "('WX_202603010001', 'X2', 1, 405000, 405000)");
        DataSet orders;
        orders.setTable(QStringLiteral("WX"));
        QVERIFY(orders.open(QStringLiteral("SELECT * FROM WX")));

        // A technician changes nothing, the logic refuses as the screen does.
        Rights::setSession(QStringLiteral("小李"), Role::Technician);
        QVERIFY(!Orders::DeleteOrder(orders));
        QCOMPARE(rec.takeOne(), QStringLiteral("当前用户（技师）无此权限：仅限老板、前台使用"));
        // The lines cannot go: neither the order nor a log row goes.
        Rights::setSession(QStringLiteral("小王"), Role::FrontDesk);
        sqlRefuse(QStringLiteral("TR_TEST_WXL"), QStringLiteral("WXL"), QStringLiteral("DELETE"), QStringLiteral("磁盘已满"));
        QVERIFY(!Orders::DeleteOrder(orders));
        // The wording of this failure isn't tested; taking the messages only empties the recorder.
        rec.take();
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXL").toInt(), 2);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ").toInt(), 0);
        sqlDropRefusal(QStringLiteral("TR_TEST_WXL"), QStringLiteral("WXL"));

        QVERIFY(Orders::DeleteOrder(orders));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 0);
        QCOMPARE(sqlValue("SELECT YHMC || '|' || CZ || '|' || DX FROM RZ").toString(),
            QStringLiteral("小王|删除|维修单 WX_202603010001"));
        const QString detail = sqlValue("SELECT NR FROM RZ").toString();
        // The parts are looked for one by one, so further order fields may join the text without
        // breaking the test. The amount appears as 120.5 and not as the stored 1205000, and the
        // line count comes from the two WXL rows.
        for (const char* part : { "维修编号：WX_202603010001", "合计金额：120.5", "收款状态：1", "明细 2 行 → 已删除" })
            QVERIFY2(detail.contains(QString::fromUtf8(part)), qPrintable(detail));
    }

    // Only a changed sale price of an existing item is a price change; it is written with the item.
    void priceChangeIsRecordedWithTheItem()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        Rights::setSession(QStringLiteral("小王"), Role::FrontDesk);
        DataSet items;
        items.setTable(QStringLiteral("XM"));
        QVERIFY(items.open(QStringLiteral("SELECT * FROM XM ORDER BY ID")));
        // saveItem sets this when it has already told the user why it failed, so that the caller
        // doesn't report the same problem twice.
        bool shown = false;
        // A new item with its price is no change of price.
        QVERIFY(items.append());
        items.setValue(QStringLiteral("XMBH"), QStringLiteral("X1"));
        items.setValue(QStringLiteral("XMMC"), QStringLiteral("机油"));
        items.setValue(QStringLiteral("DWBH"), QStringLiteral("00001"));
        items.setValue(QStringLiteral("SJ"), Money::fromUnits(80).toVariant());
        QVERIFY(MasterData::saveItem(items, &shown));
        // Another field changed, the price kept: nothing to record.
        QVERIFY(items.edit());
        items.setValue(QStringLiteral("GG"), QStringLiteral("4L"));
        QVERIFY(MasterData::saveItem(items, &shown));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ").toInt(), 0);

        // The log refuses: the new price is not stored, the record stays in edit.
        Money price;
        QVERIFY(items.edit());
        // The condition runs before its branches, so price is filled by the time toVariant reads
        // it. 95.5 is stored as 955000; text that can't be parsed would give a null price and fail
        // the comparisons below.
        items.setValue(QStringLiteral("SJ"), Money::parse("95.5", &price) ? price.toVariant() : QVariant());
        sqlRefuse(QStringLiteral("TR_TEST_RZ"), QStringLiteral("RZ"), QStringLiteral("INSERT"), QStringLiteral("磁盘已满"));
        QVERIFY(!MasterData::saveItem(items, &shown));
        QVERIFY(shown);
        rec.takeOne();
        // Still being in edit matters for the next step: the second save below works on the price
        // already entered, without typing it again.
        QVERIFY(items.isEditing());
        QCOMPARE(sqlValue("SELECT SJ FROM XM").toInt(), 800000);
        sqlDropRefusal(QStringLiteral("TR_TEST_RZ"), QStringLiteral("RZ"));

        QVERIFY(MasterData::saveItem(items, &shown));
        QCOMPARE(sqlValue("SELECT SJ FROM XM").toInt(), 955000);
        // The old price in the log must be the stored 80.00. The failed attempt before must not
        // have moved it to 95.50, nor left a row of its own.
        QCOMPARE(sqlValue("SELECT YHMC || '|' || CZ || '|' || DX || '|' || NR FROM RZ").toString(),
            QStringLiteral("小王|改价|收费项目 X1 机油|售价：80.00 → 95.50"));

        // A technician changes no item.
        Rights::setSession(QStringLiteral("小李"), Role::Technician);
        QVERIFY(items.edit());
        items.setValue(QStringLiteral("SJ"), 1);
        // The right is checked before anything is written, so the stored price stays at 955000
        // although the data set holds another value.
        QVERIFY(!MasterData::saveItem(items, &shown));
        QVERIFY(shown);
        QCOMPARE(rec.takeOne(), QStringLiteral("当前用户（技师）无此权限：仅限老板、前台使用"));
        QCOMPARE(sqlValue("SELECT SJ FROM XM").toInt(), 955000);
    }

    // Collecting and repaying are the desk's and the owner's; a technician's attempt writes nothing.
    void technicianCollectsNothing()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        // An unpaid order of 100: HJJE is 1000000 in ten-thousandths.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT, HJJE) VALUES ('WX_202603010001', '2026-03-01', '00001', '1', "
                "1000000)");
        Rights::setSession(QStringLiteral("小李"), Role::Technician);
        QVERIFY(!Receivables::collect({ "WX_202603010001", M("100"), M("0"), M("100"), "00001" }));
        QCOMPARE(rec.takeOne(), QStringLiteral("当前用户（技师）无此权限：仅限老板、前台使用"));
        QVERIFY(!Receivables::repay({ "WX_202603010001", M("100"), M("100"), M("0"), "00001" }));
        QCOMPARE(rec.takeOne(), QStringLiteral("当前用户（技师）无此权限：仅限老板、前台使用"));
        // Neither a receipt row nor a new payment state may remain after the two refusals.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK").toInt(), 0);
        QCOMPARE(sqlValue("SELECT SKZT FROM WX").toString(), QStringLiteral("1"));
        Rights::setSession(QStringLiteral("小王"), Role::FrontDesk);
        // The very same collection succeeds for the front desk, which shows that the role was
        // refused above and not the figures.
        QVERIFY(Receivables::collect({ "WX_202603010001", M("100"), M("0"), M("100"), "00001" }));
    }

    // The shop's own rights are kept in the database: the logic refuses by them on either engine, and a
    // discount past the limit needs its right at collection and on an order line.
    void shopRightsDecideTheLogic()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三')");
        sqlExec("INSERT INTO GYS (GYSBH, GYSMC) VALUES ('00001', '汽配城')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ, XMLX) VALUES ('P1', '机油', '00001', 800000, '配件')");
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT, HJJE) VALUES ('WX_202603010001', '2026-03-01', '00001', '1', "
                "1000000)");
        Rights::setSession(QStringLiteral("老张"), Role::Owner);
        // The sets given here replace a role's default rights and don't add to them. The front
        // desk loses StockMove because its set doesn't name it, and the technician has StockMove
        // and nothing else. The owner isn't listed and still passes the discount check at the end.
        QVERIFY(Rights::saveShopRights({ { Role::FrontDesk, { Action::ChangeData, Action::SeeMoney, Action::Collect } },
            { Role::Technician, { Action::StockMove } } }));
        QVERIFY(Rights::setDiscountLimitPercent(5));
        // Each right is one row in XTSZ, named by 权限, the role's name and the action's name, with
        // 1 for allowed. Renaming a role or an action would part the program from rights already
        // stored.
        QCOMPARE(sqlValue("SELECT SZZ FROM XTSZ WHERE SZMC='权限.技师.StockMove'").toString(), QString("1"));

        // A technician may now receive stock; the front desk may no longer.
        const Stock::Purchase p { "00001", false, QString(), { { "P1", 200, M("40"), QString() } } };
        Rights::setSession(QStringLiteral("小李"), Role::Technician);
        QVERIFY(Stock::savePurchase(p, false));
        Rights::setSession(QStringLiteral("小王"), Role::FrontDesk);
        QVERIFY(!Stock::savePurchase(p, false));
        // The list of permitted roles follows the stored rights: it now names the technician and
        // no longer the front desk, unlike the default text for the same action.
        QCOMPARE(rec.takeOne(), QStringLiteral("当前用户（前台）无此权限：仅限老板、技师使用"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CG").toInt(), 1);

        // 5% of 100 is 5: 5.01 needs the right, 5 does not.
        QVERIFY(!Receivables::collect({ "WX_202603010001", M("94.99"), M("5.01"), M("94.99"), "00001" }));
        QCOMPARE(rec.takeOne(),
            QStringLiteral("优惠 5.01 元超过合计的 5%（5.00 元），当前用户（前台）无此权限：仅限老板使用"));
        QCOMPARE(sqlValue("SELECT SKZT FROM WX").toString(), QStringLiteral("1"));
        QVERIFY(Receivables::collect({ "WX_202603010001", M("95"), M("5"), M("95"), "00001" }));

        // On an order line: 折扣率 0.9 is past 5% for the desk, and kept as stored it passes.
        DataSet lines;
        // With cached updates a posted line stays in memory. DiscountProblem therefore judges the
        // line as entered, before anything of it is stored.
        lines.setCachedUpdates(true);
        QVERIFY(OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH=?", { "WX_202603010002" }));
        QVERIFY(lines.append());
        lines.setValue("XMBH", "P1");
        // Nine tenths written in the raw scale, the tenth being taken first.
        lines.setValue("ZKL", Rate::fromRaw(Rate::Scale / 10 * 9).toVariant());
        QVERIFY(lines.post());
        // A limit of 5% allows a rate down to 1 − 0.05 = 0.95, and 0.9 lies below it. The text
        // counts lines from 1; an empty text means that there is no problem, as the owner's call
        // shows.
        QCOMPARE(Orders::DiscountProblem("WX_202603010002", lines),
            QStringLiteral("第1行的折扣率低于0.95（优惠超过5%），当前用户（前台）无此权限：仅限老板使用"));
        Rights::setSession(QStringLiteral("老张"), Role::Owner);
        QCOMPARE(Orders::DiscountProblem("WX_202603010002", lines), QString());
        rec.take();
    }

    // A user's own rights grant or deny beyond the role, for that user alone, in the logic and as the
    // screens tell it; they are the owner's to set, logged, and go with the user.
    void userRightsOnTopOfTheRole()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT, HJJE) VALUES ('WX_1', '2026-03-01', '00001', '1', 1000000)");
        QString owner, wang, zhao;
        // An empty code creates a new user, and the code given to them comes back through the last
        // argument. The owner is saved first, while there are no users yet and everything is still
        // allowed.
        QVERIFY(Users::saveUser({}, "老张", Role::Owner, true, "laozhang1", &owner));
        QVERIFY(Users::saveUser({}, "小王", Role::FrontDesk, true, "xiaowang1", &wang));
        QVERIFY(Users::saveUser({}, "小赵", Role::FrontDesk, true, "xiaozhao1", &zhao));
        // The test signs in with a password where the others call setSession, because a session
        // made from a name and a role doesn't say which user's own rights apply.
        QVERIFY(Users::signIn("老张", "laozhang1").ok);
        // The first set grants, the second denies. SeeCosts goes beyond the front desk's defaults
        // and Collect takes one of them away.
        QVERIFY(Rights::saveUserRights(wang, "小王", { { Action::SeeCosts }, { Action::Collect } }));
        const QString logged = sqlValue("SELECT NR FROM RZ WHERE CZ='设置变更' ORDER BY ID DESC LIMIT 1").toString();
        // （默认） stands for a right with nothing stored for this user before. The newest row is
        // read, as earlier changes of settings may be in the log as well.
        QCOMPARE(logged, QString("“收款和会员卡充值”：（默认） → 不允许；“查看成本价和毛利”：（默认） → 允许"));

        QVERIFY(Users::signIn("小王", "xiaowang1").ok);
        QVERIFY(Rights::can(Action::SeeCosts));
        QVERIFY(Rights::can(Action::Repay)); // the role's rights stand where nothing is said
        // The user's own denial wins over the role, which may collect. The message then names the
        // user, since a list of permitted roles would be misleading here.
        QVERIFY(!Receivables::collect({ "WX_1", M("100"), M("0"), M("100"), "00001" }));
        QCOMPARE(rec.takeOne(), QString("当前用户（前台）无此权限：老板已取消小王的这项权限"));
        QCOMPARE(sqlValue("SELECT SKZT FROM WX").toString(), QString("1"));
        // Only the owner sets anyone's rights, the user's own included.
        QVERIFY(!Rights::saveUserRights(wang, "小王", { { Action::Collect }, {} }));
        QCOMPARE(rec.takeOne(), QString("当前用户（前台）无此权限：仅限老板使用"));

        QVERIFY(Users::signIn("小赵", "xiaozhao1").ok);
        QVERIFY(!Rights::can(Action::SeeCosts));
        // Another user of the same role keeps the role's rights. The same order with the same
        // amounts now goes through, so the refusal before was about the user.
        QVERIFY(Receivables::collect({ "WX_1", M("100"), M("0"), M("100"), "00001" }));

        // Back to the role: logged as such, and the user collects again.
        QVERIFY(Users::signIn("老张", "laozhang1").ok);
        // The two sets are the user's complete list: SeeCosts is repeated to keep it, and Collect,
        // being in neither, falls back to the role. The log names Collect alone because SeeCosts
        // hasn't changed.
        QVERIFY(Rights::saveUserRights(wang, "小王", { { Action::SeeCosts }, {} }));
        QCOMPARE(sqlValue("SELECT NR FROM RZ WHERE CZ='设置变更' ORDER BY ID DESC LIMIT 1").toString(),
            QString("“收款和会员卡充值”：不允许 → 按角色"));
        QVERIFY(Users::signIn("小王", "xiaowang1").ok);
        QVERIFY(Rights::can(Action::Collect));

        // A removed user's rights go with them: the next user given the same code starts from the role.
        QVERIFY(Users::signIn("老张", "laozhang1").ok);
        QVERIFY(Users::removeUser(zhao));
        QVERIFY(Rights::saveUserRights(wang, "小王", { {}, {} }));
        QVERIFY(Users::removeUser(wang));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM XTSZ WHERE SZMC LIKE '权限.用户.%'").toInt(), 0);
        QVERIFY(Rights::saveUserRights(owner, "老张", { {}, { Action::Collect } }));
        QVERIFY(Rights::can(Action::Collect)); // the owner keeps every right whatever is stored
        rec.take();
    }

    // A line discount given or changed at the order's save is logged with the save; one kept, or a line
    // without one, is not.
    void lineDiscountsAreLoggedAtSave()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ, XMLX) VALUES ('XC', '洗车', '00001', 300000, '服务'), "
                "('BY', '保养', '00001', 2000000, '服务')");
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, SKZT) VALUES ('WX_1', '2026-03-01', '2026-03-01 09:00:00', "
                "'00001', '1')");
        Rights::setSession(QStringLiteral("老张"), Role::Owner);
        DataSet header;
        header.setTable("WX");
        DataSet lines;
        lines.setTable("WXL");
        lines.setCachedUpdates(true);
        QVERIFY(header.open("SELECT * FROM WX WHERE ZDBH=?", { "WX_1" }));
        QVERIFY(lines.open("SELECT * FROM WXL WHERE ZDBH=? ORDER BY ID", { "WX_1" }));
        // Adds one line to the cached set with a quantity of one; nothing reaches the database
        // until SaveOrder. The amount is passed in and not worked out from the rate, so a test
        // line can hold the two independently.
        auto line = [&](const char* xmbh, const char* je, const QVariant& zkl) {
            QVERIFY(lines.append());
            lines.setValue("ZDBH", "WX_1");
            lines.setValue("XMBH", xmbh);
            lines.setValue("SL", Quantity::fromUnits(1).toVariant());
            lines.setValue("JE", M(je).toVariant());
            lines.setValue("ZKL", zkl);
            QVERIFY(lines.post());
        };
        // Text that can't be parsed gives a null value, which counts as a line without a discount.
        auto rate = [](const char* text) {
            Rate r;
            return Rate::parse(QString::fromLatin1(text), &r) ? r.toVariant() : QVariant();
        };
        // Returns the discount rows alone, oldest first, so the comparisons also check the order
        // in which the lines were logged.
        auto logged = [] {
            QStringList out;
            QSqlQuery q(Store::connection());
            q.exec("SELECT DX || '|' || NR FROM RZ WHERE CZ='优惠' ORDER BY ID");
            while (q.next())
                out << q.value(0).toString();
            return out;
        };
        QVERIFY(header.edit());
        line("XC", "30", QVariant());
        line("BY", "180", rate("0.9"));
        // A rate of 1 is no discount, just like the missing rate on the first line. Of the three
        // lines only the second is logged: 200 at 0.9 gives 180.
        line("XC", "30", rate("1"));
        Orders::SaveResult saved = Orders::SaveOrder(header, lines);
        QVERIFY2(saved, qPrintable(saved.message));
        QCOMPARE(logged(), QStringList { "维修单 WX_1|第2行 BY：折扣率 1 → 0.9，金额 180.00" });

        // The second line's discount changed, the first line's given, the third kept as it was.
        QVERIFY(lines.reopen());
        QVERIFY(header.edit());
        // Rows count from 0 here and from 1 in the log, so moveTo(1) is 第2行. The second line is
        // edited before the first on purpose of the check below: the log must follow the order of
        // the lines, not of the edits.
        lines.moveTo(1);
        QVERIFY(lines.edit());
        lines.setValue("ZKL", rate("0.8"));
        lines.setValue("JE", M("160").toVariant());
        QVERIFY(lines.post());
        lines.moveTo(0);
        QVERIFY(lines.edit());
        // The amount is left at 30, and the log reports that amount; it doesn't work out 15 from
        // the new rate.
        lines.setValue("ZKL", rate("0.5"));
        QVERIFY(lines.post());
        saved = Orders::SaveOrder(header, lines);
        QVERIFY2(saved, qPrintable(saved.message));
        // mid(1) skips the row of the first save. The first line had no rate, and the log shows
        // that as 1 in its old value.
        QCOMPARE(logged().mid(1), (QStringList { "维修单 WX_1|第1行 XC：折扣率 1 → 0.5，金额 30.00",
                                      "维修单 WX_1|第2行 BY：折扣率 0.9 → 0.8，金额 160.00" }));
        QCOMPARE(sqlValue("SELECT YHMC FROM RZ WHERE CZ='优惠' ORDER BY ID DESC LIMIT 1").toString(), QString("老张"));
        QVERIFY(rec.take().isEmpty());
    }

    // Every change of stock, money paid to suppliers and cards, and settings is in the log with who and
    // what it was before and after, written with the change.
    void stockCardsAndSettingsAreLogged()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        // Document numbers carry the date and a running number, so the fixed day is what makes
        // CG_202603010001 and the others predictable.
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三')");
        sqlExec("INSERT INTO GYS (GYSBH, GYSMC) VALUES ('00001', '汽配城')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ, XMLX) VALUES ('P1', '机油', '00001', 800000, '配件')");
        sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB) VALUES ('00001', '储值卡', '储值卡')");
        Rights::setSession(QStringLiteral("老张"), Role::Owner);
        QVERIFY(Stock::savePurchase({ "00001", false, QString(), { { "P1", 500, M("40"), QString() } } }, false));
        // The same call with true books a return to the supplier. Five pieces came in and one goes
        // back, which leaves 4 in stock and 200 − 40 = 160 owed.
        QVERIFY(Stock::savePurchase({ "00001", true, QString(), { { "P1", 100, M("40"), QString() } } }, false));
        // The counted stock is 350 hundredths, so the log must show 4 → 3.5.
        QVERIFY(Stock::bookStocktake({ { "P1", 350 } }, QString(), nullptr, nullptr));
        // The 160 is the debt worked out from the two bookings above; paying 50 of it leaves 110.
        QVERIFY(Stock::paySupplier("00001", M("50"), M("160"), "00001", QString(), nullptr));
        QVERIFY(Cards::issueCard({ "K001", "00001", "00001", M("100"), "00001", QString() }));
        QVERIFY(Cards::topUp("K001", M("50"), "00001"));
        // The refund takes the whole balance: 100 from issuing the card and 50 from the top-up.
        QVERIFY(Cards::refund("K001", M("150"), "00001"));
        Stock::setNegativeStockAllowed(false);
        // The preferences are read first and a single one is changed, so the log may name only the
        // days. The old value 30 is the default, as nothing was stored before.
        Reminders::Preferences prefs = Reminders::readPreferences();
        prefs.days = 45;
        QVERIFY(Reminders::writePreferences(prefs));
        // Nine calls above, nine rows, in the order of the calls. A new step has to be added in
        // both places, and a changed amount early on alters the balances in the rows after it.
        const QStringList expected = {
            "库存变动|CG_202603010001|采购入库 供应商 00001，合计 200.00：P1 5 × 40.00",
            "库存变动|CT_202603010001|采购退货 供应商 00001，合计 40.00：P1 1 × 40.00",
            "库存变动|PD_202603010001|库存盘点，1项差异：P1 机油：4 → 3.5",
            "供应商付款|FK_202603010001|供应商 00001 付款 50.00，应付 160.00 → 110.00",
            "会员卡|K001|开卡：客户 00001，卡类型 00001，收款 100.00，余额 → 100.00",
            "会员卡|K001|充值：收款 50.00，余额 100.00 → 150.00",
            "会员卡|K001|退卡：退款 150.00，余额 150.00 → 0.00",
            "设置变更|库存|允许负库存：允许 → 不允许",
            "设置变更|提醒设置|到期天数：30 → 45",
        };
        QStringList logged;
        QSqlQuery q(Store::connection());
        QVERIFY(q.exec("SELECT YHMC, CZ, DX, NR FROM RZ ORDER BY ID"));
        while (q.next()) {
            QCOMPARE(q.value(0).toString(), QString("老张"));
            logged << q.value(1).toString() + "|" + q.value(2).toString() + "|" + q.value(3).toString();
        }
        // Comparing the whole list also catches a change that is logged twice or a row nobody
        // expected.
        QCOMPARE(logged, expected);
        QVERIFY(rec.take().isEmpty());
    }

    // A file of the version before users: upgraded on opening, it ends as a new file does.
    // Every row carries the chain; a row changed, removed or slipped in past the program breaks it at
    // that row, and the consistency check names it. An older log joins the chain on upgrading.
    void auditChain_data()
    {
        const bool server = TempDatabase::onServer();
        // The log refuses changes and removals through triggers, so these must be lifted before
        // the chain itself can be tested. SQLite drops the one trigger in the way, while the
        // server switches off all triggers of the table. Insertions need no lifting.
        const QString lift = server ? "ALTER TABLE RZ DISABLE TRIGGER ALL" : "DROP TRIGGER TR_RZ_NO_UPDATE";
        const QString liftDelete = server ? "ALTER TABLE RZ DISABLE TRIGGER ALL" : "DROP TRIGGER TR_RZ_NO_DELETE";
        QTest::addColumn<QStringList>("attack");
        QTest::addColumn<int>("position"); // of the first row that no longer holds
        // Position 0 means that the chain holds; otherwise rows are counted from 1 in their order.
        QTest::newRow("untouched") << QStringList() << 0;
        QTest::newRow("changed") << QStringList { lift, "UPDATE RZ SET NR='售价 80 → 售价 8' WHERE CZ='改价'" } << 2;
        // The sign-out row moves up to second place and no longer follows the row before it, so
        // the break shows at 2, although that row itself wasn't touched.
        QTest::newRow("removed") << QStringList { liftDelete, "DELETE FROM RZ WHERE CZ='改价'" } << 2;
        // This row is written without a JYM, so it fails as the fourth, after the three genuine
        // ones.
        QTest::newRow("slipped in") << QStringList { "INSERT INTO RZ (RZSJ, YHMC, CZ, DX, NR) VALUES "
                                                     "('2026-03-01 09:31:00', '老张', '坏账核销', 'WX_1', '')" }
                                    << 4;
        // Copying the JYM of the row before doesn't help: the value fits that row's content and
        // place, not those of the new one.
        QTest::newRow("forged hash") << QStringList { "INSERT INTO RZ (RZSJ, YHMC, CZ, DX, NR, JYM) SELECT "
                                                      "'2026-03-01 09:31:00', '老张', '坏账核销', 'WX_1', '', JYM FROM RZ "
                                                      "WHERE CZ='退出登录'" }
                                     << 4;
    }
    // Writes three genuine rows, runs the statements of the data row on them and then asks both
    // the chain check and the general consistency check. Only the untouched log goes on to the
    // upgrade from an older version.
    void auditChain()
    {
        QFETCH(QStringList, attack);
        QFETCH(int, position);
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
        // recordAs is given the user's name, so no session is needed. The order of the three rows
        // matters: the price change in second place is the one the data rows alter or remove.
        QVERIFY(Audit::recordAs("老张", QString::fromUtf8(Audit::SignIn), "老张", "老板"));
        QVERIFY(Audit::recordAs("老张", QString::fromUtf8(Audit::PriceChange), "机油", "售价 80 → 售价 95"));
        QVERIFY(Audit::recordAs("老张", QString::fromUtf8(Audit::SignOut), "老张", ""));
        Clock::setFixed({});
        for (const QString& sql : attack)
            sqlExec(sql);
        Store::ChainBreak broken;
        QString error;
        // The return value says whether the check could be carried out, not whether the chain
        // holds. It is true for a broken chain too, and the result is in the ChainBreak.
        QVERIFY2(Store::checkChain(Store::connection(), &broken, &error), qPrintable(error));
        QCOMPARE(broken.broken, position > 0);
        QCOMPARE(int(broken.position), position);
        const QStringList faults = Consistency::check(Store::connection());
        // A break gives one message, however many rows come after it.
        QCOMPARE(faults.filter("RZ ").size(), position > 0 ? 1 : 0);
        if (position == 0) {
            // An older file's log joins the chain as it is upgraded.
            for (QString sql : olderVersionStatements(Store::AuditChainVersion - 1)) {
                if (TempDatabase::onServer() && sql.startsWith("PRAGMA user_version"))
                    sql = QString("UPDATE VARNEL_SCHEMA SET VERSION = %1").arg(Store::AuditChainVersion - 1);
                sqlExec(sql);
            }
            // Closing and opening again is what runs the upgrade.
            Store::closeDatabase();
            QVERIFY2(TempDatabase::openLocation(db.location(), &error), qPrintable(error));
            QVERIFY2(Store::checkChain(Store::connection(), &broken, &error), qPrintable(error));
            QVERIFY(!broken.broken);
            // All three rows written before the upgrade must have their JYM afterwards, or the
            // chain would have a gap at its start.
            QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ WHERE JYM IS NOT NULL").toInt(), 3);
            // The upgrade has to write to existing log rows, so this makes sure that removals are
            // refused again once it is done.
            QVERIFY(!ExecSql(QStringLiteral("DELETE FROM RZ")));
            QCOMPARE(rec.take().size(), 1);
        }
    }

    // Takes a new file back to version 4, puts in a receipt of that time, opens it again and
    // compares the result with the schema the file had when new.
    void previousVersionUpgradesToTheNewSchema()
    {
        SKIP_ON_SERVER("a server database starts at the version that brought the server");
        MessageRecorder rec;
        QString path;
        QStringList fresh;
        {
            TempDatabase db;
            QVERIFY2(db.isOpen(), qPrintable(db.error()));
            path = db.path();
            // This must be read before the older statements run, as it is the model for the
            // comparison after the upgrade.
            fresh = schemaObjects();
            for (const QString& sql : olderVersionStatements(4))
                sqlExec(sql);
            // A receipt that names no YSKBH, so that the upgrade has real data to carry over and
            // not just empty tables.
            sqlExec("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, FKBH, SKLB, SKSJ, SKRBH, BZ) VALUES "
                    "('SK_202603010001', '2026-03-01', 'WX_202603010001', 1000000, 0, '00001', '1', "
                    "'2026-03-01 10:00:00', '', '现金:100;欠款:0')");
            Store::closeDatabase();
            QString error;
            QVERIFY2(Store::openDatabase(path, &error), qPrintable(error));
            QCOMPARE(sqlValue("PRAGMA user_version").toInt(), Store::SchemaVersion);
            // The SQL text is compared as well as the names. An upgrade step must therefore leave
            // each definition written exactly as for a new file; even different spacing in it
            // would fail here.
            QCOMPARE(schemaObjects(), fresh);
            // The old receipt gets no value made up for it in YSKBH.
            QVERIFY(sqlValue("SELECT YSKBH FROM SK").isNull());
            // The upgrade creates no user, so an upgraded shop starts with nobody having to sign
            // in.
            QCOMPARE(sqlValue("SELECT COUNT(*) FROM YH").toInt(), 0);
        }
    }
};

// Starts the tests with a QCoreApplication, so no widgets can be created in them. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestRightsAudit)
#include "test_rights_audit.moc"
