// Account sets: creating one in the stand-alone data folder or on the server.
#include "cli/command.h"
#include "cli/session.h"
#include "core/data/accountsets.h"
#include "core/data/accountsetstore.h"
#include "core/data/serversetup.h"
#include "core/data/settings.h"

using namespace Qt::StringLiterals;

namespace mx::cli {

// Reads the clients' server settings first, then the superuser's password, and creates the account
// set as that superuser for the login role. The creation runs as the argument to withSettingsFile,
// so it is finished before withSettingsFile receives its outcome.
Outcome createOnServer(const QString &appPath, const QString &name, const QString &password, const QString &note,
                       const QString &adminUser, const QString &role)
{
    // Databases are created by a superuser for the clients' login role (the one SysSet.ini
    // names unless --role says otherwise).
    ServerConfig client;
    // If the server settings cannot be read, their outcome is returned before any password prompt.
    if (const Outcome c = setupServerConfig(appPath, &client); !c)
        return c;
    // A blank or all-space --role falls back to the user in the clients' settings; otherwise the
    // trimmed role is used.
    const QString loginRole = role.trimmed().isEmpty() ? client.user : role.trimmed();
    const QString admin = adminUser.trimmed();
    // Per the usage text, this comes from MXSTOCK_ADMIN_PASSWORD or else from the prompt.
    const QString adminPassword = readSecret("MXSTOCK_ADMIN_PASSWORD", u"服务器超级用户 %1 的密码："_s.arg(admin));
    return withSettingsFile(appPath, accountset::createServerAccountSet(server::adminConfig(client, admin, adminPassword),
                                                                        loginRole, name, password, note));
}

namespace {

int create(Context &ctx, const QStringList &args)
{
    // The first list holds the options that take a value. The second holds server, which the usage
    // shows without a value.
    const Options o = Options::parse(args, {u"note"_s, u"admin"_s, u"role"_s}, {u"server"_s});
    // Exactly one positional NAME is required. A parse error is printed above the usage text.
    if (!o.error.isEmpty() || o.positional.size() != 1)
        return usageError(
            ctx,
            (o.error.isEmpty() ? QString() : o.error + u'\n')
                + u"usage: mxstock-cli account-set create NAME [--note TEXT] [--server [--admin NAME] [--role NAME]]\n"
                  u"  the account set's password: MXSTOCK_ACCOUNT_SET_PASSWORD or the prompt "
                  u"(empty: the default password)\n"
                  u"  --server: the superuser's password from MXSTOCK_ADMIN_PASSWORD or the prompt"_s);
    const QString name = o.positional.first();
    // Read once, before the edition is chosen, so both paths ask for it the same way.
    const QString password = readSecret("MXSTOCK_ACCOUNT_SET_PASSWORD", u"账套密码（留空为默认密码）："_s);
    const QString note = o.value(u"note"_s);
    // The stand-alone path gets the password and note as typed. Only the server path trims them.
    if (!o.has(u"server"_s))
        return report(ctx, accountsets::createAccountSet(ctx.appPath, name, password, note));
    // A blank password becomes the default database password from the settings. For example, "  "
    // becomes that default and " abc " becomes "abc".
    const QString pwd = password.trimmed().isEmpty() ? sysset::readDefaultDBPwd(ctx.appPath) : password.trimmed();
    return report(ctx, createOnServer(ctx.appPath, name, pwd, note.trimmed(), o.value(u"admin"_s, u"postgres"_s),
                                      o.value(u"role"_s)));
}

} // namespace

std::vector<Command> accountSetCommands()
{
    return {{{u"account-set"_s, u"create"_s},
             u"NAME [--note TEXT] [--server [--admin NAME] [--role NAME]]"_s,
             u"creates an account set (stand-alone: a copy of the template; --server: on PostgreSQL, as a superuser, "
             u"owned by the owner role, its rows open to the clients' login role); password from MXSTOCK_ACCOUNT_SET_PASSWORD or the prompt"_s,
             false,
             create}};
}

} // namespace mx::cli
