/*
 * Prints, previews or designs a repair order and prints its receipts, through free functions that
 * create a form on the stack for one job. The form opens its data sets, binds them to its report
 * engine, reads a template and passes the rendered result to a printer or a preview; for designing
 * it passes engine and text to the designer. Data has to be opened and bound before rendering. A
 * receipt for a configured receipt printer bypasses the template and is sent as bytes. The right
 * to see money is checked in the free functions, not in the form's methods, and the print handler
 * and template path are shared by all forms.
 */
#include "orders/uWXDPrint.h"

#include "core/Rights.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "ui/Barcode.h"
#include "orders/OrderReport.h"
#include "orders/ReceiptSlip.h"
#include "orders/ReportPrint.h"
#include "orders/uWXDDesign.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

namespace
{

PrintHandler g_handler;
// Empty means the usual lookup. Otherwise it names the order template, and its folder also
// supplies the receipt template and the pictures.
QString g_templatePath;

} // namespace

void SetPrintHandler(PrintHandler handler)
{
    g_handler = std::move(handler);
}

QString printModeCode(PrintMode mode)
{
    return QString::number(int(mode));
}

std::optional<PrintMode> printModeOf(const QString& code)
{
    // Codes are compared as exact text, so "1" is Print, while "01" or " 1" matches no mode.
    for (const PrintMode mode : { PrintMode::Print, PrintMode::Preview, PrintMode::Design })
        if (code == printModeCode(mode))
            return mode;
    return std::nullopt;
}

void PrintOrder(const QString& strZDBH, PrintMode mode, QWidget* parent)
{
    // The printed order carries every price and total.
    if (!Rights::check(Rights::Action::SeeMoney))
        return;
    // Comes after the check of the right, so a handler put in place is not called for a user who
    // may not see prices.
    if (g_handler) {
        g_handler(strZDBH, mode);
        return;
    }
    TfrmWXDPrint form(parent);
    form.WXPrint(strZDBH, mode);
}

// Paper of 48 or more columns gives 576 * 2 / 3 = 384 dots, narrower paper 384 * 2 / 3 = 256. The
// reason for an unusable picture is not shown: the slip simply goes out without the code.
EscPos::Raster payCodeRaster(int columns)
{
    // The shop's 收款码 as the owner saved it in Rep/, within the picture rules of the templates.
    QString why;
    const QString path = Report::imageFile(Report::templateFile(QStringLiteral("SKM.png")), &why);
    if (path.isEmpty())
        return {};
    // Two thirds of the paper's printable width: 384 dots on 58 mm, 576 on 80 mm.
    return Barcode::raster(QImage(path), (columns >= 48 ? 576 : 384) * 2 / 3);
}

void AfterPayment(const QString& skbh, bool slip, QWidget* parent)
{
    const Pos::PrinterSettings pos = Pos::settings();
    bool drawer = false;
    // The receipt is read only when this PC has a receipt printer set to open the drawer;
    // otherwise no query is made for it.
    if (pos.configured() && pos.drawerAfterCash) {
        DataSet gs, wx, wxxm, kh, receipt;
        // The drawer opens only if the data could be read and the payment was in cash. The last
        // place, for the order's receipts, stays null because only the receipt itself is tested.
        drawer = Report::openReceiptData(skbh, &receipt, { &gs, &wx, &wxxm, &kh, nullptr }) && Report::paidInCash(receipt);
    }
    // A user without the right to see money gets no slip but falls through to the code below, so
    // the drawer still opens for cash.
    if (slip && Rights::check(Rights::Action::SeeMoney)) {
        TfrmWXDPrint form(parent);
        // On the receipt printer the pulse follows the slip, in one job; a page printer leaves it to us.
        form.m_openDrawer = drawer;
        form.SKPrint(skbh, PrintMode::Print);
        // The form has taken over the pulse, and going on would send a second one.
        return;
    }
    if (drawer) {
        QString error;
        if (!Pos::send(pos, EscPos::drawerPulse(), &error))
            Messages::show(QStringLiteral("钱箱没有打开：") + error);
    }
}

void PrintReceipt(const QString& skbh, QWidget* parent, PrintMode mode)
{
    if (!Rights::check(Rights::Action::SeeMoney))
        return;
    TfrmWXDPrint form(parent);
    form.SKPrint(skbh, mode);
}

// ---------------------------------------------------------------------------------------------

TfrmWXDPrint::TfrmWXDPrint(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmWXDPrint"));
    setWindowTitle(QStringLiteral("维修单打印"));
    auto make = [this](const char* name) {
        // The form is the parent of each data set, so they are freed together with it.
        auto* ds = new DataSet(this);
        ds->setObjectName(QString::fromLatin1(name));
        return ds;
    };
    qryGS = make("qryGS");
    qryWX = make("qryWX");
    qryWXXM = make("qryWXXM");
    qryKH = make("qryKH");
    qrySK = make("qrySK");
    qrySKD = make("qrySKD");
    m_engine = Report::orderEngine();
}

TfrmWXDPrint::~TfrmWXDPrint() = default;

QString TfrmWXDPrint::templatePath()
{
    return g_templatePath.isEmpty() ? Report::templateFile(QStringLiteral("WX.fr3")) : g_templatePath;
}

// With a template path set to /a/WX.fr3, this gives /a/SK.fr3.
QString TfrmWXDPrint::receiptTemplatePath()
{
    return g_templatePath.isEmpty() ? Report::templateFile(QStringLiteral("SK.fr3"))
                                    : QFileInfo(g_templatePath).absolutePath() + QStringLiteral("/SK.fr3");
}

