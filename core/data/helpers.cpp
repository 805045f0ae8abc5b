#include "core/data/helpers.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace mx {

QString MoneyToChinese(double amount)
{
    static const QString digits = u"零壹贰叁肆伍陆柒捌玖"_s;
    static const QStringList units{u"分"_s, u"角"_s, u"元"_s, u"拾"_s, u"佰"_s, u"仟"_s, u"万"_s,
                                   u"拾"_s, u"佰"_s, u"仟"_s, u"亿"_s, u"十"_s, u"佰"_s, u"仟"_s};
    const QString text = QString::number(std::fabs(amount), 'f', 2);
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
    if (amount < 0 && text != u"0.00"_s)
        out.prepend(u"负"_s);
    return out;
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
