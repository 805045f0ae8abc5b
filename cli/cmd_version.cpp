/*
 * Registers the version command, which needs no login, accepts no arguments and prints
 * GetFullVersion() on one line.
 */
#include "cli/command.h"
#include "core/data/helpers.h"

using namespace Qt::StringLiterals;

namespace mx::cli {

std::vector<Command> versionCommands()
{
    return {{{u"version"_s}, {}, u"prints the program's version"_s, false,
             [](Context &ctx, const QStringList &args) {
                 if (!args.isEmpty())
                     return usageError(ctx, u"usage: mxstock-cli version"_s);
                 ctx.out << GetFullVersion() << '\n';
                 // The cast gives the lambda's two returns the same int type.
                 return int(ExitOk);
             }}};
}

} // namespace mx::cli