void TfrmWXDPrint::SKPrint(const QString& skbh, PrintMode mode)
{
    const Report::OrderQueries order { qryGS, qryWX, qryWXXM, qryKH, qrySK };
    if (!Report::openReceiptData(skbh, qrySKD, order))
        return;
    // A receipt printer, when this PC has one, prints the slip itself; a preview stays the template's.
    if (const Pos::PrinterSettings pos = Pos::settings(); pos.configured() && mode == PrintMode::Print) {
        // The slip is built straight from the data sets; neither the engine nor a template takes
        // part on this path.
        Pos::Slip slip = Report::receiptSlip(*qrySKD, order);
        if (pos.payCode)
            slip.payCode = payCodeRaster(pos.columns);
        slip.openDrawer = m_openDrawer;
        QString error;
        // A failed send is only reported. Nothing recorded is undone, and the slip can be printed
        // again later.
        if (!Pos::send(pos, Pos::receiptBytes(slip, pos), &error))
            Messages::show(error + QStringLiteral("\n\n收款已记录，小票可在收款详情中重新打印。"));
        return;
    }
    Report::setReceiptData(m_engine, *qrySKD, order);
    // Without the shop's own receipt template the one built in prints.
    const QString path
        = QFileInfo::exists(receiptTemplatePath()) ? receiptTemplatePath() : QStringLiteral(":/Rep/SK.fr3");
    QString text, why;
    if (!Report::readTemplateFile(path, &text, &why)) {
        Messages::show(QStringLiteral("无法读取收据模板：%1\n%2").arg(QDir::toNativeSeparators(path), why));
        return;
    }
    const Report::Result r = m_engine.render(text);
    // Any mode other than Preview goes to the default printer.
    if (mode == PrintMode::Preview)
        ReportPrint::preview(r.html, r.page, ReportPrint::pdfFileName(skbh), parentWidget(), QStringLiteral("收据打印预览"));
    else
        printDirect(r);
}

void TfrmWXDPrint::setTemplatePath(const QString& path)
{
    g_templatePath = path;
    // Pictures come from the folder the template lies in.
    Report::setImageFolder(path.isEmpty() ? QString() : QFileInfo(path).absolutePath());
}

bool TfrmWXDPrint::loadTemplate()
{
    // Cleared first, so that a form used twice does not print the earlier template when the file
    // has gone.
    m_template.clear();
    const QString path = templatePath();
    QFile file(path);
    // A missing file counts as success with empty text, unlike one that cannot be read. The
    // designer turns that empty text into a blank template.
    if (!file.exists())
        return true; // no template: an empty report
    QString why;
    if (!Report::readTemplateFile(path, &m_template, &why)) {
        Messages::show(QStringLiteral("无法读取打印模板：%1\n%2").arg(QDir::toNativeSeparators(path), why));
        return false;
    }
    return true;
}

void TfrmWXDPrint::WXPrint(const QString& strZDBH, const QString& strMode)
{
    if (const auto mode = printModeOf(strMode))
        WXPrint(strZDBH, *mode);
}

void TfrmWXDPrint::WXPrint(const QString& strZDBH, PrintMode mode)
{
    // The data sets are passed by position, so their order here must match the one used for
    // binding below.
    if (!Report::openOrderData(strZDBH, { qryGS, qryWX, qryWXXM, qryKH, qrySK }))
        return;
    Report::setOrderData(m_engine, { qryGS, qryWX, qryWXXM, qryKH, qrySK });
    // The designer opens even on a template that cannot be read, so that the shop can mend or replace it.
    if (!loadTemplate() && mode != PrintMode::Design)
        return;

    switch (mode) {
    case PrintMode::Print:
        printDirect(m_engine.render(m_template));
        break;
    case PrintMode::Preview: {
        const Report::Result r = m_engine.render(m_template);
        ReportPrint::preview(r.html, r.page, ReportPrint::pdfFileName(strZDBH), parentWidget());
        break;
    }
    case PrintMode::Design:
        design(strZDBH);
        break;
    }
}

// Shared by orders and receipts. The page setup comes from the rendered template and must reach
// the printer before painting begins.
void TfrmWXDPrint::printDirect(const Report::Result& result)
{
    std::unique_ptr<QPrinter> printer = ReportPrint::defaultPrinter();
    // A null printer means that no default one was found; the message points to the preview, which
    // can still save a PDF.
    if (!printer) {
        Messages::show(QStringLiteral(
            "没有找到默认打印机，无法打印。\n请先在系统中安装打印机；也可以用“预览”把维修单另存为PDF。"));
        return;
    }
    ReportPrint::applyPageSetup(printer.get(), result.page);
    if (!ReportPrint::paintPages(result.html, printer.get()))
        Messages::show(QStringLiteral("打印失败：打印机“%1”无法打开。").arg(printer->printerName()));
}

void TfrmWXDPrint::design(const QString& strZDBH)
{
    // Saved among the shop's own templates: the shipped one may lie in a folder the program cannot write.
    const QString saveTo = g_templatePath.isEmpty() ? Report::shopTemplateFile(QStringLiteral("WX.fr3")) : g_templatePath;
    // The designer keeps a reference to this form's engine, with the order's data bound to it,
    // which is what fills its live preview.
    TfrmWXDDesign designer(m_engine, m_template, saveTo, parentWidget());
    designer.setOrderNumber(strZDBH);
    // Blocks until the designer closes, so the engine outlives it. m_template keeps the old text;
    // a saved change is read from the file at the next call of WXPrint.
    designer.exec();
}
