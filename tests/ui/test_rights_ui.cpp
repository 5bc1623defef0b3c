// What each role may use on the real screens, and what a technician is not shown.
#include "UiSupport.h"

#include "app/uMain.h"
#include "backup/uBF.h"
#include "cards/uHYK.h"
#include "stock/uKC.h"
#include "stock/uYFK.h"
#include "users/uYH.h"
#include "users/uQX.h"
#include "users/uGRQX.h"
#include "users/Users.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "masterdata/uCL.h"
#include "masterdata/uDW.h"
#include "masterdata/uGS.h"
#include "masterdata/uKH.h"
#include "masterdata/uXM.h"
#include "orders/uWX.h"
#include "orders/uWXCZ.h"
#include "reminders/uCLLS.h"
#include "reminders/uTX.h"
#include "stock/uGYS.h"
#include "receivables/uHK.h"
#include "receivables/uSKGL.h"
#include "receivables/uSKXQ.h"
#include "ui/GridFooter.h"
#include "ui/uDataM.h"

#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QSpinBox>
#include <QPushButton>
#include <QtTest>
#include <memory>

using Rights::Role;

namespace
{

// The three orders differ in payment state: fully paid, partly paid and not yet settled. The
// numbers must match the rows written by seed.
const QString Paid = QStringLiteral("WX_202101270001");
const QString Owing = QStringLiteral("WX_202101280001");
const QString Open = QStringLiteral("WX_202101290001"); // the newest: where the editor and the list stand

// Fills the tables so that the grids under test have at least one row, which the column tests
// insist on. It writes by plain SQL and leaves no entry in the log table RZ, so a test can expect
// that table to be empty or to hold its own entry alone.
void seed()
{
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三')");
    sqlExec("UPDATE KH SET DH='13800000001', DZ='幸福路1号' WHERE KHBH='00001'");
    // The XCBY date lies seven days after the fixed clock of 29 January. The reminder grid must
    // have a row in columnsByRole, so the two dates have to be moved together.
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM, XCBY) VALUES ('00001', '00001', '京A12345', '2021-02-05')");
    sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB) VALUES ('00001', '储值卡', '储值卡')");
    sqlExec("INSERT INTO HYK (HYKH, KHBH, KLXBH, YE, ZT, FKRQ) VALUES ('K001', '00001', '00001', 5000000, '1', "
            "'2021-01-01')");
    // The ledger entry agrees with the card above: 0 before, 500.00 added, 500.00 after, which is
    // the card's YE.
    sqlExec("INSERT INTO HYKLS (LSBH, HYKH, LB, LSRQ, LSSJ, JE, QYE, HYE, SKJE, FKBH) VALUES ('KL_202101010001', "
            "'K001', '1', '2021-01-01', '2021-01-01 09:00:00', 5000000, 0, 5000000, 5000000, '00001')");
    sqlExec("INSERT INTO GYS (GYSBH, GYSMC) VALUES ('00001', '汽配城')");
    sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ, XMLX) VALUES ('X1', '机油', '00001', 80, '配件')");
    // Amounts are in ten-thousandths. The first order has 80.00 of 80.00 received, the second
    // 30.00 with 50.00 owing. The third is 120.50 with its payment columns NULL, and it is the
    // order the editor test reads.
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, SKZT, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE) VALUES "
            "('WX_202101270001', '2021-01-27', '2021-01-27 09:00:00', '00001', '00001', '3', 800000, 800000, 0, "
            "800000, 0, 0), "
            "('WX_202101280001', '2021-01-28', '2021-01-28 09:00:00', '00001', '00001', '2', 800000, 800000, 0, "
            "300000, 500000, 0), "
            "('WX_202101290001', '2021-01-29', '2021-01-29 09:00:00', '00001', '00001', '1', 1205000, NULL, NULL, "
            "NULL, NULL, NULL)");
    sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202101270001', 'X1', 1, 800000, 800000), "
            "('WX_202101280001', 'X1', 1, 800000, 800000), ('WX_202101290001', 'X1', 1, 1205000, 1205000)");
    // One payment for each of the first two orders, with the same received and owing amounts as in
    // WX. The open order has none.
    sqlExec("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, FKBH, SKLB, SKSJ, BZ) VALUES "
            "('SK_202101270001', '2021-01-27', 'WX_202101270001', 800000, 0, '00001', '1', '2021-01-27 10:00:00', ''), "
            "('SK_202101280001', '2021-01-28', 'WX_202101280001', 300000, 500000, '00001', '1', "
            "'2021-01-28 10:00:00', '')");
}

