/*
 * Turns a filled HTML template into printed pages, a PDF file or a preview window. Each run builds
 * a fresh PrintDocument, lays it out at 96 dots per inch on the printer's printable area and, when
 * painting, scales it to the printer's own resolution. The page setup goes on the printer first; a
 * roll gets a provisional length there, which is replaced once the HTML can be measured. Direct
 * printing, PDF export and preview share one painting routine, so a change to it affects the three
 * of them. Kept between calls are the registered pictures, the printer factory and the path asker.
 */
#include "orders/ReportPrint.h"

#include "core/Messages.h"
#include "ui/Barcode.h"
#include "ui/Controls.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextObjectInterface>
#include <QTextDocument>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace ReportPrint
{

namespace
{

// Both are tested at each call of defaultPrinter and askPdfPath, so a replacement works from the
// next call on, and an empty one restores the system's behaviour.
PrinterFactory g_printerFactory;
PathAsker g_pathAsker;

// The map is created on first use, so a picture can be registered during program start without
// depending on the order in which static objects are built.
QHash<QString, Drawing>& pictures()
{
    static QHash<QString, Drawing> kept;
    return kept;
}

// A type of its own leaves ordinary images with Qt's built-in image handler; only fragments
// switched to this number reach PictureObject.
constexpr int kPictureObject = QTextFormat::UserObject + 1;

// Paints a kept picture into the box its <img> asked for.
class PictureObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    // The layout reserves this box, in 96 dpi pixels, straight from the width and height of the
    // <img>. A missing attribute counts as 0, so such a picture gets no room.
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        const QTextImageFormat image = format.toImageFormat();
        return QSizeF(image.width(), image.height());
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        // Cuts off the 8 characters of the prefix: "picture:sign" looks up "sign".
        const QString name = format.toImageFormat().name().mid(int(qstrlen("picture:")));
        const auto it = pictures().constFind(name);
        // The lookup happens at paint time, not at layout. A name removed in between leaves its
        // reserved box blank and the rest of the page where it was.
        if (it == pictures().constEnd() || !*it)
            return;
        // The drawing may change pen, font or transformation; restoring them keeps the text
        // painted after it unaffected.
        painter->save();
        (*it)(painter, rect);
        painter->restore();
    }
};

// The <img src="picture:..."> of a laid-out document become picture objects.
void installPictures(QTextDocument& doc)
{
    // Call this after setHtml, which creates the fragments, and before measuring or painting,
    // since the handler supplies the sizes the layout uses.
    bool any = false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            QTextCharFormat format = f.charFormat();
            if (!format.isImageFormat() || !format.toImageFormat().name().startsWith(QLatin1String("picture:")))
                continue;
            // The handler is registered once per document, at the first picture found, and is
            // owned by the document, so it is deleted with it.
            if (!any)
                doc.documentLayout()->registerHandler(kPictureObject, new PictureObject(&doc));
            any = true;
            format.setObjectType(kPictureObject);
            // Changing the local copy of the format does nothing to the document. It has to be
            // written back over exactly the characters of the fragment.
            QTextCursor c(&doc);
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(format);
        }
}

// Layout happens at 96 dots per inch, as CSS pixels and screen fonts expect, whatever the printer's resolution.
constexpr double kLayoutDpi = 96.0;

// Carries nothing but a resolution: 96 / 0.0254 is 3779.5, rounded to 3780 dots per metre. The
// single pixel is not painted on.
QImage layoutDevice()
{
    QImage img(1, 1, QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(kLayoutDpi / 0.0254));
    img.setDotsPerMeterY(qRound(kLayoutDpi / 0.0254));
    return img;
}

// The names are matched exactly, case included. An unknown or empty name gives A4, and so does
// "letter" with a small l.
QPageSize::PageSizeId pageSizeId(const QString& paper)
{
    static const QHash<QString, QPageSize::PageSizeId> ids
        = { { QStringLiteral("A3"), QPageSize::A3 }, { QStringLiteral("A4"), QPageSize::A4 },
              { QStringLiteral("A5"), QPageSize::A5 }, { QStringLiteral("B5"), QPageSize::B5 },
              { QStringLiteral("Letter"), QPageSize::Letter }, { QStringLiteral("Legal"), QPageSize::Legal } };
    return ids.value(paper, QPageSize::A4);
}

