// Number formats of .xls and .xlsx cells: which are dates, and what a number looks like
// under the digit placeholders of the rest ("000000", "#,##0.00", "0%").
#include "spreadsheet/numberformat.h"

#include "spreadsheet/workbook.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace mx::sheet {

namespace {

// The sections of a code ("pos;neg;zero;text"), split outside quotes and brackets.
QStringList sections(const QString &code)
{
    // Splits at each ';' outside quotes and brackets. Quotes, brackets and escapes stay in the
    // pieces, and one piece is always returned, even for an empty code, so constFirst is safe.
    // Example: "#,##0;[Red]-#,##0" gives "#,##0" and "[Red]-#,##0".
    QStringList out;
    QString cur;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (quoted) {
            quoted = ch != u'"';
        } else if (ch == u'\\' && i + 1 < code.size()) {
            // An escaped character is copied with its backslash and skipped, so an escaped ';' or
            // quote neither splits nor opens a quote.
            cur += ch;
            cur += code.at(++i);
            continue;
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u'[') {
            ++bracket;
        } else if (ch == u']' && bracket > 0) {
            --bracket;
        } else if (ch == u';' && bracket == 0) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += ch;
    }
    out << cur;
    return out;
}

// The letters of a section that carry meaning: quoted texts, escaped and padding
// characters and bracketed parts (colours, conditions, locales) are left out; elapsed
// time brackets ([h], [mm]) keep their letters.
QString placeholders(const QString &section)
{
    QString out;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar ch = section.at(i);
        // Quoted text is skipped up to its closing quote; an unclosed quote hides the rest of the
        // section.
        if (ch == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            i = end < 0 ? section.size() : end;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            // The backslash, '_' and '*' also swallow the character after them, so the 'd' of \d
            // or the 'y' of *y never counts as a date letter.
            ++i;
        } else if (ch == u'[') {
            const qsizetype end = section.indexOf(u']', i + 1);
            const QString inner = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1).toLower();
            // A bracket survives only if it is made of one repeated h, m or s ("[h]", "[mm]").
            // "[Red]" lowers to "red", whose letters differ, and "[$¥-804]" starts with '$', so
            // both are dropped.
            if (!inner.isEmpty() && (inner.count(inner.at(0)) == inner.size())
                && (inner.at(0) == u'h' || inner.at(0) == u'm' || inner.at(0) == u's'))
                out += inner;
            i = end < 0 ? section.size() : end;
        } else {
            out += ch.toLower();
        }
    }
    return out;
}

NumberFormat::Kind classify(const QString &code)
{
    const QString first = sections(code).constFirst();
    QString p = placeholders(first);
    if (p.contains(u"general"_s))
        return NumberFormat::General;
    if (p.trimmed() == u"@"_s)
        return NumberFormat::Text;
    // AM/PM markers are removed so that their letters are not read as date or time letters.
    p.remove(u"am/pm"_s).remove(u"a/p"_s).remove(u"上午/下午"_s);
    // An exponent ("0.00E+00") is no date letter.
    for (qsizetype i = p.indexOf(u'e'); i >= 0; i = p.indexOf(u'e', i + 1)) {
        if (i + 1 < p.size() && (p.at(i + 1) == u'+' || p.at(i + 1) == u'-'))
            p[i] = u'0';
    }
    const bool date = p.contains(u'y') || p.contains(u'd') || p.contains(u'e');
    const bool time = p.contains(u'h') || p.contains(u's');
    if (date && time)
        return NumberFormat::DateTime;
    if (date)
        return NumberFormat::Date;
    if (time)
        return NumberFormat::Time;
    // This is reached only without y, d, e, h and s, so an 'm' here is a month: "mmm" is a Date,
    // while "mm:ss" was already a Time.
    if (p.contains(u'm'))
        return NumberFormat::Date; // months alone ("mmm-yy" without the year is rare, "mmmm" is a month)
    for (const QChar ch : p) {
        if (ch == u'0' || ch == u'#' || ch == u'?')
            return NumberFormat::Number;
    }
    return NumberFormat::Number;
}

