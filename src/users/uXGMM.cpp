/*
 * Asks the signed-in user for a new password, entered twice. Enter in the second box and 确定 both
 * lead to one handler, which has Users check the pair and then store it. The dialog is accepted
 * only after the store has succeeded, so a caller can read an accepted result as a changed
 * password.
 */
#include "users/uXGMM.h"

#include "core/Messages.h"
#include "core/Rights.h"
#include "users/Users.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmXGMM::TfrmXGMM(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmXGMM"));
    setWindowTitle(QStringLiteral("修改密码"));
    lblTS = new QLabel(
        QStringLiteral("%1，您的密码已由老板重置，请设置一个只有您知道的新密码。").arg(Rights::currentUser()), this);
    lblTS->setObjectName(QStringLiteral("lblTS"));
    lblTS->setWordWrap(true);
    edtMM = new QLineEdit(this);
    edtMM->setObjectName(QStringLiteral("edtMM"));
    edtMM2 = new QLineEdit(this);
    edtMM2->setObjectName(QStringLiteral("edtMM2"));
    for (QLineEdit* e : { edtMM, edtMM2 }) {
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(220);
    }
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : { btnOK, btnCancel })
        b->setAutoDefault(false); // Enter is handled by the boxes below, once

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("新密码："), edtMM);
    form->addRow(QStringLiteral("确认新密码："), edtMM2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* root = new QVBoxLayout(this);
    root->addWidget(lblTS);
    root->addLayout(form);
    root->addLayout(buttons);

    // Enter in the first box only moves on, so the pair isn't checked before the second box has
    // had its turn.
    connect(edtMM, &QLineEdit::returnPressed, edtMM2, qOverload<>(&QWidget::setFocus));
    connect(edtMM2, &QLineEdit::returnPressed, this, &TfrmXGMM::btnOKClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmXGMM::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtMM->setFocus();
}

void TfrmXGMM::btnOKClick()
{
    const QString problem = Users::passwordProblem(edtMM->text(), edtMM2->text());
    if (!problem.isEmpty()) {
        Messages::show(problem);
        // The second entry is emptied and the first one selected, so the next key replaces it and
        // both are typed afresh.
        edtMM2->clear();
        edtMM->selectAll();
        edtMM->setFocus();
        return;
    }
    // On false the dialog stays open with both entries kept, so the user can try again or cancel.
    if (Users::changeOwnPassword(edtMM->text()))
        accept();
}