// Loads nothing the template names but picture files inside the Rep folder: the default document would read
// any path or URL (a device, a pipe, a file anywhere on the disk).
class PrintDocument : public QTextDocument
{
protected:
    // An empty QVariant means the resource is refused or could not be made. Style sheets and other
    // non-image types stop at the first test.
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type != QTextDocument::ImageResource)
            return {};
        // <img src="barcode:WX_202101280001">: the Code 128 symbol of the text, drawn here.
        // <img src="qrcode:WX_202101280001">: the QR code of the text, a few pixels a module.
        if (name.scheme() == QLatin1String("qrcode")) {
            // Full decoding turns percent escapes back into characters, so "qrcode:A%20B" encodes
            // "A B".
            const QImage symbol = Barcode::qrCode(name.path(QUrl::FullyDecoded), 8);
            return symbol.isNull() ? QVariant() : QVariant(symbol);
        }
        if (name.scheme() == QLatin1String("barcode")) {
            const QImage symbol = Barcode::code128(name.path(QUrl::FullyDecoded), 3, 80);
            return symbol.isNull() ? QVariant() : QVariant(symbol);
        }
        QString why;
        // A file URL is reduced to its path, and other names are passed as written.
        // Report::imageFile decides; an empty answer means the image is left out.
        const QString path = Report::imageFile(name.isLocalFile() ? name.toLocalFile() : name.toString(), &why);
        if (path.isEmpty())
            return {};
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Reads at most MaxImageBytes, which bounds the memory taken even if the file has grown
        // since its path was checked.
        return f.read(Report::MaxImageBytes);
    }
};

// A roll's page is given this name; its length is set to the content's when it is painted.
const QString kRollName = QStringLiteral("Roll");
// Only a starting length. The width, which the line breaks depend on, is already final at this
// point.
constexpr double kRollStartMm = 300;

// The layout keeps a pointer to the device, so the image must outlive the document. Callers
// declare it first, which makes it the last of the two to be destroyed. The zero margin matters
// too: Qt's default document margin would be added to the printer's margins.
void setUpDocument(QTextDocument& doc, QImage& device)
{
    doc.documentLayout()->setPaintDevice(&device);
    doc.setDocumentMargin(0);
    QFont font = doc.defaultFont();
    font.setPointSizeF(10);
    doc.setDefaultFont(Controls::withRareCharacters(font));
}

