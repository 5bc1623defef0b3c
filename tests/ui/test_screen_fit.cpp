// Every window fits the front desk's 1366x768 screen with a window manager's title bar and borders: the
// size it opens at and the least its layout allows, on a new database and on one with data, signed in.
// The test runs on an offscreen screen of that size, so windows that size themselves by the screen do so.
#include "UiSupport.h"
#include "app/uMain.h"
#include "cards/uHYK.h"
#include "cards/uHYKCZ.h"
#include "cards/uKLX.h"
#include "core/Clock.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "masterdata/uCL.h"
#include "orders/uWX.h"
#include "orders/uWXCZ.h"
#include "orders/uWXDPrint.h"
#include "orders/uXZCL.h"
#include "orders/uXZKH.h"
#include "receivables/Receivables.h"
#include "receivables/uHK.h"
#include "receivables/uSF.h"
#include "receivables/uSKXQ.h"
#include "reminders/uCLLS.h"
#include "reminders/uTX.h"
#include "reports/uTCBB.h"
#include "reports/uTCGZ.h"
#include "reports/uYYBB.h"
#include "stock/uCG.h"
#include "stock/uCGDD.h"
#include "stock/uGYS.h"
#include "stock/uKCYJ.h"
#include "stock/uPD.h"
#include "stock/uYFK.h"
#include "ui/uDataM.h"
#include "users/uGRQX.h"
#include "users/uLogin.h"
#include "users/uXGMM.h"
#include "workshop/uKB.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace
{

// 1366x768 less what a window manager puts around a window: borders and a title bar.
constexpr QSize kRoom(1366 - 6, 768 - 30);

// The cells of `grid` whose text its column cuts, named: "3,2 1,234,567.89"; the header's captions too.
QStringList cutCells(QTableView* grid)
{
    QStringList out;
    const QAbstractItemModel* model = grid->model();
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        const QString caption = model->headerData(c, Qt::Horizontal).toString();
        if (grid->horizontalHeader()->fontMetrics().horizontalAdvance(caption) + margin > grid->columnWidth(c))
            out << QStringLiteral("caption %1").arg(caption);
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex i = model->index(r, c);
            const QVariant font = i.data(Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>().resolve(grid->font()) : grid->font());
            if (metrics.horizontalAdvance(i.data().toString()) + margin > grid->columnWidth(c))
                out << QStringLiteral("%1,%2 %3").arg(r).arg(c).arg(i.data().toString());
        }
    }
    return out;
}

// What does not fit, named: "TfrmXX opens 1400x700".
QString misfit(QWidget* w)
{
    const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint());
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (least.width() > kRoom.width() || least.height() > kRoom.height())
        return QStringLiteral("%1 needs at least %2x%3").arg(name).arg(least.width()).arg(least.height());
    // A maximised window is given the screen less the title bar by the window manager.
    if (!(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        && (w->width() > kRoom.width() || w->height() > kRoom.height()))
        return QStringLiteral("%1 opens %2x%3").arg(name).arg(w->width()).arg(w->height());
    return {};
}

