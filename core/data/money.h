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
    // The largest magnitude a quantity, price, amount or total may have as an input.
    static constexpr std::int64_t InputLimit = 100'000'000'000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units) { Money m; m.m_units = units; return m; }
    // Every computation below is range-checked: a result that does not fit throws DbError
    // (an overflow is an error, never a wrapped value).
    static Money fromInt(std::int64_t whole);
    // Rounds to four decimals, halves away from zero. Throws DbError for a value beyond the
    // range or not finite.
    static Money fromDouble(double value);
    // Parses "12", "-3.5", "1,234.5678", " 7 "; more than four decimals round half away
    // from zero. Returns false (and leaves *out alone) for text that is not a number, and
    // for a number too large to hold (then *tooLarge is set).
    static bool parse(const QString &text, Money *out, bool *tooLarge = nullptr);
    // From a database value: SQLite REAL, PostgreSQL NUMERIC (text), integers, NULL (0).
    // A text that is no number counts as 0; a number too large to hold throws DbError.
    static Money fromVariant(const QVariant &value);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    // Whether the magnitude is at most InputLimit.
    constexpr bool withinInputLimit() const { return m_units >= -InputLimit * Scale && m_units <= InputLimit * Scale; }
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
    Money operator-() const;
    Money operator+(Money o) const;
    Money operator-(Money o) const;
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }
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
