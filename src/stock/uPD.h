#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Stocktake: the parts with their stock on hand, the counted quantity typed beside each, and the
// differences booked as adjustments once the owner confirms. Parts left uncounted are not touched.
class TfrmPD : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPD(QWidget* parent = nullptr);

    QLineEdit* edtFilter = nullptr;
    QPushButton* btnLoad = nullptr;
    QTableWidget* grdPD = nullptr;
    QLabel* lblSummary = nullptr;
    QLineEdit* edtBZ = nullptr;
    QPushButton* btnBook = nullptr;
    QPushButton* btnTC = nullptr;

    // Column of the counted quantity in grdPD.
    static constexpr int CountedColumn = 5;

    void btnLoadClick();
    // Books the counted rows after the owner confirms; false when refused or nothing was booked.
    bool btnBookClick();
    // A scanned code: one more of its part counted; an unknown code is said so.
    void countScanned(const QString& code);
    // The row of a part, or -1.
    int rowOf(const QString& xmbh) const;

    void reject() override;

private:
    void cellChanged(int row, int column);
    void updateSummary();
    bool hasCounts() const;

    bool m_loading = false;
};
