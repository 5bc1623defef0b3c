/*
 * Adds the workshop's commands to the order editor: changing the work status, waiting for a
 * purchased part, dispatching with a printed sheet, and marking a comeback. The handlers share one
 * pattern: refuse while the order is being edited, take the key from the current row, ask if there
 * is something to choose, let a workshop function write to the database, then have the editor
 * refresh the order. extend builds the buttons for one editor and ties their state to its data
 * set, and installEditorCommands registers it.
 */
#include "workshop/uWXGZ.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "orders/uWX.h"
#include "core/uSys.h"
#include "orders/OrderReport.h"
#include "orders/ReportEngine.h"
#include "orders/ReportPrint.h"
#include "stock/StockLogic.h"
#include "workshop/Dispatch.h"
#include "workshop/JobClock.h"
#include "workshop/PartsAwaited.h"
#include "workshop/Warranty.h"
#include "workshop/WorkStatus.h"

#include "core/Clock.h"

#include <QFile>
#include <QPrinter>

#include <QAction>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace Workshop
{

namespace
{

// Moves the editor's current order to `to`, asking what 待料 waits for; the editor then shows it.
void moveTo(TfrmWX& w, const QString& to)
{
    // The status is written straight to the database and the order is refreshed afterwards, so
    // unsaved edits have to be settled first.
    if (w.qryWX->isEditing()) {
        Messages::show(QStringLiteral("请先保存或取消对维修单的修改，再改工作状态"));
        return;
    }
    if (w.qryWX->currentRow() < 0)
        return;
    const QString zdbh = w.qryWX->text(QStringLiteral("ZDBH"));
    QString note;
    if (to == WaitingParts) {
        QInputDialog ask(&w);
        ask.setObjectName(QStringLiteral("dlgDLBZ"));
        ask.setWindowTitle(QStringLiteral("待料"));
        ask.setLabelText(QStringLiteral("在等什么配件？"));
        // Starts with the stored note, so a car already in 待料 can have its note corrected instead
        // of typed again.
        ask.setTextValue(w.qryWX->text(QStringLiteral("DLBZ")));
        if (ask.exec() != QDialog::Accepted)
            return;
        note = ask.textValue();
    }
    QString why;
    // An empty reason means there is nothing to add, for example because the user answered no to a
    // question, so no message follows.
    if (!setStatus(zdbh, to, note, &why)) {
        if (!why.isEmpty())
            Messages::show(why);
        return;
    }
    w.refreshOrder();
}

// 等料: the current line waits for its part on a purchase order; the car goes to 待料 naming it, and back
// when the part arrives.
void awaitLine(TfrmWX& w)
{
    if (w.qryWX->isEditing()) {
        Messages::show(QStringLiteral("请先保存维修单，再设待料"));
        return;
    }
    // Besides an order and a line, the line needs an item number, because the purchase orders are
    // searched by it.
    if (w.qryWX->currentRow() < 0 || w.qryWXL->currentRow() < 0 || w.qryWXL->text(QStringLiteral("XMBH")).isEmpty()) {
        Messages::show(QStringLiteral("请先选中等配件的那一行"));
        return;
    }
    const QString zdbh = w.qryWX->text(QStringLiteral("ZDBH"));
    const QString xmbh = w.qryWXL->text(QStringLiteral("XMBH"));
    // The line is identified by its ID, while the item number serves the search and the messages.
    const qint64 line = w.qryWXL->value(QStringLiteral("ID")).toLongLong();
    QVector<OpenPurchaseOrder> open;
    QString why;
    // A failed search and an empty result are told apart: the first shows its reason, the second
    // asks the user to order the part first.
    if (!ordersBringing(xmbh, &open, &why)) {
        Messages::show(why);
        return;
    }
    if (open.isEmpty()) {
        Messages::show(QStringLiteral("没有正在采购“%1”的采购订单。请先在“采购订单”中为它下单，再设待料。").arg(xmbh));
        return;
    }
    QStringList choices;
    // Built in the order of the open list, so a position in the choices is also the position in
    // that list.
    for (const OpenPurchaseOrder& o : open)
        choices << QStringLiteral("%1  %2  %3  未到 %4").arg(o.ddbh, o.supplier, o.date, Stock::quantityText(o.left));
    QInputDialog ask(&w);
    ask.setObjectName(QStringLiteral("dlgDLDD"));
    ask.setWindowTitle(QStringLiteral("待料"));
    ask.setLabelText(QStringLiteral("“%1”等哪张采购订单到货？").arg(xmbh));
    ask.setComboBoxItems(choices);
    ask.setComboBoxEditable(false);
    if (ask.exec() != QDialog::Accepted)
        return;
    // The dialog returns text, which is turned back into a position. The test below keeps a text
    // that isn't found from indexing the list.
    const int chosen = int(choices.indexOf(ask.textValue()));
    if (chosen < 0)
        return;
    if (!awaitPart(zdbh, line, open.at(chosen).ddbh, &why)) {
        if (!why.isEmpty())
            Messages::show(why);
        return;
    }
    w.refreshOrder();
}

// The shop's Rep/PGD.fr3; the built-in one when the shop has none.
QString dispatchTemplate(QString* why)
{
    QString text;
    const QString path = Report::templateFile(QStringLiteral("PGD.fr3"));
    // A shop template that exists but cannot be read ends in an empty string and a reason. It does
    // not fall back to the built-in one, which serves only when the file is absent.
    if (QFile::exists(path))
        return Report::readTemplateFile(path, &text, why) ? text : QString();
    return Report::readTemplateFile(QStringLiteral(":/Rep/PGD.fr3"), &text, why) ? text : QString();
}

// 派工: the car goes to 派工 (if still at 接车) and its sheet goes to the printer.
void dispatch(TfrmWX& w)
{
    if (w.qryWX->isEditing()) {
        Messages::show(QStringLiteral("请先保存维修单，再派工"));
        return;
    }
    if (w.qryWX->currentRow() < 0)
        return;
    const QString zdbh = w.qryWX->text(QStringLiteral("ZDBH"));
    QString why;
    // Read before the order is touched, so an unusable template leaves the car's status as it was.
    const QString templ = dispatchTemplate(&why);
    if (templ.isEmpty()) {
        Messages::show(QStringLiteral("派工单模板不能使用：") + why);
        return;
    }
    // From here on the dispatch stands. A failure while filling or printing the sheet is reported
    // but does not take the status back.
    if (!markDispatched(zdbh, &why)) {
        if (!why.isEmpty())
            Messages::show(why);
        return;
    }
    w.refreshOrder();
    // The sheet's data is set after marking and refreshing, on an engine made for this one sheet.
    Report::Engine engine = Report::orderEngine();
    if (!setDispatchData(engine, zdbh, &why)) {
        Messages::show(why);
        return;
    }
    const Report::Result sheet = engine.render(templ);
    std::unique_ptr<QPrinter> printer = ReportPrint::defaultPrinter();
    if (!printer) {
        // No printer: the sheet can still be looked at and kept as a PDF.
        ReportPrint::preview(sheet.html, sheet.page, QStringLiteral("PGD_%1.pdf").arg(zdbh), &w,
            QStringLiteral("派工单打印预览"));
        return;
    }
    // The page setup comes from the rendered template and has to be applied before the pages are
    // painted.
    ReportPrint::applyPageSetup(printer.get(), sheet.page);
    if (!ReportPrint::paintPages(sheet.html, printer.get()))
        Messages::show(QStringLiteral("打印失败：打印机“%1”无法打开。").arg(printer->printerName()));
}

// 返修: the order is marked as the comeback of an earlier order of the vehicle still under warranty.
void comeback(TfrmWX& w)
{
    if (w.qryWX->isEditing()) {
        Messages::show(QStringLiteral("请先保存维修单，再标记返修"));
        return;
    }
    if (w.qryWX->currentRow() < 0)
        return;
    const QString zdbh = w.qryWX->text(QStringLiteral("ZDBH"));
    QVector<WarrantyOrder> under;
    QString why;
    // The search gets the vehicle, this order's own number, today's date and the order's JCLC
    // value.
    if (!ordersUnderWarranty(w.qryWX->text(QStringLiteral("CLBH")), zdbh, Clock::today(),
            w.qryWX->value(QStringLiteral("JCLC")).toDouble(), &under, &why)) {
        Messages::show(why);
        return;
    }
    const QString current = w.qryWX->text(QStringLiteral("FXDH"));
    // An order that already carries a mark goes on even when nothing is under warranty, because
    // the first choice is the way to remove the mark.
    if (under.isEmpty() && current.isEmpty()) {
        Messages::show(QStringLiteral("这辆车没有仍在保修期内的维修单"));
        return;
    }
    // The entry for no comeback takes position 0, so warranty order i sits at i + 1.
    QStringList choices { QStringLiteral("不是返修") };
    for (const WarrantyOrder& o : under)
        choices << QStringLiteral("%1  %2  %3").arg(o.zdbh, o.zdrq, o.items);
    QInputDialog ask(&w);
    ask.setObjectName(QStringLiteral("dlgFX"));
    ask.setWindowTitle(QStringLiteral("返修"));
    ask.setLabelText(QStringLiteral("本单是哪张维修单的返修？（保修期内的维修单）"));
    ask.setComboBoxItems(choices);
    ask.setComboBoxEditable(false);
    // Preselects the order already marked, if it is still among the choices.
    for (int i = 0; i < under.size(); ++i)
        if (under.at(i).zdbh == current)
            ask.setTextValue(choices.at(i + 1));
    if (ask.exec() != QDialog::Accepted)
        return;
    const int chosen = int(choices.indexOf(ask.textValue()));
    // Position 2 means under.at(1). Position 0, or a text that isn't found, gives an empty number,
    // which stands for no comeback.
    const QString original = chosen > 0 ? under.at(chosen - 1).zdbh : QString();
    if (!markComeback(zdbh, original, &why)) {
        if (!why.isEmpty())
            Messages::show(why);
        return;
    }
    w.refreshOrder();
}

// Runs for one editor and sets up its label, buttons and menu. The lambdas hold the editor by
// reference, and their connections are bound to the editor or to objects it owns, so they end
// together with it.
void extend(TfrmWX& w)
{
    // The hours clocked on the order so far, beside where the car is.
    auto* hours = new QLabel(&w);
    hours->setObjectName(QStringLiteral("lblBGGS"));
    hours->setToolTip(QStringLiteral("技师扫码报工累计的工时"));
    // The label joins the status label's row only if that row is a horizontal layout; the cast
    // gives null for any other kind.
    if (auto* row = w.lblGZZT->parentWidget() ? qobject_cast<QHBoxLayout*>(w.lblGZZT->parentWidget()->layout()) : nullptr)
        row->addWidget(hours);
    auto showHours = [&w, hours] {
        // An order still being inserted is not looked up. It shows no hours, like an order with
        // none clocked.
        const bool shown = w.qryWX->currentRow() >= 0 && w.qryWX->state() != DataSet::State::Insert;
        const double h = shown ? clockedHours(w.qryWX->text(QStringLiteral("ZDBH"))) : 0;
        hours->setText(h > 0 ? QStringLiteral("已做 %1 小时").arg(h, 0, 'f', 1) : QString());
    };
    // Moving to another order and entering or leaving insertion both change what may be shown, so
    // both signals are followed.
    QObject::connect(w.qryWX, &DataSet::currentChanged, hours, showHours);
    QObject::connect(w.qryWX, &DataSet::stateChanged, hours, showHours);
    showHours();

    QToolButton* fx = w.addCommand(QStringLiteral("btnFX"), QStringLiteral("返修&Y"));
    fx->setToolTip(QStringLiteral("标记本单是保修期内某张维修单的返修 (Alt+Y)"));
    QObject::connect(fx, &QToolButton::clicked, &w, [&w] { comeback(w); });
    QToolButton* pg = w.addCommand(QStringLiteral("btnPG"), QStringLiteral("派工&W"));
    pg->setToolTip(QStringLiteral("派工并打印派工单（技师、项目、故障描述和条码）(Alt+W)"));
    QObject::connect(pg, &QToolButton::clicked, &w, [&w] { dispatch(w); });
    QToolButton* dl = w.addCommand(QStringLiteral("btnDL"), QStringLiteral("等料&K"));
    dl->setToolTip(QStringLiteral("当前这一行等采购订单上的配件：车辆设为待料，配件到货后自动恢复 (Alt+K)"));
    QObject::connect(dl, &QToolButton::clicked, &w, [&w] { awaitLine(w); });
    QToolButton* button = w.addCommand(QStringLiteral("btnGZZT"), QStringLiteral("状态&G"));
    button->setToolTip(QStringLiteral("车辆的工作状态：接车、派工、维修中、待料、质检、完工、交车 (Alt+G)"));
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("pmGZZT"));
    const QStringList all = statuses();
    for (int i = 0; i < all.size(); ++i) {
        // The number is also the menu's access key. 待料, at index 3, becomes "&4 待料" and is named
        // actGZZT4, so reordering the statuses changes keys and names.
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(all.at(i)));
        a->setObjectName(QStringLiteral("actGZZT%1").arg(i + 1));
        // Each action captures its own copy of the status, since the handler runs long after the
        // loop has ended.
        const QString to = all.at(i);
        QObject::connect(a, &QAction::triggered, &w, [&w, to] { moveTo(w, to); });
    }
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    // Usable on a shown order that is not being changed; every role on the floor may.
    auto follow = [&w, button, pg, fx, dl] {
        const bool browse = w.qryWX->isActive() && !w.qryWX->isEditing() && w.qryWX->currentRow() >= 0;
        button->setEnabled(browse && Rights::can(Rights::Action::WorkshopFloor));
        pg->setEnabled(browse && Rights::can(Rights::Action::WorkshopFloor));
        dl->setEnabled(browse && Rights::can(Rights::Action::WorkshopFloor));
        // Marking a comeback asks for the right to change data, unlike the other three, which ask
        // for the workshop floor right.
        fx->setEnabled(browse && Rights::can(Rights::Action::ChangeData));
        const QString of = browse ? w.qryWX->text(QStringLiteral("FXDH")) : QString();
        // Both texts are set anew each time, so the tick vanishes when the next order has no mark.
        // Each keeps &Y, so Alt+Y works either way.
        fx->setText(of.isEmpty() ? QStringLiteral("返修&Y") : QStringLiteral("返修✓&Y"));
        fx->setToolTip(of.isEmpty() ? QStringLiteral("标记本单是保修期内某张维修单的返修 (Alt+Y)")
                                    : QStringLiteral("本单是 %1 的返修 (Alt+Y)").arg(of));
    };
    // A change of state, of row or of data can each alter the result. The first call below covers
    // the time before any signal arrives.
    QObject::connect(w.qryWX, &DataSet::stateChanged, button, follow);
    QObject::connect(w.qryWX, &DataSet::currentChanged, button, follow);
    QObject::connect(w.qryWX, &DataSet::dataChanged, button, follow);
    follow();
}

} // namespace

void installEditorCommands()
{
    // Only registers the function under a name; the widgets are created when extend is called with
    // an editor.
    TfrmWX::addExtension(QStringLiteral("workshop"), extend);
}

} // namespace Workshop
