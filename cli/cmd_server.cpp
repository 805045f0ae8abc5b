// The network edition's server: setting up the clients' login role and the list database.
#include "cli/command.h"
#include "cli/session.h"
#include "core/data/inifile.h"
#include "core/data/serversetup.h"
#include "core/data/settings.h"

using namespace Qt::StringLiterals;

namespace mx::cli {

// Reads the settings file at sysset::path(appPath) first. If it cannot be loaded or its
// [Servercfg] ServerIP is blank, the result is a warning naming that file and no connection is
// tried. Otherwise sysset::readServerConfig fills client, with "postgres" passed along.
Outcome setupServerConfig(const QString &appPath, ServerConfig *client)
{
    const QString file = sysset::path(appPath);
    IniFile ini(file);
    if (!ini.load() || ini.readString(u"Servercfg"_s, u"ServerIP"_s).trimmed().isEmpty())
        return Outcome::warning(u"设置文件 %1 中没有服务器地址（[Servercfg] ServerIP）。请先在本机程序的“服务器连接设置”"
                                u"中填写服务器、端口和登录角色，再运行此命令。"_s.arg(file));
    return sysset::readServerConfig(appPath, u"postgres"_s, client);
}

Outcome withSettingsFile(const QString &appPath, const Outcome &o)
{
    // Successes, and failures whose text lacks that fixed prefix, pass through as they are. Only
    // that one failure gets the settings file's path appended after a CR-LF break.
    if (o || !o.text.startsWith(u"连接到远程服务器失败"_s))
        return o;
    Outcome named = o;
    named.text += u"\r\n（设置文件："_s + sysset::path(appPath) + u"）"_s;
    return named;
}

namespace {

int init(Context &ctx, const QStringList &args)
{
    const Options o = Options::parse(args, {u"admin"_s, u"role"_s}, {});
    if (!o.error.isEmpty() || !o.positional.isEmpty())
        return usageError(ctx,
                          (o.error.isEmpty() ? QString() : o.error + u'\n')
                              + u"usage: mxstock-cli server init [--admin NAME] [--role NAME]\n"
                                u"  the superuser's password: MXSTOCK_ADMIN_PASSWORD or the prompt;\n"
                                u"  the role's password: MXSTOCK_ROLE_PASSWORD or the prompt (empty: unchanged)"_s);
    ServerConfig client;
    // The server address is checked before any password is asked for, so a missing ServerIP fails
    // without prompting.
    if (const Outcome c = setupServerConfig(ctx.appPath, &client); !c)
        return report(ctx, c);
    const QString role = o.value(u"role"_s, sysset::DefaultLoginRole).trimmed();
    const QString adminUser = o.value(u"admin"_s, u"postgres"_s).trimmed();
    // The order of these two reads matters when neither variable is set and standard input is not
    // a terminal: the first piped line becomes the superuser's password and the second the role's.
    const QString adminPassword = readSecret("MXSTOCK_ADMIN_PASSWORD", u"服务器超级用户 %1 的密码："_s.arg(adminUser));
    const QString rolePassword =
        readSecret("MXSTOCK_ROLE_PASSWORD", u"登录角色 %1 的新密码（留空不修改）："_s.arg(role));
    // adminConfig builds the superuser's connection from the client settings, and a connection
    // failure from initServer comes back naming the settings file.
    return report(ctx, withSettingsFile(ctx.appPath, server::initServer(server::adminConfig(client, adminUser, adminPassword),
                                                                        role, rolePassword)));
}

} // namespace

std::vector<Command> serverCommands()
{
    return {{{u"server"_s, u"init"_s},
             u"[--admin NAME] [--role NAME]"_s,
             u"network edition: creates the clients' login role (default mxstock) and MutilDB, and hands the "
             u"account sets to the role; superuser password from MXSTOCK_ADMIN_PASSWORD or the prompt, the role's "
             u"from MXSTOCK_ROLE_PASSWORD or the prompt"_s,
             false,
             init}};
}

} // namespace mx::cli
