// serve: the floor companion for phones and handheld scanners, on the same account set
// and edition as the other commands.
#include "cli/command.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace mx::cli {

namespace {

// serve [--port N] [--listen ADDRESS]: replaces this process with mxstock-server beside it,
// so a service manager's signals reach the server itself.
int serve(Context &ctx, const QStringList &args)
{
    const Options o = Options::parse(args, {u"port"_s, u"listen"_s}, {});
    if (!o.error.isEmpty() || !o.positional.isEmpty())
        return usageError(ctx, o.error.isEmpty() ? u"usage: mxstock-cli serve [--port N] [--listen ADDRESS]"_s : o.error);
    bool ok = true;
    const int port = o.value(u"port"_s, u"8443"_s).toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return usageError(ctx, u"--port needs a port number (0 to 65535)"_s);
    const QString program = QCoreApplication::applicationDirPath() + u"/mxstock-server"_s;
    if (!QFileInfo(program).isExecutable())
        return report(ctx, Outcome::error(u"找不到服务器程序："_s + program));
    QStringList argv{program, u"--app-dir"_s, ctx.appPath, u"--port"_s, QString::number(port)};
    if (!ctx.accountSet.trimmed().isEmpty())
        argv << u"--account-set"_s << ctx.accountSet.trimmed();
    if (o.has(u"listen"_s))
        argv << u"--listen"_s << o.value(u"listen"_s);
    ctx.out.flush();
    ctx.err.flush();
    std::vector<QByteArray> bytes;
    for (const QString &a : argv)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char *> raw;
    for (QByteArray &b : bytes)
        raw.push_back(b.data());
    raw.push_back(nullptr);
    ::execv(raw[0], raw.data());
    return report(ctx, Outcome::error(u"不能启动服务器程序："_s + QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

std::vector<Command> serveCommands()
{
    return {{{u"serve"_s},
             u"[--port N] [--listen ADDRESS]"_s,
             u"starts the floor companion (mxstock-server) for phones and handheld scanners on this account set, "
             u"HTTPS on port 8443 by default"_s,
             false,
             serve}};
}

} // namespace mx::cli
