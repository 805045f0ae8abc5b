// Maintenance of the account set: backup, restore and compaction.
#include "cli/command.h"
#include "cli/session.h"
#include "core/admin/maintenance.h"
#include "core/data/dataservices.h"

#include <QDateTime>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace mx::cli {

namespace {

// Backup and restore work on the stand-alone file; the network edition keeps its own tools.
Outcome standAloneOnly(Session &s, const QString &networkText)
{
    if (s.db().edition() != Edition::Access)
        return Outcome::warning(networkText);
    return {};
}

int backupCmd(Context &ctx, const QStringList &args)
{
    const Options o = Options::parse(args, {}, {u"verify"_s});
    if (!o.error.isEmpty() || o.positional.size() != 1)
        return usageError(ctx, u"usage: mxstock-cli backup FILE [--verify]"_s);
    Session &s = *ctx.session;
    const QString file = QFileInfo(o.positional.first()).absoluteFilePath();
    if (o.has(u"verify"_s)) {
        // Checks a backup already taken; nothing is written.
        if (const Outcome v = maintenance::verifyAccountSetFile(file); !v)
            return report(ctx, v);
        return report(ctx, Outcome::info(u"备份文件校验通过。"_s));
    }
    if (const Outcome right = s.mayUse(u"mmBackup"_s); !right)
        return report(ctx, right);
    if (const Outcome net = standAloneOnly(s, u"提示：网络版请联系管理员在服务器端的帐套管理程序中备份帐套信息。"_s);
        !net)
        return report(ctx, net);
    return report(ctx,
                  maintenance::backupAccountSet(s.db(), s.tdm().accountSetFile(), maintenance::backupFileName(file)));
}

int restoreCmd(Context &ctx, const QStringList &args)
{
    if (args.size() != 1 || args.first().startsWith(u"--"_s))
        return usageError(ctx, u"usage: mxstock-cli restore FILE"_s);
    Session &s = *ctx.session;
    if (const Outcome right = s.mayUse(u"mmRest"_s); !right)
        return report(ctx, right);
    if (const Outcome net = standAloneOnly(s, u"提示：网络版请联系管理员在服务器端的帐套管理程序中做帐套恢复。"_s);
        !net)
        return report(ctx, net);
    QString safety;
    const Outcome o =
        maintenance::restoreAccountSet(s.db(), s.tdm().accountSetFile(), QFileInfo(args.first()).absoluteFilePath(),
                                       ctx.appPath + u"Backup"_s, QDateTime::currentDateTime(), &safety);
    if (!safety.isEmpty())
        ctx.out << u"当前账套已先备份到："_s << safety << '\n';
    return report(ctx, o);
}

int compact(Context &ctx, const QStringList &args)
{
    if (!args.isEmpty())
        return usageError(ctx, u"usage: mxstock-cli compact"_s);
    Session &s = *ctx.session;
    if (const Outcome right = s.mayUse(u"mmReBuildData"_s); !right)
        return report(ctx, right);
    const Outcome o = CompressDB(s.db(), s.tdm().accountSetFile());
    if (!o) {
        if (!o.text.isEmpty())
            ctx.err << o.text << '\n';
        return report(ctx, Outcome::error(u"系统维护失败。"_s));
    }
    return report(ctx, Outcome::info(u"系统维护成功，请重新启动本软件。"_s));
}

} // namespace

std::vector<Command> maintenanceCommands()
{
    return {{{u"backup"_s},
             u"FILE [--verify]"_s,
             u"backs up the account set to FILE and verifies the copy (--verify: only checks FILE)"_s,
             true,
             backupCmd},
            {{u"restore"_s},
             u"FILE"_s,
             u"replaces the account set with the backup FILE after checking it (a safety copy goes to Backup/)"_s,
             true,
             restoreCmd},
            {{u"compact"_s}, {}, u"compacts the account set"_s, true, compact}};
}

} // namespace mx::cli
