// The order editor's line actions beyond typing: redeeming a line with the customer's count card, and
// naming the technicians who did it with their shares of the commission.
#include "orders/uWX.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "orders/OrderLinesGrid.h"
#include "orders/OrderHooks.h"
#include "orders/OrderLogic.h"
#include "orders/uWXLJS.h"
#include "ui/uDataM.h"

#include <QAction>
#include <QInputDialog>

void TfrmWX::setUpLineActions()
{
    actHYKDK = new QAction(QStringLiteral("会员卡抵扣"), lines);
    actHYKDK->setObjectName(QStringLiteral("actHYKDK"));
    actHYKDK->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    // The shortcut answers only while the grid itself has the focus, which also requires the
    // action to be added to the grid.
    actHYKDK->setShortcutContext(Qt::WidgetShortcut);
    actHYKDK->setVisible(m_cardsInUse);
    lines->addAction(actHYKDK);
    connect(actHYKDK, &QAction::triggered, this, &TfrmWX::redeemWithCard);
    actJS = new QAction(QStringLiteral("分配技师"), lines);
    actJS->setObjectName(QStringLiteral("actJS"));
    actJS->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    actJS->setShortcutContext(Qt::WidgetShortcut);
    lines->addAction(actJS);
    connect(actJS, &QAction::triggered, this, &TfrmWX::assignTechnicians);
}

// Works as a toggle: a line that already carries a card number is offered its release, any other
// line gets a card. Both ways set HYKH and DJ together on the order being edited and then
// recalculate the total.
void TfrmWX::redeemWithCard()
{
    if (!qryWX->isEditing()) {
        Messages::show(QStringLiteral("请先点“新增”或“修改”，再用会员卡抵扣"));
        return;
    }
    // Text still in an open cell editor must reach the data set first, or the item code read below
    // would be the old one.
    lines->commitOpenCell();
    const int row = lines->currentIndex().row();
    if (row < 0 || row >= qryWXL->rowCount()) {
        Messages::show(QStringLiteral("请先选中要抵扣的明细"));
        return;
    }
    // The grid's current row and the data set's can differ. A pending edit is posted before
    // moving; if the post or the move fails, no line is changed.
    if (row != qryWXL->currentRow()) {
        if (qryWXL->isEditing() && !qryWXL->post())
            return;
        if (!qryWXL->moveTo(row))
            return;
    }
    const QString xmbh = qryWXL->text(QStringLiteral("XMBH")).trimmed();
    const QString current = qryWXL->text(QStringLiteral("HYKH")).trimmed();
    if (!current.isEmpty()) {
        if (!Messages::confirmTitled(
                QStringLiteral("会员卡抵扣"), QStringLiteral("取消该明细用会员卡 %1 的抵扣？").arg(current)))
            return;
        if (!qryWXL->isEditing())
            qryWXL->edit();
        qryWXL->setValue(QStringLiteral("HYKH"), QVariant(QMetaType::fromType<QString>()));
        // The line is charged again at the item's price.
        ensureItems();
        // Needs the items loaded by ensureItems. An item without a price leaves DJ null, which
        // keeps it apart from the zero of a redeemed line.
        const QVariant price = Orders::ItemPrice(xmbh, *qryXM);
        qryWXL->setValue(QStringLiteral("DJ"), price.isNull() ? QVariant(QMetaType::fromType<qlonglong>()) : price);
        CalcOrderTotal();
        return;
    }
    // Customer and item are needed only to look up cards, so releasing a card above works without
    // either.
    const QString khbh = qryWX->text(QStringLiteral("KHBH")).trimmed();
    if (khbh.isEmpty()) {
        Messages::show(QStringLiteral("请先选择客户"));
        return;
    }
    if (xmbh.isEmpty()) {
        Messages::show(QStringLiteral("请先选择项目"));
        return;
    }
    QVector<Orders::LineCard> cards;
    QString error;
    const Orders::CardRedemption& redemption = Orders::cardRedemption();
    // With no card lookup registered the command ends without a message.
    if (!redemption.cards)
        return;
    if (!redemption.cards(khbh, xmbh, &cards, &error)) {
        Messages::show(error);
        return;
    }
    if (cards.isEmpty()) {
        Messages::show(QStringLiteral("该客户没有可抵扣此项目的次卡（有效、未挂失且有剩余次数）"));
        return;
    }
    QString hykh = cards.first().hykh;
    // A single card is taken without asking; the list appears only when there is a choice.
    if (cards.size() > 1) {
        QStringList choices;
        for (const Orders::LineCard& c : cards)
            choices << c.text;
        QInputDialog ask(this);
        ask.setObjectName(QStringLiteral("dlgHYKDK"));
        ask.setWindowTitle(QStringLiteral("会员卡抵扣"));
        ask.setLabelText(QStringLiteral("用哪张次卡抵扣？"));
        ask.setComboBoxItems(choices);
        ask.setComboBoxEditable(false);
        if (ask.exec() != QDialog::Accepted)
            return;
        // choices was filled in the order of cards, so a text's position is also its card's: the
        // third text gives cards.at(2). qMax turns a text that is not found (-1) into the first
        // card.
        hykh = cards.at(qMax(0, int(choices.indexOf(ask.textValue())))).hykh;
    }
    if (!qryWXL->isEditing())
        qryWXL->edit();
    // The count pays for the service: the line costs nothing on the order.
    qryWXL->setValue(QStringLiteral("HYKH"), hykh);
    qryWXL->setValue(QStringLiteral("DJ"), Money().toVariant());
    CalcOrderTotal();
}

// The opposite precondition to redeemWithCard: the order must not be in editing, because shares
// are stored under the line's ID and written at once, not along with the order.
void TfrmWX::assignTechnicians()
{
    if (qryWX->isEditing()) {
        Messages::show(QStringLiteral("请先保存维修单，再分配技师"));
        return;
    }
    if (!Rights::check(Rights::Action::ChangeData))
        return;
    const int row = lines->currentIndex().row();
    // The range is tested before moveTo, so the data set moves only to a row that exists. The
    // fields read below come from that row.
    if (row < 0 || row >= qryWXL->rowCount() || !qryWXL->moveTo(row))
        return;
    // A null ID converts to 0, so a line without a stored ID ends here.
    const qint64 id = qryWXL->value(QStringLiteral("ID")).toLongLong();
    if (id <= 0)
        return;
    QString error;
    // Failure is told by the error text alone; an empty list is a valid answer and means nobody
    // has been assigned yet.
    const QVector<QPair<QString, Rate>> had = Orders::lineTechnicians(id, &error);
    if (!error.isEmpty()) {
        Messages::show(error);
        return;
    }
    const QString text = QStringLiteral("项目：%1 %2")
                             .arg(qryWXL->text(QStringLiteral("XMBH")), qryWXL->text(QStringLiteral("XMMC")));
    // The callback holds its own copy of id, so the shares go to this line wherever the data set
    // stands when the user confirms.
    TfrmWXLJS dialog(
        m_dm->qryYG, text,
        [id](const TfrmWXLJS::Shares& shares, QString* why) { return Orders::setLineTechnicians(id, shares, why); },
        this);
    // Must come before addRow, since setShares clears the grid. The suggested row at 100 is only a
    // proposal and is not written unless the user confirms.
    dialog.setShares(had);
    if (had.isEmpty() && !qryWXL->text(QStringLiteral("FWRY")).isEmpty())
        dialog.addRow(qryWXL->text(QStringLiteral("FWRY")), 100); // start from the line's own 服务人员
    // The result is not needed: on confirm the callback has already written the shares before the
    // dialog closes.
    dialog.exec();
}
