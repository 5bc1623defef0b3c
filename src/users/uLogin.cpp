/*
 * Asks for a name and password and hands them to Users::signIn. The dialog is accepted only with a
 * signed-in session whose password needs no change, or has just been changed in TfrmXGMM. Any
 * other outcome leaves it open for another try, with the password box emptied.
 */
#include "users/uLogin.h"

#include "core/Messages.h"
#include "users/Users.h"
#include "users/uXGMM.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLogin::TfrmLogin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmLogin"));
    setWindowTitle(QStringLiteral("用户登录"));

    auto* title = new QLabel(QStringLiteral("Varnel汽车维修管理系统"), this);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    title->setAlignment(Qt::AlignCenter);
    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    for (QLineEdit* e : { edtUser, edtPassword })
        e->setMinimumWidth(220);
    btnLogin = new QPushButton(QStringLiteral("登录"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setAutoDefault(false); // Enter is handled by the boxes below, once
    btnCancel = new QPushButton(QStringLiteral("退出"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // A dialog presses its auto-default button on Enter, so leaving this one on would close the
    // dialog while someone types.
    btnCancel->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), edtUser);
    form->addRow(QStringLiteral("密码："), edtPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnCancel);
    auto* root = new QVBoxLayout(this);
    root->addWidget(title);
    root->addSpacing(8);
    root->addLayout(form);
    root->addLayout(buttons);

    // Enter in the name moves on to the password; Enter in the password signs in.
    connect(edtUser, &QLineEdit::returnPressed, edtPassword, qOverload<>(&QWidget::setFocus));
    connect(edtPassword, &QLineEdit::returnPressed, this, &TfrmLogin::btnLoginClick);
    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtUser->setFocus();
}

void TfrmLogin::btnLoginClick()
{
    // Spaces around the name are dropped, but the password is passed exactly as typed.
    const Users::SignInResult r = Users::signIn(edtUser->text().trimmed(), edtPassword->text());
    // Cleared after every attempt, successful or not, and before another dialog or message opens.
    edtPassword->clear();
    if (r.ok && r.mustChangePassword) {
        // A password the owner knows is not let through: its own user sets a new one first.
        TfrmXGMM change(this);
        if (change.exec() == QDialog::Accepted) {
            accept();
            return;
        }
        // signIn() has already opened the session by now. Without signing out, backing out of the
        // password change would leave the user signed in behind an open sign-in dialog.
        Users::signOut();
        edtPassword->setFocus();
        return;
    }
    if (r.ok) {
        accept();
        return;
    }
    // The name is kept, so only the password has to be typed again.
    Messages::show(r.message);
    edtPassword->setFocus();
}
