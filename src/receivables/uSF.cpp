/*
 * Runs the collection dialog for the order in gZDBH and supplies the order line that the repayment
 * dialog shows too. FormCreate loads the total and any booking deposit; after that the receivable,
 * discount and received fields recalculate one another from the total in gHJJE, and PaymentRows
 * divides the received amount among the methods. A member card can supply a discount, which takes
 * the same path as a typed one. 确定 gathers everything into a Receivables::Collection, checks it
 * and passes it to commit. Results are also left in globals such as gSKZT, gQKJE and gOK, which
 * the next dialog overwrites.
 */
#include "receivables/uSF.h"

#include "core/DataSet.h"
#include "ui/KeyFilter.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "ui/MoneyEdit.h"
#include "receivables/PaymentRows.h"
#include "receivables/Receivables.h"
#include "ui/Controls.h"
#include "cards/CardLogic.h"
#include "core/Clock.h"

#include <QLineEdit>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

// Builds a label, owned by the parent, with the order's number, customer and plate. If the query
// fails or finds no order, the number is still shown and the other two stay blank.
QLabel* makeOrderLine(const QString& zdbh, QWidget* parent)
{
    auto* line = new QLabel(parent);
    line->setObjectName(QStringLiteral("lblDD"));
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DataSet order;
    const Receivables::Statement sql = Receivables::orderSummaryStatement(zdbh);
    QString customer, plate;
    if (OpenQuery(order, sql.sql, sql.params) && !order.isEmpty()) {
        customer = order.text(QStringLiteral("KHMC"));
        plate = order.text(QStringLiteral("CPHM"));
    }
    // The three values go in by one arg() call, so a percent sign followed by a digit in a
    // customer's name is not taken for a placeholder.
    line->setText(QStringLiteral("维修编号：%1　　客户：%2　　车牌：%3").arg(zdbh, customer, plate));
    return line;
}

