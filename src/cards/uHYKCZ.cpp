/*
 * Runs one of four card operations in a single dialog whose mode is fixed at construction. The
 * constructor creates one set of fields, hides those the mode does not use, then loads the payment
 * methods and either the card types or the card worked on. A change of type or amount leads to
 * showBonus, which turns the rule text in m_bonusRules into a hint. Confirming hands the field
 * values to the matching Cards function, and the dialog is accepted once that function reports
 * success.
 */
#include "cards/uHYKCZ.h"

#include "cards/CardLogic.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "masterdata/CustomerSearch.h"
#include "ui/KeyFilter.h"
#include "ui/MoneyEdit.h"
#include "masterdata/CustomerSearchBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using MasterData::CustomerHit;

// The signals are connected before the lists and amounts are filled, so filling them can already
// run cbbKLXChange and dtJEChange. The widgets those handlers touch must therefore exist before
// the connections are made.
TfrmHYKCZ::TfrmHYKCZ(Mode mode, const QString& hykh, QWidget* parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_hykh(hykh)
{
    setObjectName(QStringLiteral("TfrmHYKCZ"));
    const char* titles[] = { "发卡", "会员卡充值", "退卡", "补卡" };
    // Indexed by the enum value, so the titles must keep the order Issue, TopUp, Refund, Replace.
    setWindowTitle(QString::fromUtf8(titles[int(mode)]));

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setStyleSheet(QStringLiteral("color: #1f4fbf;"));
    lblInfo->setWordWrap(true);
    dtHYKH = new QLineEdit(this);
    dtHYKH->setObjectName(QStringLiteral("dtHYKH"));
    dtHYKH->setMaxLength(30);
    edtKH = new CustomerSearchBox(this);
    edtKH->setObjectName(QStringLiteral("edtKH"));
    edtKH->setCaption(QStringLiteral("客户"));
    cbbKLX = new QComboBox(this);
    cbbKLX->setObjectName(QStringLiteral("cbbKLX"));
    dtJE = makeMoneyEdit("dtJE", this);
    lblZS = new QLabel(this);
    lblZS->setObjectName(QStringLiteral("lblZS"));
    lblZS->setStyleSheet(QStringLiteral("color: #c05000;"));
    cbbFKFS = new QComboBox(this);
    cbbFKFS->setObjectName(QStringLiteral("cbbFKFS"));
    dtBZ = new QLineEdit(this);
    dtBZ->setObjectName(QStringLiteral("dtBZ"));
    btnQD = new QPushButton(QStringLiteral("确定"), this);
    btnQD->setObjectName(QStringLiteral("btnQD"));
    btnQX = new QPushButton(QStringLiteral("取消"), this);
    btnQX->setObjectName(QStringLiteral("btnQX"));
    // Push buttons in a QDialog are auto-default, so Enter in a field could press one of them;
    // this turns that off.
    for (QPushButton* b : { btnQD, btnQX }) {
        b->setAutoDefault(false);
        b->setMinimumSize(80, 30);
    }

    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one captioned row and advances `row` by reference, so a field the mode leaves out
    // leaves no gap in the grid.
    auto put = [&](const char* caption, const char* name, QWidget* editor, QWidget* beside = nullptr) {
        QLabel* l = makeCaption(caption, name, this);
        l->setBuddy(editor);
        grid->addWidget(l, row, 0);
        grid->addWidget(editor, row, 1);
        if (beside)
            grid->addWidget(beside, row, 2);
        ++row;
    };
    grid->addWidget(lblInfo, row++, 0, 1, 3);
    const bool issue = mode == Mode::Issue;
    // Fields outside the mode are hidden but still created, because later code uses them without
    // asking for the mode: the final selectAll on dtJE runs for a replacement too.
    if (issue || mode == Mode::Replace)
        put(issue ? "卡号" : "新卡号", "lblHYKH", dtHYKH);
    else
        dtHYKH->hide();
    if (issue) {
        put("客户", "lblKH", edtKH);
        put("卡类型", "lblKLX", cbbKLX);
    } else {
        edtKH->hide();
        cbbKLX->hide();
    }
    if (mode != Mode::Replace) {
        put(mode == Mode::Refund ? "退款金额" : "收款金额", "lblJE", dtJE, lblZS);
        put(mode == Mode::Refund ? "退款方式" : "付款方式", "lblFKFS", cbbFKFS);
    } else {
        dtJE->hide();
        lblZS->hide();
        cbbFKFS->hide();
    }
    if (issue)
        put("备注", "lblBZ", dtBZ);
    else
        dtBZ->hide();
    grid->setColumnMinimumWidth(1, 260);
    grid->setColumnMinimumWidth(2, 150);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnQD);
    bottom->addWidget(btnQX);
    auto* root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addSpacing(8);
    root->addLayout(bottom);

    // Issuing passes the picked customer's number, not the text in the box, so m_khbh has to
    // follow both picking and clearing.
    connect(edtKH, &CustomerSearchBox::customerPicked, this, [this](const CustomerHit& hit) { m_khbh = hit.khbh; });
    connect(edtKH, &CustomerSearchBox::customerCleared, this, [this] { m_khbh.clear(); });
    connect(cbbKLX, &QComboBox::currentIndexChanged, this, &TfrmHYKCZ::cbbKLXChange);
    connect(dtJE, &MoneyEdit::valueChanged, this, &TfrmHYKCZ::dtJEChange);
    connect(btnQD, &QPushButton::clicked, this, &TfrmHYKCZ::btnQDClick);
    connect(btnQX, &QPushButton::clicked, this, &QDialog::reject);

    // Money at the desk goes through the desk's methods, never the card method itself.
    DataSet methods;
    // A NULL in HYK counts as 0, so such a method is offered. If the query fails the list stays
    // empty, and btnQDClick then passes an empty method number.
    if (OpenQuery(methods, QStringLiteral("SELECT FKBH, FKMC FROM FKFS WHERE COALESCE(HYK,0)=0 ORDER BY ID")))
        for (int r = 0; r < methods.rowCount(); ++r)
            cbbFKFS->addItem(methods.value(r, 1).toString(), methods.value(r, 0));

    Cards::Card card;
    if (issue) {
        DataSet types;
        if (OpenQuery(types, QStringLiteral("SELECT KLXBH, KLXMC, KLB FROM KLX ORDER BY ID")))
            for (int r = 0; r < types.rowCount(); ++r)
                cbbKLX->addItem(
                    QStringLiteral("%1（%2）").arg(types.value(r, 1).toString(), types.value(r, 2).toString()),
                    types.value(r, 0));
        dtHYKH->setText(Cards::suggestCardNumber());
        lblInfo->setText(cbbKLX->count() == 0 ? QStringLiteral("还没有卡类型：请先在“卡类型”中添加。")
                                              : QStringLiteral("新卡：选择客户和卡类型，收取开卡金额。"));
        // Adding the first type moves the index from -1 to 0 and so already runs this handler; the
        // direct call also covers an empty type list.
        cbbKLXChange();
    } else if (Cards::readCard(hykh, &card) && card.exists) {
        QString info = QStringLiteral("卡号 %1　%2　余额 %3 元").arg(hykh, card.klb, moneyText(card.ye));
        if (card.yxq.isValid())
            info += QStringLiteral("　有效期至 %1").arg(DateText(card.yxq));
        bool ok = false;
        m_bonusRules = QueryValue(QStringLiteral("SELECT CZGZ FROM KLX WHERE KLXBH=?"), { card.klxbh }, &ok).toString();
        if (mode == Mode::Refund) {
            // The limit is a starting value. The field stays editable, and btnQDClick passes on
            // whatever it holds at that moment.
            const Money limit = Cards::refundLimit(card);
            info += QStringLiteral("\n最多可退 %1 元；卡上余额和剩余次数全部清零，卡改为“已退”。").arg(moneyText(limit));
            dtJE->setValue(limit);
        } else if (mode == Mode::TopUp && card.klb == Cards::KindCount) {
            // Topping up a count card buys its set of counts again, so the amount starts at the
            // price of the card's type.
            const QVariant price = QueryValue(QStringLiteral("SELECT JG FROM KLX WHERE KLXBH=?"), { card.klxbh }, &ok);
            dtJE->setValue(Money::fromVariant(price));
            info += QStringLiteral("\n次卡充值：再加一份套餐次数%1。")
                        .arg(card.yxts > 0 ? QStringLiteral("，有效期顺延 %1 天").arg(card.yxts) : QString());
            m_bonusRules.clear();
        } else if (mode == Mode::Replace) {
            info += QStringLiteral("\n余额和剩余次数转到新卡，原卡停用。");
            dtHYKH->setText(Cards::suggestCardNumber());
        }
        lblInfo->setText(info);
    }

    KeyFilter::installSmallDialog(this, btnQD);
    setMinimumWidth(560);
    if (issue)
        edtKH->setFocus();
    else if (mode == Mode::Replace)
        dtHYKH->setFocus();
    else
        dtJE->setFocus();
    dtJE->selectAll();
}

