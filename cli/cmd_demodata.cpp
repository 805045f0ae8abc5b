// demo-data: a demonstration company in an account set of its own.
#include "cli/command.h"
#include "cli/session.h"
#include "core/admin/demodata.h"
#include "core/bills/billtype.h"
#include "core/data/accountsets.h"
#include "core/data/accountsetstore.h"
#include "core/data/helpers.h"
#include "core/data/settings.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace mx::cli {

namespace {

// Creates the account set when there is none of the name yet, as "account-set create"
// would (password from MXSTOCK_ACCOUNT_SET_PASSWORD, else the default one): in the
// stand-alone edition when its file is missing, in the network edition when its database
// cannot be opened (as the superuser "postgres", password from MXSTOCK_ADMIN_PASSWORD or
// the prompt).
Outcome ensureAccountSet(const QString &appPath, const QString &name)
{
    const QString password = qEnvironmentVariable("MXSTOCK_ACCOUNT_SET_PASSWORD");
    const QString note = u"演示数据"_s;
    if (sysset::readStartSwitches(appPath).DBType != 929) {
        if (!isSafeFileName(name))
            return Outcome::warning(accountsets::unsafeNameText());
        if (QFile::exists(appPath + u"data/"_s + name + u".MDB"_s))
            return Outcome::success();
        return accountsets::createAccountSet(appPath, name, password, note);
    }
    {
        ServerConfig cfg;
        if (const Outcome c = sysset::readServerConfig(appPath, name, &cfg); !c)
            return c;
        Database probe(u"mxdemo-probe"_s);
        QString error;
        const bool exists = probe.openServer(cfg, name, &error);
        probe.close();
        if (exists)
            return Outcome::success();
    }
    const QString pwd = password.trimmed().isEmpty() ? sysset::readDefaultDBPwd(appPath) : password.trimmed();
    return createOnServer(appPath, name, pwd, note, u"postgres"_s);
}

int demoData(Context &ctx, const QStringList &args)
{
    const Options o = Options::parse(args, {u"anchor"_s, u"seed"_s}, {});
    if (!o.error.isEmpty() || !o.positional.isEmpty())
        return usageError(
            ctx, (o.error.isEmpty() ? QString() : o.error + u'\n')
                     + u"usage: mxstock-cli [--account-set NAME] demo-data [--anchor yyyy-MM-dd] [--seed N]"_s);
    demo::DemoOptions options;
    if (o.has(u"anchor"_s)) {
        options.anchor = QDate::fromString(o.value(u"anchor"_s).trimmed(), u"yyyy-MM-dd"_s);
        if (!options.anchor.isValid())
            return usageError(ctx, u"--anchor needs a date yyyy-MM-dd"_s);
    }
    if (o.has(u"seed"_s)) {
        bool ok = false;
        options.seed = o.value(u"seed"_s).trimmed().toUInt(&ok);
        if (!ok)
            return usageError(ctx, u"--seed needs a whole number"_s);
    }
    const QString name = ctx.accountSet.trimmed().isEmpty() ? demo::DefaultName : ctx.accountSet.trimmed();
    if (const Outcome created = ensureAccountSet(ctx.appPath, name); !created)
        return report(ctx, created);
    Session session;
    if (const Outcome opened = session.open(ctx.appPath, name, ctx.operatorCode); !opened)
        return report(ctx, opened);
    // The bills are entered and audited under the operator's rights, as in the windows.
    for (const auto &t : bills::allBillTypes()) {
        if (const Outcome right = session.mayUse(t.rightsKey, u"btnSh"_s); !right)
            return report(ctx, right);
    }
    const Outcome filled = demo::fillDemoData(session.db(), session.params(), options);
    if (filled)
        ctx.out << u"账套：%1\n"_s.arg(name);
    return report(ctx, filled);
}

} // namespace

std::vector<Command> demoDataCommands()
{
    return {{{u"demo-data"_s},
             u"[--anchor yyyy-MM-dd] [--seed N]"_s,
             u"fills an account set (default \"演示账套\", created when missing) with a demonstration company: "
             u"master data and six months of bills up to the anchor day (default today)"_s,
             false,
             demoData}};
}

} // namespace mx::cli
