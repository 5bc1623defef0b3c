/*
 * Tests how the program starts and what its main menu does. Most startup tests build a program
 * folder in a temporary directory, run DataModuleCreate on it, then compare the recorded messages
 * with the state of the store and the files on disk. The menu tests use a prepared temporary
 * database instead and click through the windows the menu opens. Further tests cover system
 * initialisation, the real message boxes and the dialog key filter. The store is shared by the
 * whole process, so it is closed after each test.
 */
#include "UiSupport.h"
#include "ui/KeyFilter.h"
#include "ui/uDataM.h"
#include "app/MessageBoxSink.h"
#include "app/uMain.h"
#include "core/uSys.h"
#include "store/Database.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QVBoxLayout>

namespace
{

// Copies the chosen support files from beside the test program into appPath, which must end in a
// slash because the names are simply appended. QFile::copy does not overwrite, so the target
// folder has to be fresh. QVERIFY returns without a value, which is why the helper is void; a
// failure leaves only this function.
void copyRuntime(const QString& appPath, bool skin, bool translation)
{
    const QString built = QCoreApplication::applicationDirPath() + '/';
    if (skin) {
        QDir().mkpath(appPath + "Skin");
        QVERIFY(QFile::copy(built + "Skin/Office2007Blue.skinres", appPath + "Skin/Office2007Blue.skinres"));
    }
    if (translation) {
        QDir().mkpath(appPath + "Dev");
        QVERIFY(QFile::copy(built + "Dev/DevChs.ini", appPath + "Dev/DevChs.ini"));
    }
}

// Creates the parent folder first, since QFile does not. Empty bytes give a file of size zero,
// which the empty-database test relies on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so an empty result alone does not prove that the
// file exists.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes of a SQLite file made by a plain connection, with `statements` run in it.
QByteArray sqliteFile(const QStringList& statements)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/x.db";
    {
        // A named connection leaves the default one alone. The inner scope destroys the query and
        // the handle before removeDatabase, which would otherwise warn that the connection is
        // still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "maker");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        for (const QString& s : statements)
            q.exec(s);
        db.close();
    }
    QSqlDatabase::removeDatabase("maker");
    // The bytes are read before the temporary directory is destroyed on return and takes the file
    // with it.
    return readFile(path);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after every data row as well as after every plain test, including failed
    // ones, so no row starts with the previous row's database still open.
    void cleanup() { Store::closeDatabase(); }

    void startupWithAllFiles()
    {
        MessageRecorder rec;
        QTemporaryDir dir;
        const QString app = dir.path() + '/';
        copyRuntime(app, true, true);
        TfrmDataM dm;
        // The folder holds no Data directory yet, so both the file and the GS row checked below
        // must come from this call.
        dm.DataModuleCreate(app);
        QCOMPARE(rec.take(), QStringList());
        QVERIFY(Store::isOpen());
        QVERIFY(QFile::exists(app + "Data/DB.db"));
        QCOMPARE(QueryCount("SELECT * FROM GS WHERE GSBH='00001'"), 1);
        // The skin's text is the Chinese font, Latin letters too.
        QPushButton button(QStringLiteral("Varnel公司设置"));
        // A style sheet's font reaches a widget only when it is polished, which normally happens
        // on first show. This button is never shown, so it is polished by hand.
        button.ensurePolished();
        // QFontInfo reports the font actually resolved, not merely the family that was asked for.
        const QString family = QFontInfo(button.font()).family();
        QVERIFY2(family.contains(QLatin1String("WenQuanYi")), qPrintable(family));
    }

    // The font preload ends without hanging whether the program goes on to read the font list or ends first.
    void fontPreloadEndsEitherWay()
    {
        { StartupPreload endsFirst; }
        {
            // The second call to applicationCreated must do no harm, and the object has to be able
            // to end after it.
            StartupPreload readsTheList;
            readsTheList.applicationCreated();
            readsTheList.applicationCreated();
        }
        // The family must still be listed after both preload objects are gone.
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")));
    }

