/*
 * Shares one total between a first payment method and up to two further ones, and derives from the
 * shares what is due in cash, what goes to a member card and what change to give. The lists are
 * filled once by load(); after that setTotal() or an edit of the second or third amount recomputes
 * the first share and emits changed(). cashPart() and cardPart() both go through partOf(), so they
 * judge the same split that Receivables::paymentParts() gives when the receipts are written. The
 * tender boxes are optional and refreshed by showChange(), not by changed() inside this class.
 */
#include "receivables/PaymentRows.h"

#include "cards/CardLogic.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "ui/Controls.h"
#include "ui/MoneyEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

PaymentRows::PaymentRows(const QString& name, QWidget* parent)
    : QObject(parent)
    , m_name(name)
{
    const char* captions[] = { "付款方式", "付款方式2", "付款方式3" };
    // The first row's object names carry no suffix, the others end in 2 and 3: i = 1 gives
    // lblFKFS2 and dtFKJE2.
    for (int i = 0; i < 3; ++i) {
        const QString suffix = i == 0 ? QString() : QString::number(i + 1);
        lbl[i] = makeCaption(captions[i], qPrintable(QStringLiteral("lblFKFS") + suffix), parent);
        cbb[i] = new QComboBox(parent);
        cbb[i]->setObjectName(name + suffix);
        dt[i] = makeMoneyEdit(qPrintable(QStringLiteral("dtFKJE") + suffix), parent);
        connect(cbb[i], &QComboBox::currentIndexChanged, this, &PaymentRows::changed);
    }
    // The first share is what the others leave: worked out, shown read-only.
    Controls::setAlwaysReadOnly(dt[0]);
    dt[0]->setFocusPolicy(Qt::NoFocus);
    // Only the second and third amounts are wired back to setTotal(), which writes dt[0] alone, so
    // the recalculation does not trigger itself.
    for (int i = 1; i < 3; ++i)
        connect(dt[i], &MoneyEdit::valueChanged, this, [this] { setTotal(m_total); });
}

bool PaymentRows::load()
{
    DataSet methods;
    if (!OpenQuery(methods, QStringLiteral("SELECT FKBH, FKMC FROM FKFS ORDER BY ID ASC")))
        return false;
    // The blank entry comes first, so these two lists start on it; its empty code is what partOf()
    // skips and checkParts() refuses beside a non-zero amount.
    for (int i = 1; i < 3; ++i)
        cbb[i]->addItem(QString(), QString()); // not used
    for (int row = 0; row < methods.rowCount(); ++row)
        for (QComboBox* c : cbb)
            c->addItem(methods.value(row, 1).toString(), methods.value(row, 0));
    cbb[0]->setCurrentIndex(cbb[0]->count() > 0 ? 0 : -1);
    if (cbb[0]->count() == 0)
        cbb[0]->setPlaceholderText(QStringLiteral("未设置付款方式（主窗口“付款方式”）"));
    return true;
}

void PaymentRows::addTo(QGridLayout* grid, int row)
{
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(lbl[i], row + i, 0);
        grid->addWidget(cbb[i], row + i, 1);
        grid->addWidget(dt[i], row + i, 2, 1, 2);
    }
}

QWidget* PaymentRows::chainTabs(QWidget* before)
{
    // dt[0] is left out because it takes no focus.
    QWidget* last = before;
    for (QWidget* w : { static_cast<QWidget*>(cbb[0]), static_cast<QWidget*>(cbb[1]), static_cast<QWidget*>(dt[1]),
             static_cast<QWidget*>(cbb[2]), static_cast<QWidget*>(dt[2]) }) {
        QWidget::setTabOrder(last, w);
        last = w;
    }
    return last;
}

void PaymentRows::setTotal(Money total)
{
    // Stored before changed() goes out, since slots may ask for cashPart(), which reads it. With
    // 100 in total and 30 and 20 below, the first share becomes 50; with 80 and 40 it becomes -20,
    // which checkParts() later refuses.
    m_total = total;
    dt[0]->setValue(total - dt[1]->value() - dt[2]->value());
    emit changed();
}

QString PaymentRows::first() const
{
    return cbb[0]->currentIndex() >= 0 ? cbb[0]->currentData().toString() : QString();
}

QList<Receivables::Payment> PaymentRows::more() const
{
    // Both rows are returned even when unused, because checkParts() derives the field name from
    // the position: entry 0 is FKSBH2 and FKJE2.
    QList<Receivables::Payment> out;
    for (int i = 1; i < 3; ++i)
        out << Receivables::Payment { cbb[i]->currentIndex() >= 0 ? cbb[i]->currentData().toString() : QString(),
            dt[i]->value() };
    return out;
}

