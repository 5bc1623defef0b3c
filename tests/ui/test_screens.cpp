// What every screen shares: read-only fields that stay readable, the keys that finish a job, unique
// accelerators, and the receivables screens at the size of a front-desk screen.
#include "UiSupport.h"
#include "app/uMain.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "cards/uKLX.h"
#include "masterdata/uCL.h"
#include "masterdata/uDW.h"
#include "masterdata/uGS.h"
#include "masterdata/uKH.h"
#include "masterdata/uXM.h"
#include "orders/ReportPrint.h"
#include "orders/uWX.h"
#include "orders/uWXCZ.h"
#include "orders/uWXDDesign.h"
#include "orders/uWXDPrint.h"
#include "orders/uXZCL.h"
#include "orders/uXZKH.h"
#include "receivables/Receivables.h"
#include "reminders/uCLLS.h"
#include "reminders/uTX.h"
#include "reports/uTCBB.h"
#include "reports/uTCGZ.h"
#include "stock/uCG.h"
#include "stock/uCGDDBJ.h"
#include "stock/uGYS.h"
#include "stock/uKC.h"
#include "stock/uPD.h"
#include "stock/uYFK.h"
#include "users/uGRQX.h"
#include "users/uLogin.h"
#include "receivables/uHK.h"
#include "receivables/uSF.h"
#include "receivables/uSKGL.h"
#include "receivables/uSKXQ.h"
#include "ui/Controls.h"
#include "ui/GridFooter.h"
#include "ui/KeyFilter.h"
#include "ui/MoneyEdit.h"
#include "ui/uDataM.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace
{

// WCAG relative luminance of a pixel.
double luminance(QRgb c)
{
    // Turns an 8-bit channel into linear light, near-black by a plain division and the rest by a
    // power curve: 0 gives 0 and 255 gives 1. The three weights below add up to 1, so black comes
    // out as 0 and white as 1. Alpha is ignored.
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// Contrast between the text of a box and its ground: the darkest pixel inside against the commonest one.
double textContrast(QWidget* w)
{
    // Measures the box as painted, style sheet included, so the check covers what the user sees
    // and not the colours a palette claims.
    const QImage img = w->grab().toImage();
    QHash<QRgb, int> counts;
    double darkest = 1.0;
    // Three pixels are left out on each side so that a dark frame is not taken for text. A box of
    // six pixels or fewer either way yields no samples: ground stays black, darkest stays 1.0, and
    // the ratio is about 0.05, which fails a check for good contrast.
    for (int y = 3; y < img.height() - 3; ++y)
        for (int x = 3; x < img.width() - 3; ++x) {
            const QRgb p = img.pixel(x, y);
            ++counts[p];
            // Taking the darkest pixel as the text holds only for dark text on a light ground.
            // With light text on dark, the darkest pixel would be the ground or darker, and the
            // ratio would come out near 1.
            darkest = qMin(darkest, luminance(p));
        }
    QRgb ground = 0;
    int most = 0;
    // The commonest colour is the ground because text covers far less of a box than its background
    // does. On a tie, the colour met first in the hash's order stays.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    // The 0.05 on both sides is the WCAG allowance for stray light, and it also keeps the divisor
    // above zero. Black on white gives 1.05 / 0.05 = 21, the highest ratio; a blank box of one
    // colour gives 1.
    return (luminance(ground) + 0.05) / (darkest + 0.05);
}

// The letter after a single "&" of a caption, upper case; none for "&&" or no "&".
QChar accelerator(const QString& text)
{
    // Stops one short of the end, so the character after an "&" can be read without a further
    // check. A caption that ends in "&" therefore has no accelerator, and neither has an empty
    // one.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            // Steps over the second "&" of the pair, which would otherwise be read as the start of
            // an accelerator. In "A&&B&c" the pair at 1 and 2 is passed and the result is "C".
            ++i;
            continue;
        }
        return text.at(i + 1).toUpper();
    }
    return {};
}

// Captions of one window that share an accelerator letter: "P: 上条&P, 打印&P".
QStringList duplicateAccelerators(QWidget* window)
{
    // A multimap keeps every caption under its letter, so the report can name all the rivals and
    // not just the last one entered.
    QMultiMap<QChar, QString> byKey;
    // findChildren goes down the whole tree, so the window() check is what leaves out the buttons
    // of child dialogs, whose keys act in another window. Hidden and disabled buttons count as
    // well, since they may come into use while the window is open.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window && !accelerator(b->text()).isNull())
            byKey.insert(accelerator(b->text()), b->text());
    // A label's "&" works as a key only when the label has a buddy to pass the focus to, so labels
    // without one cannot clash.
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->window() == window && l->buddy() && !accelerator(l->text()).isNull())
            byKey.insert(accelerator(l->text()), l->text());
    QStringList out;
    // uniqueKeys() gives each letter once, so a clash makes one line however many captions share
    // the letter.
    for (const QChar key : byKey.uniqueKeys())
        if (byKey.count(key) > 1)
            out << QStringLiteral("%1 in %2: %3").arg(key, window->objectName(), QStringList(byKey.values(key)).join(", "));
    return out;
}

