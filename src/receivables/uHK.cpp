/*
 * Runs the repayment dialog for the order in gZDBH: it reads what is owed, takes an amount repaid
 * and an amount of bad debt, and splits the repayment over the payment methods kept by
 * PaymentRows. The constructor builds the controls, lets FormCreate load the order, and only then
 * connects the fields. Edits refresh the split and the remaining debt; 确定 gathers the figures into
 * a Receivables::Repayment, checks it and passes it to commit. Results also go out through globals
 * such as gQKJE and gOK, so a second dialog overwrites those of the first.
 */
#include "receivables/uHK.h"

#include "core/DataSet.h"
#include "ui/KeyFilter.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "ui/MoneyEdit.h"
#include "ui/RightsUi.h"
#include "receivables/PaymentRows.h"
#include "receivables/Receivables.h"
#include "ui/Controls.h"
#include <QLineEdit>
#include "receivables/uSF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmHK::TfrmHK(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmHK"));
    setWindowTitle(QStringLiteral("还款"));
    qryWX = new DataSet(this);
    qryWX->setObjectName(QStringLiteral("qryWX"));
    qryWX->setTable(QStringLiteral("WX"));
    qryFKFS = new DataSet(this);
    qryFKFS->setObjectName(QStringLiteral("qryFKFS"));

    lblDD = makeOrderLine(gZDBH, this);
    lblQKJECaption = makeCaption("欠款金额：", "lblQKJECaption", this);
    // Style sheets, so that the skin's font rule does not undo them.
    lblQKJECaption->setStyleSheet(QStringLiteral("font-size: 13pt;"));
    lblQKJE = new QLabel(this);
    lblQKJE->setObjectName(QStringLiteral("lblQKJE"));
    lblQKJE->setStyleSheet(QStringLiteral("color: #1f4fbf; font-weight: bold; font-size: 16pt;"));

    lblBCHK = makeCaption("本次还款：", "lblBCHK", this);
    dtBCHK = makeMoneyEdit("dtBCHK", this);
    lblHZ = makeCaption("坏账金额：", "lblHZ", this);
    dtHZ = makeMoneyEdit("dtHZ", this);
    applyRight(dtHZ, Rights::Action::WriteOffBadDebt); // writing debt off is the owner's
    lblSYJE = makeCaption("收银金额：", "lblSYJE", this);
    dtSYJE = makeMoneyEdit("dtSYJE", this);
    lblQKCaption = makeCaption("欠款：", "lblQKCaption", this);
    lblQK = new QLabel(this);
    lblQK->setObjectName(QStringLiteral("lblQK"));
    lblQK->setStyleSheet(QStringLiteral("color: #d01010; font-weight: bold;"));
    lblZL = makeCaption("找零金额：", "lblZL", this);
    dtZL = makeMoneyEdit("dtZL", this);
    // Worked out, never typed: shown read-only, not as an unavailable control.
    dtZL->setReadOnly(true);
    dtZL->setFocusPolicy(Qt::NoFocus);
    m_rows = new PaymentRows(QStringLiteral("cbbFKBH"), this);
    // These members only point at controls that PaymentRows made, so the dialog neither creates
    // nor deletes them itself.
    lblFKBH = m_rows->lbl[0];
    lblFKBH->setObjectName(QStringLiteral("lblFKBH"));
    cbbFKBH = m_rows->cbb[0];
    dtFKJE = m_rows->dt[0];
    cbbFKBH2 = m_rows->cbb[1];
    dtFKJE2 = m_rows->dt[1];
    cbbFKBH3 = m_rows->cbb[2];
    dtFKJE3 = m_rows->dt[2];
    lblHYKH = makeCaption("会员卡号", "lblHYKH", this);
    dtHYKH = new QLineEdit(this);
    dtHYKH->setObjectName(QStringLiteral("dtHYKH"));
    cxButton1 = new QPushButton(QStringLiteral("确定"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2 = new QPushButton(QStringLiteral("取消"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    for (QPushButton* b : { cxButton1, cxButton2 }) {
        // Inside a QDialog, Qt makes push buttons auto-default, and Enter in a field would then
        // click one. That is switched off because KeyFilter gets the confirming button below.
        b->setAutoDefault(false);
        b->setMinimumSize(80, 30);
    }

    auto* balanceLine = new QHBoxLayout;
    balanceLine->addWidget(lblQKJECaption);
    balanceLine->addWidget(lblQKJE);
    balanceLine->addStretch(1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->addWidget(lblBCHK, 0, 0);
    grid->addWidget(dtBCHK, 0, 1);
    grid->addWidget(lblHZ, 0, 2);
    grid->addWidget(dtHZ, 0, 3);
    grid->addWidget(lblSYJE, 1, 0);
    grid->addWidget(dtSYJE, 1, 1);
    grid->addWidget(lblQKCaption, 1, 2);
    grid->addWidget(lblQK, 1, 3);
    grid->addWidget(lblZL, 2, 0);
    grid->addWidget(dtZL, 2, 1);
    m_rows->addTo(grid, 3);
    // Grid rows 3 to 5 are left to the three payment methods, so the card number starts at row 6.
    grid->addWidget(lblHYKH, 6, 0);
    grid->addWidget(dtHYKH, 6, 1);

    chSJ = new QCheckBox(QStringLiteral("打印收据"), this);
    chSJ->setObjectName(QStringLiteral("chSJ"));
    // Read here and not in FormCreate, which can return early: done() writes the box back on
    // closing, and an unread box would overwrite the stored preference.
    chSJ->setChecked(Receivables::readReceiptPreference());
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chSJ);
    bottom->addStretch(1);
    bottom->addWidget(cxButton1);
    bottom->addWidget(cxButton2);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 20, 14);
    root->setSpacing(14);
    root->addWidget(lblDD);
    root->addLayout(balanceLine);
    root->addLayout(grid);
    root->addStretch(1);
    root->addLayout(bottom);

    setTabOrder(dtBCHK, dtSYJE);
    // The payment rows are chained in after the cash field, and the card number follows the last
    // of them. Bad debt comes after that, although it is drawn beside 本次还款.
    setTabOrder(m_rows->chainTabs(dtSYJE), dtHYKH);
    setTabOrder(dtHYKH, dtHZ);
    setTabOrder(dtHZ, cxButton1);
    setTabOrder(cxButton1, cxButton2);
    setTabOrder(cxButton2, chSJ);

    connect(cxButton1, &QPushButton::clicked, this, &TfrmHK::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TfrmHK::cxButton2Click);

    KeyFilter::installSmallDialog(this, cxButton1);
    FormCreate();
    // Connected after the opening values are in, so the change field starts empty.
    connect(dtBCHK, &MoneyEdit::valueChanged, this, &TfrmHK::dtHKPropertiesEditValueChanged);
    connect(dtHZ, &MoneyEdit::valueChanged, this, &TfrmHK::dtHZPropertiesEditValueChanged);
    connect(dtSYJE, &MoneyEdit::keyReleased, this, &TfrmHK::dtSYJEPropertiesEditValueChanged);
    connect(m_rows, &PaymentRows::changed, this, &TfrmHK::showCard);
    m_rows->setTender(dtSYJE, dtZL);
    // Nothing has changed in the payment rows since the connection was made, so the card number's
    // visibility is set once by hand.
    showCard();
    dtBCHK->setFocus();
}

TfrmHK::~TfrmHK() = default;

void TfrmHK::FormCreate()
{
    // Cleared first, so that a confirmation left by an earlier dialog is not taken for this one.
    gOK = false;
    // An order whose balance cannot be read owes nothing here, so no repayment can be confirmed.
    gQKYE = Money();
    if (!OpenQuery(*qryWX, QStringLiteral("SELECT QKJE FROM WX WHERE ZDBH=?"), { gZDBH }))
        return;
    gQKYE = qryWX->money(QStringLiteral("QKJE"));
    lblQKJE->setText(yuanText(gQKYE));
    // Repaying everything is the opening proposal: with 500 owed the field starts at 500 and the
    // remaining debt at 0. During construction the change handlers are not connected yet, so the
    // debt and the split are worked out by direct calls.
    dtBCHK->setValue(gQKYE);
    showDebt();
    if (m_rows->load())
        m_rows->setTotal(gQKYE);
}

void TfrmHK::showCard()
{
    m_rows->showChange();
    const bool card = m_rows->usesCard();
    lblHYKH->setVisible(card);
    dtHYKH->setVisible(card);
}

// Remaining debt is the balance less repayment and bad debt: 500 owed, 300 repaid and 50 written
// off leave 150. Too large an entry takes it below zero while typing; checkRepayment refuses that
// on 确定.
void TfrmHK::showDebt()
{
    lblQK->setText(moneyText(gQKYE - dtBCHK->value() - dtHZ->value()));
}

void TfrmHK::dtHKPropertiesEditValueChanged()
{
    // The split covers the repayment alone. If 300 is repaid and the second method carries 100,
    // the first is left with 200.
    m_rows->setTotal(dtBCHK->value());
    showDebt();
}

// Bad debt is not paid by any method, so the split among the methods stays as it is.
void TfrmHK::dtHZPropertiesEditValueChanged()
{
    showDebt();
}

void TfrmHK::dtSYJEPropertiesEditValueChanged()
{
    m_rows->tenderTyped();
}

void TfrmHK::cxButton1Click()
{
    // The order of the initialisers follows the struct's members; the empty braces stand for
    // writeId, which this dialog leaves unset.
    Receivables::Repayment r { gZDBH, gQKYE, dtBCHK->value(), dtHZ->value(), m_rows->first(), {}, m_rows->more() };
    gFKBH = r.fkbh;
    gHKJE = r.hkje;
    gHZJE = r.hzje;
    // isHidden() tells whether the box itself was hidden by showCard, whereas isVisible() would
    // also be false while the dialog is not on screen. A number typed before switching away from
    // the card method is thus not used.
    gHYKH = dtHYKH->isHidden() ? QString() : dtHYKH->text().trimmed();
    gQKJE = Receivables::debtAfter(r);
    if (const auto problem = Receivables::checkRepayment(r)) {
        Messages::show(problem->message);
        // The two amounts belong to this dialog; another field name comes from the check of the
        // parts and is looked up among the payment rows.
        if (problem->field == QLatin1String("HZJE"))
            dtHZ->setFocus();
        else if (problem->field == QLatin1String("HKJE"))
            dtBCHK->setFocus();
        else
            m_rows->control(problem->field)->setFocus();
        return;
    }
    // Fills in the cash handed over and the change, so the copy for repayment() is taken only
    // after it succeeds.
    if (!m_rows->acceptTender(gHYKH, dtHYKH, &r.tendered, &r.change))
        return;
    m_repayment = r;
    // With no commit set nothing is written here, and the caller finds the figures in repayment().
    // A failed commit returns before gOK is set, with the entries still in place.
    if (commit && !commit(r))
        return;
    gOK = true;
    accept();
}

void TfrmHK::cxButton2Click()
{
    reject();
}

void TfrmHK::done(int result)
{
    // Remembered however the dialog closes, as 收费's print box is.
    Receivables::writeReceiptPreference(chSJ->isChecked());
    QDialog::done(result);
}

bool TfrmHK::printReceipt() const
{
    // result() becomes Accepted only when the dialog closes through accept(), so this answers
    // false until then.
    return result() == QDialog::Accepted && chSJ->isChecked();
}
