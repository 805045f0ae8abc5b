#pragma once

#include <QString>

namespace mx {

// The system parameters: one set per process, filled by the start-up, the account-set
// dialog, the login and the data module, read everywhere else.
struct SysParams {
    QString AppPath;     // ends in "/": the folder of the files the program writes (appfolders.h)
    QString ProgramPath; // ends in "/": the folder of the programs; empty: AppPath (a portable folder)
    QString HelpFile;
    QString CurDBName;
    QString CurUserCode;
    QString CurUserName; // the typed password is not kept: changes verify the stored hash
    QString CompanyName, CompanyAddr, CompanyPhone, CompanyFax, CompanyMan, CompanyEmail;
    QString PriceSet = QStringLiteral("0.00");
    QString CountSet = QStringLiteral("0.00");
    QString MoneySet = QStringLiteral("0.00");
    int DBType = 326;
    int MultiDB = 326;
    int ShowZero = 0;
    int OutIfTip = 0;
    int IfZeroStock = 0;
    int NoOutStock = 0;
    int StartWarning = 0;
    int ShowStartWarning = 0;
    int IfLogin = 0;
    int AutoBackup = 0;
    QString LastLoginUser = QStringLiteral("admin");
    int CapitalsForm = 0; // "大写金额格式": mx::CapitalsForm, 0 every digit, 1 the banking rules

    bool isNetworkEdition() const { return DBType == 929; }
    QString dataDir() const { return AppPath + QStringLiteral("data/"); }
    // Where the programs and what they only read (nav/, help/) lie.
    QString programDir() const { return ProgramPath.isEmpty() ? AppPath : ProgramPath; }
};

// Fixed facts about the maker, shown in messages, the status bar and the about box.
namespace vendor {
inline const QString WebSite = QStringLiteral("https://www.morvix.cn");
inline const QString WebShop = QStringLiteral("https://shop.morvix.cn");
inline const QString TutorialPage = QStringLiteral("https://www.morvix.cn/video.html");
inline const QString SupportQQ1 = QStringLiteral("800061830");
inline const QString SupportQQ2 = QStringLiteral("800061831");
} // namespace vendor

} // namespace mx