// A receipt roll is cut where the content ends: one page exactly as long as the filled template.
void fitRollToContent(const QString& html, QPrinter* printer)
{
    // Rolls are recognised by the page name that applyPageSetup gives them; other paper is left
    // untouched.
    QPageLayout layout = printer->pageLayout();
    if (layout.pageSize().name() != kRollName)
        return;
    QImage device = layoutDevice();
    PrintDocument doc;
    setUpDocument(doc, device);
    const double widthPx = printer->pageRect(QPrinter::Inch).width() * kLayoutDpi;
    if (widthPx <= 0)
        return;
    // Laid out as it will be painted, on one page longer than any receipt, then measured to its last line.
    doc.setPageSize(QSizeF(widthPx, 1000 / 25.4 * kLayoutDpi));
    doc.setHtml(html);
    installPictures(doc);
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    const double mmPx = kLayoutDpi / 25.4;
    // The trial page is 1000 / 25.4 * 96 = 3780 pixels long. Content that fits is measured to the
    // bottom of its last block; if it still runs to two pages, the search starts from the full
    // 7559 pixels.
    double contentPx = doc.pageCount() > 1 ? doc.pageSize().height() * doc.pageCount()
                                           : doc.documentLayout()->blockBoundingRect(doc.lastBlock()).bottom();
    // The last paragraph's spacing and a table kept whole can need a little more: grow until it is one page.
    for (int tries = 0; tries < 100; ++tries) {
        // The 2 mm added here are added again to the final length below, so the page that passed
        // this test has the same printable height as the one that is painted.
        doc.setPageSize(QSizeF(widthPx, contentPx + 2 * mmPx));
        if (doc.pageCount() <= 1)
            break;
        // One step is 5 mm, so 100 tries can add up to half a metre before the loop gives up.
        contentPx += 5 * mmPx;
    }
    // For example, 500 pixels of content are 132.3 mm, or 134.3 mm with the allowance. With
    // margins of 3 mm above and below, the page becomes 140.3 mm long; 40 mm is the shortest page
    // made.
    const double contentMm = contentPx / mmPx + 2;
    const double widthMm = layout.pageSize().size(QPageSize::Millimeter).width();
    const double heightMm = qMax(40.0, contentMm + m.top() + m.bottom());
    // The name is given again, so painting once more on the same printer, as the preview does,
    // still finds a roll and measures it anew. ExactMatch keeps the size from snapping to a nearby
    // standard one.
    layout.setPageSize(QPageSize(QSizeF(widthMm, heightMm), QPageSize::Millimeter, kRollName, QPageSize::ExactMatch));
    printer->setPageLayout(layout);
}

} // namespace


// Takes effect at the next painting, also for documents already laid out. Whatever the drawing
// captures must live until it is removed under the same name.
void setPicture(const QString& name, const Drawing& drawing)
{
    if (drawing)
        pictures().insert(name, drawing);
    else
        pictures().remove(name);
}

// Call this before painting or wrappedNumbers: both take the printable area from the printer, and
// a roll is known by the name set here.
void applyPageSetup(QPrinter* printer, const Report::PageSetup& page)
{
    // There are three cases: a named paper, a roll whose length follows its content, and a fixed
    // custom size, named for example "210x140mm".
    const QPageSize size = !page.isCustom() ? QPageSize(pageSizeId(page.paper))
        : page.growsWithContent()
        ? QPageSize(QSizeF(page.widthMm, kRollStartMm), QPageSize::Millimeter, kRollName, QPageSize::ExactMatch)
        : QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter,
            QStringLiteral("%1x%2mm").arg(page.widthMm).arg(page.heightMm), QPageSize::ExactMatch);
    const QPageLayout layout(size, page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(page.leftMm, page.topMm, page.rightMm, page.bottomMm), QPageLayout::Millimeter);
    printer->setPageLayout(layout);
}

// Repeats the layout of paintPages without painting. On a roll it also changes the printer's page
// length. A number broken in several cells is listed once for each, and the list is empty when the
// page has no printable area.
QStringList wrappedNumbers(const QString& html, QPrinter* printer)
{
    fitRollToContent(html, printer);
    QImage device = layoutDevice();
    PrintDocument doc;
    setUpDocument(doc, device);
    const QSizeF page = printer->pageRect(QPrinter::Inch).size() * kLayoutDpi;
    if (page.isEmpty())
        return {};
    doc.setPageSize(page);
    doc.setHtml(html);
    doc.documentLayout()->pageCount(); // lays the whole document out
    // The whole paragraph must be a number of at least two digits, with separators between:
    // "12,000.01" and "2021-01-28 10:30" match, "12 pcs" does not. A single digit cannot be
    // broken, so it need not match.
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9][0-9,.:/ -]*[0-9]$"));
    QStringList out;
    // Goes through the frames recursively. A table nested in a cell is a child frame of the outer
    // table, so the call at the end of the loop reaches it.
    std::function<void(QTextFrame*)> walk = [&](QTextFrame* frame) {
        for (QTextFrame* child : frame->childFrames()) {
            if (auto* table = qobject_cast<QTextTable*>(child))
                for (int r = 0; r < table->rows(); ++r)
                    for (int c = 0; c < table->columns(); ++c) {
                        const QTextTableCell cell = table->cellAt(r, c);
                        // cellAt gives the same cell for every position it spans. A cell over
                        // columns 0 and 1 is looked at for column 0 and skipped for column 1.
                        if (cell.row() != r || cell.column() != c)
                            continue; // the rest of a spanned cell
                        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                            // The block is invalid where the cell holds a nested frame, hence the
                            // validity test below.
                            const QTextBlock block = it.currentBlock();
                            const QString text = block.text().trimmed();
                            if (block.isValid() && block.layout() && block.layout()->lineCount() > 1
                                && number.match(text).hasMatch())
                                out << text;
                        }
                    }
            walk(child);
        }
    };
    walk(doc.rootFrame());
    return out;
}

