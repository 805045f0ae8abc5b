// mxstock-server [--app-dir DIR] [--account-set NAME] [--port N] [--listen ADDRESS]
//                [--session-idle SECONDS]
// The floor companion: phones and handheld scanners work on the account set over HTTPS.
#include "core/data/accountsetstore.h"
#include "core/data/appfolders.h"
#include "core/data/processsetup.h"
#include "core/data/settings.h"
#include "server/floorserver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>
#include <pthread.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const char Usage[] = "usage: mxstock-server [--app-dir DIR] [--account-set NAME] [--port N] [--listen ADDRESS] "
                     "[--session-idle SECONDS]\n"
                     "  --port 0 takes any free port; --session-idle shortens the 30 minutes a session\n"
                     "  stays without a request (1 to 1800 seconds).\n";

int usage(QTextStream &err)
{
    err << Usage << Qt::flush;
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    mx::setUpProcess();
    // SIGINT and SIGTERM are taken by a thread of their own (below), never by a handler in
    // the middle of a request; every thread started from here inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    mx::srv::ServerOptions options;
    QString appDir, accountSet;
    QStringList args = app.arguments().mid(1);
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        if (opt == u"--help"_s) {
            out << Usage;
            return 0;
        }
        if (args.isEmpty())
            return usage(err);
        const QString value = args.takeFirst();
        bool ok = true;
        if (opt == u"--app-dir"_s)
            appDir = QFileInfo(value).absoluteFilePath();
        else if (opt == u"--account-set"_s)
            accountSet = value.trimmed();
        else if (opt == u"--listen"_s)
            options.listen = value.trimmed();
        else if (opt == u"--port"_s)
            options.port = value.toInt(&ok);
        else if (opt == u"--session-idle"_s) {
            const int s = value.toInt(&ok);
            ok = ok && s >= 1 && s <= 1800;
            options.limits.idle = std::chrono::seconds(s);
        } else
            ok = false;
        if (!ok || options.port < 0 || options.port > 65535)
            return usage(err);
    }

    mx::appfolders::Folders folders;
    if (const mx::Outcome o = mx::appfolders::prepare(&folders); !o) {
        err << o.text << Qt::endl;
        return 1;
    }
    mx::SysParams &p = options.base;
    p.AppPath = appDir.isEmpty() ? folders.data : appDir;
    if (!p.AppPath.endsWith(u'/'))
        p.AppPath += u'/';
    p.ProgramPath = folders.program;
    if (!QFileInfo(p.AppPath).isDir()) {
        err << "no such application folder: " << p.AppPath << Qt::endl;
        return 2;
    }
    const mx::sysset::StartSwitches sw = mx::sysset::readStartSwitches(p.AppPath);
    p.DBType = sw.DBType;
    p.MultiDB = sw.MultiDB;
    p.CurDBName = accountSet.isEmpty() ? mx::accountset::DefaultName : accountSet;

    mx::srv::FloorServer server(options);
    if (const mx::Outcome o = server.start(); !o) {
        err << o.text << Qt::endl;
        return 1;
    }
    out << "mxstock-server listening on port " << server.port() << '\n'
        << "certificate sha256 " << server.fingerprint() << Qt::endl;
    std::thread stopper([&server, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.stop();
    });
    server.run();
    // Ended by a signal, or the listening socket failed: wake the stopper either way.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}
