// Reversing receipts (红冲), passwords and signing in.
#include "TestSupport.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "receivables/Receivables.h"
#include "users/Users.h"

#include <QSqlQuery>
#include <QTest>

using namespace Receivables;

namespace
{
// The order's figures and status: "SKZT YSJE SSJE QKJE HZJE", an empty figure as "-".
QString order(const QString& zdbh)
{
    // Each amount goes through COALESCE because a single NULL would turn the whole concatenation
    // into NULL. It also lets the tests tell an empty figure from a zero. Amounts appear in raw
    // form, so 100 reads as 1000000.
    const QVariant v = sqlValue(
        "SELECT SKZT || ' ' || COALESCE(CAST(YSJE AS TEXT),'-') || ' ' || COALESCE(CAST(SSJE AS TEXT),'-') || ' ' || COALESCE(CAST(QKJE AS TEXT),'-') || ' ' || "
        "COALESCE(CAST(HZJE AS TEXT),'-') FROM WX WHERE ZDBH=?",
        { zdbh });
    return v.toString();
}

// Takes any query with a single number as its result, so it serves for sums of raw amounts as well
// as for counts.
int count(const char* sql)
{
    return sqlValue(QString::fromUtf8(sql)).toInt();
}

void addUser(const QString& name, const QString& role, const QString& password, const QString& state = "启用")
{
    static int n = 0;
    sqlExecUsers("INSERT INTO YH (YHBH, YHMC, JS, ZT, MM, CWCS) VALUES (?, ?, ?, ?, ?, 0)",
        { QString::number(++n).rightJustified(5, '0'), name, role, state, Users::hashPassword(password) });
}
} // namespace