    // A missing skin or translation is reported, and the database is connected all the same.
    void missingCosmeticFiles_data()
    {
        QTest::addColumn<bool>("skin");
        QTest::addColumn<bool>("translation");
        QTest::addColumn<QString>("mentions");
        // Each row leaves out exactly one file, and the message must name that file.
        QTest::newRow("no skin") << false << true << "Office2007Blue.skinres";
        QTest::newRow("no translation") << true << false << "DevChs.ini";
    }
    void missingCosmeticFiles()
    {
        QFETCH(bool, skin);
        QFETCH(bool, translation);
        QFETCH(QString, mentions);
        MessageRecorder rec;
        QTemporaryDir dir;
        const QString app = dir.path() + '/';
        copyRuntime(app, skin, translation);
        TfrmDataM dm;
        dm.DataModuleCreate(app);
        QVERIFY(rec.takeOne().contains(mentions));
        QVERIFY(Store::isOpen());
    }

    void unopenableDatabaseGivesOneMessageAndTheMenuShows()
    {
        MessageRecorder rec;
        QTemporaryDir dir;
        const QString app = dir.path() + '/';
        copyRuntime(app, true, true);
        QDir().mkpath(app + "Data");
        QFile f(app + "Data/DB.db");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 2048 letters are no SQLite header, so the file exists but cannot be opened as a
        // database.
        f.write(QByteArray(2048, 'z'));
        // Closing flushes the bytes to disk before startup looks at the file.
        f.close();
        TfrmDataM dm;
        dm.DataModuleCreate(app);
        QVERIFY(rec.takeOne().contains("DB.db"));
        QVERIFY(!Store::isOpen());

        // The menu is built while the store is closed, and must still come up.
        TfrmMain menu(dm);
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // A screen's statement then fails with its own message instead of crashing.
        QCOMPARE(QueryCount("SELECT * FROM WX"), -1);
        QVERIFY(rec.takeOne().startsWith("SELECT * FROM WX"));
    }