Money PaymentRows::partOf(const std::function<bool(const QString&, const QString&)>& which) const
{
    Money sum;
    for (const Receivables::Payment& p : Receivables::paymentParts(first(), m_total, more())) {
        // The lists hold the same methods, so the search stops at the first one that knows the
        // code; otherwise a share would be counted up to three times.
        for (const QComboBox* c : cbb) {
            const int i = c->findData(p.fkbh);
            if (i >= 0 && !p.fkbh.isEmpty()) {
                if (which(p.fkbh, c->itemText(i)))
                    sum += p.amount;
                break;
            }
        }
    }
    return sum;
}

Money PaymentRows::cashPart() const
{
    const Money cash = partOf([](const QString&, const QString& name) { return name.contains(QStringLiteral("现金")); });
    // Never below zero: 80 in cash with 50 prepaid leaves 30, while 50 with 80 prepaid leaves 0.
    return cash > m_prepaidCash ? cash - m_prepaidCash : Money();
}

Money PaymentRows::cardPart() const
{
    return partOf([](const QString& fkbh, const QString&) { return Cards::isCardMethod(fkbh); });
}

QWidget* PaymentRows::control(const QString& field) const
{
    for (int i = 1; i < 3; ++i) {
        if (field == QStringLiteral("FKSBH%1").arg(i + 1))
            return cbb[i];
        if (field == QStringLiteral("FKJE%1").arg(i + 1))
            return dt[i];
    }
    return cbb[0];
}

QString PaymentRows::cardRefusal(const QString& number, Money amount)
{
    if (number.trimmed().isEmpty())
        return QStringLiteral("用会员卡付款，请输入会员卡号");
    Cards::Card card;
    if (!Cards::readCard(number.trimmed(), &card))
        return QStringLiteral("会员卡 %1 读取失败").arg(number.trimmed());
    card.hykh = number.trimmed();
    const QString reason = Cards::unusableReason(card, Clock::today());
    if (!reason.isEmpty())
        return reason;
    // A balance equal to the amount is enough.
    if (card.ye < amount)
        return QStringLiteral("会员卡 %1 余额不足：余额 %2 元，要付 %3 元。请减少会员卡支付的金额，其余用别的付款方式")
            .arg(card.hykh, moneyText(card.ye), moneyText(amount));
    return {};
}

bool PaymentRows::usesCard() const
{
    // Looks at the choice alone: a card method with amount 0 counts here, though cardPart() is
    // then 0.
    for (const QComboBox* c : cbb)
        if (c->currentIndex() >= 0 && Cards::isCardMethod(c->currentData().toString()))
            return true;
    return false;
}

void PaymentRows::setTender(MoneyEdit* tendered, MoneyEdit* change)
{
    m_tendered = tendered;
    m_change = change;
    connect(tendered, &QLineEdit::editingFinished, this, &PaymentRows::showChange);
    showChange();
}

void PaymentRows::tenderTyped()
{
    m_tenderedTyped = !m_tendered->isBlank();
    updateChange(false);
}

void PaymentRows::showChange()
{
    updateChange(true);
}

void PaymentRows::updateChange(bool followCash)
{
    if (!m_tendered)
        return;
    const Money cash = cashPart();
    if (followCash && !m_tenderedTyped)
        m_tendered->setValue(cash);
    // Until something is typed this is cash less cash, so no change shows. With 70 due, 100 typed
    // gives 30, and 50 typed gives -20, which clears the box.
    const Money change = (m_tenderedTyped ? m_tendered->value() : cash) - cash;
    // Only money to hand back is shown: never a figure the customer did not give.
    if (change > Money())
        m_change->setValue(change);
    else
        m_change->clearValue();
}

bool PaymentRows::acceptTender(const QString& cardNumber, QWidget* cardBox, Money* tendered, Money* change) const
{
    const Money cash = cashPart();
    if (m_tendered->value() < cash) {
        Messages::show(QStringLiteral("收银金额 %1 元少于现金部分 %2 元，请检查收银金额！")
                           .arg(moneyText(m_tendered->value()), moneyText(cash)));
        m_tendered->setFocus();
        return false;
    }
    // A card that cannot pay is refused here, while everything typed is still in the dialog.
    const Money card = cardPart();
    if (card > Money()) {
        const QString why = cardRefusal(cardNumber, card);
        if (!why.isEmpty()) {
            Messages::show(why);
            cardBox->setFocus();
            return false;
        }
    }
    // Without a cash share the caller's two values are left untouched.
    if (cash > Money()) {
        *tendered = m_tendered->value();
        *change = m_tendered->value() - cash;
    }
    return true;
}
