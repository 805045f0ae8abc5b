#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>

namespace mx {

// Fixed point with four decimals: every quantity, price and amount of stock and money
// arithmetic goes through it, so sums are exact to the cent and beyond.
class Money {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units) { Money m; m.m_units = units; return m; }
    static constexpr Money fromInt(std::int64_t whole) { return fromUnits(whole * Scale); }
    // Rounds to four decimals, halves away from zero.
    static Money fromDouble(double value);
    // Parses "12", "-3.5", "1,234.5678", " 7 "; more than four decimals round half away
    // from zero. Returns false (and leaves *out alone) for text that is not a number.
    static bool parse(const QString &text, Money *out);
    // From a database value: SQLite REAL, PostgreSQL NUMERIC (text), integers, NULL (0).
    static Money fromVariant(const QVariant &value);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    // The exact decimal text with four decimals, for binding to SQL ("12.3400").
    QString toSqlText() const;
    // For binding: Database turns it into a double on SQLite (REAL column) and exact
    // text on PostgreSQL (NUMERIC).
    QVariant toVariant() const { return QVariant::fromValue(*this); }
    // Display format as the settings give it: "0." (no decimals) to "0.00000000".
    QString format(const QString &pattern) const;
    QString toString(int decimals = 2) const;
    // The exact value as a plain decimal text without trailing zeros ("12.5", "-3", "0").
    QString toPlainString() const;

    constexpr bool isZero() const { return m_units == 0; }
    constexpr Money operator-() const { return fromUnits(-m_units); }
    constexpr Money operator+(Money o) const { return fromUnits(m_units + o.m_units); }
    constexpr Money operator-(Money o) const { return fromUnits(m_units - o.m_units); }
    Money &operator+=(Money o) { m_units += o.m_units; return *this; }
    Money &operator-=(Money o) { m_units -= o.m_units; return *this; }
    // Product and quotient rounded to four decimals, halves away from zero.
    Money operator*(Money o) const;
    // Division by zero gives zero (the callers' rule: no basis, no price).
    Money operator/(Money o) const;
    // Quotient rounded to four decimals with ties to even (the cost price rule).
    Money divideBankers(Money o) const;
    constexpr auto operator<=>(const Money &) const = default;

private:
    std::int64_t m_units = 0;
};

// Decimals of a display format: "0." -> 0, "0.00" -> 2 (length minus the position of '.').
int decimalsOfFormat(const QString &pattern);

} // namespace mx

Q_DECLARE_METATYPE(mx::Money)