// One customer with one car and three orders, one in each SKZT state: '1' with only HJJE filled
// in, '2' partly paid and '3' paid in full. The tests quote these numbers, dates and amounts, so a
// change here must be carried through to them.
void seed()
{
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A12345')");
    // Amounts are stored in ten-thousandths: 35550000 shows as 3,555.00. The order in state '2' is
    // 50.00 with 30.00 received and 20.00 owed; the one in state '3' is 10.00, all received.
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, SKZT, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE) VALUES "
            "('WX_202101290001', '2021-01-29', '2021-01-29 09:00:00', '00001', '00001', '1', 35550000, NULL, NULL, "
            "NULL, NULL, NULL), "
            "('WX_202101280001', '2021-01-28', '2021-01-28 09:00:00', '00001', '00001', '2', 500000, 500000, 0, "
            "300000, 200000, 0), "
            "('WX_202101270001', '2021-01-27', '2021-01-27 09:00:00', '00001', '00001', '3', 100000, 100000, 0, "
            "100000, 0, 0)");
}

// Shows a window at the size a maximised window has on a 1366x768 screen, and lets it lay out.
void showAtFrontDeskSize(QWidget& w)
{
    // A window that asks to be maximised would take the size of whatever screen the test runs on,
    // so that state is dropped before the resize.
    w.setWindowState(Qt::WindowNoState);
    w.resize(1366, 768 - 30);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Runs the layout and resize events that showing has queued, so that the caller reads settled
    // geometry.
    QApplication::processEvents();
}

} // namespace

// Drives the real screens with synthetic keys and clicks, each test on its own database between
// init() and cleanup(). Screens take their subject from globals such as gZDBH, which must be set
// before the window is built, and the dialogs hand back their outcome the same way, in gOK, gSSJE
// and gHKJE.
class TestScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // Declared after m_db so that it is also destroyed first, should cleanup() not have run: the
    // data module stands on that database.
    std::unique_ptr<TfrmDataM> m_dm;

    // A new database with the data module over it, holding the screens' data when `seeded`.
    bool openDatabase(bool seeded)
    {
        // Both are let go before new ones are made, the data module first. Assigning the result of
        // make_unique alone would build the new object while the old one still stood.
        m_dm.reset();
        m_db.reset(); // the old one closes the connection when it goes
        m_db = std::make_unique<TempDatabase>();
        if (!m_db->isOpen())
            return false;
        // Keeps print settings in the temporary database's own folder, so a test neither reads nor
        // changes settings kept elsewhere. cleanup() sets the path back to empty.
        Receivables::setPrintSettingsPath(m_db->appPath() + "KVSet.ini");
        m_dm = std::make_unique<TfrmDataM>();
        if (seeded)
            seed();
        return true;
    }

