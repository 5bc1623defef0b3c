#pragma once

#include <QDialog>

class DataSet;
class ItemFilterModel;
class LinesGrid;
class QLabel;
class QLineEdit;
class QPushButton;

// 销售单: parts sold over the counter without a vehicle (oil, wipers). Items are scanned into 条码 or
// typed on the lines; 收款 saves the sale as an order numbered XS_…, issuing its parts, and collects it
// at once through the 收费 dialog, its receipt slip and drawer included.
class TfrmXS : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmXS(QWidget* parent = nullptr);

    QLineEdit* edtTM = nullptr; // scanned or typed barcode
    LinesGrid* cxGrid1 = nullptr;
    QLabel* lblHJJE = nullptr; // the sale's total
    QLabel* lblZDBH = nullptr; // the last sale's number
    QPushButton* btnSK = nullptr;
    QPushButton* btnQX = nullptr;

    DataSet* qryWX = nullptr;
    DataSet* qryWXL = nullptr;
    DataSet* qryXM = nullptr;

    // A barcode read: one more of its item, on its line when the sale has one.
    bool addBarcode(const QString& code);
    // Saves and collects the sale; true once it is saved (collected or left for 收款管理).
    bool btnSKClick();
    // The number of the sale saved last.
    QString lastSale() const { return m_last; }

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startSale();
    // The item cell of the line after the last, open for typing.
    void typeNewLine();
    void lineFieldChanged(const QString& field);
    void lineStateChanged();
    void showTotal();
    bool hasLines() const;

    ItemFilterModel* m_items = nullptr;
    QString m_writeId;
    QString m_collectId;
    QString m_last;
    bool m_calculating = false;
    bool m_lineWasEditing = false;
};
