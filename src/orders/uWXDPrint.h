#pragma once

#include "orders/ReportEngine.h"
#include "pos/EscPos.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class DataSet;
class QWidget;

// What is done with an order through Rep/WX.fr3; the numbers are the codes "1", "2", "3" the print
// form has always been called with.
enum class PrintMode { Print = 1, Preview = 2, Design = 3 };
QString printModeCode(PrintMode mode);
std::optional<PrintMode> printModeOf(const QString& code); // nullopt: no mode

// Prints, previews or designs the repair order `strZDBH`.
// Every caller (order editor, receivables browser, after a collection) goes through here.
void PrintOrder(const QString& strZDBH, PrintMode mode, QWidget* parent = nullptr);

// Prints the receipt slip of receipt `skbh` (a collection or a repayment) through Rep/SK.fr3 on the
// default printer.
// The receipt slip of receipt `skbh` (with the receipts taken together with it): printed, or previewed
// with its PDF. The paper is the template's own (58 or 80 mm roll, A5, A4, 241x140mm).
void PrintReceipt(const QString& skbh, QWidget* parent = nullptr, PrintMode mode = PrintMode::Print);

// After a payment is recorded (receipt `skbh`): its slip when `slip`, and the cash drawer opened when cash
// changed hands and this PC's receipt printer is set to open it. Failures are shown; the payment stays.
void AfterPayment(const QString& skbh, bool slip, QWidget* parent = nullptr);

// The shop's 收款码 (Rep/SKM.png) in receipt-printer dots for paper of `columns`; null when there is none.
EscPos::Raster payCodeRaster(int columns);

// Tests replace the printing with a recorder; an empty handler restores it.
using PrintHandler = std::function<void(const QString& strZDBH, PrintMode mode)>;
void SetPrintHandler(PrintHandler handler);

// The print form: never shown itself; holds the order's data sets and the report.
class TfrmWXDPrint : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmWXDPrint(QWidget* parent = nullptr);
    ~TfrmWXDPrint() override;

    // Fills the data sets for the order, loads the template, then prints, previews or designs.
    void WXPrint(const QString& strZDBH, PrintMode mode);
    // The same by the mode's code ("1", "2", "3"); any other code does nothing.
    void WXPrint(const QString& strZDBH, const QString& strMode);

    DataSet* qryGS = nullptr;
    DataSet* qryWX = nullptr;
    DataSet* qryWXXM = nullptr;
    DataSet* qryKH = nullptr;
    DataSet* qrySK = nullptr; // the order's receipts
    DataSet* qrySKD = nullptr; // the one receipt of a receipt slip

    // Fills the receipt and its order's data sets, loads the receipt template and prints it.
    void SKPrint(const QString& skbh, PrintMode mode = PrintMode::Print);

    const Report::Engine& engine() const { return m_engine; }
    QString templateText() const { return m_template; }

    // Rep/WX.fr3 beside the executable, unless tests point elsewhere.
    static QString templatePath();
    static void setTemplatePath(const QString& path); // empty: the default
    // Rep/SK.fr3, in the folder of the order's template.
    static QString receiptTemplatePath();

private:
    bool loadTemplate();
    void printDirect(const Report::Result& result);
    void design(const QString& strZDBH);

    friend void AfterPayment(const QString& skbh, bool slip, QWidget* parent);

    Report::Engine m_engine;
    QString m_template;
    bool m_openDrawer = false; // the receipt printer's pulse after the slip
};
