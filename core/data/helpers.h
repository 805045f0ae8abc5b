#pragma once

#include "core/data/money.h"

#include <QDate>
#include <QString>

namespace mx {

// The two ways of writing an amount in capitals (the setting "大写金额格式").
enum class CapitalsForm {
    // Every digit with its unit, zeros included: 100.05 -> 壹佰零拾零元零角伍分.
    EveryDigit = 0,
    // As the banking rules for bills and vouchers write it: one 零 for a run of zeros
    // between digits, 零 after 元 when the jiao is zero and fen follow (or when the yuan
    // digit is zero and jiao follow), none for zeros ending the amount or standing at the
    // end of the wan or yi group before a thousands digit, and 整 after an amount that
    // ends at 元: 100.05 -> 壹佰元零伍分, 1 -> 壹元整, 1409.5 -> 壹仟肆佰零玖元伍角.
    Banking = 1,
};
// The setting's values as the settings store them and its page lists them.
inline constexpr int CapitalsFormCount = 2;
QString capitalsFormName(CapitalsForm form); // the item the settings page shows

// The amount in Chinese capital numerals in `form`; negative amounts get "负" in front.
// The amount is rounded to the fen as Money prints it with two decimals (halves away
// from zero): 2.675 -> 贰元陆角捌分.
QString MoneyToChinese(Money amount, CapitalsForm form = CapitalsForm::EveryDigit);
// The same for a double (through Money within its range); empty for infinity and NaN.
QString MoneyToChinese(double amount, CapitalsForm form = CapitalsForm::EveryDigit);

// The program's own version: "1.0" and "1.0.0.<build>". The path argument of the
// original functions is kept for callers that name a file; only our programs are asked.
QString GetShortVersion(const QString &path = {});
QString GetFullVersion(const QString &path = {});

// Display texts "key)name[)third]".
int KeyOfText(const QString &text, bool *ok = nullptr); // -1 without ")"
QString TextBefore(const QString &text, const QString &sep);
QString TextAfter(const QString &text, const QString &sep);
QString SecondField(const QString &text);
QString ThirdField(const QString &text);
QString DisplayText(int key, const QString &name); // "3)成品仓"

bool IsValidDate(const QString &text); // "yyyy-MM-dd", blanks ignored
QDate LastDayOfMonth(const QDate &date);
// The statement without its WHERE part, upper-cased when a WHERE was found.
QString BaseSQL(const QString &sql);

// Account-set names become file names: no separators, no "..", not empty.
bool isSafeFileName(const QString &name);
// The file name a save dialog suggests: the parts (account set, what is saved) and the day
// joined by "_", then the suffix: "默认账套_销售出货单据管理_20261213.xls". Characters a
// file name cannot hold become "_".
QString suggestedFileName(const QStringList &parts, const QDate &day, const QString &suffix);

} // namespace mx