// A day number as a date and time, or an invalid one before the first day or after 9999.
QDateTime serialDateTime(double serial, bool date1904)
{
    // Negative, infinite or NaN serials, and any above the bound, give an invalid value, which
    // formatNumber turns into the plain number.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return {};
    // The serial is rounded to the second before it is split, so 0.9999999 of a day carries into
    // day 1 instead of giving 23:59:59.99. Example: 1.5 gives 129600 s, which is day 1 at 43200 s,
    // 12:00.
    qint64 seconds = qint64(std::llround(serial * 86400.0));
    qint64 days = seconds / 86400;
    seconds %= 86400;
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else if (days >= 61) {
        date = QDate(1899, 12, 30).addDays(days);
    } else if (days == 60) {
        return {}; // the 29 February 1900 the 1900 date system counts but never was
    } else if (days >= 1) {
        date = QDate(1899, 12, 31).addDays(days);
    } else {
        date = QDate(1899, 12, 31); // a time of day alone
    }
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)));
}

// Puts a comma before each digit that has a multiple of three digits after it: "1234567" becomes
// "1,234,567".
QString groupThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits.at(i);
    }
    return out;
}

// The text of a number under one section of digit placeholders. Returns false for what it
// does not draw (fractions): the caller shows the written form then.
bool drawSection(double v, const QString &section, bool withMinus, QString *out)
{
    // Tokens: placeholders and the literal texts between them.
    struct Token {
        QChar placeholder; // '0', '#', '?', '.', ',', '%', 'E', or null for literal
        QString text;
    };
    QList<Token> tokens;
    // Adjacent literals merge, so no two literal tokens stand next to each other.
    auto literal = [&](const QString &t) {
        if (!tokens.isEmpty() && tokens.constLast().placeholder.isNull())
            tokens.last().text += t;
        else
            tokens.append(Token{QChar(), t});
    };
    QString exponentSign;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar ch = section.at(i);
        if (ch == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            literal(section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1));
            i = end < 0 ? section.size() : end;
        } else if (ch == u'\\') {
            if (i + 1 < section.size())
                literal(section.at(++i));
        } else if (ch == u'_') {
            // '_' reserves the width of the next character: that character is skipped and a space
            // drawn instead.
            ++i;
            literal(u" "_s);
        } else if (ch == u'*') {
            ++i;
        } else if (ch == u'[') {
            const qsizetype end = section.indexOf(u']', i + 1);
            const QString inner = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            if (inner.startsWith(u'$')) // a currency and locale: [$¥-804]
                literal(inner.mid(1).section(u'-', 0, 0));
            i = end < 0 ? section.size() : end;
        } else if (ch == u'0' || ch == u'#' || ch == u'?' || ch == u'.' || ch == u',' || ch == u'%') {
            tokens.append(Token{ch, {}});
        } else if ((ch == u'E' || ch == u'e') && i + 1 < section.size()
                   && (section.at(i + 1) == u'+' || section.at(i + 1) == u'-')) {
            // "E+" or "e-" becomes one 'E' token, and its sign is remembered; an 'e' without a
            // sign falls through to a literal.
            exponentSign = section.at(++i);
            tokens.append(Token{QChar(u'E'), {}});
        } else if (ch == u'/') {
            return false;
        } else {
            literal(ch);
        }
    }
    if (section.contains(u"general"_s, Qt::CaseInsensitive))
        return false;

    // The layout: integer placeholders, decimals, thousands, scaling, percent, exponent.
    int dot = -1, exponent = -1, firstDigit = -1, lastIntDigit = -1;
    // For "#,##0.00" (tokens # , # # 0 . 0 0) these loops find dot 5, firstDigit 0 and
    // lastIntDigit 4, with no exponent.
    for (int i = 0; i < tokens.size(); ++i) {
        const QChar p = tokens.at(i).placeholder;
        if (p == u'.' && dot < 0 && exponent < 0)
            dot = i;
        else if (p == u'E' && exponent < 0)
            exponent = i;
        else if ((p == u'0' || p == u'#' || p == u'?') && firstDigit < 0)
            firstDigit = i;
        if ((p == u'0' || p == u'#' || p == u'?') && dot < 0 && exponent < 0)
            lastIntDigit = i;
    }
    double x = std::fabs(v);
    bool grouping = false;
    int decimals = 0, minDecimals = 0;
    for (int i = 0; i < tokens.size(); ++i) {
        const QChar p = tokens.at(i).placeholder;
        // Each '%' multiplies by 100 and becomes a literal, so "0%" shows 0.25 as "25%".
        if (p == u'%') {
            x *= 100;
            tokens[i] = Token{QChar(), u"%"_s}; // drawn where it stands
        } else if (p == u',' && (dot < 0 || i < dot) && (exponent < 0 || i < exponent)) {
            // In the integer part, a comma after the last digit placeholder divides by a thousand
            // ("0," shows 12345 as "12"). A comma between placeholders turns on grouping, and one
            // before the first digit does neither.
            if (i > lastIntDigit) {
                x /= 1000; // a comma after the last digit scales by a thousand
            } else if (i > firstDigit) {
                grouping = true;
            }
            tokens[i].placeholder = QChar(u'\x01'); // drawn by grouping, or not at all
        } else if ((p == u'0' || p == u'#' || p == u'?') && dot >= 0 && i > dot && (exponent < 0 || i < exponent)) {
            // minDecimals is the position of the last '0' or '?', the digits kept even when zero:
            // "0.0#" gives decimals 2 and minDecimals 1.
            ++decimals;
            if (p != u'#')
                minDecimals = decimals;
        }
    }
    if (firstDigit < 0) { // no digits at all: the literals alone
        // The zero section "-" of format 41 shows 0 as "-" through this path.
        QString s;
        for (const Token &t : tokens) {
            if (t.placeholder.isNull())
                s += t.text;
        }
        *out = (withMinus && v < 0 ? u"-"_s : QString()) + s;
        return true;
    }
    int exp10 = 0;
    if (exponent >= 0 && x != 0) {
        int intPlaces = 0;
        for (int i = 0; i < (dot >= 0 ? dot : exponent); ++i) {
            const QChar p = tokens.at(i).placeholder;
            intPlaces += (p == u'0' || p == u'#' || p == u'?') ? 1 : 0;
        }
        // The exponent leaves as many integer digits as there are integer placeholders, at least
        // one. For example, 12345 under "0.00E+00" gives exp10 4 and x 1.2345, which draws
        // "1.23E+04".
        exp10 = int(std::floor(std::log10(x))) - std::max(intPlaces, 1) + 1;
        x /= std::pow(10.0, exp10);
    }
    // Rounding happens once, so a carry (9.996 under "0.00" becomes "10.00") reaches the integer
    // digits.
    const QString fixed = QString::number(x, 'f', decimals);
    QString intDigits = fixed.section(u'.', 0, 0);
    QString fraction = fixed.section(u'.', 1);
    // An integer part of zero counts as no digits, so 0.5 draws ".50" under "#.00" and "0.50"
    // under "0.00".
    if (intDigits == u"0"_s)
        intDigits.clear();
    // Trailing zeros beyond minDecimals are dropped: 1.5 under "0.0#" rounds to "1.50" and draws
    // "1.5".
    while (fraction.size() > minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);

    // Integer part, right to left: each placeholder takes a digit; the leftmost takes the
    // rest; '0' pads with zeros, '?' with spaces, '#' with nothing.
    const int intEnd = dot >= 0 ? dot : (exponent >= 0 ? exponent : int(tokens.size()));
    QString left;
    int placesLeft = 0;
    for (int i = 0; i < intEnd; ++i) {
        const QChar p = tokens.at(i).placeholder;
        placesLeft += (p == u'0' || p == u'#' || p == u'?') ? 1 : 0;
    }
    // With grouping, zeroPad ('0' placeholders) is the least digit count: 0.5 under "#,##0.00"
    // pads the empty integer to "0".
    int zeroPad = 0;
    for (int i = 0; i < intEnd; ++i)
        zeroPad += tokens.at(i).placeholder == u'0' ? 1 : 0;
    if (grouping) {
        QString digits = intDigits;
        while (digits.size() < zeroPad)
            digits.prepend(u'0');
        QString s;
        // Integer literals keep their order, and the whole grouped number is drawn at the last
        // integer placeholder; 1234.5 under "#,##0.00" gives "1,234".
        for (int i = 0; i < intEnd; ++i) {
            if (tokens.at(i).placeholder.isNull())
                s += tokens.at(i).text;
            else if (i == lastIntDigit || (lastIntDigit < 0 && i == firstDigit))
                s += groupThousands(digits);
        }
        left = s;
    } else {
        qsizetype d = intDigits.size();
        // Right to left, each placeholder takes one digit, and the leftmost (placesLeft reaching
        // 0) takes the rest: "000000" draws 42 as "000042", and "0" draws 12345 whole.
        for (int i = intEnd - 1; i >= 0; --i) {
            const Token &t = tokens.at(i);
            const QChar p = t.placeholder;
            if (p.isNull()) {
                left.prepend(t.text);
            } else if (p == u'0' || p == u'#' || p == u'?') {
                --placesLeft;
                if (placesLeft == 0 && d > 0) {
                    left.prepend(intDigits.left(d));
                    d = 0;
                } else if (d > 0) {
                    left.prepend(intDigits.at(--d));
                } else if (p == u'0') {
                    left.prepend(u'0');
                } else if (p == u'?') {
                    left.prepend(u' ');
                }
            }
        }
    }
    // Decimals left to right, then what follows them.
    QString right;
    qsizetype f = 0;
    const int decEnd = exponent >= 0 ? exponent : int(tokens.size());
    for (int i = dot >= 0 ? dot : decEnd; i < decEnd; ++i) {
        const Token &t = tokens.at(i);
        const QChar p = t.placeholder;
        if (p.isNull())
            right += t.text;
        else if (p == u'.')
            right += u'.';
        else if (p == u'0' || p == u'#' || p == u'?') {
            // Past the kept fraction digits, '?' draws a space and '#' nothing; a '0' never falls
            // past them, since trimming stops at minDecimals.
            if (f < fraction.size())
                right += fraction.at(f++);
            else if (p == u'?')
                right += u' ';
        }
    }
    if (exponent >= 0) {
        int expDigits = 0;
        QString tail;
        for (int i = exponent + 1; i < tokens.size(); ++i) {
            const QChar p = tokens.at(i).placeholder;
            if (p == u'0' || p == u'#' || p == u'?')
                ++expDigits;
            else if (p.isNull())
                tail += tokens.at(i).text;
        }
        // The exponent is zero-padded to the count of its placeholders, at least one; only
        // literals after 'E' follow it.
        QString e = QString::number(std::abs(exp10)).rightJustified(std::max(expDigits, 1), u'0');
        right += u'E' + QString(exp10 < 0 ? u"-"_s : (exponentSign == u"+"_s ? u"+"_s : QString())) + e + tail;
    }
    // Percent signs and literals before the first digit stay where they stood.
    QString s = left + right;
    // A value that draws as all zeros gets no minus: -0.001 under "0.00" shows "0.00".
    const bool isZero = intDigits.isEmpty() && std::all_of(fraction.cbegin(), fraction.cend(), [](QChar c) {
        return c == u'0';
    });
    // The minus goes before everything, so a leading "¥" literal draws as "-¥1,234".
    if (withMinus && v < 0 && !isZero)
        s.prepend(u'-');
    *out = s;
    return true;
}