private slots:
    // Runs before every test and every data row. The clock is set before any window exists and
    // stands on the day of the newest seeded order, so date filters and due dates come out the
    // same whenever the test runs.
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30)));
        SetPrintHandler({});
        QVERIFY(openDatabase(true));
    }
    // Runs after a failed test too, so that nothing global leaks into the next one: style sheet,
    // order editor opener, settings path, clock and order number. The data module again goes
    // before the database.
    void cleanup()
    {
        qApp->setStyleSheet(QString());
        m_dm.reset();
        m_db.reset();
        SetOrderEditorOpener({});
        Receivables::setPrintSettingsPath({});
        Clock::setFixed({});
        gZDBH.clear();
    }

    // On a new database the stock and reminder lists say what fills them.
    void emptyListsSayWhatToDo_data()
    {
        // Each row gives the window to build, the object name of its grid, and the words its hint
        // must contain. Those words name the place where the user has to go to fill the list.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("库存管理") << "TfrmKC" << "grdKC" << "“收费项目”";
        QTest::newRow("客户提醒") << "TfrmTX" << "cxGridTX" << "“到期天数”";
    }
    void emptyListsSayWhatToDo()
    {
        QFETCH(QString, screen);
        QFETCH(QString, grid);
        QFETCH(QString, mentions);
        QVERIFY(openDatabase(false)); // in place of the seeded one
        std::unique_ptr<QWidget> w;
        // The two constructors differ, as only the stock screen takes the data module, so the
        // window is chosen here by name and handled as a plain QWidget from then on.
        if (screen == "TfrmKC")
            w = std::make_unique<TfrmKC>(*m_dm);
        else
            w = std::make_unique<TfrmTX>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* view = w->findChild<QTableView*>(grid);
        QVERIFY2(view, qPrintable(grid));
        // Checked before the hint: with a row in the list, a missing hint would prove nothing.
        QCOMPARE(view->model()->rowCount(), 0);
        // The hint is a child of the viewport, not of the window's layout, so it lies over the
        // area where rows would be.
        auto* hint = view->viewport()->findChild<QLabel*>("lblEmptyHint");
        QVERIFY(hint);
        QVERIFY(hint->isVisible());
        QVERIFY2(hint->text().contains(mentions), qPrintable(hint->text()));
    }

    // Fields that show what cannot be changed are read-only, not disabled, and read dark on light with
    // the shop's skin; they still refuse input.
    void readOnlyFieldsStayReadable()
    {
        // The skin is read from a folder beside the test program, so it has to be copied there by
        // the build. It is applied before the windows are made, and cleanup() takes it off again.
        QFile skin(QCoreApplication::applicationDirPath() + "/Skin/Office2007Blue.skinres");
        QVERIFY(skin.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
        MessageRecorder rec;
        // Gives the item screen a record to show. A blank box has no text to measure, and its
        // contrast would come out near 1.
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ, XMLX) VALUES ('A001', '机油', '00001', 450000, '配件')");

        gZDBH = "WX_202101290001";
        TfrmWX order(*m_dm);
        order.show();
        QVERIFY(QTest::qWaitForWindowExposed(&order));
        TfrmXM items(*m_dm);
        items.show();
        QVERIFY(QTest::qWaitForWindowExposed(&items));
        const QList<QWidget*> shown { order.dbdtZDBH, order.dbdtZDSJ, order.cbbKHBH, order.cbbCLBH, items.cbbXMLX,
            items.dbdtXMMC };
        for (QWidget* w : shown) {
            // Three separate conditions: a disabled widget would also refuse input, but its greyed
            // text is what this test is there to rule out.
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
            QVERIFY2(Controls::isReadOnly(w), qPrintable(w->objectName()));
            const double contrast = textContrast(w);
            // 4.5 to 1 is the WCAG AA minimum for text of normal size.
            QVERIFY2(contrast >= 4.5, qPrintable(QString("%1: %2:1").arg(w->objectName()).arg(contrast)));
        }

        // A read-only drop-down neither opens nor changes by key or wheel.
        const QString kind = items.cbbXMLX->currentText();
        // A click, Down and Alt+Down would each act on an ordinary drop-down: the click and
        // Alt+Down open the list, and Down picks the next entry. Both the text and the list's
        // visibility are checked, as either could change alone.
        QTest::mouseClick(items.cbbXMLX, Qt::LeftButton);
        QVERIFY(!items.cbbXMLX->view()->isVisible());
        items.cbbXMLX->setFocus();
        QTest::keyClick(items.cbbXMLX, Qt::Key_Down);
        QTest::keyClick(items.cbbXMLX, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(items.cbbXMLX->currentText(), kind);
        QVERIFY(!items.cbbXMLX->view()->isVisible());
        // Editing opens it; the order number stays read-only, and a disabled command still looks disabled.
        click(items.BtnEdit);
        QVERIFY(!Controls::isReadOnly(items.cbbXMLX));
        QVERIFY(!items.BtnAdd->isEnabled());
        click(items.BtnCancel);
        // Cancelling must bring the read-only state back, not merely drop the changes.
        QVERIFY(Controls::isReadOnly(items.cbbXMLX));
        click(order.BtnEdit);
        QVERIFY(Controls::isReadOnly(order.dbdtZDBH));
        QVERIFY(!Controls::isReadOnly(order.cbbKHBH));
        click(order.BtnCancel);
    }

    // 收费: Tab reaches 应收 and 优惠 without undoing what was typed; Ctrl+Enter confirms; Esc cancels;
    // Enter on a focused button presses it. The dialog names the order, and amounts carry two decimals.
    void collectionKeys()
    {
        MessageRecorder rec;
        gZDBH = "WX_202101290001";
        {
            TfrmSF dlg;
            QVERIFY(showActive(dlg));
            // The seeded 35550000 in ten-thousandths, with thousands separator and two decimals.
            QCOMPARE(dlg.lblZJJE->text(), QString("3,555.00元"));
            QVERIFY(dlg.lblDD->text().contains("WX_202101290001"));
            QVERIFY(dlg.lblDD->text().contains("张三"));
            QVERIFY(dlg.lblDD->text().contains("京A12345"));
            QCOMPARE(focusName(), QString("dtSSJE"));
            type(dlg.dtSSJE, "3000");
            // The debt follows the typing at once: 3,555 due less 3,000 received leaves 555.
            QCOMPARE(dlg.lblQK->text(), QString("欠款：555.00"));
            QStringList visited;
            // Twelve Tabs walk through the boxes, and each one left gets its chance to
            // recalculate. The two amounts are compared only afterwards, so a box that overwrites
            // its neighbour on losing focus is caught.
            for (int i = 0; i < 12; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                visited << focusName();
            }
            QVERIFY2(visited.contains("dtYSJE") && visited.contains("dtYHJE"), qPrintable(visited.join(' ')));
            QCOMPARE(dlg.dtSSJE->value(), Money::fromUnits(3000));
            QCOMPARE(dlg.dtYSJE->value(), Money::fromUnits(3555));

            dlg.dtSSJE->setFocus();
            QTest::keyClick(dlg.dtSSJE, Qt::Key_Return, Qt::ControlModifier);
            // gOK says whether the dialog was confirmed, and gSSJE carries the amount out to the
            // caller.
            QVERIFY(gOK);
            QVERIFY(!dlg.isVisible());
            QCOMPARE(gSSJE, Money::fromUnits(3000));
        }
        // gOK is still true from the confirmed dialog above, so finding it false shows that the
        // cancelled dialog really resets it and does not just leave it alone.
        for (const bool byButton : { false, true }) {
            TfrmSF dlg;
            QVERIFY(showActive(dlg));
            if (byButton) {
                dlg.btnQX->setFocus();
                QTest::keyClick(dlg.btnQX, Qt::Key_Return);
            } else {
                QTest::keyClick(dlg.dtSSJE, Qt::Key_Escape);
            }
            QVERIFY(!dlg.isVisible());
            QVERIFY(!gOK);
        }
        // 实收 above 应收 says what is wrong.
        TfrmSF dlg;
        QVERIFY(showActive(dlg));
        type(dlg.dtSSJE, "4000");
        dlg.btnQD->setFocus();
        QTest::keyClick(dlg.btnQD, Qt::Key_Return);
        // The refusal names both amounts. The dialog then has to stay open with gOK false, so that
        // the user can correct the figure and no caller books it.
        QCOMPARE(rec.takeOne(), QString("实收金额 4,000.00 元大于应收金额 3,555.00 元：实收不能大于应收，请改小实收或改大应收！"));
        QVERIFY(dlg.isVisible());
        QVERIFY(!gOK);
    }

    // Ctrl+Enter and Ctrl+S act as a click would: the box being typed in is left first.
    void keyedButtonsLeaveTheBoxFirst()
    {
        for (const bool save : { false, true }) {
            // A bare dialog with one box and one button tries KeyFilter by itself, without the
            // logic of a real screen.
            QDialog dlg;
            auto* box = new QLineEdit(&dlg);
            auto* ok = new QPushButton("确定", &dlg);
            auto* layout = new QVBoxLayout(&dlg);
            layout->addWidget(box);
            layout->addWidget(ok);
            KeyFilter::install(&dlg);
            if (save)
                KeyFilter::setSaveButton(&dlg, ok);
            else
                KeyFilter::setConfirmButton(&dlg, ok);
            QStringList order;
            connect(box, &QLineEdit::editingFinished, &dlg, [&] { order << "left"; });
            connect(ok, &QPushButton::clicked, &dlg, [&] { order << "pressed"; });
            QVERIFY(showActive(dlg));
            box->setFocus();
            typeText(box, "1");
            if (save)
                QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
            else
                QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
            // The whole list is compared, so a second "left" or a second press from one keystroke
            // fails as well. The order matters because a button's handler may read a value that
            // the box only takes over when it is left.
            QCOMPARE(order, (QStringList { "left", "pressed" }));
            ok->setEnabled(false); // a button that cannot be clicked cannot be keyed either
            order.clear();
            box->setFocus();
            QTest::keyClick(box, save ? Qt::Key_S : Qt::Key_Return, Qt::ControlModifier);
            // Only the press is ruled out here; the box may or may not be left by the key.
            QVERIFY(!order.contains("pressed"));
        }
    }

    // The other small dialogs behave alike: Esc cancels, Ctrl+Enter presses 确定.
    void smallDialogsEscAndCtrlEnter()
    {
        MessageRecorder rec;
        // Factories and not finished dialogs, because each dialog is closed by its check and a
        // fresh one is needed for the next.
        const std::function<QDialog*()> makers[] = {
            [] { return new TfrmYLX("京A12345"); },
            [] { return new TfrmTXSZ; },
            [] { return new TfrmFK("00001", "供应商", Money::fromUnits(10)); },
        };
        for (const auto& make : makers) {
            std::unique_ptr<QDialog> d(make());
            QVERIFY(showActive(*d));
            // A dialog may open with no focused child; the key then goes to the dialog itself.
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : d.get();
            QTest::keyClick(focus, Qt::Key_Escape);
            QVERIFY2(!d->isVisible(), qPrintable(d->objectName()));
            QCOMPARE(d->result(), int(QDialog::Rejected));
        }
        // A new copy, as the one from the loop has already been rejected.
        std::unique_ptr<QDialog> d(makers[0]());
        QVERIFY(showActive(*d));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d.get(), Qt::Key_Return,
            Qt::ControlModifier);
        QCOMPARE(d->result(), int(QDialog::Accepted));
    }

    // Works on the partly paid order, which owes 20.00. Nothing is typed before confirming, so the
    // 20 handed back in gHKJE shows that the dialog offers the whole debt by default.
    void repaymentKeys()
    {
        MessageRecorder rec;
        gZDBH = "WX_202101280001";
        {
            TfrmHK dlg;
            QVERIFY(showActive(dlg));
            QCOMPARE(dlg.lblQKJE->text(), QString("20.00元"));
            QVERIFY(dlg.lblDD->text().contains("WX_202101280001"));
            QVERIFY(dlg.lblDD->text().contains("京A12345"));
            // Enabled and read-only at once: the box shows a result, so it must stay legible
            // without taking input.
            QVERIFY(dlg.dtZL->isEnabled());
            QVERIFY(dlg.dtZL->isReadOnly());
            QTest::keyClick(dlg.dtBCHK, Qt::Key_Escape);
            QVERIFY(!dlg.isVisible());
            QVERIFY(!gOK);
        }
        TfrmHK dlg;
        QVERIFY(showActive(dlg));
        // Key_Enter is the key on the number pad, where the other dialogs are tested with the main
        // Key_Return. Both have to confirm.
        QTest::keyClick(dlg.dtBCHK, Qt::Key_Enter, Qt::ControlModifier);
        QVERIFY(gOK);
        QCOMPARE(gHKJE, Money::fromUnits(20));
    }

    // Quick entry and 公司信息: Ctrl+Enter confirms, Esc leaves the quick entry, Ctrl+S saves 公司信息.
    void quickEntryAndCompanyKeys()
    {
        MessageRecorder rec;
        {
            TfrmXZKH dlg;
            QVERIFY(showActive(dlg));
            typeText(dlg.dtKHMC, "李四");
            QTest::keyClick(dlg.dtKHMC, Qt::Key_Return, Qt::ControlModifier);
            QVERIFY(gOK);
            QVERIFY(!dlg.isVisible());
        }
        {
            TfrmXZKH dlg;
            QVERIFY(showActive(dlg));
            QTest::keyClick(dlg.dtKHMC, Qt::Key_Escape);
            // The block above left gOK true, so this also shows that Esc clears it.
            QVERIFY(!gOK);
            QVERIFY(!dlg.isVisible());
        }
        {
            TfrmGS dlg;
            QVERIFY(showActive(dlg));
            dlg.dtGSMC->setFocus();
            // The box already holds a name; selecting it makes the typed text replace the old one
            // and not join it.
            dlg.dtGSMC->selectAll();
            typeText(dlg.dtGSMC, "新店");
            QTest::keyClick(dlg.dtGSMC, Qt::Key_Return, Qt::ControlModifier);
            QCOMPARE(rec.takeOne(), QString("保存成功"));
            // Read from the database and not from the dialog, so the message alone does not pass
            // for a save.
            QCOMPARE(sqlValue("SELECT GSMC FROM GS WHERE GSBH='00001'").toString(), QString("新店"));
            QVERIFY(!dlg.isVisible());
        }
        TfrmGS dlg;
        QVERIFY(showActive(dlg));
        dlg.dtDH->setFocus();
        typeText(dlg.dtDH, "010");
        QTest::keyClick(dlg.dtDH, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(rec.takeOne(), QString("保存成功"));
        QCOMPARE(sqlValue("SELECT DH FROM GS WHERE GSBH='00001'").toString(), QString("010"));
    }

    // Record screens: Ctrl+S saves, Enter in a search box searches, F5 closes once saved.
    void recordScreenKeys()
    {
        MessageRecorder rec;
        {
            TfrmDW w;
            QVERIFY(showActive(w));
            // Counted first and compared as before + 1, so the test does not depend on how many
            // units a new database starts with.
            const int before = w.qryDW->rowCount();
            click(w.BtnAdd);
            typeText(w.dbdtDWMC, "测试单位");
            QTest::keyClick(w.dbdtDWMC, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(w.qryDW->state(), DataSet::State::Browse);
            QCOMPARE(w.qryDW->rowCount(), before + 1);
            QCOMPARE(sqlValue("SELECT COUNT(*) FROM DW WHERE DWMC='测试单位'").toInt(), 1);
            // Moves the focus out of the entry box, so F5 is tried from the grid, where the user
            // is likely to be after saving.
            w.cxGrid1->setFocus();
            QTest::keyClick(w.cxGrid1, Qt::Key_F5);
            QVERIFY(!w.isVisible());
        }
        sqlExec("INSERT INTO XM (XMBH, XMMC, XMLX) VALUES ('A001', '机油', '配件'), ('B002', '洗车', '服务')");
        TfrmXM w(*m_dm);
        QVERIFY(showActive(w));
        QCOMPARE(w.list()->rowCount(), 2);
        w.dtXMMC->setFocus();
        typeText(w.dtXMMC, "洗车");
        QTest::keyClick(w.dtXMMC, Qt::Key_Return);
        QCOMPARE(w.list()->rowCount(), 1);
        // The focus stays in the search box, so the next search can be typed straight away.
        QCOMPARE(focusName(), QString("dtXMMC"));
    }

    // The order editor closes on F5 after a save even with the lines grid focused.
    void orderEditorClosesOnF5AfterSave()
    {
        MessageRecorder rec;
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ, XMLX) VALUES ('B002', '洗车', '00001', 300000, '服务')");
        // SL is held in hundredths, so 100 is a quantity of one; DJ and JE are 30.00.
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202101290001', 'B002', 100, 300000, 300000)");
        gZDBH = "WX_202101290001";
        TfrmWX w(*m_dm);
        QVERIFY(showActive(w));
        click(w.BtnEdit);
        w.cxGrid1->setFocus();
        // The column is found by field name, so the test survives a change in the order of the
        // columns.
        w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("SL")));
        keys("2");
        QTest::keyClick(keyTarget(), Qt::Key_F5); // still editing: the close guard holds
        QCOMPARE(rec.takeOne(), QString("数据正在编辑状态,不能退出!"));
        QVERIFY(w.isVisible());
        // Saves while the typed "2" may still be in the open cell. The value read back, 200 for a
        // quantity of two, proves that the cell was committed before the record was written.
        QTest::keyClick(keyTarget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(w.qryWX->state(), DataSet::State::Browse);
        QCOMPARE(sqlValue("SELECT SL FROM WXL").toInt(), 200);
        w.cxGrid1->setFocus();
        QTest::keyClick(w.cxGrid1, Qt::Key_F5);
        QVERIFY(!w.isVisible());
    }

    // 收款管理 and 收款详情: Esc keeps them and their filters, F5 closes them, Enter in a filter box searches.
    void receivablesWindowsKeys()
    {
        MessageRecorder rec;
        TfrmSKGL w(*m_dm);
        QVERIFY(showActive(w));
        QCOMPARE(w.qryWX->rowCount(), 3);
        w.dtKHMC->setFocus();
        typeText(w.dtKHMC, "李");
        QTest::keyClick(w.dtKHMC, Qt::Key_Return);
        // The only seeded customer is 张三, so a search for 李 leaves no rows.
        QCOMPARE(w.qryWX->rowCount(), 0);
        QTest::keyClick(w.dtKHMC, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QCOMPARE(w.dtKHMC->text(), QString("李"));
        w.dtKHMC->clear();
        // Clearing the box does not search by itself here; Enter on the empty filter is what
        // brings back all three orders.
        QTest::keyClick(w.dtKHMC, Qt::Key_Enter);
        QCOMPARE(w.qryWX->rowCount(), 3);

        // Enter on a focused 收款详情 opens it; there Esc does nothing and F5 closes.
        bool ran = false;
        // The callback is set up before the key is sent, because the details window is modal and
        // keyClick returns only once it has closed. `ran` guards against a pass in which the
        // window never appeared.
        whenShown<TfrmSKXQ>(
            [&](TfrmSKXQ* d) {
                d->activateWindow();
                d->cxGrid1->setFocus();
                QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d->cxGrid1));
                QTest::keyClick(d->cxGrid1, Qt::Key_Escape);
                QVERIFY(d->isVisible());
                QTest::keyClick(d->cxGrid1, Qt::Key_F5);
                QVERIFY(!d->isVisible());
            },
            &ran);
        w.btnSKXQ->setFocus();
        QTest::keyClick(w.btnSKXQ, Qt::Key_Return);
        QVERIFY(ran);
        w.cxGrid1->setFocus();
        QTest::keyClick(w.cxGrid1, Qt::Key_F5);
        QVERIFY(!w.isVisible());
    }

    // At 1366 pixels the whole list shows without a scrollbar, totals of tens of millions included,
    // amounts stand right with two decimals, and no two totals touch.
    void receivablesListFitsTheScreen()
    {
        MessageRecorder rec;
        // Eight more orders of 9,999,999.99 in every amount column. Alone they add up to
        // 79,999,999.92, so each footer total reaches eight digits before the point.
        for (int i = 2; i <= 9; ++i)
            sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, SKZT, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE) VALUES "
                    "(?, '2021-01-29', '2021-01-29 10:00:00', '00001', '00001', '2', 99999999900, 99999999900, "
                    "99999999900, 99999999900, 99999999900, 99999999900)",
                { QString("WX_20210129000%1").arg(i) });
        TfrmSKGL w(*m_dm);
        showAtFrontDeskSize(w);
        // Retried, since column widths may settle some events after the window shows. A maximum of
        // 0 means there is nothing to scroll to.
        QTRY_COMPARE(w.cxGrid1->horizontalScrollBar()->maximum(), 0);
        const int last = w.qryWX->fieldIndex("ZDSJ");
        QVERIFY(w.cxGrid1->columnViewportPosition(last) + w.cxGrid1->columnWidth(last)
            <= w.cxGrid1->viewport()->width());

        // The row is looked up by order number because the added orders shift the positions.
        const QModelIndex amount = w.qryWX->model()->index(rowOf(w.qryWX, "WX_202101290001"), w.qryWX->fieldIndex("HJJE"));
        QCOMPARE(amount.data().toString(), QString("3,555.00"));
        QCOMPARE(amount.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
            Qt::AlignRight);
        QCOMPARE(w.qryWX->model()->index(0, last).data().toString(), QString("2021-01-29 10:00:00"));

        QList<QLabel*> totals;
        // The fields are listed from left to right as the grid shows them; the gap check further
        // down compares neighbours in this list and needs that order.
        for (const char* f : { "HJJE", "YSJE", "YHJE", "SSJE", "QKJE", "HZJE" }) {
            auto* cell = w.cxGrid1Footer->findChild<QLabel*>(QString("footer%1").arg(w.qryWX->fieldIndex(f)));
            QVERIFY(cell);
            // 13 characters is the length of "79,999,999.92". A shorter text would mean the totals
            // are not the wide ones this test needs.
            QVERIFY2(cell->text().size() >= 13, qPrintable(cell->text())); // tens of millions
            QVERIFY(cell->fontMetrics().horizontalAdvance(cell->text()) <= cell->contentsRect().width());
            QCOMPARE(cell->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight); // as the amounts above
            totals << cell;
        }
        auto* count = w.cxGrid1Footer->findChild<QLabel*>(QString("footer%1").arg(w.qryWX->fieldIndex("ZDBH")));
        QVERIFY(count);
        QCOMPARE(count->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // Strictly less, so at least one pixel lies between two totals and they cannot be read as
        // one number.
        for (int i = 1; i < totals.size(); ++i)
            QVERIFY(totals.at(i - 1)->geometry().right() < totals.at(i)->geometry().left());
        // Beside the list, the buttons' captions with their keys are whole.
        for (QWidget* b : std::initializer_list<QWidget*> { w.btnSK, w.btnSKXQ, w.btnPrint })
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->objectName()));
    }

    // Buttons keep their places; the editor opened from the list is read back when it closes.
    void receivablesButtonsAndEditorReturn()
    {
        MessageRecorder rec;
        TfrmSKGL w(*m_dm);
        QVERIFY(showActive(w));
        const QPoint printAt = w.btnPrint->pos();
        clickCell(w.cxGrid1, rowOf(w.qryWX, "WX_202101270001"), w.qryWX->fieldIndex("KHMC"));
        QCOMPARE(w.qryWX->text("SKZT"), QString("3"));
        QVERIFY(w.btnSK->isVisible());
        // For a paid order the button is disabled and not hidden; hiding it would let the layout
        // move the buttons next to it under the user's pointer.
        QVERIFY(!w.btnSK->isEnabled());
        QCOMPARE(w.btnPrint->pos(), printAt);

        // Stands in for the order editor and changes the row directly in the database: 4730000 is
        // 473.00. The list can show that only by reading again after the opener returns. The
        // update also relies on the list having put the clicked order in gZDBH.
        SetOrderEditorOpener([](QWidget*) {
            sqlExec("UPDATE WX SET HJJE=4730000 WHERE ZDBH=?", { gZDBH });
        });
        clickCell(w.cxGrid1, rowOf(w.qryWX, "WX_202101290001"), w.qryWX->fieldIndex("ZDBH"), true);
        // Reading again must not lose the user's place: the same order is still the current row.
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101290001"));
        QCOMPARE(w.qryWX->money("HJJE"), Money::fromUnits(473));
    }

    // 收款详情: dates as yyyy-MM-dd HH:mm:ss, amounts with two decimals, 收款类别 not cut.
    void receiptDetailsReadable()
    {
        MessageRecorder rec;
        // A part payment, 1,600 of 3,555, made through the same function the program uses, so the
        // details window has one receipt to list.
        Receivables::Collection c { "WX_202101290001", Money::fromUnits(3555), Money(), Money::fromUnits(1600), {} };
        QVERIFY(Receivables::collect(c, nullptr, {}));
        gZDBH = "WX_202101290001";
        TfrmSKXQ d;
        QVERIFY(showActive(d));
        QCOMPARE(d.lblZDSJ->text(), QString("2021-01-29 09:00:00"));
        QCOMPARE(d.lblSSJE->text(), QString("1,600.00"));
        QCOMPARE(d.qrySK->model()->index(0, d.qrySK->fieldIndex("SK")).data().toString(), QString("1,600.00"));
        const int kind = d.qrySK->fieldIndex("SKLB");
        // Two ways a column can be cut: by the edge of the view, checked here, and by its own
        // width being less than its caption, checked next.
        QVERIFY(d.cxGrid1->columnViewportPosition(kind) + d.cxGrid1->columnWidth(kind) <= d.cxGrid1->viewport()->width());
        QVERIFY(d.cxGrid1->columnWidth(kind)
            >= d.cxGrid1->horizontalHeader()->fontMetrics().horizontalAdvance(QString("收款类别")));
    }

    // The preview puts 打印 and 另存为PDF first, with their names, on a window the size of the screen;
    // the designer fits the screen.
    void previewAndDesignerFitTheScreen()
    {
        MessageRecorder rec;
        bool ran = false;
        // Shared by both callers below, so order printing and the reminder list are held to the
        // same preview.
        auto checkPreview = [&](QPrintPreviewDialog* dlg) {
                auto* bar = dlg->findChild<QToolBar*>();
                QVERIFY(bar);
                const QList<QAction*> actions = bar->actions();
                QCOMPARE(actions.value(0)->text(), QString("打印"));
                QCOMPARE(actions.value(1)->text(), QString("另存为PDF"));
                for (QAction* a : { actions.value(0), actions.value(1) }) {
                    auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a));
                    // widgetForAction() gives null for an action without a tool button, so the
                    // pointer is tested first.
                    QVERIFY(b && b->isVisible());
                    QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
                }
                QVERIFY(dlg->windowState() & Qt::WindowMaximized);
            };
        // Has to come before PrintOrder, which comes back only after the preview has closed; the
        // same goes for the other whenShown calls here.
        whenShown<QPrintPreviewDialog>(checkPreview, &ran);
        PrintOrder("WX_202101290001", PrintMode::Preview);
        QVERIFY(ran);
        // The reminders list prints through the same preview.
        sqlExec("UPDATE CL SET CXDQ='2021-02-10'");
        // The clock stands at 29 January, so the date just set, 10 February, is twelve days ahead
        // and gives the list a car to print.
        TfrmTX reminders;
        QVERIFY(showActive(reminders));
        ran = false;
        whenShown<QPrintPreviewDialog>(checkPreview, &ran);
        click(reminders.btnPrint);
        QVERIFY(ran);

        const QSize screen = QGuiApplication::primaryScreen()->availableSize();
        ran = false;
        whenShown<TfrmWXDDesign>(
            [&](TfrmWXDDesign* d) {
                // frameGeometry() takes in the title bar and borders, which size() would leave
                // out.
                QVERIFY(d->frameGeometry().height() <= screen.height());
                QVERIFY(d->frameGeometry().width() <= screen.width());
            },
            &ran);
        PrintOrder("WX_202101290001", PrintMode::Design);
        QVERIFY(ran);
    }

    // No window gives one accelerator letter to two commands (上条&P and 打印&P, 修改&E and 退出&E were).
    // Every window the main menu opens keeps to Esc and closes on F5.
    void everyWindowAcceleratorsEscAndF5()
    {
        MessageRecorder rec;
        QStringList duplicates;
        QStringList keyFaults;
        TfrmMain main(*m_dm);
        duplicates << duplicateAccelerators(&main);
        // Every window the main menu opens, as it opens it.
        QList<QAbstractButton*> openers;
        // Three buttons are passed over by name. A button with a menu would open that menu and no
        // window, and a disabled one would do nothing, leaving the inspection waiting for a window
        // that never comes.
        for (QPushButton* b : main.findChildren<QPushButton*>())
            if (b != main.btnTC && b != main.btnXTCSH && b != main.btnQHYH && b->isEnabled() && !b->menu())
                openers << b;
        // The report windows hang on a menu, so its actions are triggered directly without opening
        // it. The menu may be null, which leaves an empty list.
        QList<QAction*> actions = main.pmBB ? main.pmBB->actions() : QList<QAction*>();
        QStringList seen;
        // Must be called before the click. The click blocks in the modal window's own event loop,
        // and the zero timer fires inside that loop, inspects the window and closes it so that the
        // click can return. The captured locals live on throughout, because this function is still
        // waiting.
        auto inspectNext = [&] {
            QTimer::singleShot(0, [&] {
                QTRY_VERIFY(QApplication::activeModalWidget());
                QWidget* w = QApplication::activeModalWidget();
                seen << w->objectName();
                duplicates << duplicateAccelerators(w);
                w->activateWindow();
                QTRY_VERIFY(w->isActiveWindow());
                // Asked again for each key, since Esc may have moved the focus. When the focus is
                // nowhere in the window, the key goes to the window itself.
                auto target = [w] {
                    QWidget* f = QApplication::focusWidget();
                    return f && f->window() == w ? f : w;
                };
                QTest::keyClick(target(), Qt::Key_Escape);
                // The workshop board on a TV is left with Esc, as a full-screen view is.
                if (!w->isVisible()) {
                    if (w->objectName() != QLatin1String("TfrmKB"))
                        keyFaults << w->objectName() + " closed on Esc";
                    // The window is already closed, so F5 has nothing left to act on.
                    return;
                }
                QTest::keyClick(target(), Qt::Key_F5);
                if (w->isVisible()) {
                    keyFaults << w->objectName() + " stayed open on F5";
                    // Closes by hand after noting the fault; otherwise the modal loop would go on
                    // and the remaining windows would never be reached.
                    w->close();
                }
            });
        };
        for (QAbstractButton* b : openers) {
            inspectNext();
            b->click();
        }
        for (QAction* a : actions) {
            if (a->isSeparator() || !a->isEnabled())
                continue;
            inspectNext();
            a->trigger();
        }
        // Guards against an empty pass: if the buttons stopped opening windows, both fault lists
        // would be empty and the test would prove nothing.
        QVERIFY2(seen.contains("TfrmWX") && seen.contains("TfrmSKGL") && seen.contains("TfrmXM"),
            qPrintable(seen.join(' ')));
        // And the windows opened from those.
        gZDBH = "WX_202101280001";
        // These windows are built but never shown: captions can be read without that, so only
        // accelerators are compared here and the two keys are not tried.
        std::vector<std::unique_ptr<QWidget>> inner;
        inner.push_back(std::make_unique<TfrmSF>());
        inner.push_back(std::make_unique<TfrmHK>());
        inner.push_back(std::make_unique<TfrmSKXQ>());
        inner.push_back(std::make_unique<TfrmXZKH>());
        inner.push_back(std::make_unique<TfrmXZCL>());
        // Set before the car screen is built, which belongs to a customer.
        gKHBH = "00001";
        inner.push_back(std::make_unique<TfrmCL>());
        inner.push_back(std::make_unique<TfrmWXCZ>());
        inner.push_back(std::make_unique<TfrmLogin>());
        inner.push_back(std::make_unique<TfrmKLX>());
        inner.push_back(std::make_unique<TfrmGYS>());
        inner.push_back(std::make_unique<TfrmTCGZ>());
        inner.push_back(std::make_unique<TfrmPD>());
        inner.push_back(std::make_unique<TfrmCG>());
        inner.push_back(std::make_unique<TfrmCGDDBJ>());
        inner.push_back(std::make_unique<TfrmGRQX>("00002", "小王", Rights::Role::FrontDesk));
        inner.push_back(std::make_unique<TfrmYFK>());
        inner.push_back(std::make_unique<TfrmFK>("00001", "供应商", Money::fromUnits(10)));
        inner.push_back(std::make_unique<TfrmJSFP>());
        inner.push_back(std::make_unique<TfrmTXSZ>());
        inner.push_back(std::make_unique<TfrmYLX>("京A12345"));
        inner.push_back(std::make_unique<TfrmDX>("短信"));
        inner.push_back(std::make_unique<TfrmCLLS>("00001", "00001"));
        for (const auto& w : inner)
            duplicates << duplicateAccelerators(w.get());
        rec.take(); // what the windows say on opening is not the point here
        // Faults are gathered over all windows and checked last, so one run names every clash and
        // every wrong key and does not stop at the first.
        QVERIFY2(duplicates.isEmpty(), qPrintable(duplicates.join('\n')));
        QVERIFY2(keyFaults.isEmpty(), qPrintable(keyFaults.join('\n')));
    }
};

// Creates the QApplication and runs each private slot as a test, apart from init(), cleanup() and
// the _data function, which have their own roles. The moc file is included below because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestScreens)
#include "test_screens.moc"
