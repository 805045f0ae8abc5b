#pragma once

#include "core/data/database.h"
#include "core/data/helpers.h"
#include "core/data/outcome.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The settings dialog's three stores: the company row of the account set, the decimals of
// FloatSet and the switches of SysSet in SysSet.ini. What is saved takes effect at the
// next start.
namespace mx::syssettings {

// "0." followed by N zeros; N is clamped to 0..8.
QString decimalFormat(int decimals);
// The decimals a stored format stands for: its length minus the (1-based) position of
// its first "."; a text without "." counts whole; the result is clamped to 0..8, so a
// garbled value never gives a negative or absurd count.
int decimalsOf(const QString &format);

struct Decimals {
    int price = 2;
    int count = 0;
    int money = 2;
};
// Defaults "0.00", "0." and "0.00" when a key is missing.
Decimals readDecimals(const QString &appPath);
Outcome saveDecimals(const QString &appPath, const Decimals &d);

// The switches of SysSet the dialog shows, in its order.
inline const QStringList SwitchKeys{QStringLiteral("OutIfTip"),   QStringLiteral("IfZeroStock"),
                                    QStringLiteral("NoOutStock"), QStringLiteral("StartWarning"),
                                    QStringLiteral("IfLogin"),    QStringLiteral("AutoBackup"),
                                    QStringLiteral("ShowZero")};
using Switches = std::array<bool, 7>; // in SwitchKeys order
// A key counts as set when its value is not 0 (missing: 0).
Switches readSwitches(const QString &appPath);
// The form of amounts in capitals ("大写金额格式", key CapitalsForm of SysSet), shown on
// the switches' page; a missing or unknown value reads as the every-digit form.
inline const QString CapitalsKey = QStringLiteral("CapitalsForm");
inline const QString CapitalsCaption = QStringLiteral("大写金额格式");
CapitalsForm readCapitalsForm(const QString &appPath);
// Writes each switch as 1 or 0 and, when given, the capitals form, in one save.
Outcome saveSwitches(const QString &appPath, const Switches &s, std::optional<CapitalsForm> capitals = {});

// The company row (ZlCompany), in the dialog's edit order.
inline const QStringList CompanyColumns{
    QStringLiteral("CompanyName"),  QStringLiteral("CompanyAddr"), QStringLiteral("CompanyMan"),
    QStringLiteral("CompanyPhone"), QStringLiteral("CompanyFax"),  QStringLiteral("CompanyEMail"),
    QStringLiteral("CompanyYB"),    QStringLiteral("CompanyUrl"),  QStringLiteral("CompanyNote")};
using Company = std::array<QString, 9>; // in CompanyColumns order
// The trimmed texts of the row; all empty when the table is empty. Throws DbError.
Company readCompany(Database &db);
// Refuses an empty name; otherwise updates the row (inserting it into an empty table) in
// one transaction.
Outcome saveCompany(Database &db, const Company &c);

// One setting by key, for mxstock-cli: PriceSet/CountSet/MoneySet as a number of
// decimals, the seven switches as 0 or 1, CapitalsForm (also by its caption 大写金额格式)
// as 0 or 1, the company columns as text. Unknown keys and
// values out of range are refused.
Outcome getSetting(Database &db, const QString &appPath, const QString &key, QString *value);
Outcome setSetting(Database &db, const QString &appPath, const QString &key, const QString &value);

} // namespace mx::syssettings