TfrmSF::TfrmSF(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSF"));
    setWindowTitle(QStringLiteral("收费"));
    qryWX = new DataSet(this);
    qryWX->setObjectName(QStringLiteral("qryWX"));
    qryWX->setTable(QStringLiteral("WX"));
    qryFKFS = new DataSet(this);
    qryFKFS->setObjectName(QStringLiteral("qryFKFS"));

    lblDD = makeOrderLine(gZDBH, this);
    lblHJ = makeCaption("合计：", "lblHJ", this);
    lblZJJE = new QLabel(this);
    lblZJJE->setObjectName(QStringLiteral("lblZJJE"));
    // Style sheets, so that the skin's font rule does not undo them.
    lblZJJE->setStyleSheet(QStringLiteral("color: #1f4fbf; font-weight: bold; font-size: 16pt;"));
    lblHJ->setStyleSheet(QStringLiteral("font-size: 13pt;"));

    lblYS = makeCaption("应收", "lblYS", this);
    dtYSJE = makeMoneyEdit("dtYSJE", this);
    lblYH = makeCaption("优惠", "lblYH", this);
    dtYHJE = makeMoneyEdit("dtYHJE", this);
    lblSS = makeCaption("实收", "lblSS", this);
    dtSSJE = makeMoneyEdit("dtSSJE", this);
    lblQK = new QLabel(this);
    lblQK->setObjectName(QStringLiteral("lblQK"));
    lblQK->setStyleSheet(QStringLiteral("color: #d01010;"));
    lblSY = makeCaption("收银金额", "lblSY", this);
    dtSYJE = makeMoneyEdit("dtSYJE", this);
    lblZL = makeCaption("找零金额", "lblZL", this);
    dtZLJE = makeMoneyEdit("dtZLJE", this);
    // Worked out, never typed.
    Controls::setAlwaysReadOnly(dtZLJE);
    dtZLJE->setFocusPolicy(Qt::NoFocus);
    m_rows = new PaymentRows(QStringLiteral("cbbFKSBH"), this);
    // As in the repayment dialog, these point at controls made by PaymentRows, which keeps the
    // amounts behind them in step.
    lblFKFS = m_rows->lbl[0];
    cbbFKSBH = m_rows->cbb[0];
    dtFKJE = m_rows->dt[0];
    cbbFKSBH2 = m_rows->cbb[1];
    dtFKJE2 = m_rows->dt[1];
    cbbFKSBH3 = m_rows->cbb[2];
    dtFKJE3 = m_rows->dt[2];
    lblHYKH = makeCaption("会员卡号", "lblHYKH", this);
    dtHYKH = new QLineEdit(this);
    dtHYKH->setObjectName(QStringLiteral("dtHYKH"));
    lblHYYE = new QLabel(this);
    lblHYYE->setObjectName(QStringLiteral("lblHYYE"));
    lblHYYE->setStyleSheet(QStringLiteral("color: #1f4fbf;"));
    chSK = new QCheckBox(QStringLiteral("打印"), this);
    chSK->setObjectName(QStringLiteral("chSK"));
    chSJ = new QCheckBox(QStringLiteral("打印收据"), this);
    chSJ->setObjectName(QStringLiteral("chSJ"));
    btnQD = new QPushButton(QStringLiteral("确定"), this);
    btnQD->setObjectName(QStringLiteral("btnQD"));
    btnQX = new QPushButton(QStringLiteral("取消"), this);
    btnQX->setObjectName(QStringLiteral("btnQX"));
    for (QPushButton* b : { btnQD, btnQX }) {
        // Keeps Qt from clicking a button by itself when Enter is pressed in a field.
        b->setAutoDefault(false);
        b->setMinimumSize(80, 30);
    }


    auto* totalLine = new QHBoxLayout;
    totalLine->addWidget(lblHJ);
    totalLine->addWidget(lblZJJE);
    totalLine->addStretch(1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->addWidget(lblYS, 0, 0);
    grid->addWidget(dtYSJE, 0, 1);
    grid->addWidget(lblYH, 0, 2);
    grid->addWidget(dtYHJE, 0, 3);
    grid->addWidget(lblSS, 1, 0);
    grid->addWidget(dtSSJE, 1, 1);
    grid->addWidget(lblQK, 1, 2, 1, 2);
    grid->addWidget(lblSY, 2, 0);
    grid->addWidget(dtSYJE, 2, 1);
    grid->addWidget(lblZL, 2, 2);
    grid->addWidget(dtZLJE, 2, 3);
    m_rows->addTo(grid, 3);
    grid->addWidget(lblHYKH, 6, 0);
    grid->addWidget(dtHYKH, 6, 1);
    grid->addWidget(lblHYYE, 6, 2, 1, 2);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chSK);
    bottom->addWidget(chSJ);
    bottom->addStretch(1);
    bottom->addWidget(btnQD);
    bottom->addWidget(btnQX);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 20, 14);
    root->setSpacing(14);
    root->addWidget(lblDD);
    root->addLayout(totalLine);
    root->addLayout(grid);
    root->addStretch(1);
    root->addLayout(bottom);

    // Top to bottom; the dialog opens on 实收, and Enter goes on from there as before.
    setTabOrder(dtYSJE, dtYHJE);
    setTabOrder(dtYHJE, dtSSJE);
    setTabOrder(dtSSJE, dtSYJE);
    setTabOrder(m_rows->chainTabs(dtSYJE), dtHYKH);
    setTabOrder(dtHYKH, btnQD);
    setTabOrder(btnQD, btnQX);
    setTabOrder(btnQX, chSK);
    setTabOrder(chSK, chSJ);

    // The amount handlers write into each other's fields. Tying them to key releases and not to
    // value changes keeps one update from setting off the next; code that sets a field must
    // therefore call the handler itself.
    connect(dtYSJE, &MoneyEdit::keyReleased, this, &TfrmSF::dtYSJEKeyUp);
    connect(dtYHJE, &MoneyEdit::keyReleased, this, &TfrmSF::dtYHJEKeyUp);
    connect(dtSSJE, &MoneyEdit::keyReleased, this, &TfrmSF::dtSSJEKeyUp);
    connect(dtSYJE, &MoneyEdit::keyReleased, this, &TfrmSF::dtSYJEKeyUp);
    connect(m_rows, &PaymentRows::changed, this, &TfrmSF::cbbFKSBHChange);
    m_rows->setTender(dtSYJE, dtZLJE);
    connect(dtHYKH, &QLineEdit::editingFinished, this, &TfrmSF::dtHYKHExit);
    connect(btnQD, &QPushButton::clicked, this, &TfrmSF::btnQDClick);
    connect(btnQX, &QPushButton::clicked, this, &TfrmSF::btnQXClick);

    KeyFilter::installSmallDialog(this, btnQD);
    FormCreate();
    // Sets the starting visibility of the card controls, which otherwise changes only when the
    // payment rows report a change.
    cbbFKSBHChange();
    dtSSJE->setFocus();
}

