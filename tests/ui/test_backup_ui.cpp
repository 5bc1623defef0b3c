/*
 * Tests the backup page on a fresh database: backing up, restoring and deleting, who may restore,
 * refusing a file that is no backup, and saving the preferences. The page's file and folder
 * choosers are replaceable static members, so tests put lambdas in place of real dialogs. An
 * answer is queued before the click that needs it, because the question is asked and answered
 * inside that click.
 */
#include "UiSupport.h"
#include "app/uMain.h"
#include "backup/uBF.h"
#include "core/Clock.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "ui/uDataM.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

class TestBackupUi : public QObject
{
    Q_OBJECT
    decltype(TfrmBF::chooseFile) m_chooseFile = TfrmBF::chooseFile;
    // Both copies are taken as the test object is built, before any test replaces a chooser.
    decltype(TfrmBF::chooseFolder) m_chooseFolder = TfrmBF::chooseFolder;

private slots:
    // Qt Test runs this after each test function, a failed one included. The choosers must go back
    // because the tests' lambdas capture locals by reference, which are gone by now.
    void cleanup()
    {
        Clock::setFixed(QDateTime());
        TfrmBF::chooseFile = m_chooseFile;
        TfrmBF::chooseFolder = m_chooseFolder;
    }

    // A backup on demand shows in the list and as the last good one; restoring it asks, brings the data
    // back and lists the copy made of the data it replaced.
    void backupOnDemandAndRestore()
    {
        // Made first and so destroyed last: a message shown while the page or the database closes
        // is still recorded.
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ) VALUES ('WX_202406300001', '2024-06-30')");
        TfrmBF page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        FIND(QLabel, lblLast, &page, "lblLast");
        FIND(QLabel, lblData, &page, "lblData");
        // Where the data is, named as the shop finds it.
        QCOMPARE(lblData->text(), QString("数据文件：%1").arg(QDir::toNativeSeparators(db.path())));
        FIND(QTableWidget, grdBackups, &page, "grdBackups");
        FIND(QPushButton, btnBackup, &page, "btnBackup");
        FIND(QPushButton, btnRestore, &page, "btnRestore");
        QCOMPARE(lblLast->text(), QString("最近一次成功的备份：还没有"));
        QCOMPARE(grdBackups->rowCount(), 0);
        // With no backup in the list there is nothing to restore.
        QVERIFY(!btnRestore->isEnabled());

        // The fixed time is what the list and the last-backup label must show below.
        Clock::setFixed(QDateTime(QDate(2024, 6, 30), QTime(9, 15, 30)));
        QTest::mouseClick(btnBackup, Qt::LeftButton);
        const QString done = rec.takeOne();
        QVERIFY2(done.startsWith("备份完毕"), qPrintable(done));
        QCOMPARE(grdBackups->rowCount(), 1);
        QCOMPARE(grdBackups->item(0, 0)->text(), QString("2024-06-30 09:15:30"));
        QCOMPARE(grdBackups->item(0, 1)->text(), QString("手动"));
        QVERIFY(lblLast->text().contains("2024-06-30 09:15:30（手动）"));

