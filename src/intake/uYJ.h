#pragma once

#include "intake/Intake.h"
#include "masterdata/CustomerSearchBox.h"
#include "ui/RecordEditor.h"

#include <functional>

class CarOutlineView;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;

// What 转维修单 hands to the order editor.
struct IntakeOrderStart {
    QString yjbh;
    QString khbh;
    QString clbh;
    QVariant km;
    QString complaint;
};

// 预检单: the car as it came in — plate first, mileage, fuel, the customer's complaint, the shop's
// checklist, damage marked on the outline, photos — printed for the customer's signature.
class TfrmYJ : public RecordEditor
{
    Q_OBJECT
public:
    // The intake `yjbh`; empty: the latest intakes, with a new one begun for vehicle `clbh` of customer
    // `khbh` when they are given, belonging to order `zdbh` when that is given.
    explicit TfrmYJ(const QString& yjbh = {}, const QString& khbh = {}, const QString& clbh = {},
        const QString& zdbh = {}, QWidget* parent = nullptr);

    DataSet* qryYJ;
    QLineEdit* dbdtYJBH = nullptr;
    VehicleSearchBox* cbbCLBH = nullptr;
    CustomerSearchBox* cbbKHBH = nullptr;
    QLineEdit* dbedtJCLC = nullptr;
    QComboBox* cbbYL = nullptr;
    QLineEdit* dbedtGZMS = nullptr;
    QLineEdit* dbedtBZ = nullptr;
    QLabel* lblZT = nullptr; // signed, and the order it turned into
    QTableWidget* tblJC = nullptr; // the checklist
    CarOutlineView* imgCL = nullptr; // the outline with its marks
    QRadioButton* rbHH = nullptr;
    QRadioButton* rbAX = nullptr;
    QRadioButton* rbPS = nullptr;
    QListWidget* lstZP = nullptr; // the photos' thumbnails
    QPushButton* btnTJZP = nullptr;
    QPushButton* btnSCZP = nullptr;
    QToolButton* BtnPrint = nullptr;
    QMenu* pmPrint = nullptr;
    QAction* dxbrPrint = nullptr;
    QAction* dxbrPreview = nullptr;
    QToolButton* btnQZ = nullptr; // 客户签字
    QToolButton* btnZWX = nullptr; // 转维修单
    QToolButton* btnSZ = nullptr; // the checklist's items

    void btnCancelClick() override;
    void btnTJZPClick();
    // Adds the files as photos, each told apart when refused; what the file dialog would hand in.
    void addPhotos(const QStringList& files);
    void btnSCZPClick();
    void btnQZClick();
    void btnZWXClick();
    void btnSZClick();
    void printIntake(bool preview);

    // Opens an order in the order editor with what the intake holds. The program sets it at start-up.
    using OrderStarter = std::function<void(QWidget* parent, const IntakeOrderStart& start)>;
    static void setOrderStarter(OrderStarter starter);
    // Asks for photo files; tests answer without a dialog.
    using FileAsker = std::function<QStringList(QWidget* parent)>;
    static void setFileAsker(FileAsker asker);

protected:
    QWidget* firstEditor() const override;
    void afterAppend() override;
    bool saveRecord() override;
    Rights::Action deleteAction() const override { return Rights::Action::DeleteOrder; }
    void dsDataChange() override;
    void dsStateChange() override;

private:
    void showParts();
    void showChecks(const QVector<Intake::Check>& checks);
    QVector<Intake::Check> typedChecks() const;
    void showPhotos();
    void follow();
    void reshow(qint64 id);
    QString currentNumber() const;
    bool isSigned() const;

    QString m_khbh;
    QString m_clbh;
    QString m_zdbh;
    QString m_shownFor; // the intake whose parts are shown
    bool m_loading = false;
};

// The checklist's items, one a line, as the shop edits them.
class TfrmYJSZ : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmYJSZ(QWidget* parent = nullptr);
    QPlainTextEdit* memJCXM;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    void btnOKClick();
};
