#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>

// Exact currency: a whole number of ten-thousandths, as stored in the INTEGER money columns.
class Money
{
public:
    static constexpr qint64 Scale = 10000;
    // The most any one stored amount may be: 9,999,999.99. Sums of ten million such amounts (every order
    // of a large chain) still fit the 64-bit columns and the totals table, so no sum ever overflows.
    static constexpr qint64 MaxRaw = 99'999'999'900;

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 raw)
    {
        Money m;
        m.m_raw = raw;
        return m;
    }
    static Money fromDouble(double value); // rounded half away from zero to four decimals
    static constexpr Money fromUnits(qint64 units) { return fromRaw(units * Scale); }
    // Accepts "1234", "-12.5", "1,234.56", " 3.14159 " (more than four decimals are rounded).
    static bool parse(const QString& text, Money* out);
    // A stored value: NULL and empty become zero.
    static Money fromVariant(const QVariant& v);

    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / Scale; }
    QVariant toVariant() const { return QVariant::fromValue<qlonglong>(m_raw); }
    bool isZero() const { return m_raw == 0; }

    QString toString(int decimals = 2) const; // "1234.50"
    QString toGrouped(int decimals = 2) const; // "#,##0.00": "1,234.50"
    QString toPlain() const; // shortest exact text: "1234.5"

    constexpr Money operator+(Money o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Money operator-(Money o) const { return fromRaw(m_raw - o.m_raw); }
    constexpr Money operator-() const { return fromRaw(-m_raw); }
    Money& operator+=(Money o)
    {
        m_raw += o.m_raw;
        return *this;
    }
    Money& operator-=(Money o)
    {
        m_raw -= o.m_raw;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

    // quantity x this, exact
    Money times(qint64 quantity) const { return fromRaw(m_raw * quantity); }

private:
    qint64 m_raw = 0;
};

// Exact discount factor with fifteen decimals, stored as an INTEGER of 1e-15 units.
class Rate
{
public:
    static constexpr qint64 Scale = 1'000'000'000'000'000LL;

    static constexpr Rate fromRaw(qint64 raw)
    {
        Rate r;
        r.m_raw = raw;
        return r;
    }
    static bool parse(const QString& text, Rate* out);
    static Rate fromVariant(const QVariant& v);
    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(Scale); }
    QVariant toVariant() const { return QVariant::fromValue<qlonglong>(m_raw); }
    QString toPlain() const; // "0.9", "1", "0.125"
    constexpr auto operator<=>(const Rate&) const = default;

private:
    qint64 m_raw = 0;
};

// Exact quantity with up to two decimals (1.5 升), stored as an INTEGER of hundredths.
class Quantity
{
public:
    static constexpr qint64 Scale = 100;

    constexpr Quantity() = default;
    static constexpr Quantity fromRaw(qint64 raw)
    {
        Quantity q;
        q.m_raw = raw;
        return q;
    }
    static constexpr Quantity fromUnits(qint64 units) { return fromRaw(units * Scale); }
    // Refuses a third decimal instead of rounding it away: "1.255" is no quantity.
    static bool parse(const QString& text, Quantity* out);
    static Quantity fromVariant(const QVariant& v);
    constexpr qint64 raw() const { return m_raw; }
    QVariant toVariant() const { return QVariant::fromValue<qlonglong>(m_raw); }
    QString toPlain() const; // "1", "1.5", "2.25"
    constexpr auto operator<=>(const Quantity&) const = default;

private:
    qint64 m_raw = 0;
};

// Money a customer pays is whole fen: line amounts, and so the totals made of them, are rounded half
// away from zero to 0.01 as they are computed, so what is shown is what is stored and can be paid.
Money roundToFen(Money m);
// quantity x price, rounded to whole fen.
Money lineAmount(Quantity quantity, Money price);
// quantity x price x rate, rounded likewise.
Money applyRate(Quantity quantity, Money price, Rate rate);
// quantity x a cost of four decimals (stock value, a purchase line), rounded half away from zero to
// 1/10000: exact for whole quantities, as costs are kept.
Money costOf(Quantity quantity, Money unitCost);

// How an amount is shown on every screen, in every message and on paper: two decimals, thousands
// grouped ("1,234.50"), so a figure reads the same wherever the clerk meets it. Editors show the exact
// value while they are typed in, and the log keeps what was stored.
QString moneyText(Money m);
// The same followed by its unit, where a label or a sentence names one ("1,234.50元").
QString yuanText(Money m);

Q_DECLARE_METATYPE(Money)
