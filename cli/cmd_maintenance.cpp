// Maintenance of the account set: backup, restore (both editions) and compaction.
#include "cli/command.h"
#include "cli/session.h"
#include "core/admin/maintenance.h"
#include "core/admin/serverbackup.h"
#include "core/data/dataservices.h"

#include <QDateTime>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace mx::cli {

namespace {

// Backs up the open account set, or with --verify only checks an existing file. The path is made
// absolute first, so a relative FILE resolves against the working directory.
int backupCmd(Context &ctx, const QStringList &args)
{
    const Options o = Options::parse(args, {}, {u"verify"_s});
    if (!o.error.isEmpty() || o.positional.size() != 1)
        return usageError(ctx, u"usage: mxstock-cli backup FILE [--verify]"_s);
    Session &s = *ctx.session;
    const QString file = QFileInfo(o.positional.first()).absoluteFilePath();
    // The verify branch returns before any rights check, so checking a file needs no backup right
    // and never writes.
    if (o.has(u"verify"_s)) {
        // Checks a backup already taken (either edition's kind); nothing is written.
        const Outcome v = maintenance::isServerDump(file) ? maintenance::verifyServerDump(file)
                                                          : maintenance::verifyAccountSetFile(file);
        if (!v)
            return report(ctx, v);
        return report(ctx, Outcome::info(u"备份文件校验通过。"_s));
    }
    if (const Outcome right = s.mayUse(u"mmBackup"_s); !right)
        return report(ctx, right);
    // The network edition writes a server dump under a name derived by serverBackupFileName. The
    // stand-alone edition copies the account set file to a name from backupFileName. Both names
    // are derived from FILE.
    if (s.db().edition() == Edition::Server)
        return report(ctx, maintenance::backupServerAccountSet(s.db(), maintenance::serverBackupFileName(file)));
    return report(ctx,
                  maintenance::backupAccountSet(s.db(), s.tdm().accountSetFile(), maintenance::backupFileName(file)));
}

int restoreCmd(Context &ctx, const QStringList &args)
{
    // Takes exactly one argument that is not an option. Any flag, such as "--force", or any second
    // argument gives the usage text.
    if (args.size() != 1 || args.first().startsWith(u"--"_s))
        return usageError(ctx, u"usage: mxstock-cli restore FILE"_s);
    Session &s = *ctx.session;
    if (const Outcome right = s.mayUse(u"mmRest"_s); !right)
        return report(ctx, right);
    // Filled by the restore call with the path of the copy of the current account set that is
    // taken before it is replaced.
    QString safety;
    const QString source = QFileInfo(args.first()).absoluteFilePath();
    // appPath is joined without a separator, so it must already end with one for the safety copy
    // to land in the Backup directory.
    const QString backupDir = ctx.appPath + u"Backup"_s;
    const Outcome o =
        s.db().edition() == Edition::Server
            ? maintenance::restoreServerAccountSet(s.db(), source, backupDir, QDateTime::currentDateTime(), &safety)
            : maintenance::restoreAccountSet(s.db(), s.tdm().accountSetFile(), source, backupDir,
                                             QDateTime::currentDateTime(), &safety);
    // The safety path is printed whenever a copy was made, even if the restore then failed, so the
    // operator can find the earlier data.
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
    // On failure the core's own text goes to the error stream, and a fixed message is reported.
    // The exit status follows the error while the detail still shows.
    const Outcome o = CompressDB(s.db(), s.tdm().accountSetFile());
    if (!o) {
        if (!o.text.isEmpty())
            ctx.err << o.text << '\n';
        return report(ctx, Outcome::error(u"系统维护失败。"_s));
    }
    // Success is reported as info and asks for a restart of the software.
    return report(ctx, Outcome::info(u"系统维护成功，请重新启动本软件。"_s));
}

} // namespace

std::vector<Command> maintenanceCommands()
{
    return {{{u"backup"_s},
             u"FILE [--verify]"_s,
             u"backs up the account set to FILE and verifies the copy (network edition: a pg_dump archive, "
             u"FILE.dump); --verify: only checks FILE"_s,
             true,
             backupCmd},
            {{u"restore"_s},
             u"FILE"_s,
             u"replaces the account set with the backup FILE after checking it (a safety copy goes to Backup/; "
             u"network edition: pg_restore in one transaction)"_s,
             true,
             restoreCmd},
            {{u"compact"_s}, {}, u"compacts the account set"_s, true, compact}};
}

} // namespace mx::cli
