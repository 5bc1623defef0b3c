#pragma once

#include <QDialog>

class DataSet;
class QLabel;
class QLineEdit;
class QTableView;

// The order finder (查找): orders found by number, plate, customer name, pinyin code or phone as they
// are typed, newest first; Enter or a double-click takes the order to the editor.
class TfrmWXCZ : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmWXCZ(QWidget* parent = nullptr);

    QLineEdit* edtCZ;
    QTableView* cxGridCZ;
    QLabel* lblCount;
    DataSet* qryCZ;

    // The order chosen (its ID and number), once the dialog was accepted.
    qint64 chosenId() const { return m_id; }
    QString chosenNumber() const { return m_zdbh; }

    void search();
    void openCurrent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    qint64 m_id = -1;
    QString m_searched;
    QString m_zdbh;
};
