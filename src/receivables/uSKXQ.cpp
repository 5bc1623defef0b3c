/*
 * Shows one order's money figures above the list of its receipts, and reverses, prints or previews
 * the selected receipt. The constructor makes the widgets and then calls FormCreate, which runs
 * two queries on the global gZDBH: qry1 fills the labels, qrySK the grid and the footer. Reversing
 * and printing both start from the selected row and pass on its SKBH. A successful reversal runs
 * FormCreate again, so that labels, list and footer come from fresh reads, and sets m_reversed for
 * the opener. gZDBH must therefore name the same order for as long as the dialog is open.
 */
#include "receivables/uSKXQ.h"

#include "core/DataSet.h"
#include "ui/GridFooter.h"
#include "core/uSys.h"
#include "ui/FlowLayout.h"
#include "orders/uWXDPrint.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"
#include "receivables/Receivables.h"
#include "core/Messages.h"
#include "ui/RightsUi.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace
{

// Ties a field of the receipts query to its caption and its width in pixels. The caption is set
// once in the constructor, the width after each load.
struct ReceiptColumn {
    const char* field;
    const char* caption;
    int width;
};

// Looked up by field name, so the order here does not decide the order of the grid's columns. A
// field the query does not return gets no width and does no harm.
const ReceiptColumn kColumns[] = {
    { "SKBH", "收款编号", 140 },
    { "SK", "收款金额", 92 },
    { "QK", "欠款金额", 92 },
    { "HZ", "坏账金额", 92 },
    { "FKMC", "付款方式", 90 },
    { "BZ", "备注", 170 },
    { "SKSJ", "收款时间", 150 },
    { "SKLB", "收款类别", 84 },
    { "SKRBH", "收款人", 80 },
};

// Each receipt's 欠款金额 is the debt left after it: the footer shows the order's debt now under it,
// never a sum of those.
const char* const kSums[] = { "SK", "HZ" };
// Fields of qrySK declared as Money. QK belongs here although it is missing from kSums, because it
// is an amount that is shown but not added up.
const char* const kAmounts[] = { "SK", "QK", "HZ" };

// "2021-01-29 10:30:00", as every list shows it; a text that is no date is shown as stored.
QString dateTimeText(const QVariant& stored)
{
    if (stored.isNull())
        return {};
    // "2021-01-29T10:30:00" comes out as "2021-01-29 10:30:00", and a date stored without a time
    // shows 00:00:00.
    const QDateTime moment = QDateTime::fromString(stored.toString(), Qt::ISODate);
    if (!moment.isValid())
        return stored.toString();
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

TfrmSKXQ::TfrmSKXQ(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmSKXQ"));
    setWindowTitle(QStringLiteral("收款详情"));
    qry1 = new DataSet(this);
    qry1->setObjectName(QStringLiteral("qry1"));
    qrySK = new DataSet(this);
    qrySK->setObjectName(QStringLiteral("qrySK"));
    // The kinds are set before FormCreate opens the query for the first time, and are not set
    // again when a reversal reloads it.
    for (const char* f : kAmounts)
        qrySK->setFieldKind(QString::fromLatin1(f), Store::Kind::Money);
    qrySK->setFieldKind(QStringLiteral("SKSJ"), Store::Kind::DateTime);

    auto* summary = new QWidget(this);
    summary->setObjectName(QStringLiteral("pnlSummary"));
    auto* flow = new FlowLayout(summary, 22, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Caption and value share one small widget, so the flow layout wraps them to the next line
    // together. The value label is returned for FormCreate to fill; name becomes its object name.
    auto addValue = [summary, flow](const char* caption, const char* name) {
        auto* pair = new QWidget(summary);
        auto* row = new QHBoxLayout(pair);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto* c = new QLabel(QString::fromUtf8(caption) + QStringLiteral("："), pair);
        auto* v = new QLabel(pair);
        v->setObjectName(QString::fromLatin1(name));
        v->setMinimumWidth(40);
        // Lets the user copy a value such as the order number or the plate out of the dialog.
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setStyleSheet(QStringLiteral("font-weight: bold;"));
        row->addWidget(c);
        row->addWidget(v);
        flow->addWidget(pair);
        return v;
    };
    lblKHMC = addValue("客户名称", "lblKHMC");
    lblCPHM = addValue("车牌号码", "lblCPHM");
    lblBZ = addValue("备注", "lblBZ");
    lblZDSJ = addValue("维修时间", "lblZDSJ");
    lblZDBH = addValue("维修编号", "lblZDBH");
    lblSKZT = addValue("收款状态", "lblSKZT");
    lblHJJE = addValue("合计金额", "lblHJJE");
    lblYSJE = addValue("应收金额", "lblYSJE");
    lblYHJE = addValue("优惠金额", "lblYHJE");
    lblSSJE = addValue("实收金额", "lblSSJE");
    lblQKJE = addValue("欠款金额", "lblQKJE");
    lblHZJE = addValue("坏账金额", "lblHZJE");

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    setUpReadOnlyGrid(cxGrid1, qrySK->model());
    setEmptyHint(cxGrid1, QStringLiteral("此单还没有收款"));
    for (const ReceiptColumn& c : kColumns)
        qrySK->model()->setCaption(QString::fromLatin1(c.field), QString::fromUtf8(c.caption));
    cxGrid1Footer = new GridFooter(cxGrid1, this);
    cxGrid1Footer->setObjectName(QStringLiteral("cxGrid1Footer"));

    btnTC = new QPushButton(QStringLiteral("退出"), this);
    btnTC->setObjectName(QStringLiteral("btnTC"));
    // Push buttons in a QDialog are auto-default, so Enter in the reason field could press one of
    // them. Each button here turns that off.
    btnTC->setAutoDefault(false);
    btnTC->setMinimumSize(90, 32);

    auto* list = new QVBoxLayout;
    list->setSpacing(0);
    list->addWidget(cxGrid1, 1);
    list->addWidget(cxGrid1Footer);
    edtHCYY = new QLineEdit(this);
    edtHCYY->setObjectName(QStringLiteral("edtHCYY"));
    edtHCYY->setPlaceholderText(QStringLiteral("红冲原因（必填）"));
    edtHCYY->setMinimumWidth(260);
    btnHC = new QPushButton(QStringLiteral("红冲"), this);
    btnHC->setObjectName(QStringLiteral("btnHC"));
    btnHC->setAutoDefault(false);
    btnHC->setMinimumSize(90, 32);
    btnHC->setToolTip(QStringLiteral("冲销选中的收款：写入一笔负数收款，维修单回到这笔收款之前的金额和状态"));
    auto* hcCaption = new QLabel(QStringLiteral("红冲原因："), this);
    btnDYSJ = new QPushButton(QStringLiteral("打印收据"), this);
    btnDYSJ->setObjectName(QStringLiteral("btnDYSJ"));
    btnDYSJ->setAutoDefault(false);
    btnDYSJ->setMinimumSize(90, 32);
    btnDYSJ->setToolTip(QStringLiteral("按收据模板（Rep/SK.fr3）重打选中的收款"));
    btnYLSJ = new QPushButton(QStringLiteral("收据预览"), this);
    btnYLSJ->setObjectName(QStringLiteral("btnYLSJ"));
    btnYLSJ->setAutoDefault(false);
    btnYLSJ->setMinimumSize(90, 32);
    btnYLSJ->setToolTip(QStringLiteral("预览选中收款的收据，可另存为PDF"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hcCaption);
    bottom->addWidget(edtHCYY);
    bottom->addWidget(btnHC);
    bottom->addStretch(1);
    bottom->addWidget(btnYLSJ);
    bottom->addWidget(btnDYSJ);
    bottom->addWidget(btnTC);
    auto* root = new QVBoxLayout(this);
    root->addWidget(summary);
    root->addLayout(list, 1);
    root->addLayout(bottom);

    connect(btnTC, &QPushButton::clicked, this, &TfrmSKXQ::btnTCClick);
    connect(btnHC, &QPushButton::clicked, this, &TfrmSKXQ::btnHCClick);
    connect(btnDYSJ, &QPushButton::clicked, this, [this] { printSlip(PrintMode::Print); });
    connect(btnYLSJ, &QPushButton::clicked, this, [this] { printSlip(PrintMode::Preview); });
    // The reason field and the button hang on the same right, since neither is of use without the
    // other.
    for (QWidget* w : { static_cast<QWidget*>(edtHCYY), static_cast<QWidget*>(btnHC) })
        applyRight(w, Rights::Action::ReverseReceipt);

    KeyFilter::install(this, KeyFilter::Mode::List); // F5 closes; Esc does not
    resize(1080, 540); // every column whole, 收款人 included
    // Has to come last: it writes to the labels, the grid and the footer made above.
    FormCreate();
}

TfrmSKXQ::~TfrmSKXQ() = default;

// Loads or reloads everything shown for gZDBH. When the first query fails nothing on screen is
// touched; when the second fails the labels are already new, but widths and footer keep their
// former state.
void TfrmSKXQ::FormCreate()
{
    const Receivables::Statement order = Receivables::orderSummaryStatement(gZDBH);
    if (!OpenQuery(*qry1, order.sql, order.params))
        return;
    auto text = [this](const char* field) { return qry1->text(QString::fromLatin1(field)); };
    // Amounts with two decimals, as in the lists; an empty amount stays an empty label.
    auto amount = [this](const char* field) {
        const QVariant v = qry1->value(QString::fromLatin1(field));
        return v.isNull() ? QString() : moneyText(Money::fromVariant(v));
    };
    lblKHMC->setText(text("KHMC"));
    lblCPHM->setText(text("CPHM"));
    lblBZ->setText(text("BZ"));
    lblZDSJ->setText(dateTimeText(qry1->value(QStringLiteral("ZDSJ"))));
    lblZDBH->setText(text("ZDBH"));
    lblSKZT->setText(text("SKZT"));
    lblHJJE->setText(amount("HJJE"));
    lblYSJE->setText(amount("YSJE"));
    lblYHJE->setText(amount("YHJE"));
    lblSSJE->setText(amount("SSJE"));
    lblQKJE->setText(amount("QKJE"));
    lblHZJE->setText(amount("HZJE"));

    const Receivables::Statement receipts = Receivables::receiptsStatement(gZDBH);
    // qry1 has to be open by now, because the footer below takes the present debt from it.
    if (!OpenQuery(*qrySK, receipts.sql, receipts.params))
        return;
    for (const ReceiptColumn& c : kColumns) {
        // Column positions are known only once the query has run, which is why the widths are set
        // here and not beside the captions in the constructor.
        const int col = qrySK->fieldIndex(QString::fromLatin1(c.field));
        if (col >= 0)
            cxGrid1->setColumnWidth(col, c.width);
    }
    cxGrid1->horizontalHeader()->setStretchLastSection(true);

    // One total for each entry of kSums, in the same order. The size 2 and both loops must change
    // with that array. A negative receipt lowers the total: 500, 300 and -300 add up to 500.
    Money sums[2];
    for (int row = 0; row < qrySK->rowCount(); ++row)
        for (int i = 0; i < 2; ++i)
            sums[i] += Money::fromVariant(qrySK->value(row, QString::fromLatin1(kSums[i])));
    // The number of rows stands under the receipt number, and a negative receipt counts as a row
    // like the others.
    cxGrid1Footer->setText(qrySK->fieldIndex(QStringLiteral("SKBH")), QStringLiteral("共%1笔").arg(qrySK->rowCount()));
    for (int i = 0; i < 2; ++i)
        cxGrid1Footer->setText(qrySK->fieldIndex(QString::fromLatin1(kSums[i])), moneyText(sums[i]));
    // With 800 due and receipts of 500 and 200, the rows show debts of 300 and 100. The footer
    // shows 100, the order's own QKJE, where a sum would say 400.
    cxGrid1Footer->setText(qrySK->fieldIndex(QStringLiteral("QK")),
        QStringLiteral("现欠 ") + moneyText(qry1->money(QStringLiteral("QKJE"))));
}

// Checks the selection, then the reason, then asks for confirmation, and only after that writes.
// Each return before the write leaves the receipts and the typed reason as they were.
void TfrmSKXQ::btnHCClick()
{
    // The grid's current cell decides; without one, the data set's current row is taken. The range
    // check below covers an empty list and a row number that no longer exists.
    const int row = cxGrid1->currentIndex().isValid() ? cxGrid1->currentIndex().row() : qrySK->currentRow();
    if (!qrySK->isActive() || row < 0 || row >= qrySK->rowCount()) {
        Messages::show(QStringLiteral("请先选中要红冲的收款"));
        return;
    }
    // Read before the reload: afterwards the same row number may belong to another receipt, and
    // the closing message still needs this one.
    const QString skbh = qrySK->value(row, QStringLiteral("SKBH")).toString();
    if (edtHCYY->text().trimmed().isEmpty()) {
        Messages::show(QStringLiteral("红冲原因不能为空值"));
        edtHCYY->setFocus();
        return;
    }
    if (!Messages::confirmTitled(QStringLiteral("红冲"),
            QStringLiteral("确定红冲收款 %1 吗？\n将写入一笔负数收款，维修单回到这笔收款之前的金额和状态。").arg(skbh)))
        return;
    QString number;
    // On failure the reason stays in its field, so the user can try again without typing it anew.
    if (!Receivables::reverse(skbh, edtHCYY->text(), &number))
        return;
    // Set before the reload, so the opener learns of the reversal even if reading the order again
    // fails. It is never set back.
    m_reversed = true;
    edtHCYY->clear();
    FormCreate();
    Messages::info(QStringLiteral("已红冲 %1，红冲单号 %2").arg(skbh, number));
}

void TfrmSKXQ::btnDYSJClick()
{
    printSlip(PrintMode::Print);
}

// Shared by printing and preview, which differ only in mode. The row is chosen exactly as in
// btnHCClick, so the slip belongs to the same receipt that a reversal would take.
void TfrmSKXQ::printSlip(PrintMode mode)
{
    const int row = cxGrid1->currentIndex().isValid() ? cxGrid1->currentIndex().row() : qrySK->currentRow();
    if (!qrySK->isActive() || row < 0 || row >= qrySK->rowCount()) {
        Messages::show(QStringLiteral("请先选中要打印收据的收款"));
        return;
    }
    PrintReceipt(qrySK->value(row, QStringLiteral("SKBH")).toString(), this, mode);
}

void TfrmSKXQ::btnTCClick()
{
    // Closing a QDialog this way counts as rejected, even after a reversal. The opener has to ask
    // reversed() and not the dialog's result.
    close();
}
