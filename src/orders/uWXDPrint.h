#pragma once

#include "orders/ReportEngine.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class DataSet;
class QPageLayout;
class QPrinter;
class QWidget;

// Prints ("1"), previews ("2") or designs ("3") the repair order `strZDBH` through Rep/WX.fr3.
// Every caller (order editor, receivables browser, after a collection) goes through here.
void PrintOrder(const QString& strZDBH, const QString& strMode, QWidget* parent = nullptr);

// Tests replace the printing with a recorder; an empty handler restores it.
using PrintHandler = std::function<void(const QString& strZDBH, const QString& strMode)>;
void SetPrintHandler(PrintHandler handler);

// Putting a filled template on paper (or a preview page, or a PDF file).
namespace ReportPrint
{

// Paper, orientation and margins of the template on the printer.
void applyPageSetup(QPrinter* printer, const Report::PageSetup& page);
// Lays the document out on the printer's page and paints every page, nothing added (no page numbers).
// False when the printer cannot be opened.
bool paintPages(const QString& html, QPrinter* printer);
// "WX_202101290001.pdf": a file name suggested for an order; nothing in it may leave the chosen folder.
QString pdfFileName(const QString& zdbh);
// The document as a PDF file with the given page layout.
bool exportPdf(const QString& html, const QPageLayout& layout, const QString& path, QString* error);

} // namespace ReportPrint

// The print form: never shown itself; holds the order's data sets and the report.
class TfrmWXDPrint : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmWXDPrint(QWidget* parent = nullptr);
    ~TfrmWXDPrint() override;

    // Fills the data sets for the order, loads the template, then prints ("1"), previews ("2")
    // or designs ("3"); any other mode does nothing more.
    void WXPrint(const QString& strZDBH, const QString& strMode);

    DataSet* qryGS = nullptr;
    DataSet* qryWX = nullptr;
    DataSet* qryWXXM = nullptr;
    DataSet* qryKH = nullptr;

    const Report::Engine& engine() const { return m_engine; }
    QString templateText() const { return m_template; }

    // Rep/WX.fr3 beside the executable, unless tests point elsewhere.
    static QString templatePath();
    static void setTemplatePath(const QString& path); // empty: the default

    // The default printer; nullptr when none is installed. Tests hand in a PDF printer or none.
    using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
    static void setPrinterFactory(PrinterFactory factory); // empty: the system's default printer
    static std::unique_ptr<QPrinter> defaultPrinter();
    // Where the preview saves a PDF; empty: cancelled. Tests answer without a file dialog.
    using PathAsker = std::function<QString(QWidget* parent, const QString& suggested)>;
    static void setPdfPathAsker(PathAsker asker); // empty: a file dialog
    static QString askPdfPath(QWidget* parent, const QString& suggested);

    // Shows the filled template in the print preview with an extra "save as PDF" action.
    static void preview(const QString& html, const Report::PageSetup& page, const QString& pdfName, QWidget* parent);

private:
    bool loadTemplate();
    void printDirect(const Report::Result& result);
    void design(const QString& strZDBH);

    Report::Engine m_engine;
    QString m_template;
};