// Negatives take the second section, if any, without an added minus, since that section writes its
// own sign ("(#,##0)"); zero takes the third, if any; all else takes the first.
QString showNumber(double v, const QString &code)
{
    const QStringList secs = sections(code);
    QString section = secs.constFirst();
    bool withMinus = true;
    if (v < 0 && secs.size() >= 2) {
        section = secs.at(1);
        withMinus = false;
    } else if (v == 0 && secs.size() >= 3) {
        section = secs.at(2);
    }
    QString out;
    if (!drawSection(v, section, withMinus, &out))
        return numberText(v);
    return out;
}

} // namespace

NumberFormat numberFormat(const QString &code)
{
    return {classify(code), code};
}

NumberFormat builtinFormat(int id)
{
    static const QHash<int, QString> codes{
        {0, u"General"_s},
        {1, u"0"_s},
        {2, u"0.00"_s},
        {3, u"#,##0"_s},
        {4, u"#,##0.00"_s},
        {5, u"#,##0;-#,##0"_s},
        {6, u"#,##0;[Red]-#,##0"_s},
        {7, u"#,##0.00;-#,##0.00"_s},
        {8, u"#,##0.00;[Red]-#,##0.00"_s},
        {9, u"0%"_s},
        {10, u"0.00%"_s},
        {11, u"0.00E+00"_s},
        {12, u"# ?/?"_s},
        {13, u"# ?" "?/?" "?"_s},
        {14, u"yyyy-mm-dd"_s},
        {15, u"d-mmm-yy"_s},
        {16, u"d-mmm"_s},
        {17, u"mmm-yy"_s},
        {18, u"h:mm AM/PM"_s},
        {19, u"h:mm:ss AM/PM"_s},
        {20, u"h:mm"_s},
        {21, u"h:mm:ss"_s},
        {22, u"yyyy-mm-dd h:mm"_s},
        {37, u"#,##0 ;(#,##0)"_s},
        {38, u"#,##0 ;[Red](#,##0)"_s},
        {39, u"#,##0.00;(#,##0.00)"_s},
        {40, u"#,##0.00;[Red](#,##0.00)"_s},
        {41, u"#,##0;-#,##0;-"_s},
        {42, u"#,##0;-#,##0;-"_s},
        {43, u"#,##0.00;-#,##0.00;-"_s},
        {44, u"#,##0.00;-#,##0.00;-"_s},
        {45, u"mm:ss"_s},
        {46, u"[h]:mm:ss"_s},
        {47, u"mm:ss.0"_s},
        {48, u"##0.0E+0"_s},
        {49, u"@"_s},
    };
    if (const auto it = codes.constFind(id); it != codes.cend())
        return numberFormat(it.value());
    // The East Asian built-ins: dates (27-31, 36, 50-54, 57, 58) and times (32-35, 55, 56).
    if ((id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 || id == 58)
        return {NumberFormat::Date, u"yyyy-mm-dd"_s};
    if ((id >= 32 && id <= 35) || id == 55 || id == 56)
        return {NumberFormat::Time, u"h:mm:ss"_s};
    return {};
}

void formatNumber(double number, const NumberFormat &format, bool date1904, QString *value, QString *shown)
{
    shown->clear();
    switch (format.kind) {
    case NumberFormat::Date:
    case NumberFormat::DateTime:
    case NumberFormat::Time: {
        const QDateTime dt = serialDateTime(number, date1904);
        // An invalid date (out of range, or day 60 of the 1900 system) falls back to the plain
        // number below.
        if (!dt.isValid())
            break;
        if (format.kind == NumberFormat::Date)
            *value = dt.date().toString(u"yyyy-MM-dd"_s);
        else if (format.kind == NumberFormat::Time)
            *value = dt.time().toString(u"hh:mm:ss"_s);
        else
            *value = dt.toString(u"yyyy-MM-dd hh:mm:ss"_s);
        return;
    }
    case NumberFormat::Number: {
        *value = numberText(number);
        const QString s = showNumber(number, format.code);
        // shown is set only when the drawn text, such as "1,234.50" for 1234.5 under "#,##0.00",
        // differs from numberText's form.
        if (s != *value)
            *shown = s;
        return;
    }
    case NumberFormat::General:
    case NumberFormat::Text:
        break;
    }
    *value = numberText(number);
}

} // namespace mx::sheet
