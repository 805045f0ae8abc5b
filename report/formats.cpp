// The formats a placeholder takes after its "|".
#include "report/formats.h"

#include "core/data/database.h"
#include "core/data/money.h"
#include "report/expander.h"

using namespace Qt::StringLiterals;

namespace mx::report {

namespace {

// A value printed without a format: dates as the program writes them, numbers without
// trailing zeros, yes/no for booleans.
QString plainText(const QVariant &v)
{
    // Null is tested before any type check, so a null Money, number or date prints as empty text
    // instead of reaching its converter.
    if (v.isNull())
        return {};
    // Money is a user type and cannot be a case of the typeId switch, so it is matched by userType
    // first.
    if (v.userType() == qMetaTypeId<Money>())
        return v.value<Money>().toPlainString();
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Bool:
        return v.toBool() ? u"是"_s : u"否"_s;
    case QMetaType::Double:
    case QMetaType::Float:
        // Doubles and floats are printed through Money, so they look exactly like Money values
        // printed without a format.
        return Money::fromDouble(v.toDouble()).toPlainString();
    case QMetaType::QDate:
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time whose time is exactly midnight prints as a date alone; any other time adds
        // hh:mm:ss.
        return dt.time() == QTime(0, 0) ? dt.toString(u"yyyy-MM-dd"_s) : dt.toString(u"yyyy-MM-dd hh:mm:ss"_s);
    }
    default:
        return v.toString();
    }
}


// Puts a comma every three digits of the whole part, counting from the right, with the sign and
// fraction kept aside: "-1234567.50" splits into "-", "1234567", ".50", gets commas at 4 and then
// 1, and gives "-1,234,567.50".
QString groupThousands(const QString &number)
{
    QString sign;
    QString digits = number;
    if (digits.startsWith(u'-')) {
        sign = u"-"_s;
        digits.remove(0, 1);
    }
    const int dot = int(digits.indexOf(u'.'));
    QString whole = dot < 0 ? digits : digits.left(dot);
    const QString frac = dot < 0 ? QString() : digits.mid(dot);
    // The loop stops before position 0, so a whole part such as "123456" gets only one comma and
    // never a leading one.
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return sign + whole + frac;
}

} // namespace

bool isBlankValue(const QVariant &v)
{
    // Text that is only whitespace also counts as blank, so "  " prints empty like a null.
    return v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

bool Expander::formatValue(const QVariant &value, const QString &format, const NumberFormats &formats,
                           QString *out)
{
    const QString f = format.trimmed();
    if (f.isEmpty()) {
        *out = plainText(value);
        return true;
    }
    const QString lower = f.toLower();
    // The "bool:" prefix is matched case-insensitively, but the choices are cut from the
    // untrimmed-case text, so "Bool:Yes/No" prints "Yes" or "No" as written.
    if (lower.startsWith(u"bool:")) {
        const QString choices = f.mid(5);
        if (!choices.contains(u'/'))
            return false;
        const QString t = value.toString().trimmed().toLower();
        // Real booleans and Money decide by value; any other value is no only when its trimmed,
        // lowercased text is empty, "0" or "false", so "0.0" counts as yes.
        const bool yes = value.typeId() == QMetaType::Bool          ? value.toBool()
                         : value.userType() == qMetaTypeId<Money>() ? !value.value<Money>().isZero()
                                                                    : !(t.isEmpty() || t == u"0" || t == u"false");
        *out = choices.section(u'/', yes ? 0 : 1, yes ? 0 : 1);
        return true;
    }
    // Named patterns come from the supplied NumberFormats; a format that itself starts with 0 or #
    // is used as the pattern directly.
    QString pattern;
    if (lower == u"money")
        pattern = formats.money;
    else if (lower == u"count")
        pattern = formats.count;
    else if (lower == u"price")
        pattern = formats.price;
    else if (f.startsWith(u'0') || f.startsWith(u'#'))
        pattern = f;
    if (!pattern.isEmpty()) {
        // A text that is no number (a quantity with its packing unit, "2箱(48瓶)") prints as
        // it stands rather than as a false 0.
        if (Money m; value.typeId() == QMetaType::QString && !isBlankValue(value)
                     && !Money::parse(value.toString(), &m)) {
            *out = value.toString();
            return true;
        }
        QString p = pattern;
        // After dropping commas and hashes the pattern must start with 0 and hold only 0 and '.':
        // "#,##0.00" becomes "0.00" and passes, "0.0%" fails and the call returns false.
        p.remove(u',').remove(u'#');
        if (p.isEmpty() || p.front() != u'0')
            return false;
        for (QChar c : p)
            if (c != u'0' && c != u'.')
                return false;
        // Blank values are checked only after the pattern is validated, so a bad pattern is
        // reported as unknown even for an empty value.
        if (isBlankValue(value)) {
            out->clear();
            return true;
        }
        // Money formats with the stripped pattern; grouping is added afterwards only when the
        // original pattern had a comma.
        const QString t = Money::fromVariant(value).format(p);
        *out = pattern.contains(u',') ? groupThousands(t) : t;
        return true;
    }
    // Reached only when no number pattern applied; any other text is taken as a date pattern if it
    // holds yy, MM or dd.
    QString dateFormat;
    if (lower == u"date")
        dateFormat = u"yyyy-MM-dd"_s;
    else if (lower == u"datetime")
        dateFormat = u"yyyy-MM-dd hh:mm:ss"_s;
    else if (lower == u"time")
        dateFormat = u"hh:mm:ss"_s;
    else if (f.contains(u"yy"_s) || f.contains(u"MM"_s) || f.contains(u"dd"_s))
        dateFormat = f;
    if (dateFormat.isEmpty())
        return false;
    if (isBlankValue(value)) {
        out->clear();
        return true;
    }
    const QDateTime dt = dateTimeFromSql(value);
    *out = dt.isValid() ? dt.toString(dateFormat) : value.toString();
    return true;
}

} // namespace mx::report
