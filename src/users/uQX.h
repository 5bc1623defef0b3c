#pragma once

#include <QDialog>

class QPushButton;
class QSpinBox;
class QTableWidget;

// The rights of each role (owner only): one row per right, a tick per role. The owner keeps every
// right; the front desk's and the technician's start from their presets and are the shop's to change.
class TfrmQX : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmQX(QWidget* parent = nullptr);

    QTableWidget* grdQX;
    QSpinBox* spnYHSX; // 优惠上限: the largest discount, in percent, without that right
    QPushButton* btnMR; // 恢复默认
    QPushButton* btnSave;
    QPushButton* btnTC;

    void btnMRClick();
    void btnSaveClick();
    void reject() override;

private:
    void fill(bool presets);
    bool changed() const;
};
