/*
 * Adds two commands to the repair order form: one takes a declined line off the order and keeps it
 * as a suggestion, the other offers the vehicle's earlier suggestions in a bar and adds them as
 * lines. Both work only while the order is being edited and stage their marks on its data set. One
 * closure rebuilds the list of open suggestions whenever the order's state, record or vehicle
 * changes, and the bar's button reads that same list.
 */
#include "orders/uWXJY.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "orders/OrderLinesGrid.h"
#include "orders/Suggestions.h"
#include "orders/uWX.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Orders
{

namespace
{

// 客户暂不做: the line leaves the order and stays on the vehicle as a suggestion once the order is saved.
void decline(TfrmWX& w)
{
    if (!w.qryWX->isEditing()) {
        Messages::show(QStringLiteral("请先点“新增”或“修改”，再把明细标为客户暂不做"));
        return;
    }
    // Done before the line is looked at, so that a value still open in the grid's cell is not left
    // out.
    w.lines->commitOpenCell();
    const int row = w.lines->currentIndex().row();
    // The row is -1 when nothing is selected, and the upper bound rejects a grid row that has no
    // record behind it.
    if (row < 0 || row >= w.qryWXL->rowCount()) {
        Messages::show(QStringLiteral("请先选中客户暂不做的明细"));
        return;
    }
    // The grid and the data set each have a current row, and declineLine reads the data set's. A
    // pending edit is posted before moving; if that is refused, the command stops with the line
    // still on the order.
    if (row != w.qryWXL->currentRow()) {
        if (w.qryWXL->isEditing() && !w.qryWXL->post())
            return;
        if (!w.qryWXL->moveTo(row))
            return;
    }
    if (!declineLine(*w.qryWX, *w.qryWXL)) {
        Messages::show(QStringLiteral("这一行还没有项目"));
        return;
    }
    // Removed last, since declineLine needs the line's values while it is still there.
    w.dropLine(row);
}

void extend(TfrmWX& w)
{
    auto* act = new QAction(QStringLiteral("客户暂不做"), w.lines);
    act->setObjectName(QStringLiteral("actZBZ"));
    act->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
    // The keys work only while the grid itself has the focus, not elsewhere in the form.
    act->setShortcutContext(Qt::WidgetShortcut);
    act->setToolTip(QStringLiteral("客户这次不做：从本单去掉，作为建议项目留在车上，下次开单时提示"));
    w.lines->addAction(act);
    QObject::connect(act, &QAction::triggered, &w, [&w] { decline(w); });

    // The vehicle's earlier suggestions while an order of it is being made, with one click to add them.
    auto* bar = new QWidget(&w);
    bar->setObjectName(QStringLiteral("pnlJY"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    auto* notice = new QLabel(bar);
    notice->setObjectName(QStringLiteral("lblJY"));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("QLabel { background: #eaf4ea; border: 1px solid #6aa86a; padding: 4px; }"));
    auto* add = new QPushButton(QStringLiteral("加入本单"), bar);
    add->setObjectName(QStringLiteral("btnJYJR"));
    add->setAutoDefault(false);
    add->setToolTip(QStringLiteral("把上次建议的项目按当时的价格加入本单"));
    row->addWidget(notice, 1);
    row->addWidget(add);
    bar->hide();
    // The bar goes right below lblTX: with that at index 2 it is inserted at 3. If the label is
    // not in this layout, the bar goes to the end.
    if (auto* root = qobject_cast<QVBoxLayout*>(w.layout())) {
        const int at = root->indexOf(w.lblTX);
        root->insertWidget(at >= 0 ? at + 1 : root->count(), bar);
    }
    // Both closures hold the pointer, so the list lives as long as their connections, well after
    // this function has returned.
    auto shown = std::make_shared<QVector<Suggestion>>();
    auto follow = [&w, bar, notice, shown] {
        shown->clear();
        if (w.qryWX->isEditing()) {
            QVector<Suggestion> all;
            QString why;
            // A notice is a help, never an obstacle: a failed read shows none.
            if (vehicleSuggestions(w.qryWX->text(QStringLiteral("CLBH")), &all, &why, w.qryWX->text(QStringLiteral("ZDBH"))))
                for (const Suggestion& s : all)
                    if (!w.qryWX->property("varnelTakenSuggestions").toList().contains(s.id))
                        shown->append(s);
        } else {
            clearStaged(*w.qryWX); // saved or cancelled: what was staged has been written or dropped
        }
        notice->setText(suggestionNotice(*shown));
        bar->setVisible(!shown->isEmpty());
    };
    QObject::connect(add, &QPushButton::clicked, &w, [&w, shown, follow] {
        // Checked again at the click, because nothing may be added to an order that is not being
        // edited.
        if (!w.qryWX->isEditing() || shown->isEmpty())
            return;
        // An open line must be settled before appending: one without an item code is discarded,
        // any other is posted, and a refusal stops the command.
        if (w.qryWXL->isEditing()) {
            if (w.qryWXL->text(QStringLiteral("XMBH")).trimmed().isEmpty())
                w.qryWXL->cancel();
            else if (!w.qryWXL->post())
                return;
        }
        for (const Suggestion& s : *shown) {
            if (!w.qryWXL->append())
                return;
            w.qryWXL->setValue(QStringLiteral("XMBH"), s.xmbh);
            // At the price the customer was told then.
            w.qryWXL->setValue(QStringLiteral("SL"), s.sl.toVariant());
            w.qryWXL->setValue(QStringLiteral("DJ"), s.dj.toVariant());
            if (!w.qryWXL->post()) {
                w.qryWXL->cancel();
                return;
            }
            // Marked as taken only after its line was posted, so a suggestion whose line was
            // refused stays unmarked.
            takeSuggestion(*w.qryWX, s.id);
        }
        // follow clears the very list the loop walks through, so it may run only after the loop.
        follow();
    });
    QObject::connect(w.qryWX, &DataSet::stateChanged, bar, follow);
    QObject::connect(w.qryWX, &DataSet::currentChanged, bar, follow);
    QObject::connect(w.qryWX, &DataSet::fieldChanged, bar, [follow](const QString& field) {
        if (field == QLatin1String("CLBH"))
            follow();
    });
    // Sets the bar for the state the order is already in, before any signal arrives.
    follow();
}

} // namespace

void installSuggestionCommands()
{
    TfrmWX::addExtension(QStringLiteral("suggestions"), extend);
}

} // namespace Orders