// False also covers a page without printable area and a page that cannot be started. On a roll,
// the printer keeps the fitted page length afterwards.
bool paintPages(const QString& html, QPrinter* printer)
{
    fitRollToContent(html, printer);
    QImage device = layoutDevice();
    PrintDocument doc;
    setUpDocument(doc, device);

    // The document's page is the printer's paint rectangle, so nothing of its own (margins, page numbers)
    // is added and the template's margins are the printer's.
    const QSizeF page = printer->pageRect(QPrinter::Inch).size() * kLayoutDpi;
    if (page.isEmpty())
        return false;
    doc.setPageSize(page);
    doc.setHtml(html);
    installPictures(doc);

    QPainter p;
    if (!p.begin(printer))
        return false;
    // Converts layout pixels to device dots: at 1200 dpi the factor is 1200 / 96 = 12.5. One
    // factor serves both directions, so the proportions stay true.
    const double scale = printer->pageRect(QPrinter::DevicePixel).width() / page.width();
    p.scale(scale, scale);
    const int pages = doc.pageCount();
    for (int i = 0; i < pages; ++i) {
        // begin() has already opened the first page, so a new one is requested from the second on.
        if (i > 0 && !printer->newPage())
            return false;
        p.save();
        // The layout stacks its pages in one tall strip. With pages 1000 pixels high, the third
        // covers 2000 to 3000 and is moved up by 2000 to the top of the sheet.
        const QRectF clip(0, i * page.height(), page.width(), page.height());
        p.translate(0, -clip.top());
        p.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext ctx;
        // Lets the layout skip what lies outside the page, while the painter's clip cuts off what
        // crosses its edge.
        ctx.clip = clip;
        // Without this, the text would take the colour of the application's palette, which is
        // light in a dark theme.
        ctx.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&p, ctx);
        p.restore();
    }
    return p.end();
}

// Letters of any script, digits, "_" and "-" stay, and every other character becomes "_".
// "WX/01.2" gives "WX_01_2.pdf", so no path separator or dot of the order number survives.
QString pdfFileName(const QString& zdbh)
{
    QString s;
    for (const QChar c : zdbh)
        s += (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-')) ? c : QLatin1Char('_');
    return (s.isEmpty() ? QStringLiteral("维修单") : s) + QStringLiteral(".pdf");
}

// `error` is written on both failures and must not be null. The layout is applied as given; a roll
// in it is measured again by paintPages.
bool exportPdf(const QString& html, const QPageLayout& layout, const QString& path, QString* error)
{
    // Checked first: the PDF writer only warns on the console when it cannot open the file.
    QFile probe(path);
    // Append mode tests for write access without emptying a file that is already there. If the
    // probe created the file, it is removed again, so a failed export does not leave it behind.
    const bool existed = probe.exists();
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = probe.errorString();
        return false;
    }
    probe.close();
    if (!existed)
        probe.remove();

    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    pdf.setPageLayout(layout);
    pdf.setCreator(Messages::appTitle());
    if (!paintPages(html, &pdf)) {
        *error = QStringLiteral("无法写入PDF文件");
        return false;
    }
    return true;
}

void setPrinterFactory(PrinterFactory factory)
{
    g_printerFactory = std::move(factory);
}

