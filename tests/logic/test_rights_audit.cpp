// Who may do what, the audit log, and the schema version that brought them.
#include "TestSupport.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/Rights.h"
#include "core/SystemInit.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "store/Schema.h"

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
    q.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QStringLiteral(": ")
                + q.value(2).toString();
    return out;
}
} // namespace

class TestRightsAudit : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        Rights::clearSession();
        Clock::setFixed({});
    }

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
    }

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
        Rights::setSession(QStringLiteral("小王"), Role::FrontDesk);
        QCOMPARE(Rights::can(a), frontDesk);
        Rights::clearSession();
        QVERIFY(Rights::can(a));
    }

    void roleNamesRoundTrip()
    {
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
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5)));
        Rights::setSession(QStringLiteral("老张"), Role::Owner);
        QVERIFY(Audit::record(QString::fromUtf8(Audit::PriceChange), QStringLiteral("机油"),
            Audit::change(QStringLiteral("售价 80"), QStringLiteral("售价 95"))));
        QCOMPARE(sqlValue("SELECT RZSJ || '|' || YHMC || '|' || CZ || '|' || DX || '|' || NR FROM RZ").toString(),
            QStringLiteral("2026-03-01 09:30:05|老张|改价|机油|售价 80 → 售价 95"));

        // Neither a change nor a removal gets through, not even through plain SQL.
        QVERIFY(!ExecSql(QStringLiteral("UPDATE RZ SET NR='x'")));
        QVERIFY(!ExecSql(QStringLiteral("DELETE FROM RZ")));
        QCOMPARE(sqlValue("SELECT NR FROM RZ").toString(), QStringLiteral("售价 80 → 售价 95"));
        QCOMPARE(rec.take().size(), 2); // each refusal reported
    }

    void systemInitIsOwnerOnlyAndRecorded()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT) VALUES ('WX_202603010001', '2026-03-01', '00001', '1')");

        Rights::setSession(QStringLiteral("小王"), Role::FrontDesk);
        QVERIFY(!SystemInitialize());
        QCOMPARE(rec.takeOne(), QStringLiteral("当前用户（前台）无此权限：仅限老板使用"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 1);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ").toInt(), 0);

        Rights::setSession(QStringLiteral("老张"), Role::Owner);
        rec.answer(true);
        QVERIFY(SystemInitialize());
        QCOMPARE(rec.take().last(), QStringLiteral("系统初始化完毕"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 0);
        QCOMPARE(sqlValue("SELECT YHMC || '|' || CZ || '|' || NR FROM RZ").toString(),
            QStringLiteral("老张|系统初始化|维修单 1 张，收款 0 笔 → 清空"));
    }

    // A file of the version before users: upgraded on opening, it ends as a new file does.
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
            fresh = schemaObjects();
            for (const QString& sql : olderVersionStatements(4))
                sqlExec(sql);
            sqlExec("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, FKBH, SKLB, SKSJ, SKRBH, BZ) VALUES "
                    "('SK_202603010001', '2026-03-01', 'WX_202603010001', 1000000, 0, '00001', '1', "
                    "'2026-03-01 10:00:00', '', '现金:100;欠款:0')");
            Store::closeDatabase();
            QString error;
            QVERIFY2(Store::openDatabase(path, &error), qPrintable(error));
            QCOMPARE(sqlValue("PRAGMA user_version").toInt(), Store::SchemaVersion);
            QCOMPARE(schemaObjects(), fresh);
            QVERIFY(sqlValue("SELECT YSKBH FROM SK").isNull());
            QCOMPARE(sqlValue("SELECT COUNT(*) FROM YH").toInt(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestRightsAudit)
#include "test_rights_audit.moc"
