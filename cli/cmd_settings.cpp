// The settings of the settings dialog: decimals, switches and company data by key.
#include "cli/command.h"
#include "cli/session.h"
#include "core/admin/systemsettings.h"

using namespace Qt::StringLiterals;

namespace mx::cli {

namespace {

// Prints only the value on its own line, so a script can capture it. The operator needs the right
// on menu item mmSysSet, and nothing is read without it.
int get(Context &ctx, const QStringList &args)
{
    if (args.size() != 1)
        return usageError(ctx, u"usage: mxstock-cli settings get KEY"_s);
    Session &s = *ctx.session;
    if (const Outcome right = s.mayUse(u"mmSysSet"_s); !right)
        return report(ctx, right);
    QString value;
    if (const Outcome o = syssettings::getSetting(s.db(), ctx.appPath, args.first(), &value); !o)
        return report(ctx, o);
    ctx.out << value << '\n';
    return ExitOk;
}

// Takes exactly a key and a value, behind the same mmSysSet right. setSetting's outcome decides
// the exit code: 0 on success, 1 on refusal.
int set(Context &ctx, const QStringList &args)
{
    if (args.size() != 2)
        return usageError(ctx, u"usage: mxstock-cli settings set KEY VALUE"_s);
    Session &s = *ctx.session;
    if (const Outcome right = s.mayUse(u"mmSysSet"_s); !right)
        return report(ctx, right);
    return report(ctx, syssettings::setSetting(s.db(), ctx.appPath, args[0], args[1]));
}

} // namespace

std::vector<Command> settingsCommands()
{
    // The key list is built from the syssettings tables, so the help follows them, and it is
    // appended to the get summary only.
    const QString keys = u" (PriceSet, CountSet, MoneySet: decimals 0-8; "_s + syssettings::SwitchKeys.join(u", "_s)
                         + u": 0 or 1; "_s + syssettings::CapitalsKey + u" ("_s + syssettings::CapitalsCaption
                         + u"): 0 every digit, 1 the banking rules; "_s + syssettings::CompanyColumns.join(u", "_s) + u": text)"_s;
    return {
        {{u"settings"_s, u"get"_s}, u"KEY"_s, u"prints a setting"_s + keys, true, get},
        {{u"settings"_s, u"set"_s}, u"KEY VALUE"_s, u"changes a setting, in effect at the next start"_s, true, set}};
}

} // namespace mx::cli
