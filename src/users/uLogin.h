#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Sign-in: the name and password of a user. Accepted once Users::signIn lets someone in.
class TfrmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);

    QLineEdit* edtUser;
    QLineEdit* edtPassword;
    QPushButton* btnLogin;
    QPushButton* btnCancel;

    void btnLoginClick();
};
