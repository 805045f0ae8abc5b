// Maintenance of the account set: compaction.
#include "cli/command.h"
#include "cli/session.h"
#include "core/data/dataservices.h"

using namespace Qt::StringLiterals;

namespace mx::cli {

namespace {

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
    return {{{u"compact"_s}, {}, u"compacts the account set"_s, true, compact}};
}

} // namespace mx::cli
