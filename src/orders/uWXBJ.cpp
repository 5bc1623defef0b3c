// The order editor's estimate: 报价 saves the order as an estimate (revision 1) and shows its revisions;
// the header says which revision the customer signed.
#include "orders/uWX.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "orders/Estimates.h"
#include "orders/uBJ.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QPushButton>

void TfrmWX::setUpEstimates()
{
    // Under the lines beside 套餐: the tool bar is full.
    btnBJ = new QPushButton(QStringLiteral("报价(&Q)"), this);
    btnBJ->setObjectName(QStringLiteral("btnBJ"));
    btnBJ->setAutoDefault(false);
    btnBJ->setToolTip(QStringLiteral("存为报价单，或查看、打印各版报价和客户确认"));
    connect(btnBJ, &QPushButton::clicked, this, &TfrmWX::btnBJClick);
    lblBJ = new QLabel(this);
    lblBJ->setObjectName(QStringLiteral("lblBJ"));
    if (auto* row = lblSKZT->parentWidget() ? qobject_cast<QHBoxLayout*>(lblSKZT->parentWidget()->layout()) : nullptr)
        row->addWidget(lblBJ);
    // Read once an order is shown or saved, never while it is typed.
    connect(qryWX, &DataSet::currentChanged, this, &TfrmWX::showEstimate);
    connect(qryWX, &DataSet::stateChanged, this, [this] {
        if (!qryWX->isEditing())
            QTimer::singleShot(0, this, &TfrmWX::showEstimate);
    });
}

void TfrmWX::showEstimate()
{
    Orders::EstimateState state;
    QString why;
    const QString zdbh = qryWX->currentRow() >= 0 ? qryWX->text(QStringLiteral("ZDBH")) : QString();
    if (zdbh.isEmpty() || qryWX->state() == DataSet::State::Insert || !Orders::estimateState(zdbh, &state, &why))
        state = Orders::EstimateState();
    lblBJ->setText(Orders::estimateText(state));
    lblBJ->setStyleSheet(state.isEstimate() && !state.latestSigned() ? QStringLiteral("QLabel { color: #b00020; }")
                                                                     : QString());
    lblBJ->setVisible(state.isEstimate());
}

void TfrmWX::btnBJClick()
{
    if (qryWX->isEditing()) {
        btnSaveClick();
        if (qryWX->isEditing())
            return; // not saved: told why
    }
    if (qryWX->currentRow() < 0 || qryWX->isEmpty())
        return;
    const QString zdbh = qryWX->text(QStringLiteral("ZDBH"));
    Orders::EstimateState state;
    QString why;
    if (!Orders::estimateState(zdbh, &state, &why)) {
        Messages::show(why);
        return;
    }
    if (!state.isEstimate()) {
        if (!Messages::confirmTitled(QStringLiteral("报价"), QStringLiteral("把维修单 %1 存为报价单（第1版）？").arg(zdbh)))
            return;
        if (!Orders::startEstimate(zdbh, &why)) {
            Messages::show(why);
            return;
        }
    }
    {
        TfrmBJ estimate(zdbh, cbbKHBH->text(), this);
        estimate.exec();
    }
    showEstimate();
}