// A screen as its opener makes it, with the hand-over values it reads.
std::unique_ptr<QWidget> makeScreen(const QString& name, TfrmDataM& dm)
{
    // The hand-over value is global, so one left by an earlier screen would be read by the next.
    // It is cleared first and set again only for the screens that need an order.
    gZDBH.clear();
    if (name == "TfrmMain")
        return std::make_unique<TfrmMain>(dm);
    if (name == "TfrmDW")
        return std::make_unique<TfrmDW>();
    if (name == "TfrmXM")
        return std::make_unique<TfrmXM>(dm);
    if (name == "TfrmKH")
        return std::make_unique<TfrmKH>();
    if (name == "TfrmCL") {
        // Set before the constructor runs, as the screen takes its customer from this global and
        // not from a parameter.
        gKHBH = "00001";
        return std::make_unique<TfrmCL>();
    }
    if (name == "TfrmGYS")
        return std::make_unique<TfrmGYS>();
    if (name == "TfrmGS")
        return std::make_unique<TfrmGS>();
    if (name == "TfrmWX")
        return std::make_unique<TfrmWX>(dm);
    if (name == "TfrmSKGL")
        return std::make_unique<TfrmSKGL>(dm);
    if (name == "TfrmHK") {
        // The order with 50.00 still owing, so the screen opens on a debt that can be paid.
        gZDBH = Owing;
        return std::make_unique<TfrmHK>();
    }
    if (name == "TfrmSKXQ") {
        // The fully paid order, which has a payment row to show.
        gZDBH = Paid;
        return std::make_unique<TfrmSKXQ>();
    }
    if (name == "TfrmBF")
        return std::make_unique<TfrmBF>();
    if (name == "TfrmKC")
        return std::make_unique<TfrmKC>(dm);
    if (name == "TfrmYFK")
        return std::make_unique<TfrmYFK>();
    if (name == "TfrmHYK")
        return std::make_unique<TfrmHYK>();
    if (name == "TfrmYH")
        return std::make_unique<TfrmYH>();
    if (name == "TfrmTX")
        return std::make_unique<TfrmTX>();
    if (name == "TfrmCLLS")
        return std::make_unique<TfrmCLLS>("00001", "00001");
    if (name == "TfrmWXCZ") {
        // Held by its own type first, because the search box has to be filled before the screen is
        // handed back as a plain QWidget.
        auto finder = std::make_unique<TfrmWXCZ>();
        // All three seeded orders begin with this prefix, so the search has rows to show and the
        // check for a non-empty grid holds.
        finder->edtCZ->setText("WX_2021");
        return finder;
    }
    // An unknown name gives null; a new screen in the data tables needs a branch here as well.
    return nullptr;
}

// Whether the grid shows the column of this caption; fails the test when there is none.
bool shows(QTableView* grid, const QString& caption)
{
    // Columns are found by caption and not by number, so reordering a grid does not break the
    // tests, while renaming a header does.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == caption)
            return !grid->isColumnHidden(c);
    // A missing caption reads as hidden. Both data-driven column tests still fail on it, because
    // they expect the column to be shown without a user and to the owner.
    qWarning("no column %s in %s", qPrintable(caption), qPrintable(grid->objectName()));
    return false;
}

} // namespace

// Checks rights on the screens themselves. Qt Test runs init and cleanup around each test and
// around each data row, so every row starts from a freshly seeded database with nobody signed in.
// The tests set a session first and build the screen afterwards, then look at enabled state,
// tooltips, hidden columns and the text of refusals.
class TestRightsUi : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // Declared after the database, so it is also destroyed before it if the object goes away
    // without cleanup.
    std::unique_ptr<TfrmDataM> m_dm;