TfrmSF::~TfrmSF() = default;

void TfrmSF::FormCreate()
{
    gOK = false;
    // Read first: a dialog that cannot read its order must not forget the preference on closing.
    chSK->setChecked(Receivables::readPrintPreference());
    chSJ->setChecked(Receivables::readReceiptPreference());

    if (!OpenQuery(*qryWX, QStringLiteral("SELECT * FROM WX WHERE ZDBH=?"), { gZDBH }))
        return;
    gHJJE = qryWX->money(QStringLiteral("HJJE"));
    lblZJJE->setText(yuanText(gHJJE));
    // Payment in full without discount is the opening proposal, so both fields start at the
    // order's total.
    dtYSJE->setValue(gHJJE);
    dtSSJE->setValue(gHJJE);
    if (!m_rows->load())
        return;
    // The split needs its total before the deposit is placed, because first() is compared with the
    // deposit's method below.
    m_rows->setTotal(gHJJE);
    // A booking's deposit was paid already: it is part of what is received, in its own method (the
    // second one, unless it is the first's), and cash paid then is not handed over now.
    const Money deposit = std::min(qryWX->money(QStringLiteral("DJJE")), gHJJE);
    // The deposit's method is stored with the booking, so the order must have a YYBH column to
    // look it up by.
    if (deposit > Money() && qryWX->fieldIndex(QStringLiteral("YYBH")) >= 0) {
        bool ok = false;
        const QString fkbh = QueryValue(QStringLiteral("SELECT FKBH FROM YY WHERE YYBH=?"),
            { qryWX->value(QStringLiteral("YYBH")) }, &ok).toString();
        // A failed lookup or a method missing from the list gives -1; the deposit is then not
        // placed and the split stays as it was.
        const int at = ok ? m_rows->cbb[1]->findData(fkbh) : -1;
        if (at >= 0) {
            // A method may appear only once among the parts, so a deposit paid by the first method
            // gets no row of its own and stays inside that method's share.
            if (fkbh != m_rows->first()) {
                m_rows->cbb[1]->setCurrentIndex(at);
                m_rows->dt[1]->setValue(deposit);
            }
            // The method is recognised as cash by its displayed name, so renaming it in the list
            // affects this step. The deposit is reported as prepaid so that it is not expected
            // among the cash handed over now.
            if (m_rows->cbb[1]->itemText(at).contains(QStringLiteral("现金")))
                m_rows->setPrepaidCash(deposit);
            // Divides the total again now that the deposit is in place: 1000 with a deposit of 200
            // in the second row leaves 800 for the first method.
            m_rows->setTotal(gHJJE);
            lblZJJE->setText(yuanText(gHJJE) + QStringLiteral("（含预约定金%1，%2）").arg(yuanText(deposit), m_rows->cbb[1]->itemText(at)));
        }
    }
}

// Debt is receivable less received; the discount is already out of the receivable and must not be
// subtracted again.
void TfrmSF::showDebt()
{
    lblQK->setText(QStringLiteral("欠款：") + moneyText(dtYSJE->value() - dtSSJE->value()));
}

// Whatever the receivable falls short of the total becomes discount: 900 typed against 1000 gives
// a discount of 100 and 900 received. A receivable above the total makes the discount negative,
// which checkCollection refuses on 确定.
void TfrmSF::dtYSJEKeyUp()
{
    const Money receivable = dtYSJE->value();
    dtYHJE->setValue(gHJJE - receivable);
    dtSSJE->setValue(receivable);
    m_rows->setTotal(receivable);
    showDebt();
}

// The reverse of dtYSJEKeyUp: a discount of 100 on 1000 sets receivable and received to 900. Since
// received is overwritten, a part payment has to be typed after the discount.
void TfrmSF::dtYHJEKeyUp()
{
    const Money receivable = gHJJE - dtYHJE->value();
    dtYSJE->setValue(receivable);
    dtSSJE->setValue(receivable);
    m_rows->setTotal(receivable);
}

// Only the received amount is divided among the methods; the receivable stays, so 600 received of
// 900 leaves 300 owing.
void TfrmSF::dtSSJEKeyUp()
{
    m_rows->setTotal(dtSSJE->value());
    showDebt();
}

