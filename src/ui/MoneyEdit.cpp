#include "ui/MoneyEdit.h"

#include <QLabel>

#include <QFocusEvent>
#include <QRegularExpression>
#include <QValidator>
#include <QTimer>

namespace
{

// Whole fen, as money is paid, and no more than Money::MaxRaw (seven digits before the point), so that
// no amount or sum of amounts can overflow. Grouping commas are typed freely and not counted.
class AmountValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        static const QRegularExpression shape(QStringLiteral("^-?[0-9]{0,7}(\\.[0-9]{0,2})?$"));
        QString plain = input;
        plain.remove(QLatin1Char(','));
        return shape.match(plain).hasMatch() ? Acceptable : Invalid;
    }
};

} // namespace

MoneyEdit::MoneyEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setValidator(new AmountValidator(this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textEdited, this, &MoneyEdit::typed);
}

void MoneyEdit::setValue(Money value)
{
    const bool changed = m_blank || value != m_value;
    m_value = value;
    m_blank = false;
    showValue();
    if (changed)
        emit valueChanged();
}

void MoneyEdit::clearValue()
{
    const bool changed = !m_blank;
    m_value = Money();
    m_blank = true;
    showValue();
    if (changed)
        emit valueChanged();
}

void MoneyEdit::typed(const QString& text)
{
    Money v;
    m_typed = true;
    m_blank = text.trimmed().isEmpty();
    // A half-typed amount ("-", ".") counts as 0 until it reads as a number.
    m_value = !m_blank && Money::parse(text, &v) ? v : Money();
    emit valueChanged();
}

void MoneyEdit::showValue()
{
    if (m_blank)
        setText(QString());
    else
        setText(hasFocus() ? m_value.toPlain() : moneyText(m_value));
}

void MoneyEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    showValue();
    // After the click has placed the cursor, so a click selects the whole amount too.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            selectAll();
    });
}

void MoneyEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    showValue();
}

void MoneyEdit::keyReleaseEvent(QKeyEvent* event)
{
    QLineEdit::keyReleaseEvent(event);
    if (!m_typed)
        return;
    m_typed = false;
    emit keyReleased();
}

QLabel* makeCaption(const char* text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

MoneyEdit* makeMoneyEdit(const char* name, QWidget* parent)
{
    auto* e = new MoneyEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(130);
    return e;
}
