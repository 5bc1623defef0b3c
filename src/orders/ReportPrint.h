#pragma once

#include "orders/ReportEngine.h"

#include <QString>
#include <functional>
#include <memory>

class QPageLayout;
class QPainter;
class QRectF;
class QPrinter;
class QWidget;

// Putting a filled template on paper (or a preview page, or a PDF file).
namespace ReportPrint
{

// Paper, orientation and margins of the template on the printer.
void applyPageSetup(QPrinter* printer, const Report::PageSetup& page);
// Lays the document out on the printer's page and paints every page, nothing added (no page numbers).
// False when the printer cannot be opened.
bool paintPages(const QString& html, QPrinter* printer);
// The numbers (amounts, quantities, dates) that the document breaks over more than one line in their
// table cell on this printer's page, as printed: "12,000.01" when its column is too narrow.
QStringList wrappedNumbers(const QString& html, QPrinter* printer);
// "WX_202101290001.pdf": a file name suggested for an order; nothing in it may leave the chosen folder.
QString pdfFileName(const QString& zdbh);
// The document as a PDF file with the given page layout.
bool exportPdf(const QString& html, const QPageLayout& layout, const QString& path, QString* error);

// A drawing made where a document has <img src="picture:NAME" width=.. height=..>: it paints into the box
// with the page's own painter, so a printer or a PDF gets lines and text at its own resolution, not
// pixels. Replaces what was set under the name; an empty one removes it (its owner going away).
using Drawing = std::function<void(QPainter* painter, const QRectF& box)>;
void setPicture(const QString& name, const Drawing& drawing);

// The default printer; nullptr when none is installed. Tests hand in a PDF printer or none.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
void setPrinterFactory(PrinterFactory factory); // empty: the system's default printer
std::unique_ptr<QPrinter> defaultPrinter();
// Where the preview saves a PDF; empty: cancelled. Tests answer without a file dialog.
using PathAsker = std::function<QString(QWidget* parent, const QString& suggested)>;
void setPdfPathAsker(PathAsker asker); // empty: a file dialog
QString askPdfPath(QWidget* parent, const QString& suggested);

// Shows the filled template in the print preview with an extra "save as PDF" action.
void preview(const QString& html, const Report::PageSetup& page, const QString& pdfName, QWidget* parent,
    const QString& title = QStringLiteral("维修单打印预览"));

} // namespace ReportPrint
