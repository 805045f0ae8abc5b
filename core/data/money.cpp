/*
 * Implements Money's fixed-point arithmetic on signed 64-bit ten-thousandths. Every input path
 * (whole numbers, doubles, text and database variants) ends in units. Sums and differences use
 * checked builtins, while products and quotients widen to __int128 and round back through roundDiv
 * or roundDivEven. narrow turns any result outside int64 into the shared overflow error. Text
 * output rounds first, then prints digits from the integer, so no floating point enters
 * formatting.
 */
#include "core/data/money.h"

#include "core/data/database.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mx {

namespace {

using namespace Qt::StringLiterals;

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

[[noreturn]] void overflow()
{
    throw DbError(u"数值超出可计算的范围。"_s);
}

std::int64_t narrow(__int128 v)
{
    if (v > Max || v < Min)
        overflow();
    return std::int64_t(v);
}

// Rounds num/den to an integer, halves away from zero; den > 0.
std::int64_t roundDiv(__int128 num, __int128 den)
{
    const bool neg = num < 0;
    if (neg)
        num = -num;
    __int128 q = num / den;
    const __int128 r = num % den;
    // Ties round away from zero because the magnitude is rounded and the sign reapplied: -25/10
    // gives q=2 and r=5, and 2*5>=10, so q=3 and the result is -3.
    if (2 * r >= den)
        ++q;
    return narrow(neg ? -q : q);
}

std::int64_t roundDivEven(__int128 num, __int128 den)
{
    const bool neg = num < 0;
    if (neg)
        num = -num;
    __int128 q = num / den;
    const __int128 r = num % den;
    // Rounds to the nearest value, and to the even neighbour on an exact tie: 25/10 stays 2, 35/10
    // becomes 4 and 26/10 becomes 3. As in roundDiv, den must be positive.
    if (2 * r > den || (2 * r == den && (q % 2) == 1))
        ++q;
    return narrow(neg ? -q : q);
}

} // namespace

Money Money::fromInt(std::int64_t whole)
{
    return fromUnits(narrow(__int128(whole) * Scale));
}

Money Money::fromDouble(double value)
{
    // NaN and the infinities are no amount at all.
    if (!std::isfinite(value))
        overflow();
    // A value a hair off a whole ten-thousandth (every sum a REAL column holds) is that
    // ten-thousandth: the decimal text below comes to the same, without formatting it.
    const double scaled = value * double(Scale);
    // Below 9e14 the scaled value is far under 2^53, so whole is an exact integer and the int64
    // cast cannot overflow; larger values skip this shortcut.
    if (std::fabs(scaled) < 9e14) {
        const double whole = std::nearbyint(scaled);
        // Example: 0.1 + 0.2 as a double scales to about 3000.0000000000005, which is within 1e-6
        // of 3000, so 3000 units (0.3) come back directly.
        if (std::fabs(scaled - whole) < 1e-6)
            return fromUnits(std::int64_t(whole));
    }
    // Through the decimal text, so 0.1 + 0.2 stored as REAL comes back as 0.3; a value
    // beyond the range reads as too large.
    Money m;
    // Eight decimals are printed and parse rounds at the fifth, so 1.23456 becomes 12346 units.
    if (!parse(QString::number(value, 'f', 8), &m))
        overflow();
    return m;
}

bool Money::parse(const QString &text, Money *out, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    QString s = text.trimmed();
    s.remove(u',');
    if (s.isEmpty())
        return false;
    bool neg = false;
    int i = 0;
    if (s[0] == u'-' || s[0] == u'+') {
        neg = s[0] == u'-';
        i = 1;
    }
    // Digits beyond what int64 holds are still read, so "12a" stays "not a number" and a
    // long number is told apart as too large.
    __int128 whole = 0;
    bool large = false;
    int digits = 0;
    for (; i < s.size() && s[i].isDigit(); ++i, ++digits) {
        if (!large)
            whole = whole * 10 + s[i].digitValue();
        // Once whole passes Max/Scale+1 it stops accumulating, so a long digit run never overflows
        // __int128, yet the loop still consumes the digits to check the rest of the text.
        large = large || whole > Max / Scale + 1;
    }
    __int128 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        for (; i < s.size() && s[i].isDigit(); ++i, ++digits) {
            if (fracDigits < 4) {
                frac = frac * 10 + s[i].digitValue();
                ++fracDigits;
            } else if (fracDigits == 4) {
                // Only the fifth decimal decides the rounding, and later digits are consumed but
                // ignored: "1.23455" gives 12346 units, and "1.234549" gives 12345.
                roundUp = s[i].digitValue() >= 5;
                ++fracDigits;
            }
        }
    }
    // Rejects trailing characters and text with no digit at all, so "-", "." and "12a" fail
    // without setting tooLarge.
    if (i != s.size() || digits == 0)
        return false;
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    __int128 units = whole * Scale + frac + (roundUp ? 1 : 0);
    if (neg)
        units = -units;
    // The lower bound is -Max rather than Min, so every accepted value can be negated without
    // overflow.
    if (large || units > Max || units < -Max) {
        if (tooLarge)
            *tooLarge = true;
        return false;
    }
    *out = fromUnits(std::int64_t(units));
    return true;
}