void TfrmSF::dtSYJEKeyUp()
{
    m_rows->tenderTyped();
}

// Runs when the payment rows change. The card's number and balance appear only while one of the
// methods is a member card.
void TfrmSF::cbbFKSBHChange()
{
    m_rows->showChange();
    const bool card = m_rows->usesCard();
    lblHYKH->setVisible(card);
    dtHYKH->setVisible(card);
    lblHYYE->setVisible(card);
}

void TfrmSF::dtHYKHExit()
{
    // The card's balance beside it, and its discount on the order's services and parts.
    const QString number = dtHYKH->text().trimmed();
    // editingFinished comes on Enter and again when the focus leaves. Without this test the second
    // signal would apply the discount anew and overwrite amounts typed in between.
    if (number == m_cardShown)
        return;
    m_cardShown = number;
    // Cleared before the card is read, so that a failed read does not leave the previous card's
    // balance on show.
    lblHYYE->clear();
    if (number.isEmpty())
        return;
    Cards::Card card;
    if (!Cards::readCard(number, &card))
        return;
    card.hykh = number;
    const QString reason = Cards::unusableReason(card, Clock::today());
    if (!reason.isEmpty()) {
        // The reason takes the place of the balance, and an unusable card brings no discount.
        lblHYYE->setText(reason);
        return;
    }
    lblHYYE->setText(QStringLiteral("余额：") + yuanText(card.ye));
    Money discount;
    if (Cards::orderDiscount(card, gZDBH, &discount) && !discount.isZero()) {
        // Setting the field does not count as typing, so the handler is called directly. A
        // discount of 50 on a total of 500 makes receivable and received 450.
        dtYHJE->setValue(discount);
        dtYHJEKeyUp();
        showDebt();
    }
}

void TfrmSF::btnQDClick()
{
    // The initialisers follow the member order of Collection; the empty braces are writeId, left
    // unset by this dialog.
    Receivables::Collection c { gZDBH, dtYSJE->value(), dtYHJE->value(), dtSSJE->value(), m_rows->first(), {},
        m_rows->more() };
    gFKBH = c.fkbh;
    // A number left in the box after the card method was deselected is ignored, because the box is
    // hidden then.
    gHYKH = dtHYKH->isHidden() ? QString() : dtHYKH->text().trimmed();
    gYSJE = c.ysje;
    gYHJE = c.yhje;
    gSSJE = c.ssje;
    if (const auto problem = Receivables::checkCollection(c)) {
        Messages::show(problem->message);
        // Receivable and received have their own fields here; other names are looked up among the
        // payment rows.
        if (problem->field == QLatin1String("YSJE"))
            dtYSJE->setFocus();
        else if (problem->field == QLatin1String("SSJE"))
            dtSSJE->setFocus();
        else
            m_rows->control(problem->field)->setFocus();
        return;
    }
    if (!m_rows->acceptTender(gHYKH, dtHYKH, &c.tendered, &c.change))
        return;
    // Copied only now, because acceptTender has just filled in the cash handed over and the
    // change.
    m_collection = c;
    // 900 receivable with 600 received gives status "2" and a debt of 300; 900 received gives "3"
    // and 0.
    gSKZT = Receivables::statusAfter(c);
    gQKJE = Receivables::debtAfter(c);
    gPrint = chSK->isChecked();
    // When commit refuses, the dialog stays open with its entries and gOK remains false, although
    // the other globals already hold this attempt's figures.
    if (commit && !commit(c))
        return;
    gOK = true;
    accept();
}

void TfrmSF::btnQXClick()
{
    reject();
}

void TfrmSF::FormClose()
{
    // Remembered whether the dialog was confirmed or cancelled.
    Receivables::writePrintPreference(chSK->isChecked());
    Receivables::writeReceiptPreference(chSJ->isChecked());
}

bool TfrmSF::printReceipt() const
{
    // Needs both a confirmed dialog and a ticked box; after a cancel the tick is still remembered
    // but nothing is to be printed.
    return result() == QDialog::Accepted && chSJ->isChecked();
}

// accept(), reject() and the window's close button all lead through here, which makes it the one
// place to save the boxes.
void TfrmSF::done(int result)
{
    FormClose();
    QDialog::done(result);
}