void seed()
{
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '深圳市宝安区顺达汽车运输有限公司第二车队')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '粤BK6MAW')");
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, SKZT, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE) VALUES "
            "('WX_202101290001', '2021-01-29', '2021-01-29 09:00:00', '00001', '00001', '1', 99999999900, NULL, "
            "NULL, NULL, NULL, NULL), "
            "('WX_202101280001', '2021-01-28', '2021-01-28 09:00:00', '00001', '00001', '2', 500000, 500000, 0, "
            "300000, 200000, 0)");
    sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB) VALUES ('00001', '储值卡', '储值卡')");
    sqlExec("INSERT INTO HYK (HYKH, KHBH, KLXBH, YE, ZT, FKRQ) VALUES ('8001', '00001', '00001', 99999999900, '1', "
            "'2021-01-01')");
    sqlExec("INSERT INTO HYKLS (LSBH, HYKH, LB, LSRQ, LSSJ, JE, QYE, HYE, SKJE, FKBH) VALUES ('KL_202101010001', "
            "'8001', '1', '2021-01-01', '2021-01-01 09:00:00', 99999999900, 0, 99999999900, 99999999900, '00001')");
    sqlExec("INSERT INTO GYS (GYSBH, GYSMC) VALUES ('00001', '恒通配件')");
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

    // Opens every window the main window opens (its buttons and the reports menu) and the windows those
    // open, and names each that does not fit.
    QStringList misfits()
    {
        QStringList out;
        TfrmMain main(dm());
        main.show();
        QTest::qWait(0);
        out << misfit(&main);
        QList<QAbstractButton*> openers;
        for (QPushButton* b : main.findChildren<QPushButton*>())
            if (b != main.btnTC && b != main.btnXTCSH && b != main.btnQHYH && b->isEnabled() && !b->menu())
                openers << b;
        const QList<QAction*> actions = main.pmBB ? main.pmBB->actions() : QList<QAction*>();
        QStringList seen;
        auto inspectNext = [&] {
            QTimer::singleShot(0, [&] {
                QTRY_VERIFY(QApplication::activeModalWidget());
                QWidget* w = QApplication::activeModalWidget();
                QTest::qWait(0); // what the window does as it shows (a stored size, a screen-sized list)
                seen << w->objectName();
                out << misfit(w);
                w->close();
            });
        };
        for (QAbstractButton* b : openers) {
            inspectNext();
            b->click();
        }
        for (QAction* a : actions)
            if (!a->isSeparator() && a->isEnabled()) {
                inspectNext();
                a->trigger();
            }
        if (!seen.contains("TfrmWX") || !seen.contains("TfrmSKGL") || !seen.contains("TfrmBF"))
            out << "not every window opened: " + seen.join(' ');

        // The windows the screens open.
        gZDBH = "WX_202101280001";
        gKHBH = "00001";
        std::vector<std::function<QWidget*()>> inner {
            [] { return new TfrmSF; },
            [] { return new TfrmHK; },
            [] { return new TfrmSKXQ; },
            [] { return new TfrmXZKH; },
            [] { return new TfrmXZCL; },
            [] { return new TfrmCL; },
            [] { return new TfrmWXCZ; },
            [] { return new TfrmWXDPrint; },
            [] { return new TfrmLogin; },
            [] { return new TfrmXGMM; },
            [] { return new TfrmGRQX("00001", "老张", Rights::Role::FrontDesk); },
            [] { return new TfrmKLX; },
            [] { return new TfrmHYKCZ(TfrmHYKCZ::Mode::TopUp, "8001"); },
            [] { return new TfrmHYKCZ(TfrmHYKCZ::Mode::Refund, "8001"); },
            [] { return new TfrmGYS; },
            [] { return new TfrmTCGZ; },
            [] { return new TfrmPD; },
            [] { return new TfrmCG; },
            [] { return new TfrmCGDD; },
            [] { return new TfrmKCYJ; },
            [] { return new TfrmYFK; },
            [] { return new TfrmFK("00001", "恒通配件", Money::fromUnits(10)); },
            [] { return new TfrmJSFP; },
            [] { return new TfrmTXSZ; },
            [] { return new TfrmYLX("粤BK6MAW"); },
            [] { return new TfrmDX("短信"); },
            [] { return new TfrmCLLS("00001", "00001"); },
        };
        for (const auto& make : inner) {
            std::unique_ptr<QWidget> w(make());
            w->show();
            QTest::qWait(0);
            out << misfit(w.get());
        }
        out.removeAll(QString());
        return out;
    }

    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<TfrmDataM> m_dm;
    TfrmDataM& dm() { return *m_dm; }

