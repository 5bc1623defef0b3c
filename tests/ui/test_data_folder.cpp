#include "UiSupport.h"
#include "core/uSys.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "ui/uDataM.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using Store::DataFolder;

namespace
{

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The program's folder with its skin and texts, as the build lays them out.
void layRuntime(const QString& app)
{
    const QString built = QCoreApplication::applicationDirPath() + '/';
    for (const char* file : { "Skin/Office2007Blue.skinres", "Dev/DevChs.ini" }) {
        QDir().mkpath(QFileInfo(app + file).absolutePath());
        QVERIFY(QFile::copy(built + file, app + file));
    }
}

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        qunsetenv("VARNEL_DATA");
        Store::closeDatabase();
    }

    // --data, then VARNEL_DATA, then an installed package's folder, else Data/ beside the program.
    void chosenInOrder_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("packageFolder"); // package.ini's [Data] Folder; "-" no package
        QTest::addColumn<QString>("expected"); // relative to the temporary folder; "~" the user's home
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("settingsInFolder");
        QTest::newRow("--data wins") << QStringList { "varnel", "--data", "arg" } << "env" << "pkg" << "arg"
                                     << int(DataFolder::Source::Argument) << true;
        QTest::newRow("--data=DIR") << QStringList { "varnel", "--data=arg2" } << "" << "-" << "arg2"
                                    << int(DataFolder::Source::Argument) << true;
        QTest::newRow("VARNEL_DATA next") << QStringList { "varnel" } << "env" << "pkg" << "env"
                                          << int(DataFolder::Source::Environment) << true;
        QTest::newRow("a shared PC's package folder") << QStringList { "varnel" } << "" << "pkg" << "pkg"
                                                      << int(DataFolder::Source::Package) << true;
        QTest::newRow("a package per user") << QStringList { "varnel" } << "" << "" << "~"
                                            << int(DataFolder::Source::Package) << true;
        QTest::newRow("a portable copy") << QStringList { "varnel" } << "" << "-" << "app/Data"
                                         << int(DataFolder::Source::Portable) << false;
    }
    void chosenInOrder()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, env);
        QFETCH(QString, packageFolder);
        QFETCH(QString, expected);
        QFETCH(int, source);
        QFETCH(bool, settingsInFolder);
        QTemporaryDir dir;
        const QString root = dir.path() + '/';
        QDir::setCurrent(dir.path());
        const QString app = root + "app";
        QDir().mkpath(app);
        if (!env.isEmpty())
            qputenv("VARNEL_DATA", (root + env).toUtf8());
        if (packageFolder != "-") {
            QSettings ini(app + "/package.ini", QSettings::IniFormat);
            ini.setValue("Data/Folder", packageFolder.isEmpty() ? QString() : root + packageFolder);
        }
        const DataFolder f = Store::resolveDataFolder(args, app);
        const QString want
            = expected == "~" ? QDir::homePath() + "/.local/share/varnel" : QDir::cleanPath(root + expected);
        QCOMPARE(f.path, want);
        QCOMPARE(int(f.source), source);
        QCOMPARE(f.databaseFile(), want + "/DB.db");
        QCOMPARE(f.settingsFile(app), settingsInFolder ? want + "/KVSet.ini" : app + "/KVSet.ini");
    }

    // A folder chosen away from a portable copy's data: the first start offers to move it, and the shop's
    // orders, settings and backups are then in the folder; 取消 starts empty and leaves the files alone.
    void portableDataIsOfferedForMoving_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::newRow("moved") << true;
        QTest::newRow("left") << false;
    }
    void portableDataIsOfferedForMoving()
    {
        QFETCH(bool, agree);
        QTemporaryDir dir;
        const QString app = dir.path() + "/build/";
        layRuntime(app);
        // The shop's data as the program left it beside itself.
        {
            MessageRecorder rec;
            TfrmDataM dm;
            dm.DataModuleCreate(app);
            QVERIFY(Store::isOpen());
            sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '老客户')");
            Store::closeDatabase();
        }
        writeFile(app + "KVSet.ini", "[KV]\nDJ=0\n");
        writeFile(app + "Backup/DB_20240101_120000.db", "backup");

        DataFolder folder;
        folder.path = dir.path() + "/shop";
        folder.source = DataFolder::Source::Environment;
        MessageRecorder rec;
        rec.answer(agree);
        TfrmDataM dm;
        dm.DataModuleCreate(app, &folder);
        const QString asked = rec.takeOne();
        QVERIFY(asked.contains(QDir::toNativeSeparators(folder.path)));
        QVERIFY(asked.contains("Data"));
        QVERIFY(Store::isOpen());
        QCOMPARE(Store::databasePath(), folder.path + "/DB.db");
        QCOMPARE(Store::settingsPath(), folder.path + "/KVSet.ini");
        QCOMPARE(QueryCount("SELECT * FROM KH"), agree ? 1 : 0);
        QCOMPARE(QFile::exists(folder.path + "/Backup/DB_20240101_120000.db"), agree);
        QCOMPARE(QFile::exists(folder.path + "/KVSet.ini"), agree);
        QCOMPARE(QFile::exists(app + "Data/DB.db"), !agree);
        Store::closeDatabase();

        // Asked once: a folder that has its database is never offered another.
        if (!agree)
            return;
        writeFile(app + "Data/DB.db", "");
        TfrmDataM again;
        again.DataModuleCreate(app, &folder);
        QVERIFY(Store::isOpen());
        QCOMPARE(QueryCount("SELECT * FROM KH"), 1);
    }
};

QTEST_MAIN(TestDataFolder)
#include "test_data_folder.moc"