Money Money::fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return fromInt(value.toLongLong());
    case QMetaType::ULongLong:
        // toLongLong would wrap values above int64's maximum, so those values are rejected first.
        if (value.toULongLong() > std::uint64_t(Max))
            overflow();
        return fromInt(value.toLongLong());
    default:
        break;
    }
    if (value.canConvert<Money>() && value.userType() == qMetaTypeId<Money>())
        return value.value<Money>();
    Money m;
    bool tooLarge = false;
    if (parse(value.toString(), &m, &tooLarge))
        return m;
    if (tooLarge)
        overflow();
    return {};
}

QString Money::toSqlText() const
{
    return toString(4);
}

QString Money::toString(int decimals) const
{
    decimals = qBound(0, decimals, 8);
    std::int64_t units = m_units;
    // Round to the wanted decimals first (halves away from zero), then print exactly.
    std::int64_t scaled; // value * 10^decimals
    // Example: units 123456 (12.3456) with 2 decimals is divided by 100 with rounding, giving
    // 1235; pow is then 100, which splits it into "12" and "35".
    if (decimals <= 4) {
        std::int64_t div = 1;
        for (int k = decimals; k < 4; ++k)
            div *= 10;
        scaled = roundDiv(units, div);
    } else {
        scaled = units; // the decimals beyond four are zeros, appended below
    }
    const int exact = std::min(decimals, 4);
    const bool neg = scaled < 0;
    // Negating in unsigned arithmetic gives the magnitude even for the most negative int64, which
    // has no positive counterpart.
    const std::uint64_t mag = neg ? 0 - std::uint64_t(scaled) : std::uint64_t(scaled);
    std::uint64_t pow = 1;
    for (int k = 0; k < exact; ++k)
        pow *= 10;
    QString s = QString::number(mag / pow);
    if (decimals > 0)
        s += u'.' + QString::number(mag % pow).rightJustified(exact, u'0') + QString(decimals - exact, u'0');
    return neg ? u'-' + s : s;
}

QString Money::toPlainString() const
{
    QString s = toString(4);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s == u"-0" ? QStringLiteral("0") : s;
}

QString Money::format(const QString &pattern) const
{
    return toString(decimalsOfFormat(pattern));
}

Money Money::operator-() const
{
    if (m_units == Min)
        overflow();
    return fromUnits(-m_units);
}

Money Money::operator+(Money o) const
{
    std::int64_t r;
    if (__builtin_add_overflow(m_units, o.m_units, &r))
        overflow();
    return fromUnits(r);
}

Money Money::operator-(Money o) const
{
    std::int64_t r;
    if (__builtin_sub_overflow(m_units, o.m_units, &r))
        overflow();
    return fromUnits(r);
}

Money Money::operator*(Money o) const
{
    // Example: 1.5 * 2.5 is 15000 * 25000 = 375000000 in __int128, and dividing by Scale gives
    // 37500 units, which is 3.75.
    return fromUnits(roundDiv(__int128(m_units) * o.m_units, Scale));
}

Money Money::operator/(Money o) const
{
    if (o.m_units == 0)
        return {};
    __int128 num = __int128(m_units) * Scale;
    __int128 den = o.m_units;
    // Moving the divisor's sign onto the numerator keeps roundDiv's den > 0 precondition.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return fromUnits(roundDiv(num, den));
}

Money Money::divideBankers(Money o) const
{
    if (o.m_units == 0)
        return {};
    __int128 num = __int128(m_units) * Scale;
    __int128 den = o.m_units;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return fromUnits(roundDivEven(num, den));
}

int decimalsOfFormat(const QString &pattern)
{
    const int dot = pattern.indexOf(u'.');
    if (dot < 0)
        return 0;
    // Everything after the first dot counts, clamped to 8: for "0.00", 4 - 1 - 1 gives 2.
    return qBound(0, int(pattern.size() - dot - 1), 8);
}

} // namespace mx
