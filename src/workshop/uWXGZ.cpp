#include "workshop/uWXGZ.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "orders/uWX.h"
#include "workshop/WorkStatus.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QToolButton>

namespace Workshop
{

namespace
{

// Moves the editor's current order to `to`, asking what 待料 waits for; the editor then shows it.
void moveTo(TfrmWX& w, const QString& to)
{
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
        ask.setTextValue(w.qryWX->text(QStringLiteral("DLBZ")));
        if (ask.exec() != QDialog::Accepted)
            return;
        note = ask.textValue();
    }
    QString why;
    if (!setStatus(zdbh, to, note, &why)) {
        if (!why.isEmpty())
            Messages::show(why);
        return;
    }
    w.refreshOrder();
}

void extend(TfrmWX& w)
{
    QToolButton* button = w.addCommand(QStringLiteral("btnGZZT"), QStringLiteral("状态&G"));
    button->setToolTip(QStringLiteral("车辆的工作状态：接车、派工、维修中、待料、质检、完工、交车 (Alt+G)"));
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("pmGZZT"));
    const QStringList all = statuses();
    for (int i = 0; i < all.size(); ++i) {
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(all.at(i)));
        a->setObjectName(QStringLiteral("actGZZT%1").arg(i + 1));
        const QString to = all.at(i);
        QObject::connect(a, &QAction::triggered, &w, [&w, to] { moveTo(w, to); });
    }
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    // Usable on a shown order that is not being changed; every role on the floor may.
    auto follow = [&w, button] {
        const bool browse = w.qryWX->isActive() && !w.qryWX->isEditing() && w.qryWX->currentRow() >= 0;
        button->setEnabled(browse && Rights::can(Rights::Action::WorkshopFloor));
    };
    QObject::connect(w.qryWX, &DataSet::stateChanged, button, follow);
    QObject::connect(w.qryWX, &DataSet::currentChanged, button, follow);
    QObject::connect(w.qryWX, &DataSet::dataChanged, button, follow);
    follow();
}

} // namespace

void installEditorCommands()
{
    TfrmWX::addExtension(QStringLiteral("workshop"), extend);
}

} // namespace Workshop
