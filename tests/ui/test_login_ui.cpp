// Signing in by keyboard, the users screen, and what the main window offers each role.
#include "UiSupport.h"

#include "app/uMain.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "ui/uDataM.h"
#include "users/Users.h"
#include "users/uLogin.h"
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
        typeText(s.edtYHMC, "老张");
        typeText(s.edtMM, "laozhang");
        // Differs from the first password in its last letter, so the save has to be refused and YH
        // stays empty.
        typeText(s.edtMM2, "laozhanx");
        click(s.btnSave);
        QCOMPARE(rec.takeOne(), QString("两次输入的密码不一致，请重新输入"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YH").toInt(), 0);
        // Just the repeated password is cleared; the name and the first password are still in
        // their boxes for the second try.
        s.edtMM2->clear();
        typeText(s.edtMM2, "laozhang");
        click(s.btnSave);
        QCOMPARE(sqlValue("SELECT YHMC || JS || ZT FROM YH").toString(), QString("老张老板启用"));
        // The prefix marks an Argon2id hash, so the typed password is not what is stored.
        QVERIFY(sqlValue("SELECT MM FROM YH").toString().startsWith("$argon2id$"));
        // Saving the first user also opens the session under that name, with no login dialog in
        // between.
        QCOMPARE(Rights::currentUser(), QString("老张"));
        QCOMPARE(sqlValue("SELECT NR FROM RZ WHERE CZ='用户变更'").toString(), QString("老张：老板，启用，设置了新密码"));
        // A front-desk user next; the owner cannot take away the last owner.
        click(s.btnAdd);
        typeText(s.edtYHMC, "小王");
        // The offered role was 老板 while YH was empty; with an owner stored it is 前台.
        QCOMPARE(s.cbbJS->currentText(), QString("前台"));
        typeText(s.edtMM, "xiaowang");
        typeText(s.edtMM2, "xiaowang");
        click(s.btnSave);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YH").toInt(), 2);
        QCOMPARE(s.qryYH->rowCount(), 2);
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
            // With YH empty and no session, the owner's buttons are enabled, which leaves a way to
            // make the first user.
            TfrmMain menu(dm);
            QVERIFY(menu.lblUser->text().startsWith("未设置用户"));
            QVERIFY(menu.btnXTCSH->isEnabled());
            QVERIFY(menu.btnYH->isEnabled());
        }
        // The role is set before the next window is built; a new TfrmMain is made for each role.
        Rights::setSession("小王", Rights::Role::FrontDesk);
        {
            TfrmMain menu(dm);
            QCOMPARE(menu.lblUser->text(), QString("当前用户：小王（前台）"));
            for (QPushButton* b : { menu.btnXTCSH, menu.btnYH, menu.btnRZ }) {
                QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
                QCOMPARE(b->toolTip(), QString("仅限老板使用"));
            }
            QVERIFY(menu.btnXSCX->isEnabled());
        }
        Rights::setSession("小李", Rights::Role::Technician);
        // A technician may do less than the front desk: btnXSCX was enabled above and is disabled
        // here, with both permitted roles in its tooltip.
        TfrmMain menu(dm);
        QVERIFY(!menu.btnXSCX->isEnabled());
        QCOMPARE(menu.btnXSCX->toolTip(), QString("仅限老板、前台使用"));
    }
};

QTEST_MAIN(TestLoginUi)
#include "test_login_ui.moc"
