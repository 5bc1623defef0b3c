// Signing in by keyboard, the users screen, and what the main window offers each role.
#include "UiSupport.h"
#include "core/Audit.h"

#include "app/uMain.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "ui/uDataM.h"
#include "users/Users.h"
#include "users/uLogin.h"
#include "users/uXGMM.h"
#include "users/uRZ.h"
#include "core/SheetImport.h"
#include "ui/GridExport.h"

#include <QDateEdit>
#include <QTableView>
#include <QTemporaryDir>
#include "users/uYH.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestLoginUi : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, so whatever reads Clock sees 10:30 on 29
    // January 2021.
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    // Runs after each test function even when a failed check has returned early, so neither the
    // fixed time nor a signed-in user reaches the next test.
    void cleanup()
    {
        Clock::setFixed({});
        Rights::clearSession();
    }

    // The first user is made on the users screen; from then on the program knows who is there.
    void firstOwnerIsMadeOnTheUsersScreen()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmYH s;
        QVERIFY(showActive(s));
        QCOMPARE(focusName(), QString("edtYHMC"));
        QCOMPARE(s.cbbJS->currentText(), QString("老板"));
        // Enter moves on through the form, as in every editing window.
        keys("老张");
        enter();
        QCOMPARE(focusName(), QString("cbbJS"));
        s.edtMM->setFocus();
        typeText(s.edtMM, "laozhang");
        enter();
        QCOMPARE(focusName(), QString("edtMM2"));
        typeText(s.edtMM2, "laozhanx");
        click(s.btnSave);
        QCOMPARE(rec.takeOne(), QString("两次输入的密码不一致，请重新输入"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YH").toInt(), 0);
        s.edtMM2->clear();
        typeText(s.edtMM2, "laozhang");
        click(s.btnSave);
        QCOMPARE(sqlValue("SELECT YHMC || JS || ZT FROM YH").toString(), QString("老张老板启用"));
        QVERIFY(sqlValue("SELECT MM FROM YH").toString().startsWith("$argon2id$"));
        // Nobody has signed in yet: what is done until then is the setting up's, not the new owner's.
        QCOMPARE(Rights::currentUser(), QString("初始设置"));
        QCOMPARE(sqlValue("SELECT YHMC || '|' || NR FROM RZ WHERE CZ='用户变更'").toString(),
            QString("初始设置|老张：老板，启用，设置了新密码"));
        // A front-desk user next; the owner cannot take away the last owner.
        click(s.btnAdd);
        typeText(s.edtYHMC, "小王");
        QCOMPARE(s.cbbJS->currentText(), QString("前台"));
        typeText(s.edtMM, "xiaowang");
        typeText(s.edtMM2, "xiaowang");
        click(s.btnSave);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YH").toInt(), 2);
        QCOMPARE(s.qryYH->rowCount(), 2);
        QCOMPARE(sqlValue("SELECT YHMC FROM RZ WHERE NR LIKE '小王%'").toString(), QString("初始设置"));
        // The owner typed 小王's password: 小王 chooses an own one at the first sign-in.
        QCOMPARE(sqlValue("SELECT XGMM FROM YH WHERE YHMC='小王'").toInt(), 1);
        QCOMPARE(sqlValue("SELECT XGMM FROM YH WHERE YHMC='老张'").toInt(), 0);
    }

    // Each row clicked is the user the form edits and 删除 removes; the owner changes anyone's name, role,
    // state and password, and the last owner stays.
    void ownerEditsTheUserClicked()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY(Users::saveUser(QString(), "王老板", Rights::Role::Owner, true, "wanglaoban"));
        QVERIFY(Users::saveUser(QString(), "小王", Rights::Role::FrontDesk, true, "xiaowang"));
        QVERIFY(Users::saveUser(QString(), "小李", Rights::Role::Technician, true, "xiaoli1"));
        Rights::setSession("王老板", Rights::Role::Owner);
        TfrmYH s;
        QVERIFY(showActive(s));
        QCOMPARE(s.edtYHMC->text(), QString("王老板"));
        clickCell(s.cxGrid1, 2, s.qryYH->fieldIndex("YHMC"));
        QCOMPARE(s.edtYHMC->text(), QString("小李"));
        QCOMPARE(s.cbbJS->currentText(), QString("技师"));
        clickCell(s.cxGrid1, 1, s.qryYH->fieldIndex("YHMC"));
        QCOMPARE(s.edtYHMC->text(), QString("小王"));
        // 新增 and then the same row again: the stored user comes back.
        click(s.btnAdd);
        QVERIFY(s.edtYHMC->text().isEmpty());
        QVERIFY(!s.btnDelete->isEnabled());
        clickCell(s.cxGrid1, 1, s.qryYH->fieldIndex("YHMC"));
        QCOMPARE(s.edtYHMC->text(), QString("小王"));

        // 小王 becomes 王芳, a technician, stopped, with a password the owner typed: a reset.
        s.edtYHMC->clear();
        typeText(s.edtYHMC, "王芳");
        s.cbbJS->setCurrentIndex(s.cbbJS->findText("技师"));
        s.chkQY->setChecked(false);
        typeText(s.edtMM, "chongzhi");
        typeText(s.edtMM2, "chongzhi");
        click(s.btnSave);
        QCOMPARE(sqlValue("SELECT YHMC || JS || ZT || XGMM FROM YH WHERE YHBH='00002'").toString(),
            QString("王芳技师停用1"));
        QCOMPARE(s.edtYHMC->text(), QString("王芳"));
        QCOMPARE(sqlValue("SELECT YHMC || '|' || NR FROM RZ WHERE CZ='用户变更' ORDER BY ID DESC").toString(),
            QString("王老板|小王：前台，启用 → 王芳：技师，停用，重置了密码（下次登录须修改）"));

        // 删除 after clicking 小李 asks about 小李 and removes 小李.
        clickCell(s.cxGrid1, 2, s.qryYH->fieldIndex("YHMC"));
        rec.answer(true);
        click(s.btnDelete);
        QCOMPARE(rec.takeOne(), QString("确实删除用户 小李？"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YH WHERE YHMC='小李'").toInt(), 0);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YH WHERE YHMC='王老板'").toInt(), 1);

        // The last owner can be neither made a front-desk user nor removed, from this screen or another
        // owner's.
        QVERIFY(Users::saveUser(QString(), "老张", Rights::Role::Owner, true, "laozhang"));
        Rights::setSession("老张", Rights::Role::Owner);
        QVERIFY(Users::saveUser("00001", "王老板", Rights::Role::FrontDesk, true, QString()));
        rec.take();
        QVERIFY(!Users::removeUser(sqlValue("SELECT YHBH FROM YH WHERE YHMC='老张'").toString()));
        QCOMPARE(rec.takeOne(), QString("不能删除当前登录的用户"));
        Rights::setSession("王老板", Rights::Role::Owner); // signed in before the change
        QVERIFY(!Users::removeUser(sqlValue("SELECT YHBH FROM YH WHERE YHMC='老张'").toString()));
        QCOMPARE(rec.takeOne(), QString("必须保留至少一个启用的老板用户，否则无人能管理用户"));
        QVERIFY(!Users::saveUser(sqlValue("SELECT YHBH FROM YH WHERE YHMC='老张'").toString(), "老张",
            Rights::Role::FrontDesk, true, QString()));
        QCOMPARE(rec.takeOne(), QString("必须保留至少一个启用的老板用户，否则无人能管理用户"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YH WHERE JS='老板'").toInt(), 1);
    }

    // A password the owner reset lets its user in only after the user chose a new one.
    void resetPasswordIsChangedAtSignIn()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY(Users::saveUser(QString(), "老张", Rights::Role::Owner, true, "laozhang"));
        QVERIFY(Users::saveUser(QString(), "小王", Rights::Role::FrontDesk, true, "xiaowang"));
        Rights::setSession("老张", Rights::Role::Owner);
        QVERIFY(Users::saveUser("00002", "小王", Rights::Role::FrontDesk, true, "chongzhi"));
        Rights::clearSession();

        TfrmLogin login;
        QVERIFY(showActive(login));
        keys("小王");
        enter();
        keys("chongzhi");
        // Cancelling the new password leaves nobody signed in.
        bool ran = false;
        whenShown<TfrmXGMM>([](TfrmXGMM* d) { click(d->btnCancel); }, &ran);
        enter();
        QTRY_VERIFY(ran);
        QVERIFY(login.isVisible());
        QVERIFY(Rights::currentUser().isEmpty());
        // Then by keys: the new password twice.
        QTest::keyClicks(keyTarget("TfrmLogin"), "chongzhi");
        ran = false;
        whenShown<TfrmXGMM>([&rec](TfrmXGMM* d) {
            QCOMPARE(focusName(), QString("edtMM"));
            keys("xinmima1");
            enter();
            keys("xinmima2");
            enter();
            QCOMPARE(rec.takeOne(), QString("两次输入的密码不一致，请重新输入"));
            keys("xinmima1");
            enter();
            keys("xinmima1");
            enter();
            QVERIFY(!d->isVisible());
        }, &ran);
        QTest::keyClick(keyTarget("TfrmLogin"), Qt::Key_Return);
        QTRY_VERIFY(ran);
        QTRY_VERIFY(!login.isVisible());
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QCOMPARE(Rights::currentUser(), QString("小王"));
        QCOMPARE(sqlValue("SELECT XGMM FROM YH WHERE YHMC='小王'").toInt(), 0);
        QVERIFY(Users::verifyPassword(sqlValue("SELECT MM FROM YH WHERE YHMC='小王'").toString(), "xinmima1"));
        QCOMPARE(sqlValue("SELECT YHMC || '|' || NR FROM RZ WHERE CZ='用户变更' ORDER BY ID DESC").toString(),
            QString("小王|小王：修改了自己的密码"));
    }

    // The log is read by user, kind and date, and exported as shown.
    void logFiltersAndExports()
    {
        MessageRecorder rec;
        TempDatabase db;
        for (const char* row : { "('2021-01-20 09:00:00', '老张', '登录', '老张', '老板')",
                 "('2021-01-28 10:00:00', '小王', '收款', 'WX_202101280001', '实收 80.00')",
                 "('2021-01-29 09:00:00', '老张', '改价', '收费项目 X1', '售价：80.00 → 90.00')",
                 "('2021-01-29 10:00:00', '小王', '登录', '小王', '前台')" })
            sqlExec(QString("INSERT INTO RZ (RZSJ, YHMC, CZ, DX, NR) VALUES %1").arg(row));
        TfrmRZ log;
        QVERIFY(showActive(log));
        QCOMPARE(log.qryRZ->rowCount(), 4);
        // Rows written past the program carry no chain: the log says so in red from the first of them.
        QVERIFY(log.lblJYM->isVisible());
        QVERIFY2(log.lblJYM->text().startsWith("操作日志从第 1 条（2021-01-20 09:00:00，编号 "), qPrintable(log.lblJYM->text()));
        log.cbbYH->setCurrentIndex(log.cbbYH->findText("小王"));
        QCOMPARE(log.qryRZ->rowCount(), 2);
        log.cbbCZ->setCurrentIndex(log.cbbCZ->findText("登录"));
        QCOMPARE(log.qryRZ->rowCount(), 1);
        QCOMPARE(log.qryRZ->text("DX"), QString("小王"));
        log.cbbYH->setCurrentIndex(0);
        QCOMPARE(log.qryRZ->rowCount(), 2);
        log.dtBegin->setDate(QDate(2021, 1, 29));
        click(log.btnSS);
        QCOMPARE(log.qryRZ->rowCount(), 1);

        QTemporaryDir dir;
        const QString path = dir.filePath("log.xlsx");
        GridExport::setPathAsker([&path](QWidget*, const QString&) { return path; });
        click(log.btnDC);
        GridExport::setPathAsker({});
        QVERIFY(rec.takeOne().startsWith("已导出到"));
        Sheet::Rows rows;
        QString error;
        QVERIFY2(Sheet::readXlsx(path, &rows, &error), qPrintable(error));
        QCOMPARE(rows.size(), 2);
        QStringList header;
        for (const QVariant& v : rows[0])
            header << v.toString();
        QCOMPARE(header.join("|"), QString("时间|用户|操作|对象|内容"));
        QCOMPARE(rows[1].value(1).toString() + rows[1].value(2).toString(), QString("小王登录"));
    }

    // A log the program wrote holds its chain: no red line.
    void logWrittenByTheProgramHolds()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY(Audit::recordAs("老张", QString::fromUtf8(Audit::SignIn), "老张", "老板"));
        QVERIFY(Audit::recordAs("老张", QString::fromUtf8(Audit::SignOut), "老张", ""));
        TfrmRZ log;
        QVERIFY(showActive(log));
        QCOMPARE(log.qryRZ->rowCount(), 2);
        QVERIFY(!log.lblJYM->isVisible());
    }

    void signInByKeys()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY(Users::saveUser(QString(), "老张", Rights::Role::Owner, true, "laozhang"));
        // Start signed out, so that the name found at the end comes from the dialog.
        Rights::clearSession();

        TfrmLogin login;
        QVERIFY(showActive(login));
        QCOMPARE(focusName(), QString("edtUser"));
        keys("老张");
        enter();
        QCOMPARE(focusName(), QString("edtPassword"));
        keys("wrong");
        enter();
        QCOMPARE(rec.takeOne(), QString("用户名或密码错误，请重新输入"));
        QVERIFY(login.isVisible());
        // A wrong password leaves the dialog open and empties this box alone, so the second try
        // below needs no user name.
        QVERIFY(login.edtPassword->text().isEmpty());
        QCOMPARE(focusName(), QString("edtPassword"));
        keys("laozhang");
        enter();
        QVERIFY(!login.isVisible());
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QCOMPARE(Rights::currentUser(), QString("老张"));
    }

    void mainWindowShowsWhoAndWhatTheRoleMay()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        {
            TfrmMain menu(dm);
            QVERIFY(menu.lblUser->text().startsWith("未设置用户"));
            QVERIFY(menu.btnXTCSH->isEnabled());
            QVERIFY(menu.btnYH->isEnabled());
            // The first user added in this run: no longer "未设置用户", though nobody has signed in yet.
            sqlExecUsers("INSERT INTO YH (YHBH, YHMC) VALUES ('00001', '老张')");
            menu.applySession();
            QCOMPARE(menu.lblUser->text(), QString("已添加用户：下次启动时需要登录"));
            sqlExecUsers("DELETE FROM YH");
        }
        Rights::setSession("小王", Rights::Role::FrontDesk);
        {
            TfrmMain menu(dm);
            QCOMPARE(menu.lblUser->text(), QString("当前用户：小王（前台）"));
            // With 切换用户 shown the window fits 768 pixels with a title bar and a task bar.
            QVERIFY(menu.btnQHYH->isVisibleTo(&menu));
            QVERIFY2(menu.minimumSizeHint().height() <= 700, qPrintable(QString::number(menu.minimumSizeHint().height())));
            for (QPushButton* b : { menu.btnXTCSH, menu.btnYH, menu.btnRZ }) {
                QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
                QCOMPARE(b->toolTip(), QString("仅限老板使用"));
            }
            QVERIFY(menu.btnXSCX->isEnabled());
        }
        Rights::setSession("小李", Rights::Role::Technician);
        TfrmMain menu(dm);
        QVERIFY(!menu.btnXSCX->isEnabled());
        QCOMPARE(menu.btnXSCX->toolTip(), QString("仅限老板、前台使用"));
    }
};

QTEST_MAIN(TestLoginUi)
#include "test_login_ui.moc"
