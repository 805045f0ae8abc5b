/*
 * Checks a typed register number against the input rules and gives the warning text for each way
 * it can be refused.
 */
#include "core/data/entrynumber.h"

namespace mx {

EntryFault readEntryNumber(const QString &text, Money *out)
{
    const QString s = text.trimmed();
    // A leading minus is refused before parsing, so "-0" counts as Negative too.
    if (s.startsWith(u'-'))
        return EntryFault::Negative;
    Money m;
    bool tooLarge = false;
    if (!Money::parse(s, &m, &tooLarge))
        return tooLarge ? EntryFault::OutOfRange : EntryFault::NotNumber;
    if (!m.withinInputLimit())
        return EntryFault::OutOfRange;
    // Decimals beyond four would be rounded on storing; trailing zeros change nothing.
    const qsizetype dot = s.indexOf(u'.');
    if (dot >= 0) {
        qsizetype last = s.size() - 1;
        // Trailing zeros are dropped before decimals are counted: "1.23450" has four and passes,
        // while "1.23456" has five and is refused.
        while (last > dot && s[last] == u'0')
            --last;
        if (last - dot > 4)
            return EntryFault::TooManyDecimals;
    }
    *out = m;
    return EntryFault::None;
}

QString entryFaultText(const QString &label, EntryFault fault)
{
    const QString name = label.trimmed();
    switch (fault) {
    case EntryFault::None:
        return {};
    case EntryFault::Negative:
        return name + QStringLiteral("不能是负数，请重新输入。");
    case EntryFault::TooManyDecimals:
        return name + QStringLiteral("最多只能有4位小数，请重新输入。");
    case EntryFault::OutOfRange:
        return name + QStringLiteral("超出允许的范围（绝对值不能超过100,000,000,000），请重新输入。");
    case EntryFault::NotNumber:
        // NotNumber falls through to the shared text after the switch.
        break;
    }
    return name + QStringLiteral("必须是一个有效的数字，请重新输入。");
}

} // namespace mx
