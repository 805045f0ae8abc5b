#include "core/data/helpers.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

const QString Digits = u"零壹贰叁肆伍陆柒捌玖"_s;

// "123.45" (no sign) digit by digit with its unit, from the fen upwards.
QString everyDigit(const QString &text)
{
    static const QStringList units{u"分"_s, u"角"_s, u"元"_s, u"拾"_s, u"佰"_s, u"仟"_s, u"万"_s,
                                   u"拾"_s, u"佰"_s, u"仟"_s, u"亿"_s, u"拾"_s, u"佰"_s, u"仟"_s};
    QString out;
    int pos = 0;
    QString unit;
    for (int i = int(text.size()) - 1; i >= 0; --i) {
        if (text[i] == u'.')
            continue;
        ++pos;
        if (pos <= units.size())
            unit = units[pos - 1]; // beyond 14 positions the previous unit repeats
        out.prepend(Digits[text[i].digitValue()] + unit);
    }
    return out;
}

// "123.45" (no sign) by the banking rules.
QString banking(const QString &text)
{
    const int dot = int(text.indexOf(u'.'));
    QString whole = text.left(dot);
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    const int jiao = text[dot + 1].digitValue();
    const int fen = text[dot + 2].digitValue();
    static const QString inGroup[4] = {u"仟"_s, u"佰"_s, u"拾"_s, QString()};
    // Groups of four digits from the yuan upwards: 元, 万, 亿, 万亿.
    static const QString groupUnit[4] = {QString(), u"万"_s, u"亿"_s, u"万"_s};

    QString out;
    const int n = int(whole.size());
    const int groups = (n + 3) / 4;
    bool pendingZero = false; // zeros since the last digit written
    int lastGroup = -1;       // the group of the last digit written
    for (int g = groups - 1; g >= 0; --g) {
        bool groupHasDigit = false;
        for (int p = 0; p < 4; ++p) {
            const int i = n - 1 - (g * 4 + (3 - p)); // index into `whole`
            if (i < 0)
                continue;
            const int d = whole[i].digitValue();
            if (d == 0) {
                pendingZero = pendingZero || lastGroup >= 0;
                continue;
            }
            // Zeros that only end the group before are not written when this group
            // starts with its thousands: 107,000 reads 壹拾万柒仟.
            if (pendingZero && !(p == 0 && lastGroup == g + 1))
                out += Digits[0];
            pendingZero = false;
            out += Digits[d] + inGroup[p];
            groupHasDigit = true;
            lastGroup = g;
        }
        if (groupHasDigit || (g == 2 && lastGroup > 2))
            out += groupUnit[g];
    }
    const bool hasYuan = lastGroup >= 0;
    if (hasYuan)
        out += u"元"_s;
    if (jiao == 0 && fen == 0)
        return hasYuan ? out + u"整"_s : u"零元整"_s;
    if (jiao != 0) {
        // The yuan digit is zero: one 零 before the jiao.
        if (hasYuan && pendingZero)
            out += Digits[0];
        out += Digits[jiao] + u"角"_s;
    } else if (hasYuan) {
        out += Digits[0]; // jiao zero between yuan and fen
    }
    if (fen != 0)
        out += Digits[fen] + u"分"_s;
    return out;
}

QString capitals(const QString &text, bool negative, CapitalsForm form)
{
    // The banking rules name units up to 万亿; larger figures (beyond any amount the
    // program accepts) are written digit by digit. A negative amount that rounds to
    // nothing is written as nothing owed.
    if (form == CapitalsForm::Banking && text.indexOf(u'.') <= 16)
        return (negative && text != u"0.00"_s ? u"负"_s : QString()) + banking(text);
    const QString out = everyDigit(text);
    return negative ? u"负"_s + out : out;
}

} // namespace

QString capitalsFormName(CapitalsForm form)
{
    return form == CapitalsForm::Banking ? u"银行规范（壹佰元零伍分、壹元整）"_s
                                         : u"逐位书写（壹佰零拾零元零角伍分）"_s;
}

QString MoneyToChinese(Money amount, CapitalsForm form)
{
    // Rounded to the fen exactly as the printed figures round (Money::toString: halves away
    // from zero), so the capitals never read another amount than the figures beside them.
    QString text = amount.toString(2);
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    return capitals(text, negative, form);
}

QString MoneyToChinese(double amount, CapitalsForm form)
{
    if (!std::isfinite(amount))
        return {};
    // Within Money's range the double goes through Money, so 2.675 reads 2.68 as in figures.
    if (std::fabs(amount) < 1e14)
        return MoneyToChinese(Money::fromDouble(amount), form);
    const QString text = QString::number(std::fabs(amount), 'f', 2);
    return capitals(text, amount < 0, form);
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

QString suggestedFileName(const QStringList &parts, const QDate &day, const QString &suffix)
{
    QStringList pieces;
    for (const QString &p : parts) {
        QString piece = p.trimmed();
        for (QChar &c : piece)
            if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<'
                || c == u'>' || c == u'|' || c.unicode() < 32)
                c = u'_';
        piece.replace(u".."_s, u"_"_s);
        if (!piece.isEmpty())
            pieces << piece;
    }
    pieces << day.toString(u"yyyyMMdd"_s);
    return pieces.join(u'_') + suffix;
}

} // namespace mx