class TestReversalUsers : public QObject
{
    Q_OBJECT
private slots:
    // The fixed date makes the generated receipt numbers predictable, such as HC_202101290001. The
    // owner's session is needed because reversals and write-offs are refused to the front desk.
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30)));
        Rights::setSession("老张", Rights::Role::Owner);
    }
    void cleanup()
    {
        Clock::setFixed({});
        Rights::clearSession();
    }

    // Collection, two repayments (one with a write-off), then undone newest first: each step returns
    // the order to exactly what it was, and the receipts net out.
    void reversalsUndoNewestFirst()
    {
        // Catches the messages shown on a refusal, so each one can be taken out and compared.
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT, HJJE) VALUES ('WX_202101290001', '2021-01-29', '00001', '1', "
                "1000000)");
        const QString wx = "WX_202101290001";
        QString sk, hk1, hk2, hc;
        // 60 of the 100 due is paid, which leaves a debt of 40 and status 2.
        QVERIFY(collect({ wx, M("100"), M("0"), M("60"), "00001" }, &sk));
        const QString afterCollect = order(wx);
        QCOMPARE(afterCollect, QString("2 1000000 600000 400000 -"));
        QVERIFY(repay({ wx, M("40"), M("10"), M("0"), "00001" }, &hk1));
        const QString afterFirst = order(wx);
        // Of the remaining 30, 20 is paid and 10 written off. That gives 60 + 10 + 20 = 90
        // received, no debt and status 3, with the 10 kept apart in HZJE.
        QVERIFY(repay({ wx, M("30"), M("20"), M("10"), "00001" }, &hk2));
        QCOMPARE(order(wx), QString("3 1000000 900000 0 100000"));

        // Not the latest, no reason: refused, nothing written.
        QVERIFY(!reverse(hk1, "收错了"));
        QCOMPARE(rec.takeOne(), QString("%1 不是维修单 %2 最近的一笔收款，请先红冲之后的收款").arg(hk1, wx));
        QVERIFY(!reverse(hk2, "  "));
        QCOMPARE(rec.takeOne(), QString("红冲原因不能为空值"));
        QCOMPARE(count("SELECT COUNT(*) FROM SK"), 3);

        QVERIFY(reverse(hk2, "坏账记错", &hc));
        QCOMPARE(hc, QString("HC_202101290001"));
        QCOMPARE(order(wx), afterFirst);
        // A reversal is a receipt of its own: the money and the write-off are negated, the payment
        // method is kept, and YSKBH points to the receipt it takes back.
        QCOMPARE(sqlValue("SELECT SK || ' ' || QK || ' ' || HZ || ' ' || SKLB || ' ' || BZ || ' ' || YSKBH || ' ' || FKBH "
                          "FROM SK WHERE SKBH=?",
                     { hc })
                     .toString(),
            QString("-200000 0 -100000 3 坏账记错 %1 00001").arg(hk2));
        // A reversal is not reversed, a receipt not twice.
        QVERIFY(!reverse(hc, "再冲"));
        QCOMPARE(rec.takeOne(), QString("%1 是红冲记录，不能再红冲").arg(hc));
        QVERIFY(!reverse(hk2, "再冲"));
        QCOMPARE(rec.takeOne(), QString("%1 已经红冲过，不能重复红冲").arg(hk2));

        // The same receipt was refused above. It counts as the latest now, because neither a
        // reversed receipt nor the reversal itself stands in its way.
        QVERIFY(reverse(hk1, "重复收款"));
        QCOMPARE(order(wx), afterCollect); // no write-off left: HZJE empty again
        QVERIFY(reverse(sk, "客户退单"));
        // With the first collection undone the figures are empty again, not zero, as on an order
        // that was never collected.
        QCOMPARE(order(wx), QString("1 - - - -"));
        // Every receipt stays; together they net to nothing.
        QCOMPARE(count("SELECT COUNT(*) FROM SK"), 6);
        QCOMPARE(count("SELECT SUM(SK) FROM SK"), 0);
        QCOMPARE(count("SELECT SUM(COALESCE(HZ,0)) FROM SK"), 0);
        // The order totals follow.
        QCOMPARE(count("SELECT SUM(SSJE) FROM WXTJ"), 0);
        // Each reversal is in the audit log with who, the figures before and after, and the reason.
        QCOMPARE(count("SELECT COUNT(*) FROM RZ WHERE CZ='红冲' AND YHMC='老张'"), 3);
        // The third reversal of the day gets number 0003. The log text shows plain amounts instead
        // of raw ones: 60 received and 40 owed before, nothing after.
        QCOMPARE(sqlValue("SELECT NR FROM RZ WHERE CZ='红冲' AND DX=?", { sk }).toString(),
            QString("HC_202101290003：欠款 实收60 欠款40 坏账0 → 未收 实收0 欠款0 坏账0；原因：客户退单"));
        // A collection reversed leaves the order open to editing and to collecting again.
        QVERIFY(collect({ wx, M("100"), M("0"), M("100"), "00001" }));
        QCOMPARE(order(wx), QString("3 1000000 1000000 0 -"));
    }

    void reversalAndWriteOffAreTheOwners()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT, HJJE) VALUES ('WX_202101290001', '2021-01-29', '00001', '1', "
                "1000000)");
        QString sk;
        QVERIFY(collect({ "WX_202101290001", M("100"), M("0"), M("60"), "00001" }, &sk));
        Rights::setSession("小王", Rights::Role::FrontDesk);
        QVERIFY(!reverse(sk, "收错了"));
        QCOMPARE(rec.takeOne(), QString("当前用户（前台）无此权限：仅限老板使用"));
        QVERIFY(!repay({ "WX_202101290001", M("40"), M("10"), M("30"), "00001" }));
        QCOMPARE(rec.takeOne(), QString("当前用户（前台）无此权限：仅限老板使用"));
        QVERIFY(repay({ "WX_202101290001", M("40"), M("10"), M("0"), "00001" }));
        QCOMPARE(count("SELECT COUNT(*) FROM SK"), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM RZ WHERE CZ='坏账核销'"), 0);
        Rights::setSession("老张", Rights::Role::Owner);
        QVERIFY(repay({ "WX_202101290001", M("30"), M("10"), M("20"), "00001" }));
        QCOMPARE(sqlValue("SELECT YHMC || '|' || CZ || '|' || DX FROM RZ WHERE CZ='坏账核销'").toString(),
            QString("老张|坏账核销|WX_202101290001"));
        // Every receipt is in the log with who took it and what it changed.
        QCOMPARE(sqlValue("SELECT NR FROM RZ WHERE CZ='收款'").toString(),
            QString("收款 SK_202101290001：应收 100.00，优惠 0.00，实收 60.00，欠款 40.00；状态 未收 → 欠款"));
        QCOMPARE(sqlValue("SELECT YHMC || '|' || NR FROM RZ WHERE CZ='还款' ORDER BY ID").toString(),
            QString("小王|收款 HK_202101290001 还款 10.00，欠款 40.00 → 30.00"));
    }

    // The hash text carries its own salt and parameters, so checking a password needs nothing but
    // that text. Two hashes of one password differ, which means they can't be compared with each
    // other, only verified.
    void passwordsAreSaltedSlowHashes()
    {
        const QString a = Users::hashPassword("秘密1234");
        const QString b = Users::hashPassword("秘密1234");
        QVERIFY(a.startsWith("$argon2id$"));
        QVERIFY(a != b); // salted
        QVERIFY(!a.contains("秘密1234"));
        QVERIFY(Users::verifyPassword(a, "秘密1234"));
        QVERIFY(Users::verifyPassword(b, "秘密1234"));
        QVERIFY(!Users::verifyPassword(a, "秘密123"));
        // A user without a stored hash can't sign in with an empty password.
        QVERIFY(!Users::verifyPassword(QString(), ""));
        QCOMPARE(Users::passwordProblem("", ""), QString("密码不能为空值"));
        // The two entries agree here, so only the length is at fault; four characters, as below,
        // are enough.
        QCOMPARE(Users::passwordProblem("abc", "abc"), QString("密码至少要有4位"));
        QCOMPARE(Users::passwordProblem("abcd", "abce"), QString("两次输入的密码不一致，请重新输入"));
        QCOMPARE(Users::passwordProblem("abcd", "abcd"), QString());
    }

    // Each further lock of a name waits longer; a PC where many names are tried is locked as a whole;
    // at the PC marked as the owner's, the owner's name locked by others' wrong passwords still signs in.
    void lockOutGrowsPerNameAndPerPc()
    {
        MessageRecorder rec;
        TempDatabase db;
        Rights::clearSession();
        addUser("老张", "老板", "laozhang");
        addUser("小王", "前台", "xiaowang");
        QDateTime now(QDate(2021, 1, 29), QTime(10, 30));
        auto at = [&](int seconds) {
            now = now.addSecs(seconds);
            Clock::setFixed(now);
        };
        at(0);
        // Ten wrong tries at this PC over names nobody has: the PC is locked, for every name.
        for (int i = 0; i < Users::MaxPcFailures - 1; ++i)
            QVERIFY(!Users::signIn(QString("猜%1").arg(i / 2), "x").ok);
        QCOMPARE(Users::signIn("猜9", "x").message, QString("这台电脑连续输错密码太多次，已被锁定，请60秒后再试"));
        QCOMPARE(Users::signIn("小王", "xiaowang").message, QString("这台电脑连续输错密码太多次，已被锁定，请60秒后再试"));
        at(60);
        QVERIFY(Users::signIn("小王", "xiaowang").ok); // and the PC's count starts again
        Users::signOut();

        // The owner's name: a minute after five wrong passwords, five minutes after ten.
        for (int i = 1; i < Users::MaxFailures; ++i)
            QVERIFY(!Users::signIn("老张", "wrong").ok);
        QCOMPARE(Users::signIn("老张", "wrong").message, QString("连续输错密码5次，该用户已被锁定，请60秒后再试"));
        at(61);
        for (int i = 1; i < Users::MaxFailures; ++i)
            QVERIFY(!Users::signIn("老张", "wrong").ok);
        QCOMPARE(Users::signIn("老张", "wrong").message, QString("连续输错密码10次，该用户已被锁定，请5分钟后再试"));
        QCOMPARE(Users::lockSeconds(3), 15 * 60);
        QCOMPARE(Users::lockSeconds(9), 60 * 60);
        at(70); // this PC's own lock (ten wrong tries) is over; the name's is not
        QCOMPARE(Users::signIn("老张", "laozhang").message, QString("连续输错密码10次，该用户已被锁定，请4分钟后再试"));

        // Marked as the owner's PC, the owner signs in here though the name is locked elsewhere.
        QVERIFY(!Users::isOwnersPc());
        Rights::setSession("老张", Rights::Role::Owner);
        QVERIFY(Users::markOwnersPc());
        Rights::clearSession();
        QVERIFY(Users::isOwnersPc());
        const auto r = Users::signIn("老张", "laozhang");
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(count("SELECT COUNT(*) FROM RZ WHERE CZ='设置变更' AND DX='老板电脑'"), 1);
        // Nobody else may mark a PC.
        Rights::setSession("小王", Rights::Role::FrontDesk);
        QVERIFY(!Users::markOwnersPc());
        QCOMPARE(rec.takeOne(), QString("只有老板登录后才能把这台电脑设为老板电脑"));
    }

    void signInLocksAfterFiveWrongPasswords()
    {
        MessageRecorder rec;
        TempDatabase db;
        // Drops the owner's session set up by init(), since the test later checks that a failed
        // attempt leaves nobody signed in.
        Rights::clearSession();
        addUser("老张", "老板", "laozhang");
        addUser("小李", "技师", "xiaoli", "停用");
        const QString wrong = "用户名或密码错误，请重新输入";
        // Unknown name and wrong password read the same.
        QCOMPARE(Users::signIn("老王", "laozhang").message, wrong);
        // Stops one short of the limit of 5: the first four failures give the ordinary message and
        // the fifth one locks the user.
        for (int i = 1; i < Users::MaxFailures; ++i)
            QCOMPARE(Users::signIn("老张", "wrong").message, wrong);
        QCOMPARE(Users::signIn("老张", "wrong").message, QString("连续输错密码5次，该用户已被锁定，请60秒后再试"));
        // Locked: even the right password is refused until the minute is over.
        Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30, 59)));
        // The lock was set at 10:30:00, so 59 seconds later it still holds, and at 10:31:00 it has
        // just ended.
        QVERIFY(!Users::signIn("老张", "laozhang").ok);
        QCOMPARE(Rights::currentRole(), Rights::Role::Unrestricted);
        Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 31, 0)));
        { const auto r = Users::signIn("老张", "laozhang"); QVERIFY2(r.ok, qPrintable(r.message)); }
        QCOMPARE(Rights::currentUser(), QString("老张"));
        QCOMPARE(Rights::currentRole(), Rights::Role::Owner);
        // A successful sign-in sets the failure counter back to 0.
        QCOMPARE(count("SELECT CWCS FROM YH WHERE YHMC='老张'"), 0);
        // A right password of a disabled user signs nobody in.
        Users::signOut();
        const auto disabled = Users::signIn("小李", "xiaoli");
        QVERIFY(!disabled.ok);
        QCOMPARE(disabled.message, QString("该用户已停用，请与老板联系"));
        QCOMPARE(Rights::currentRole(), Rights::Role::Unrestricted);
        // Everything is in the audit log, and no password anywhere in the database.
        QCOMPARE(count("SELECT COUNT(*) FROM RZ WHERE CZ='登录失败'"), 8);
        QCOMPARE(count("SELECT COUNT(*) FROM RZ WHERE CZ='登录'"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM RZ WHERE CZ='登录失败' AND DX='（未知用户）'"), 1);
        for (const char* secret : { "laozhang", "xiaoli", "wrong" })
            QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ WHERE instr(NR || DX || YHMC, ?) > 0", { QString(secret) }).toInt(),
                0);
    }

    // ownerProblem() returns the refusal text, or an empty string if the change may go ahead. An
    // empty user number stands for a user not yet stored.
    void keepsAnEnabledOwner()
    {
        MessageRecorder rec;
        TempDatabase db;
        using R = Rights::Role;
        const QString refused = "必须保留至少一个启用的老板用户，否则无人能管理用户";
        // The first user must be an owner.
        QCOMPARE(Users::ownerProblem("", R::FrontDesk, true), refused);
        QCOMPARE(Users::ownerProblem("", R::Owner, true), QString());
        addUser("老张", "老板", "laozhang");
        addUser("小王", "前台", "xiaowang");
        const QString zhang = sqlValue("SELECT YHBH FROM YH WHERE YHMC='老张'").toString();
        const QString wang = sqlValue("SELECT YHBH FROM YH WHERE YHMC='小王'").toString();
        QCOMPARE(Users::ownerProblem(zhang, R::FrontDesk, true), refused);
        QCOMPARE(Users::ownerProblem(zhang, R::Owner, false), refused);
        // Role and state would be fine here, but the last argument takes the user out of the
        // count, and with him the only enabled owner.
        QCOMPARE(Users::ownerProblem(zhang, R::Owner, true, true), refused);
        QCOMPARE(Users::ownerProblem(wang, R::Technician, false), QString());
        QCOMPARE(Users::ownerProblem(wang, R::Technician, true, true), QString());
    }

    // With the program's own login used by hand, a user is neither added, removed, promoted, re-enabled
    // nor given a password unless the same transaction logged that user's change first; a log row naming
    // another user does not do. The sign-in's count of wrong passwords is not such a change. Through the
    // logic each change goes with its row.
    void usersChangeOnlyWithTheirLogRow_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("delete") << "DELETE FROM YH WHERE YHMC='小王'";
        QTest::newRow("delete all") << "DELETE FROM YH";
        QTest::newRow("promote") << "UPDATE YH SET JS='老板' WHERE YHMC='小王'";
        QTest::newRow("re-enable") << "UPDATE YH SET ZT='启用' WHERE YHMC='小李'";
        QTest::newRow("password") << "UPDATE YH SET MM='x', CWCS=0 WHERE YHMC='老张'";
        QTest::newRow("rename") << "UPDATE YH SET YHMC='老板' WHERE YHMC='小王'";
        QTest::newRow("no reset") << "UPDATE YH SET XGMM=0 WHERE YHMC='小王'";
        QTest::newRow("add") << "INSERT INTO YH (YHBH, YHMC, JS, ZT, CWCS) VALUES ('00099', '外人', '老板', '启用', 0)";
    }
    void usersChangeOnlyWithTheirLogRow()
    {
        QFETCH(QString, sql);
        MessageRecorder rec;
        TempDatabase db;
        addUser("老张", "老板", "laozhang");
        addUser("小王", "前台", "xiaowang");
        addUser("小李", "前台", "xiaoli", "停用");
        sqlExecUsers("UPDATE YH SET XGMM=1 WHERE YHMC='小王'");
        const QString before = sqlValue("SELECT " + sqlGroupConcat("YHBH || YHMC || JS || ZT || MM || XGMM") + " FROM YH").toString();
        for (bool otherLogged : { false, true }) {
            Store::Transaction tx;
            if (otherLogged)
                QVERIFY(Audit::record(Audit::UserChange, "00003", "小李：前台，停用 → 前台，停用"));
            QSqlQuery q(Store::connection());
            QVERIFY2(!q.exec(sql), qPrintable(sql));
            tx.rollback();
        }
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("YHBH || YHMC || JS || ZT || MM || XGMM") + " FROM YH").toString(), before);

        // What the sign-in writes needs no row of its own.
        QSqlQuery q(Store::connection());
        QVERIFY(q.exec("UPDATE YH SET CWCS=3, SDSJ='2021-01-29 10:31:00' WHERE YHMC='老张'"));
        // Through the logic: each change with its row.
        const int logged = sqlValue("SELECT COUNT(*) FROM RZ WHERE CZ='用户变更'").toInt();
        QString code;
        QVERIFY(Users::saveUser("", "小赵", Rights::Role::Technician, true, "xiaozhao1", &code));
        QVERIFY(Users::saveUser(code, "小赵", Rights::Role::FrontDesk, true, "xiaozhao2"));
        QVERIFY(Users::removeUser(code));
        QVERIFY(Users::changeOwnPassword("laozhang2"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ WHERE CZ='用户变更'").toInt(), logged + 4);
    }
};

QTEST_GUILESS_MAIN(TestReversalUsers)
#include "test_reversal_users.moc"