        // Makes the live data differ from the backup, so the row count tells which is in place: 2
        // while the restore is refused, 1 once it is done.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ) VALUES ('WX_202406300002', '2024-06-30')");
        // A later time for the copy made before restoring. That copy takes row 0 and the 09:15:30
        // backup moves down to row 1.
        Clock::setFixed(QDateTime(QDate(2024, 6, 30), QTime(10, 0)));
        rec.answer(false);
        QTest::mouseClick(btnRestore, Qt::LeftButton);
        // Read before takeOne(), since kinds() covers only the texts not yet taken.
        QCOMPARE(rec.kinds(), QStringList { "risky question" }); // 取消 is the default
        const QString question = rec.takeOne();
        // The question describes what is in the backup, one order, and not the two in the live
        // data.
        QVERIFY2(question.contains("备份时间：2024-06-30 09:15:30\n文件大小：")
                && question.contains("维修单：1 张，最后一张 WX_202406300001（2024-06-30）")
                && question.contains("当前的用户、权限和操作日志保留不变"),
            qPrintable(question));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 2);

        rec.answer(true);
        QTest::mouseClick(btnRestore, Qt::LeftButton);
        // Two texts in order: the question, the same as when it was refused, then the result.
        const QStringList restored = rec.take();
        QCOMPARE(restored.size(), 2);
        QCOMPARE(restored[0], question);
        QVERIFY2(restored[1].startsWith("恢复完毕"), qPrintable(restored[1]));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 1);
        QCOMPARE(grdBackups->rowCount(), 2);
        QCOMPARE(grdBackups->item(0, 1)->text(), QString("恢复前"));
        // The restored data records who put it back.
        QCOMPARE(QueryCount("SELECT * FROM RZ"), 1);

        // A backup is deleted from the list only after a question (取消 the default), and the log keeps it.
        grdBackups->selectRow(1);
        // The path is read now, as the row is gone after the delete.
        const QString gone = QDir::fromNativeSeparators(grdBackups->item(1, 5)->text());
        FIND(QPushButton, btnDelete, &page, "btnDelete");
        rec.answer(true);
        QTest::mouseClick(btnDelete, Qt::LeftButton);
        QCOMPARE(rec.kinds(), QStringList { "risky question" });
        QVERIFY(rec.takeOne().startsWith("确实删除这份备份？"));
        QVERIFY(!QFile::exists(gone));
        QCOMPARE(grdBackups->rowCount(), 1);
        QCOMPARE(sqlValue("SELECT NR FROM RZ WHERE DX='备份'").toString(), QDir::toNativeSeparators(gone) + " → 已删除");
    }

    // Once users exist, restoring is the owner's: the front desk may back up but not restore.
    void restoreIsTheOwnersOnly()
    {
        MessageRecorder rec;
        TempDatabase db;
        // A backup must exist here, or an empty list could be what disables the restore button and
        // the role would not be tested.
        QVERIFY(Store::makeBackup(Store::BackupKind::Manual, QDateTime(QDate(2024, 6, 30), QTime(9, 0)), nullptr, nullptr));
        Rights::setSession("小王", Rights::Role::FrontDesk);
        TfrmBF page;
        FIND(QPushButton, btnRestore, &page, "btnRestore");
        FIND(QPushButton, btnRestoreFile, &page, "btnRestoreFile");
        FIND(QPushButton, btnBackup, &page, "btnBackup");
        QVERIFY(btnBackup->isEnabled());
        QVERIFY(!btnRestore->isEnabled());
        QVERIFY(!btnRestoreFile->isEnabled());
        QCOMPARE(btnRestore->toolTip(), Rights::deniedText(Rights::Action::RestoreBackup));
        Rights::setSession("老李", Rights::Role::Owner);
        // A second page, built under the owner's session; the first was built under the front
        // desk's.
        TfrmBF owners;
        QVERIFY(owners.btnRestore->isEnabled());
        // The session is shared by the whole program and would otherwise carry over into the next
        // test.
        Rights::clearSession();
    }

    // The file has a database's extension, but its content is plain text. One message is expected
    // and no answer is queued, so a question would fail the test.
    void aFileThatIsNoBackupIsRefusedWithoutAQuestion()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO WX (ZDBH) VALUES ('WX_202406300001')");
        const QString bad = db.appPath() + "photo.db";
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database at all");
        // Closed first so that the text is written out before the page reads the file.
        f.close();
        TfrmBF::chooseFile = [&](QWidget*, const QString&) { return bad; };
        TfrmBF page;
        FIND(QPushButton, btnRestoreFile, &page, "btnRestoreFile");
        QTest::mouseClick(btnRestoreFile, Qt::LeftButton);
        QVERIFY(rec.takeOne().startsWith("这份备份不能恢复，当前数据没有改变"));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 1);
        // An empty list shows that the refusal comes before any copy of the current data is made.
        QVERIFY(Store::listBackups(Store::backupFolder()).isEmpty());
    }

    // The folder and the number kept are preferences; a folder that cannot be written now is only kept
    // when the shop says so.
    void preferences()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmBF page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        FIND(QLineEdit, edtFolder, &page, "edtFolder");
        FIND(QSpinBox, spnDaily, &page, "spnDaily");
        FIND(QLineEdit, edtFolder2, &page, "edtFolder2");
        FIND(QPushButton, btnSave, &page, "btnSave");
        FIND(QPushButton, btnFolder, &page, "btnFolder");
        // 14 is the number a new database starts with; it comes back below as the old value in the
        // log row.
        QCOMPARE(spnDaily->value(), 14);
        QVERIFY(edtFolder->text().isEmpty());

        // Neither folder level exists yet. Saving it must raise no message: a folder that is
        // merely missing is no obstacle.
        const QString stick = db.appPath() + "U盘/备份";
        TfrmBF::chooseFolder = [&](QWidget*, const QString&) { return stick; };
        QTest::mouseClick(btnFolder, Qt::LeftButton);
        QCOMPARE(edtFolder->text(), QDir::toNativeSeparators(stick));
        // Selected first so that the typed 10 replaces the 14 and is not added to its digits.
        spnDaily->selectAll();
        typeText(spnDaily, "10");
        typeText(edtFolder2, db.appPath() + "NAS");
        QTest::mouseClick(btnSave, Qt::LeftButton);
        QCOMPARE(rec.count(), 0);
        // The preference keeps the path as the chooser gave it, while the box and the log show
        // native separators.
        QCOMPARE(Store::backupPrefs().folder, stick);
        QCOMPARE(Store::backupPrefs().daily, 10);
        QCOMPARE(Store::backupPrefs().second, db.appPath() + "NAS");
        QCOMPARE(sqlValue("SELECT NR FROM RZ WHERE CZ='设置变更'").toString(),
            QString("备份文件夹：%1；第二备份位置：%2；每天一份保留天数：14 → 10")
                .arg(QDir::toNativeSeparators(stick), QDir::toNativeSeparators(db.appPath() + "NAS")));
        // The new folder is in use at once, without reopening the page.
        QCOMPARE(Store::backupFolder(), stick);

        // A plain file stands where the path needs a folder, so blocker/x cannot be created,
        // whatever the user's permissions.
        QFile blocker(db.appPath() + "blocker");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        edtFolder->clear();
        typeText(edtFolder, db.appPath() + "blocker/x");
        // Saying no keeps the folder saved earlier, as the last check shows.
        rec.answer(false);
        QTest::mouseClick(btnSave, Qt::LeftButton);
        QVERIFY(rec.takeOne().contains("现在无法写入"));
        QCOMPARE(Store::backupPrefs().folder, stick);
    }
};

// Makes the QApplication that widgets need and runs the private slots. The .moc include after it
// is required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestBackupUi)
#include "test_backup_ui.moc"
