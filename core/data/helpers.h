#pragma once

#include "core/data/money.h"

#include <QDate>
#include <QString>

namespace mx {

// The amount in Chinese capital numerals, every digit with its unit (100.5 ->
// 壹佰零拾零元伍角零分); negative amounts get "负" in front. The amount is rounded to the
// fen as Money prints it with two decimals (halves away from zero): 2.675 -> 贰元陆角捌分.
QString MoneyToChinese(Money amount);
// The same for a double (through Money within its range); empty for infinity and NaN.
QString MoneyToChinese(double amount);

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

} // namespace mx