TfrmHYKCZ::~TfrmHYKCZ()
{
}

// Empty when the list has no selection; the lookup in cbbKLXChange then ends in its no-type
// branch.
QString TfrmHYKCZ::currentType() const
{
    return cbbKLX->currentIndex() >= 0 ? cbbKLX->currentData().toString() : QString();
}

void TfrmHYKCZ::cbbKLXChange()
{
    // In the other modes cbbKLX is hidden and unfilled, and the rules come from the existing
    // card's type; going on would wipe them.
    if (m_mode != Mode::Issue)
        return;
    DataSet type;
    type.setFieldKind(QStringLiteral("JG"), Store::Kind::Money);
    if (!OpenQuery(type, QStringLiteral("SELECT KLB, CZGZ, JG FROM KLX WHERE KLXBH=?"), { currentType() })
        || type.isEmpty()) {
        m_bonusRules.clear();
        showBonus();
        return;
    }
    // A count card is sold at its price; a stored-value card takes what the customer pays in.
    const bool count = type.text(QStringLiteral("KLB")) == Cards::KindCount;
    // The rules are set before the amount because a changed amount leads to showBonus, which must
    // not use the previous type's rules. Choosing a type also replaces an amount already typed: a
    // count type priced 500 puts in 500, a stored-value type puts in 0.
    m_bonusRules = count ? QString() : type.text(QStringLiteral("CZGZ"));
    dtJE->setValue(count ? type.money(QStringLiteral("JG")) : Money());
    // Needed even after setValue: going from one stored-value type to another can leave the amount
    // at 0 while the rules differ.
    showBonus();
}