private slots:
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30)));
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->isOpen());
        Receivables::setPrintSettingsPath(m_db->appPath() + "KVSet.ini");
        m_dm = std::make_unique<TfrmDataM>();
    }
    void cleanup()
    {
        m_dm.reset();
        m_db.reset();
        Rights::clearSession();
        Receivables::setPrintSettingsPath({});
        Clock::setFixed({});
        gZDBH.clear();
        gKHBH.clear();
    }

    void theScreenIsTheFrontDesks()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1366, 768));
    }

    // On a new database: the hints the empty windows show.
    void everyWindowFitsOnANewDatabase()
    {
        MessageRecorder rec;
        const QStringList out = misfits();
        rec.take(); // what the windows say on opening is not the point here
        QVERIFY2(out.isEmpty(), qPrintable(out.join('\n')));
    }

    // With data, the widest amounts and a long name, a user signed in: the main window shows 切换用户 too.
    void everyWindowFitsWithDataAndUsers()
    {
        MessageRecorder rec;
        seed();
        sqlExecUsers("INSERT INTO YH (YHBH, YHMC) VALUES ('00001', '老张')");
        Rights::setSession("老张", Rights::Role::Owner);
        const QStringList out = misfits();
        rec.take();
        QVERIFY2(out.isEmpty(), qPrintable(out.join('\n')));
    }

    // The order editor, maximised, shows every column of its lines without scrolling sideways, the
    // member-card column included where the shop sells cards.
    void orderLinesShowEveryColumn()
    {
        MessageRecorder rec;
        seed();
        sqlExec("INSERT INTO TC (TCBH, TCMC) VALUES ('00001', '小保养')");
        TfrmWX w(dm());
        w.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(0);
        QTableView* grid = w.findChild<QTableView*>("cxGrid1");
        QVERIFY(grid);
        QVERIFY2(!grid->horizontalScrollBar()->isVisible(),
            qPrintable(QString("%1 of %2").arg(grid->horizontalHeader()->length()).arg(grid->viewport()->width())));
        rec.take();
    }

    // Takings with eight payment methods and a busy month's amounts show the whole row, maximised, with
    // no figure cut and no scrolling sideways.
    void takingsShowEveryColumn()
    {
        MessageRecorder rec;
        seed();
        sqlExec("INSERT INTO FKFS (FKBH, FKMC) VALUES ('00006', '美团'), ('00007', '抖音团购'), ('00008', '对公转账')");
        for (int m = 1; m <= 8; ++m)
            sqlExec(QString("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, FKBH, SKLB, SKSJ, SKRBH, BZ) VALUES "
                            "('SK_20210128%1', '2021-01-28', 'WX_202101280001', 1234567800, 0, '0000%2', '1', "
                            "'2021-01-28 10:00:00', '', '')")
                        .arg(m, 4, 10, QLatin1Char('0'))
                        .arg(m));
        TfrmYYBB w;
        w.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(0);
        QCOMPARE(w.table().column("FK_00008") >= 0, true);
        QVERIFY2(!w.cxGrid1->horizontalScrollBar()->isVisible(),
            qPrintable(QString("%1 of %2").arg(w.cxGrid1->horizontalHeader()->length()).arg(w.cxGrid1->viewport()->width())));
        const QStringList cut = cutCells(w.cxGrid1);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        rec.take();
    }

    // A card type's long name shows whole in the card list, on the oldest card too: the list is newest
    // first, and a long list is not measured to its end.
    void cardTypeNamesShowWhole()
    {
        MessageRecorder rec;
        seed();
        sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB) VALUES ('00002', '发动机舱精洗养护年度二十次尊享卡', '次卡')");
        sqlExec("INSERT INTO HYK (HYKH, KHBH, KLXBH, YE, ZT, FKRQ) VALUES ('7001', '00001', '00002', 0, '1', "
                "'2020-01-01')");
        sqlExec("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 1200) "
                "INSERT INTO HYK (HYKH, KHBH, KLXBH, YE, ZT, FKRQ) "
                "SELECT CAST(900000 + I AS VARCHAR(20)), '00001', '00001', 0, '1', '2020-06-01' FROM N");
        TfrmHYK w;
        w.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(0);
        const QStringList cut = cutCells(w.grdHYK);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        rec.take();
    }

    // The workshop board is 1280x720 on a TV; with a title bar that is taller than this screen, where it
    // opens maximised, and F11 and back leave it so.
    void boardTakesTheSmallScreen()
    {
        MessageRecorder rec;
        TfrmKB board;
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QVERIFY(board.windowState() & Qt::WindowMaximized);
        QTest::keyClick(&board, Qt::Key_F11);
        QTRY_VERIFY(board.isFullScreen());
        QTest::keyClick(&board, Qt::Key_F11);
        QTRY_VERIFY(board.windowState() & Qt::WindowMaximized);
        rec.take();
    }
};

int main(int argc, char** argv)
{
    // An offscreen screen of the front desk's size, unless the caller chose a platform.
    const QString config = QDir::temp().filePath(QStringLiteral("varnel-screen-1366x768.json"));
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")) {
        QFile f(config);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(R"({"screens":[{"name":"desk","x":0,"y":0,"width":1366,"height":768,"logicalDpiX":96,"logicalDpiY":96}]})");
        f.close();
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestScreenFit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_screen_fit.moc"