// The caller owns the printer and must handle nullptr, which a factory may return as well.
std::unique_ptr<QPrinter> defaultPrinter()
{
    if (g_printerFactory)
        return g_printerFactory();
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

void setPdfPathAsker(PathAsker asker)
{
    g_pathAsker = std::move(asker);
}

QString askPdfPath(QWidget* parent, const QString& suggested)
{
    if (g_pathAsker)
        return g_pathAsker(parent, suggested);
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    return QFileDialog::getSaveFileName(
        parent, QStringLiteral("另存为PDF"), QDir(dir).filePath(suggested), QStringLiteral("PDF 文件 (*.pdf)"));
}

// Returns when the dialog is closed. The handlers below hold html, pdfName and the printer by
// reference, which works because exec() keeps this call running as long as they can fire.
void preview(const QString& html, const Report::PageSetup& page, const QString& pdfName, QWidget* parent,
    const QString& title)
{
    // Without a printer the preview still works on a PDF printer.
    std::unique_ptr<QPrinter> printer = defaultPrinter();
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
    }
    ReportPrint::applyPageSetup(printer.get(), page);

    QPrintPreviewDialog dlg(printer.get(), parent);
    dlg.setObjectName(QStringLiteral("TfrmWXDPreview"));
    dlg.setWindowTitle(title);
    dlg.setWindowFlags(dlg.windowFlags() | Qt::WindowMaximizeButtonHint);
    // A page is read best on the whole screen.
    Controls::fitToScreen(&dlg, 1400, 1000);
    dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
    // The dialog asks for this whenever it needs the pages, and each time the document is laid out
    // afresh for the printer's current page layout.
    QObject::connect(
        &dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&html](QPrinter* p) { ReportPrint::paintPages(html, p); });

    auto* actPdf = new QAction(dlg.style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("另存为PDF"), &dlg);
    actPdf->setObjectName(QStringLiteral("actExportPdf"));
    actPdf->setToolTip(QStringLiteral("另存为PDF文件"));
    // Reads the layout at the click, so a paper or orientation changed in the dialog goes into the
    // PDF too.
    QObject::connect(actPdf, &QAction::triggered, &dlg, [&dlg, &html, &pdfName, &printer]() {
        QString path = askPdfPath(&dlg, pdfName);
        if (path.isEmpty())
            return;
        // "order" becomes "order.pdf"; a name that already has a suffix is kept as typed.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".pdf");
        QString error;
        if (ReportPrint::exportPdf(html, printer->pageLayout(), path, &error))
            Messages::info(QStringLiteral("已另存为PDF文件：%1").arg(QDir::toNativeSeparators(path)));
        else
            Messages::show(QStringLiteral("无法保存PDF文件：%1\n%2").arg(QDir::toNativeSeparators(path), error));
    });
    if (auto* bar = dlg.findChild<QToolBar*>()) {
        // 打印 and 另存为PDF come first, with their names: the end of the bar may not fit the window.
        QAction* actPrint = nullptr;
        // The dialog's own action has no public accessor, so it is found by its text, translated
        // or in English. If neither matches, the action keeps its place and name.
        const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
        for (QAction* a : bar->actions())
            if (a->text() == printText || a->text() == QLatin1String("Print"))
                actPrint = a;
        // Taken before anything moves: the insertions all go in front of this one action, which
        // gives print, PDF, separator and then the rest. On an empty bar it is null, and they are
        // appended.
        QAction* first = bar->actions().value(0);
        if (actPrint) {
            actPrint->setObjectName(QStringLiteral("actPrint"));
            actPrint->setText(QStringLiteral("打印"));
            bar->insertAction(first, actPrint);
        }
        bar->insertAction(first, actPdf);
        bar->insertSeparator(first);
        for (QAction* a : { actPrint, actPdf })
            if (auto* button = a ? qobject_cast<QToolButton*>(bar->widgetForAction(a)) : nullptr)
                button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        dlg.addAction(actPdf);
    }
    dlg.exec();
}

} // namespace ReportPrint

#include "ReportPrint.moc"