    // Each bad file gets its own reason, and none is changed by being looked at.
    void badDatabaseFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // 200 rows of 200 letters make about 40,000 bytes of text, enough for many pages. Cutting
        // the file in half therefore loses whole pages while the header stays intact.
        QStringList big{ "CREATE TABLE T (A TEXT)" };
        for (int i = 0; i < 200; ++i)
            big << QString("INSERT INTO T VALUES ('%1')").arg(QString(200, QChar('a' + i % 26)));
        const QByteArray whole = sqliteFile(big);
        QTest::newRow("junk") << QByteArray(2048, 'z') << "已损坏";
        // A SQLite header is 100 bytes long, so 60 bytes end inside it.
        QTest::newRow("cut header") << whole.left(60) << "已损坏";
        QTest::newRow("truncated") << whole.left(whole.size() / 2) << "文件不完整";
        // A sound SQLite file, but with none of this program's tables, must be told apart from a
        // damaged one.
        QTest::newRow("foreign") << sqliteFile({ "CREATE TABLE INVOICE (ID INTEGER)" }) << "其他程序的数据库";
        // The WX table makes the file look like the program's own, so the high user_version is
        // what has to decide the reason.
        QTest::newRow("newer") << sqliteFile({ "CREATE TABLE WX (ID INTEGER)", "PRAGMA user_version=9999" })
                               << "更新版本";
    }
    void badDatabaseFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        MessageRecorder rec;
        QTemporaryDir dir;
        const QString app = dir.path() + '/';
        copyRuntime(app, true, true);
        writeFile(app + "Data/DB.db", bytes);
        TfrmDataM dm;
        dm.DataModuleCreate(app);
        const QString shown = rec.takeOne();
        // The message must give the reason and name the file too, so a generic error does not
        // pass.
        QVERIFY2(shown.contains(reason) && shown.contains("DB.db"), qPrintable(shown));
        QVERIFY(!Store::isOpen());
        // Not switched to WAL, no schema written: the file is byte for byte what it was.
        QCOMPARE(readFile(app + "Data/DB.db"), bytes);
        // A leftover write-ahead log would show that the file had been opened for writing even
        // though its own bytes are unchanged.
        QVERIFY(!QFile::exists(app + "Data/DB.db-wal"));
    }

    // An empty file is not taken for a new shop: it is named, kept and replaced only when asked.
    void emptyDatabaseFileIsKeptAndAsked_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("keep it, start nothing") << false;
        QTest::newRow("keep it, start a new shop") << true;
    }
    void emptyDatabaseFileIsKeptAndAsked()
    {
        QFETCH(bool, answer);
        MessageRecorder rec;
        QTemporaryDir dir;
        const QString app = dir.path() + '/';
        copyRuntime(app, true, true);
        writeFile(app + "Data/DB.db", {});
        // The answer is set beforehand, because the question is put during DataModuleCreate.
        rec.answer(answer);
        TfrmDataM dm;
        dm.DataModuleCreate(app);
        const QString asked = rec.takeOne();
        QVERIFY2(asked.contains("空的") && asked.contains("DB_empty_"), qPrintable(asked));
        // The store is open exactly when the user agreed to start a new shop.
        QCOMPARE(Store::isOpen(), answer);
        const QStringList kept = QDir(app + "Data").entryList({ "DB_empty_*.db" });
        if (answer) {
            QCOMPARE(kept.size(), 1);
            // The original file of zero bytes was moved aside under the new name, and a fresh
            // database with its GS row took its place.
            QCOMPARE(QFileInfo(app + "Data/" + kept.first()).size(), 0);
            QCOMPARE(QueryCount("SELECT * FROM GS WHERE GSBH='00001'"), 1);
        } else {
            // After a refusal nothing is renamed and DB.db is still empty, so the next start can
            // ask again.
            QVERIFY(kept.isEmpty());
            QCOMPARE(QFileInfo(app + "Data/DB.db").size(), 0);
        }
    }

    void mainMenu()
    {
        TfrmDataM dm;
        TfrmMain menu(dm);
        QCOMPARE(menu.objectName(), QString("TfrmMain"));
        QCOMPARE(menu.windowTitle(), QString("Varnel汽车维修管理系统 V1.1"));
        QVERIFY(!(menu.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(menu.findChild<QLabel*>("Image1"));
        QCOMPARE(menu.Image1->pixmap().size(), QSize(520, 400)); // the embedded picture was found
        QVERIFY(menu.findChild<QLabel*>("cxLabel1"));

        // The pixels the build embedded are the picture's, as its PNG has them.
        const QImage drawn = QImage(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../src/app/menu.png"))
                                 .convertToFormat(QImage::Format_RGB32);
        QVERIFY(!drawn.isNull());
        // Both images are converted to one format first, because QImage treats images of different
        // formats as unequal.
        QCOMPARE(menu.Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32), drawn);
    }

    // A new shop is shown its first steps, each saying whether it has begun, until the company has a name.
    void firstDayGuidance()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        TfrmMain menu(dm);
        menu.show();
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        QVERIFY(menu.lblFirstDay->isVisible());
        const QString text = menu.lblFirstDay->text();
        for (const char* step : { "公司设置", "单位设置", "收费项目", "员工管理" })
            QVERIFY2(text.contains(QString::fromUtf8(step)), step);
        // A new database already has units but no charge items, so the first step shows as begun
        // and the second does not. The match stops right after 已有, leaving open what follows it in
        // the brackets.
        QVERIFY(text.contains("单位设置</a>：配件和服务的计量单位<span style=\"color:#2e7d32;\">（已有"));
        QVERIFY(text.contains("收费项目</a>：常用的配件、服务项目和售价<span style=\"color:#b00020;\">（还没有）"));

        // A name of blanks is no name; the link opens 公司设置, and a name saved there ends the guidance.
        sqlExec("UPDATE GS SET GSMC='  ' WHERE GSBH='00001'");
        // The row was changed behind the menu's back, so the menu has to be told to look again.
        menu.showFirstSteps();
        QVERIFY(menu.lblFirstDay->isVisible());
        bool ran = false;
        whenShown<QDialog>(
            [](QDialog* gs) {
                QCOMPARE(gs->objectName(), QString("TfrmGS"));
                FIND(QLineEdit, name, gs, "dtGSMC");
                // The field may hold the two blanks written above, and typing would otherwise add
                // to them.
                name->clear();
                typeText(name, "鑫达汽修");
                FIND(QPushButton, ok, gs, "btnOK");
                click(ok);
            },
            &ran);
        // Emitting the signal stands in for a click on the link, whose position inside the rich
        // text the test would have to work out.
        emit menu.lblFirstDay->linkActivated("gs");
        QVERIFY(ran);
        rec.take(); // the company screen's own confirmation
        // Nothing calls showFirstSteps this time: the menu must refresh by itself once the company
        // window has closed.
        QVERIFY(!menu.lblFirstDay->isVisible());
    }

    // Each menu button with its caption; a button for a window opens it modally, and the window's own
    // 退出 button brings the menu back.
    void mainMenuButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("exit");
        QTest::newRow("company") << "btnGS" << "公司设置" << "TfrmGS" << "btnTC";
        QTest::newRow("employees") << "btnYG" << "员工管理" << "TfrmYG" << "BtnClose";
        QTest::newRow("payment methods") << "btnFKFS" << "付款方式" << "TfrmFKFS" << "BtnClose";
        QTest::newRow("units") << "btnPJDW" << "单位设置" << "TfrmDW" << "BtnClose";
        QTest::newRow("items") << "btnFWXM" << "收费项目" << "TfrmXM" << "BtnClose";
        QTest::newRow("customers") << "btnKHZL" << "客户资料" << "TfrmKH" << "BtnClose";
        QTest::newRow("orders") << "btnWXKD" << "维修开单" << "TfrmWX" << "BtnClose";
        QTest::newRow("receivables") << "btnXSCX" << "财务管理" << "TfrmSKGL" << "btnYSKTC";
        QTest::newRow("backup") << "btnBF" << "数据备份" << "TfrmBF" << "btnTC";
        QTest::newRow("reminders") << "btnTX" << "客户提醒" << "TfrmTX" << "btnTC";
        // An empty screen name limits the row to the caption and focus checks. Clicking this
        // button is covered by the initialisation test, and the quit button is not clicked at all.
        QTest::newRow("initialisation") << "btnXTCSH" << "系统初始化" << "" << "";
        QTest::newRow("quit") << "btnTC" << "退出系统" << "" << "";
    }
    void mainMenuButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QString, screen);
        QFETCH(QString, exit);
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        TfrmMain menu(dm);
        auto* b = findWidget<QPushButton>(&menu, button);
        QVERIFY(b);
        QCOMPARE(b->text(), caption);
        // The menu buttons must not take the keyboard focus when clicked or tabbed to.
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        if (screen.isEmpty())
            return;
        QString opened;
        bool closed = false;
        // Registered before the click, since the handler must run while the window is open. If no
        // window appears, opened stays empty and the comparison with screen fails.
        whenShown<QWidget>([&](QWidget* w) {
            opened = w->objectName();
            auto* leave = w->findChild<QAbstractButton*>(exit);
            QVERIFY2(leave, qPrintable(exit));
            click(leave);
            // Read straight after the exit button was clicked, so the window must have closed
            // within that click.
            closed = !w->isVisible();
        });
        click(b);
        QCOMPARE(opened, screen);
        QVERIFY(closed);
        // Closed windows must be destroyed as well, or each visit would leave another dialog under
        // the menu.
        QCOMPARE(menu.findChildren<QDialog*>().size(), 0);
    }

    void systemInitializationAsksBacksUpAndEmptiesOrders()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO WX (ZDBH) VALUES ('WX_202101290001')");
        sqlExec("INSERT INTO WXL (ZDBH, XMBH) VALUES ('WX_202101290001', 'A')");
        sqlExec("INSERT INTO SK (SKBH, YDBH) VALUES ('SK_202101290001', 'WX_202101290001')");
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三')");
        // Enough orders to make the file large, and their totals.
        sqlExec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<8000) "
                "INSERT INTO WX (ZDBH, ZDRQ, SKZT, HJJE, BZ) SELECT 'WX_20210101' || printf('%04d', i), "
                "'2021-01-01', '1', 10000, printf('%200d', i) FROM n");
        // Recent writes may still sit in the -wal file, so both sizes are added. A missing file
        // counts as 0.
        auto fileSize = [&] {
            return QFileInfo(db.path()).size() + QFileInfo(db.path() + "-wal").size();
        };
        // WXTJ keeps running totals of the orders: the single one plus the 8000 generated ones.
        QCOMPARE(sqlValue("SELECT SUM(N) FROM WXTJ").toInt(), 8001);
        const qint64 before = fileSize();
        TfrmDataM dm;
        TfrmMain menu(dm);

        // The refusal comes first, while all 8001 orders are there to show that nothing was
        // deleted.
        rec.answer(false);
        QTest::mouseClick(menu.btnXTCSH, Qt::LeftButton);
        // Titles and kinds are read before takeOne, which removes the message. That is why the
        // second round lists only its own two.
        QCOMPARE(rec.titles(), QStringList { "系统初始化" });
        QCOMPARE(rec.kinds(), QStringList { "risky question" });
        QVERIFY(rec.takeOne().startsWith("系统初始化将删除全部维修单"));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 8001);

        rec.answer(true);
        QTest::mouseClick(menu.btnXTCSH, Qt::LeftButton);
        QCOMPARE(rec.kinds(), (QStringList { "risky question", "info" }));
        // Kept in a variable because the second message is checked further down, against the name
        // of the backup file.
        const QStringList confirmed = rec.take();
        QCOMPARE(confirmed.size(), 2);
        QVERIFY(confirmed[0].startsWith("系统初始化将删除全部维修单"));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 0);
        QCOMPARE(QueryCount("SELECT * FROM WXL"), 0);
        QCOMPARE(QueryCount("SELECT * FROM SK"), 0);
        // Orders, their lines and their receipts go, but master data such as this customer stays.
        QCOMPARE(QueryCount("SELECT * FROM KH"), 1);
        // The totals are empty with the orders, and count again from the next order; the space is back.
        QCOMPARE(QueryCount("SELECT * FROM WXTJ"), 0);
        // Deleting rows normally leaves a SQLite file at its old size. The 8000 memos of 200
        // characters hold about 1.6 MB, so falling below a quarter shows that the space was really
        // given back.
        QVERIFY2(fileSize() < before / 4, qPrintable(QString("%1 -> %2").arg(before).arg(fileSize())));
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, SKZT, HJJE) VALUES ('WX_202101290001', '2021-01-29', '1', 5)");
        // One order with an HJJE of 5 gives 1/5, so the totals start from zero and not from the
        // old sums.
        QCOMPARE(sqlValue("SELECT N || '/' || HJJE FROM WXTJ").toString(), QString("1/5"));
        const QStringList backups = QDir(QFileInfo(db.path()).absolutePath()).entryList({ "DB_backup_*.db" });
        // Exactly one backup, so the refused attempt made none.
        QCOMPARE(backups.size(), 1);
        // The last message names the backup and the way back.
        QVERIFY(confirmed[1].startsWith("系统初始化完毕"));
        QVERIFY(confirmed[1].contains(backups.first()));
        QVERIFY(confirmed[1].contains("“数据备份”，再点“从文件恢复…”"));
        // The backup holds the orders as they were.
        QSqlDatabase copy = QSqlDatabase::addDatabase("QSQLITE", "backup");
        copy.setDatabaseName(QFileInfo(db.path()).absolutePath() + '/' + backups.first());
        QVERIFY(copy.open());
        QSqlQuery q(copy);
        QVERIFY(q.exec("SELECT COUNT(*) FROM WXL") && q.next());
        // The single order line inserted at the start is gone from the live database, so finding
        // it here shows that the copy was made before the deletion.
        QCOMPARE(q.value(0).toInt(), 1);
        copy.close();
    }

    // The real boxes: an icon for what the message is, the whole title however short the text, and
    // 取消 as the default of a question whose OK cannot be undone.
    void messageBoxes()
    {
        MessageBoxSink boxes;
        Messages::setSink(&boxes);
        // The sink is a global pointer to a local object. The guard is declared after boxes, so it
        // clears the pointer before boxes is destroyed, even when a check returns early.
        const auto restore = qScopeGuard([] { Messages::setSink(nullptr); });
        const QList<std::pair<std::function<void()>, QMessageBox::Icon>> cases {
            { [] { Messages::info(QStringLiteral("保存成功")); }, QMessageBox::Information },
            { [] { Messages::show(QStringLiteral("单位名称不能为空值")); }, QMessageBox::Warning },
            { [] { Messages::error(QStringLiteral("出错")); }, QMessageBox::Critical },
        };
        for (const auto& [raise, icon] : cases) {
            bool ran = false;
            // icon is a structured binding, which a C++17 lambda cannot capture by reference,
            // hence the copy under its own name.
            whenShown<QMessageBox>(
                [&, icon = icon](QMessageBox* box) {
                    QCOMPARE(box->icon(), icon);
                    QCOMPARE(box->windowTitle(), QString("Varnel汽车维修管理系统"));
                    // The texts in these cases are shorter than the title, so a box sized by its
                    // text would cut the title off. The extra 100 pixels leave room for what else
                    // stands in the title bar.
                    QVERIFY(box->width() > QFontMetrics(box->font()).horizontalAdvance(box->windowTitle()) + 100);
                    click(box->button(QMessageBox::Ok));
                },
                &ran);
            // The call returns only after the handler has pressed OK, so ran can be checked at
            // once.
            raise();
            QVERIFY(ran);
        }

        bool asked = false;
        whenShown<QMessageBox>(
            [](QMessageBox* box) {
                // With Cancel as the default, a stray Return refuses the action, and confirmRisky
                // must then return false.
                QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
                QTest::keyClick(box, Qt::Key_Return);
            },
            &asked);
        QVERIFY(!Messages::confirmRisky(QStringLiteral("系统初始化"), QStringLiteral("确定要继续吗？")));
        QVERIFY(asked);
    }

    void keyFilterEnterF5Esc()
    {
        QDialog dlg;
        auto* a = new QLineEdit(&dlg);
        auto* b = new QLineEdit(&dlg);
        auto* grid = new QLineEdit(&dlg); // stands for a widget that takes its own keys
        auto* layout = new QVBoxLayout(&dlg);
        layout->addWidget(a);
        layout->addWidget(b);
        layout->addWidget(grid);
        // From here on Enter moves to the next field and F5 closes the window. Marking grid as
        // owning its keys exempts it from part of this.
        KeyFilter::install(&dlg);
        KeyFilter::setOwnKeys(grid, true);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        a->setFocus();
        QTest::keyClick(a, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), b);
        // Key_Enter is the one on the numeric keypad and must act like Return.
        QTest::keyClick(b, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), grid);
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(dlg.isVisible()); // the widget kept its keys
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F5); // but not F5: it closes the window from anywhere
        QVERIFY(!dlg.isVisible());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        b->setFocus();
        // A plain QDialog closes on Escape. Here an ordinary field must not let that happen, so
        // the dialog has to stay visible.
        QTest::keyClick(b, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        // F5 must close the window with Shift held down as well.
        QTest::keyClick(b, Qt::Key_F5, Qt::ShiftModifier);
        QVERIFY(!dlg.isVisible());
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