private slots:
    void init()
    {
        // The day of the newest seeded order.
        Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30)));
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->isOpen());
        // Needs the open database, hence after the isOpen check.
        m_dm = std::make_unique<TfrmDataM>();
        seed();
    }
    void cleanup()
    {
        // The data module goes before the database it was built on.
        m_dm.reset();
        m_db.reset();
        // The session is global; without this the next test would start as the last user of this
        // one.
        Rights::clearSession();
        Clock::setFixed({});
        gZDBH.clear();
    }

    // Every role on every screen: a control the role may not use is disabled and names who may.
    // Without users everything stays as it was.
    void controlsByRole_data()
    {
        // The column names and types must match the QFETCH lines in controlsByRole.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("frontDesk");
        QTest::addColumn<bool>("technician");
        // The flags follow the order owner, front desk, technician, and the row is named after
        // screen and control, such as TfrmMain.btnXTCSH. In the rows below the owner is always
        // allowed, and the technician never is where the front desk is not. The expected tooltip
        // relies on that: the frontDesk flag alone decides between its two wordings.
        auto row = [](const char* screen, const char* control, bool owner, bool frontDesk, bool technician) {
            QTest::addRow("%s.%s", screen, control) << QString(screen) << QString(control) << owner << frontDesk
                                                    << technician;
        };
        row("TfrmMain", "btnXTCSH", true, false, false);
        row("TfrmMain", "btnYH", true, false, false);
        row("TfrmMain", "btnRZ", true, false, false);
        row("TfrmMain", "btnXSCX", true, true, false);
        row("TfrmMain", "btnWXKD", true, true, true);
        row("TfrmMain", "btnKC", true, true, false);
        row("TfrmMain", "btnBB", true, true, false);
        row("TfrmDW", "BtnAdd", true, true, false);
        row("TfrmDW", "BtnEdit", true, true, false);
        row("TfrmDW", "BtnDelete", true, false, false);
        row("TfrmXM", "BtnEdit", true, true, false);
        row("TfrmXM", "BtnDelete", true, false, false);
        row("TfrmKH", "BtnDelete", true, false, false);
        row("TfrmKH", "BtnCL", true, true, true);
        row("TfrmCL", "BtnAdd", true, true, false);
        row("TfrmCL", "BtnDelete", true, false, false);
        row("TfrmCL", "btnLS", true, true, true);
        row("TfrmGS", "btnOK", true, true, false);
        row("TfrmGYS", "BtnEdit", true, true, false);
        row("TfrmGYS", "BtnDelete", true, false, false);
        row("TfrmWX", "BtnAdd", true, true, false);
        row("TfrmWX", "BtnEdit", true, true, false);
        row("TfrmWX", "BtnDelete", true, true, false);
        row("TfrmWX", "BtnPrint", true, true, false);
        row("TfrmWX", "btnCZ", true, true, true);
        row("TfrmWX", "btnLS", true, true, true);
        row("TfrmSKGL", "btnSK", true, true, false);
        row("TfrmSKGL", "btnSKXQ", true, true, false);
        row("TfrmSKGL", "btnPrint", true, true, false);
        // Open to each role, while dtHZ on the same screen is the owner's: rights belong to the
        // control and not to the screen as a whole. The screen is built directly here, without
        // going through the one that opens it.
        row("TfrmHK", "dtBCHK", true, true, true);
        row("TfrmHK", "dtHZ", true, false, false);
        row("TfrmSKXQ", "btnHC", true, false, false);
        row("TfrmSKXQ", "edtHCYY", true, false, false);
        row("TfrmBF", "btnBackup", true, true, false);
        row("TfrmKC", "btnCG", true, true, false);
        row("TfrmKC", "btnCT", true, true, false);
        row("TfrmKC", "btnPD", true, true, false);
        row("TfrmKC", "chkFKC", true, true, false);
        row("TfrmYFK", "btnFK", true, true, false);
        row("TfrmHYK", "btnFK", true, true, false);
        row("TfrmHYK", "btnCZ", true, true, false);
        row("TfrmHYK", "btnTK", true, false, false);
        row("TfrmTX", "btnDC", true, true, false);
        row("TfrmTX", "btnDX", true, true, false);
        row("TfrmYH", "btnQX", true, false, false);
        row("TfrmBF", "btnRestoreFile", true, false, false);
        row("TfrmBF", "btnSave", true, true, false);
        row("TfrmBF", "edtFolder", true, true, false);
        row("TfrmTX", "btnSZ", true, true, false);
    }

    void controlsByRole()
    {
        QFETCH(QString, screen);
        QFETCH(QString, control);
        QFETCH(bool, owner);
        QFETCH(bool, frontDesk);
        QFETCH(bool, technician);
        MessageRecorder rec;
        // Unrestricted means that no user is signed in, and then each control must be enabled
        // whatever the row says.
        const QList<std::pair<Role, bool>> roles
            = { { Role::Unrestricted, true }, { Role::Owner, owner }, { Role::FrontDesk, frontDesk },
                  { Role::Technician, technician } };
        for (const auto& [role, enabled] : roles) {
            if (role == Role::Unrestricted)
                Rights::clearSession();
            else
                Rights::setSession("某人", role);
            // Built anew for each role and after the session is set, so the check sees what the
            // screen makes of that role from the start.
            const std::unique_ptr<QWidget> w = makeScreen(screen, *m_dm);
            QVERIFY(w);
            // Looked up as a plain QWidget, because the rows name buttons, date fields, text
            // fields and a check box alike.
            QWidget* c = findWidget<QWidget>(w.get(), control);
            QVERIFY2(c, qPrintable("missing widget " + control));
            const QString who = Rights::roleName(role);
            QVERIFY2(c->isEnabled() == enabled, qPrintable(who + (enabled ? " 应可用" : " 应不可用")));
            // Example: btnHC has frontDesk false, so the desk and the technician both read 仅限老板使用.
            // btnSK has it true, so the technician reads 仅限老板、前台使用. An enabled control may have a
            // tooltip of its own, but not one that begins with 仅限.
            if (!enabled)
                QCOMPARE(c->toolTip(), QString(frontDesk ? "仅限老板、前台使用" : "仅限老板使用"));
            else
                QVERIFY2(!c->toolTip().startsWith("仅限"), qPrintable(c->toolTip()));
        }
    }

    // Prices, amounts and totals are shown to the desk and the owner, to nobody else.
    void moneyByRole_data()
    {
        // No flags per role here: moneyByRole expects the same for each row, shown to all but the
        // technician.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("caption");
        QTest::newRow("order lines price") << "TfrmWX" << "cxGrid1" << "单价";
        QTest::newRow("order lines amount") << "TfrmWX" << "cxGrid1" << "金额";
        QTest::newRow("item price") << "TfrmXM" << "cxGrid1" << "售价";
        QTest::newRow("receivables total") << "TfrmSKGL" << "cxGrid1" << "合计金额";
        QTest::newRow("receivables received") << "TfrmSKGL" << "cxGrid1" << "实收金额";
        QTest::newRow("history total") << "TfrmCLLS" << "cxGridLS" << "合计金额";
        QTest::newRow("history owing") << "TfrmCLLS" << "cxGridLS" << "欠款金额";
        QTest::newRow("history line price") << "TfrmCLLS" << "cxGridMX" << "单价";
        QTest::newRow("finder total") << "TfrmWXCZ" << "cxGridCZ" << "合计金额";
        QTest::newRow("card balance") << "TfrmHYK" << "grdHYK" << "余额";
        QTest::newRow("card ledger amount") << "TfrmHYK" << "grdLS" << "金额";
    }

    // Costs are the owner's; phones and addresses the owner's and the desk's; each hidden from the rest.
    void columnsByRole_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("frontDesk");
        QTest::addColumn<bool>("technician");
        // The row name is made of screen and caption without the grid, so two grids of one screen
        // need different captions to keep their names apart.
        auto row = [](const char* screen, const char* grid, const char* caption, bool frontDesk, bool technician) {
            QTest::addRow("%s.%s", screen, caption) << QString(screen) << QString(grid) << QString(caption)
                                                    << frontDesk << technician;
        };
        row("TfrmKC", "grdKC", "成本价", false, false);
        row("TfrmKC", "grdKC", "库存金额", false, false);
        row("TfrmKC", "grdKCLS", "成本单价", false, false);
        row("TfrmXM", "cxGrid1", "成本价", false, false);
        row("TfrmKH", "cxGrid1", "客户电话", true, false);
        row("TfrmKH", "cxGrid1", "客户地址", true, false);
        row("TfrmTX", "cxGridTX", "电话", true, false);
        row("TfrmHYK", "grdHYK", "电话", true, false);
    }

    void columnsByRole()
    {
        QFETCH(QString, screen);
        QFETCH(QString, grid);
        QFETCH(QString, caption);
        QFETCH(bool, frontDesk);
        QFETCH(bool, technician);
        MessageRecorder rec;
        // seed writes no stock movement, so without this row grdKCLS would be empty and fail the
        // row count check below.
        sqlExec("INSERT INTO KCLS (XMBH, LSRQ, LSSJ, LX, DJBH, SL, QCSL, QMSL, DJ) VALUES "
                "('X1', '2021-01-20', '2021-01-20 09:00:00', '1', 'CG_202101200001', 5, 0, 5, 400000)");
        const QList<std::pair<Role, bool>> roles = { { Role::Unrestricted, true }, { Role::Owner, true },
            { Role::FrontDesk, frontDesk }, { Role::Technician, technician } };
        for (const auto& [role, shown] : roles) {
            // An empty name together with Unrestricted stands for nobody signed in.
            Rights::setSession(role == Role::Unrestricted ? QString() : QString("某人"), role);
            const std::unique_ptr<QWidget> w = makeScreen(screen, *m_dm);
            QTableView* view = findWidget<QTableView>(w.get(), grid);
            QVERIFY2(view, qPrintable("missing grid " + grid));
            QVERIFY(view->model()->rowCount() > 0);
            QVERIFY2(shows(view, caption) == shown, qPrintable(Rights::roleName(role)));
        }
    }

    // The owner changes what a role may: the screens and the logic follow at the role's next sign-in,
    // and the change is in the log.
    void ownerChangesTheRolesRights()
    {
        MessageRecorder rec;
        Rights::setSession("老张", Role::Owner);
        {
            // The inner block closes the screen before the session changes to another user.
            TfrmQX screen;
            QVERIFY(showActive(screen));
            // The front desk's 数据备份 and the technician's 查看客户电话和地址, by keys: space on the cell.
            const int backup = Rights::actions().indexOf(Rights::Action::MakeBackup);
            const int contacts = Rights::actions().indexOf(Rights::Action::SeeContacts);
            QVERIFY(!(screen.grdQX->item(0, 1)->flags() & Qt::ItemIsUserCheckable)); // the owner keeps all
            screen.grdQX->setCurrentCell(backup, 2);
            QTest::keyClick(screen.grdQX, Qt::Key_Space);
            screen.grdQX->setCurrentCell(contacts, 3);
            QTest::keyClick(screen.grdQX, Qt::Key_Space);
            // The two cells start from opposite presets: Space takes the backup from the desk and
            // gives the contacts to the technician.
            QCOMPARE(screen.grdQX->item(backup, 2)->checkState(), Qt::Unchecked);
            QCOMPARE(screen.grdQX->item(contacts, 3)->checkState(), Qt::Checked);
            screen.spnYHSX->setValue(15);
            QTest::keyClick(screen.grdQX, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(rec.takeOne(), QString("权限已保存"));
        }
        // Each change is logged with its old and new value. The old value reads （默认） because
        // nothing had been stored for it yet.
        const QString logged = sqlValue("SELECT NR FROM RZ WHERE CZ='设置变更' AND DX='角色权限'").toString();
        QVERIFY2(logged.contains("前台“数据备份”：（默认） → 不允许"), qPrintable(logged));
        QVERIFY2(logged.contains("技师“查看客户电话和地址”：（默认） → 允许"), qPrintable(logged));
        QCOMPARE(sqlValue("SELECT NR FROM RZ WHERE DX='优惠上限'").toString(), QString("无权限者的优惠上限（%）：（默认） → 15"));

        // A new session stands for the next sign-in, from which the changed rights apply.
        Rights::setSession("小王", Role::FrontDesk);
        {
            TfrmBF backups;
            QVERIFY(!backups.btnBackup->isEnabled());
            // By the preset this button belongs to owner and front desk. With the desk's right
            // gone, the tooltip names the owner alone, so the text is made from the current rights
            // and is not fixed.
            QCOMPARE(backups.btnBackup->toolTip(), QString("仅限老板使用"));
            // Called directly, since a click on a disabled button does nothing; the command has to
            // refuse by itself.
            backups.btnBackupClick();
            QCOMPARE(rec.takeOne(), QString("当前用户（前台）无此权限：仅限老板使用"));
        }
        Rights::setSession("小李", Role::Technician);
        QCOMPARE(Rights::discountLimitPercent(), 15);
        std::unique_ptr<QWidget> customers = makeScreen("TfrmKH", *m_dm);
        QVERIFY(shows(findWidget<QTableView>(customers.get(), "cxGrid1"), "客户电话"));
        // 恢复默认 shows the presets again; nothing changes until it is saved.
        Rights::setSession("老张", Role::Owner);
        TfrmQX screen;
        click(screen.btnMR);
        const int backup = Rights::actions().indexOf(Rights::Action::MakeBackup);
        // The grid shows the preset again while Rights still refuses the desk: the screen's state
        // and the rights in force are separate until saving.
        QCOMPARE(screen.grdQX->item(backup, 2)->checkState(), Qt::Checked);
        QVERIFY(!Rights::allowed(Role::FrontDesk, Rights::Action::MakeBackup));
        // The answer is given before the click, because the question is asked and answered while
        // the click is being handled.
        rec.answer(true);
        click(screen.btnTC);
        QCOMPARE(rec.takeOne(), QString("权限的修改还没有保存，确定不保存就退出吗？"));
    }

    // The owner gives one user rights of their own on 用户权限 → 个人权限, by keys; that user's screens
    // follow at the next sign-in, another user of the same role keeps the role's.
    void ownerSetsAUsersOwnRights()
    {
        MessageRecorder rec;
        QString wang;
        QVERIFY(Users::saveUser({}, "老张", Role::Owner, true, "laozhang1"));
        // The new user's number comes back in wang; it is part of the name under which the rights
        // are stored, checked further down.
        QVERIFY(Users::saveUser({}, "小王", Role::FrontDesk, true, "xiaowang1", &wang));
        QVERIFY(Users::saveUser({}, "小赵", Role::FrontDesk, true, "xiaozhao1"));
        // A real sign-in with a password, unlike the other tests, because a user's own rights are
        // tied to the account and not just to a name and a role.
        QVERIFY(Users::signIn("老张", "laozhang1").ok);
        const int collect = Rights::actions().indexOf(Rights::Action::Collect);
        const int costs = Rights::actions().indexOf(Rights::Action::SeeCosts);
        {
            TfrmYH users;
            QVERIFY(showActive(users));
            // Row 0 is 老张 and row 1 is 小王; the button follows the selected user.
            clickCell(users.cxGrid1, 0, 2);
            QVERIFY(!users.btnGRQX->isEnabled()); // the owner keeps every right
            clickCell(users.cxGrid1, 1, 2);
            QVERIFY(users.btnGRQX->isEnabled());
            bool ran = false;
            whenShown<TfrmGRQX>(
                [&](TfrmGRQX* screen) {
                    QCOMPARE(screen->windowTitle(), QString("个人权限 - 小王"));
                    // The grid must have the keyboard focus as soon as the screen opens, so the
                    // rights can be set without the mouse.
                    QVERIFY(keyTarget("TfrmGRQX") == screen->grdGRQX);
                    QCOMPARE(screen->grdGRQX->item(collect, 1)->checkState(), Qt::Checked); // the desk's
                    QCOMPARE(screen->grdGRQX->item(collect, 2)->text(), QString("按角色"));
                    screen->grdGRQX->setCurrentCell(collect, 2);
                    // Each Space moves the cell one step on from 按角色: first to 允许, then to 不允许.
                    // Two presses refuse the right, and the single press on the costs row grants
                    // it.
                    QTest::keyClick(keyTarget("TfrmGRQX"), Qt::Key_Space);
                    QTest::keyClick(keyTarget("TfrmGRQX"), Qt::Key_Space);
                    QCOMPARE(screen->grdGRQX->item(collect, 2)->text(), QString("不允许"));
                    // Column 1 is what the role gives, column 2 the user's own setting and column
                    // 3 the result. Here the desk's right is checked, the own setting says no, and
                    // the own setting wins.
                    QCOMPARE(screen->grdGRQX->item(collect, 3)->text(), QString("不允许"));
                    screen->grdGRQX->setCurrentCell(costs, 2);
                    QTest::keyClick(keyTarget("TfrmGRQX"), Qt::Key_Space);
                    QCOMPARE(screen->grdGRQX->item(costs, 3)->text(), QString("允许"));
                    QTest::keyClick(keyTarget("TfrmGRQX"), Qt::Key_S, Qt::ControlModifier);
                    QCOMPARE(rec.takeOne(), QString("小王的个人权限已保存"));
                    QTest::keyClick(keyTarget("TfrmGRQX"), Qt::Key_F5);
                    // Waits for the window to go, as closing may need another round of events
                    // after the key.
                    QTRY_VERIFY(!screen->isVisible());
                },
                &ran);
            click(users.btnGRQX);
            QVERIFY(ran);
        }
        // A refusal is stored as 0 under a name made of the user's number and the action.
        QCOMPARE(sqlValue("SELECT SZZ FROM XTSZ WHERE SZMC=?", { "权限.用户." + wang + ".Collect" }).toString(),
            QString("0"));

        QVERIFY(Users::signIn("小王", "xiaowang1").ok);
        {
            auto receivables = makeScreen("TfrmSKGL", *m_dm);
            auto* sk = findWidget<QPushButton>(receivables.get(), "btnSK");
            QVERIFY(!sk->isEnabled());
            // The wording differs from the one for a missing role right: it says that the owner
            // took this right from this user.
            QCOMPARE(sk->toolTip(), QString("老板已取消小王的这项权限"));
            auto stock = makeScreen("TfrmKC", *m_dm);
            // The desk does not see costs by its role, as columnsByRole shows, so the column can
            // only come from the user's own right.
            QVERIFY(shows(findWidget<QTableView>(stock.get(), "grdKC"), "成本价"));
        }
        QVERIFY(Users::signIn("小赵", "xiaozhao1").ok);
        auto receivables = makeScreen("TfrmSKGL", *m_dm);
        // Same role as 小王 and no setting of their own, so the desk's right still applies.
        QVERIFY(findWidget<QPushButton>(receivables.get(), "btnSK")->isEnabled());
        rec.take();
    }

    void moneyByRole()
    {
        QFETCH(QString, screen);
        QFETCH(QString, grid);
        QFETCH(QString, caption);
        MessageRecorder rec;
        // A new screen for each role, with the same row expected in the grid; only the column may
        // differ.
        for (Role role : { Role::Unrestricted, Role::Owner, Role::FrontDesk, Role::Technician }) {
            Rights::setSession(role == Role::Unrestricted ? QString() : QString("某人"), role);
            const std::unique_ptr<QWidget> w = makeScreen(screen, *m_dm);
            QTableView* view = findWidget<QTableView>(w.get(), grid);
            QVERIFY2(view, qPrintable("missing grid " + grid));
            QVERIFY(view->model()->rowCount() > 0);
            QCOMPARE(shows(view, caption), role != Role::Technician);
        }
    }

    // The order editor of a technician: the order and its lines, no total, no sums, no price anywhere.
    void technicianSeesTheOrderWithoutMoney()
    {
        MessageRecorder rec;
        // The desk comes first as the control case, so a total that is missing for everybody would
        // not pass. The technician comes last, and that session is still in force for the item
        // list after the loop.
        for (Role role : { Role::FrontDesk, Role::Technician }) {
            Rights::setSession("某人", role);
            TfrmWX w(*m_dm);
            // isVisible is true only inside a window that is shown, so the screen has to be opened
            // before the labels are checked.
            QVERIFY(showActive(w));
            QCOMPARE(w.qryWX->text("ZDBH"), Open);
            QCOMPARE(w.qryWXL->rowCount(), 1);
            const bool money = role == Role::FrontDesk;
            QCOMPARE(w.dbtxtHJJE->isVisible(), money);
            QCOMPARE(w.lblHJJE->isVisible(), money);
            // The text is checked as well as the visibility: for the technician the amount must
            // not be in the hidden label either. 1205000 in the seed is the 120.50.
            QCOMPARE(w.dbtxtHJJE->text(), money ? QString("120.50") : QString());
            QCOMPARE(w.footer->text(w.qryWXL->fieldIndex("JE")), money ? QString("120.50") : QString());
            // Under XMBH the footer counts the lines, here one. It is no amount and stays for both
            // roles.
            QCOMPARE(w.footer->text(w.qryWXL->fieldIndex("XMBH")), QString("1"));
            QVERIFY(shows(w.lines, "项目名称"));
            QVERIFY(shows(w.lines, "数量"));
        }
        // The item list keeps its names and loses its prices.
        TfrmXM items(*m_dm);
        // This screen is never shown, so isVisible would be false for each field. isVisibleTo asks
        // whether the field would appear once the screen is shown, which keeps the two checks
        // apart.
        QVERIFY(!items.dbdtSJ->isVisibleTo(&items));
        QVERIFY(items.dbdtXMMC->isVisibleTo(&items));
    }

    // A refused control is not the only guard: its command refuses too, and nothing changes.
    void technicianCommandsAreRefused()
    {
        MessageRecorder rec;
        Rights::setSession("小李", Role::Technician);
        TfrmDW w;
        const int units = w.qryDW->rowCount();
        QVERIFY(units > 0);
        // The handler is called directly to get past the disabled button. It must stop before the
        // data set goes into editing.
        w.btnAddClick();
        QCOMPARE(rec.takeOne(), QString("当前用户（技师）无此权限：仅限老板、前台使用"));
        QVERIFY(!w.qryDW->isEditing());
        // The role changes while the same screen stays open, so the refusal below comes from a
        // check made when the command runs, not from the state set up when the screen was built.
        Rights::setSession("小王", Role::FrontDesk);
        w.btnDeleteClick();
        QCOMPARE(rec.takeOne(), QString("当前用户（前台）无此权限：仅限老板使用"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM DW").toInt(), units);
        // A refused command leaves no trace in the log, and the unit count is the one taken at the
        // start.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ").toInt(), 0);
    }

    // The owner deletes a unit from the screen: the row goes and the log says what it was.
    void ownerDeletesAndTheLogKeepsIt()
    {
        MessageRecorder rec;
        Rights::setSession("老张", Role::Owner);
        // The number sorts after the other units, so last() lands on this row; the name check
        // confirms it before anything is deleted.
        sqlExec("INSERT INTO DW (DWBH, DWMC) VALUES ('00090', '桶')");
        TfrmDW w;
        QVERIFY(showActive(w));
        w.qryDW->last();
        QCOMPARE(w.qryDW->text("DWMC"), QString("桶"));
        // Agrees in advance to the question that the click on BtnDelete brings up.
        rec.answer(true);
        click(w.BtnDelete);
        QCOMPARE(rec.takeOne(), QString("确实删除该数据？"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM DW WHERE DWBH='00090'").toInt(), 0);
        // User, action, object and details are joined into one string, so one comparison covers
        // the whole entry. The details hold the old values, which can no longer be read from the
        // table.
        QCOMPARE(sqlValue("SELECT YHMC || '|' || CZ || '|' || DX || '|' || NR FROM RZ").toString(),
            QString("老张|删除|单位 00090|单位编号：00090，单位名称：桶 → 已删除"));
    }
};

// Creates the QApplication that widgets need and runs the tests. The .moc include follows because
// the Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_MAIN(TestRightsUi)
#include "test_rights_ui.moc"
