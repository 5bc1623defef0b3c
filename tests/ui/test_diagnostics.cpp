#include "UiSupport.h"
#include "app/uMain.h"
#include "core/Diagnostics.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/Schema.h"
#include "ui/uDataM.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <minizip/unzip.h>

namespace
{

// Every entry of a zip file by name, read back with minizip's reader.
QHash<QString, QByteArray> unzipAll(const QString& path)
{
    QHash<QString, QByteArray> out;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return out;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK
            || unzOpenCurrentFile(zip) != UNZ_OK)
            break;
        QByteArray bytes(qsizetype(info.uncompressed_size), '\0');
        const int read = unzReadCurrentFile(zip, bytes.data(), unsigned(bytes.size()));
        unzCloseCurrentFile(zip);
        if (read == int(bytes.size()))
            out.insert(QString::fromUtf8(name), bytes);
    }
    unzClose(zip);
    return out;
}

} // namespace

class TestDiagnostics : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        Log::close();
        Log::setMaxBytes(1024 * 1024);
        TfrmMain::setDiagnosticsPathAsker({});
    }

    // The log keeps what the helper needs and nothing of a customer's, and rotates, keeping five files.
    void logScrubsAndRotates()
    {
        QTemporaryDir dir;
        Log::open(dir.path());
        Log::error("出错", "INSERT INTO KH (KHMC) VALUES (?)\nERROR:  new row violates check constraint\n"
                          "DETAIL:  Failing row contains (7, 00007, 王秘密).\n(23514)");
        Log::warning("连接", "postgresql://varnel:s3cret@10.0.0.1/varnel password=s3cret");
        QFile f(Log::path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        f.close();
        QVERIFY(text.contains("ERROR 出错: INSERT INTO KH (KHMC) VALUES (?)"));
        QVERIFY(text.contains("(23514)"));
        QVERIFY(!text.contains("王秘密"));
        QVERIFY(!text.contains("s3cret"));
        QCOMPARE(text.count('\n'), 2);

        Log::setMaxBytes(200);
        for (int i = 0; i < 60; ++i)
            Log::info("启动", QString("第 %1 次").arg(i));
        const QStringList files = QDir(dir.path()).entryList({ "varnel.log*" }, QDir::Files, QDir::Name);
        QCOMPARE(files, QStringList({ "varnel.log", "varnel.log.1", "varnel.log.2", "varnel.log.3", "varnel.log.4",
                            "varnel.log.5" }));
        QFile last(Log::path());
        QVERIFY(last.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(last.readAll()).contains("第 59 次"));
        QVERIFY(QFileInfo(dir.path() + "/varnel.log.1").size() <= 200 + 80);
    }

    // 帮助 → 导出诊断信息 by keyboard from the main window: a zip with the versions, where the data is, the
    // schema version, row counts and the log, and no customer's name.
    void exportFromTheHelpMenu()
    {
        MessageRecorder rec;
        TempDatabase db;
        QTemporaryDir out;
        Log::open(out.path() + "/data");
        Log::info("启动", "版本 " VARNEL_VERSION);
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王秘密')");
        TfrmDataM dm;
        TfrmMain menu(dm);
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QString suggested;
        const QString target = out.path() + "/诊断";
        TfrmMain::setDiagnosticsPathAsker([&](QWidget*, const QString& s) {
            suggested = s;
            return target;
        });
        QToolButton* help = menu.findChild<QToolButton*>("btnBZ");
        QVERIFY(help);
        QCOMPARE(help->text(), QString("帮助"));
        // The menu opens on the press and runs until chosen: its keys go to the open pop-up.
        bool chosen = false;
        std::function<void()> choose = [&] {
            QWidget* popup = QApplication::activePopupWidget();
            if (popup != menu.pmBZ) {
                QTimer::singleShot(20, choose);
                return;
            }
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
            chosen = true;
        };
        QTimer::singleShot(20, choose);
        QTest::mousePress(help, Qt::LeftButton);
        QTRY_VERIFY(chosen);
        QTRY_COMPARE(rec.count(), 1);
        QVERIFY(rec.takeOne().contains(QDir::toNativeSeparators(target + ".zip")));
        QVERIFY(suggested.endsWith(".zip"));

        const QHash<QString, QByteArray> zip = unzipAll(target + ".zip");
        QVERIFY2(zip.contains("诊断信息.txt"), qPrintable(zip.keys().join(',')));
        QVERIFY(zip.contains("varnel.log"));
        const QString summary = QString::fromUtf8(zip.value("诊断信息.txt"));
        QVERIFY(summary.contains("Varnel汽车维修管理系统 " VARNEL_VERSION));
        QVERIFY(summary.contains(QString("Qt：%1").arg(qVersion())));
        QVERIFY(summary.contains(QString("数据库版本：%1").arg(Store::SchemaVersion)));
        QVERIFY(summary.contains(Store::locationText()));
        QVERIFY(summary.contains("KH 客户资料：1"));
        QVERIFY(QString::fromUtf8(zip.value("varnel.log")).contains("启动"));
        for (const QByteArray& bytes : zip)
            QVERIFY(!QString::fromUtf8(bytes).contains("王秘密"));

        // F1 opens the same menu wherever the button is (a short screen may not show the bottom line).
        menu.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        QTest::keyClick(&menu, Qt::Key_F1);
        QTRY_VERIFY(menu.pmBZ->isVisible());
        QTest::keyClick(menu.pmBZ, Qt::Key_Escape);
        QTRY_VERIFY(!menu.pmBZ->isVisible());
    }
};

QTEST_MAIN(TestDiagnostics)
#include "test_diagnostics.moc"