void TfrmHYKCZ::dtJEChange()
{
    showBonus();
}

// The hint has three states: blank when no bonus applies, the rule text in brackets while the
// amount earns nothing, and the bonus itself once it is above zero.
void TfrmHYKCZ::showBonus()
{
    QVector<Cards::BonusRule> rules;
    QString why;
    // Parsing comes last, so it is tried only on rule text that is present. Text that does not
    // parse blanks the hint, and the reason in `why` is not shown here.
    if (m_mode == Mode::Refund || m_bonusRules.isEmpty() || !Cards::parseBonusRules(m_bonusRules, &rules, &why)) {
        lblZS->clear();
        return;
    }
    const Money bonus = Cards::bonusFor(rules, dtJE->value());
    lblZS->setText(bonus.isZero() ? QStringLiteral("（%1）").arg(m_bonusRules)
                                  : QStringLiteral("赠送 %1 元").arg(moneyText(bonus)));
}

// A failed or declined operation leaves `done` false, so the dialog stays open with its entries
// for another try. m_result is set in either case and has meaning only after the dialog was
// accepted.
void TfrmHYKCZ::btnQDClick()
{
    const QString fkbh = cbbFKFS->currentIndex() >= 0 ? cbbFKFS->currentData().toString() : QString();
    bool done = false;
    switch (m_mode) {
    case Mode::Issue:
        done = Cards::issueCard({ dtHYKH->text(), m_khbh, currentType(), dtJE->value(), fkbh, dtBZ->text().trimmed() });
        m_result = dtHYKH->text().trimmed();
        break;
    case Mode::TopUp:
        done = Cards::topUp(m_hykh, dtJE->value(), fkbh);
        m_result = m_hykh;
        break;
    case Mode::Refund:
        // The && keeps the order: declining the question means Cards::refund is not called.
        done = Messages::confirmTitled(QStringLiteral("退卡"),
                   QStringLiteral("退还 %1 元并注销会员卡 %2？").arg(moneyText(dtJE->value()), m_hykh))
            && Cards::refund(m_hykh, dtJE->value(), fkbh);
        m_result = m_hykh;
        break;
    case Mode::Replace:
        done = Cards::replaceCard(m_hykh, dtHYKH->text());
        m_result = dtHYKH->text().trimmed();
        break;
    }
    if (done)
        accept();
}
