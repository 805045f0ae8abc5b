#include "core/data/helpers.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// "123.45" (no sign) digit by digit with its unit, from the fen upwards.
QString capitals(const QString &text, bool negative)
{
    static const QString digits = u"零壹贰叁肆伍陆柒捌玖"_s;
    static const QStringList units{u"分"_s, u"角"_s, u"元"_s, u"拾"_s, u"佰"_s, u"仟"_s, u"万"_s,
                                   u"拾"_s, u"佰"_s, u"仟"_s, u"亿"_s, u"十"_s, u"佰"_s, u"仟"_s};
    QString out;
    int pos = 0;
    QString unit;
    for (int i = text.size() - 1; i >= 0; --i) {
        if (text[i] == u'.')
            continue;
        ++pos;
        if (pos <= units.size())
            unit = units[pos - 1]; // beyond 14 positions the previous unit repeats
        out.prepend(digits[text[i].digitValue()] + unit);
    }
    if (negative)
        out.prepend(u"负"_s);
    return out;
}

} // namespace

QString MoneyToChinese(Money amount)
{
    // Rounded to the fen exactly as the printed figures round (Money::toString: halves away
    // from zero), so the capitals never read another amount than the figures beside them.
    QString text = amount.toString(2);
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    return capitals(text, negative);
}

QString MoneyToChinese(double amount)
{
    if (!std::isfinite(amount))
        return {};
    // Within Money's range the double goes through Money, so 2.675 reads 2.68 as in figures.
    if (std::fabs(amount) < 1e14)
        return MoneyToChinese(Money::fromDouble(amount));
    const QString text = QString::number(std::fabs(amount), 'f', 2);
    return capitals(text, amount < 0);
}

QString GetShortVersion(const QString &)
{
    return QString::number(MX_VERSION_MAJOR) + u'.' + QString::number(MX_VERSION_MINOR);
}

QString GetFullVersion(const QString &)
{
    return GetShortVersion() + u'.' + QString::number(MX_VERSION_PATCH) + u'.'
           + QString::number(MX_VERSION_BUILD);
}

int KeyOfText(const QString &text, bool *ok)
{
    const int p = text.indexOf(u')');
    if (p < 0) {
        if (ok)
            *ok = true;
        return -1;
    }
    bool conv = false;
    const int v = text.left(p).trimmed().toInt(&conv);
    if (ok)
        *ok = conv;
    return conv ? v : -1;
}

QString TextBefore(const QString &text, const QString &sep)
{
    const int p = text.indexOf(sep);
    return p < 0 ? QString() : text.left(p);
}

QString TextAfter(const QString &text, const QString &sep)
{
    const int p = text.indexOf(sep);
    return p < 0 ? QString() : text.mid(p + sep.size());
}

QString SecondField(const QString &text)
{
    const int a = text.indexOf(u')');
    if (a < 0)
        return {};
    const int b = text.indexOf(u')', a + 1);
    if (b < 0)
        return {};
    return text.mid(a + 1, b - a - 1);
}

QString ThirdField(const QString &text)
{
    const int a = text.indexOf(u')');
    if (a < 0)
        return {};
    const int b = text.indexOf(u')', a + 1);
    if (b < 0)
        return {};
    return text.mid(b + 1);
}

QString DisplayText(int key, const QString &name)
{
    return QString::number(key) + u')' + name.trimmed();
}

bool IsValidDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Single-digit months and days are accepted, as date conversion does.
    return QDate::fromString(t, u"yyyy-M-d"_s).isValid();
}

QDate LastDayOfMonth(const QDate &date)
{
    const QDate first = QDate(date.year(), date.month(), 1);
    return first.addMonths(1).addDays(-1);
}

QString BaseSQL(const QString &sql)
{
    const QString upper = sql.toUpper();
    const int p = upper.indexOf(u"WHERE"_s);
    return p < 0 ? sql : upper.left(p);
}

bool isSafeFileName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n == u"."_s || n.contains(u".."_s))
        return false;
    for (const QChar c : n)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 32)
            return false;
    return true;
}

} // namespace mx
