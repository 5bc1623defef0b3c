#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The signed-in user's new password, typed twice: asked at sign-in after the owner reset it.
class TfrmXGMM : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmXGMM(QWidget* parent = nullptr);

    QLabel* lblTS;
    QLineEdit* edtMM;
    QLineEdit* edtMM2;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void btnOKClick();
};
