// The latency proxy of the tests as a program, for scripts and benchmarks:
//   mxlatencyproxy [--upstream-host H] [--upstream-port P] [--tcp] [--delay MS]
// Upstream defaults to PGHOST and PGPORT (the private server of tools/pgtest.sh). Prints
// "HOST PORT" (where clients connect) on its first line, then reads commands from its
// standard input, one a line, and answers each with one line:
//   delay MS        milliseconds added each way          -> ok
//   count           round trips so far                   -> N
//   reset           counting starts again                -> ok
//   cut             every open connection closed         -> ok
//   silent [INDEX]  connections held silent (all open)   -> ok
//   silent-at TEXT  the first connection whose client sends TEXT (e.g. COMMIT)
//                   held silent before it passes         -> ok
//   drop-after TEXT the first burst containing TEXT passes,
//                   the server's answers on that connection
//                   are dropped from then on             -> ok
//   held            connections held so far              -> N
//   release         held connections pass again          -> ok
//   quit            (or end of input) stops
#include "tests/support/latencyproxy.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString host = qEnvironmentVariable("PGHOST", u"127.0.0.1"_s);
    int port = qEnvironmentVariable("PGPORT", u"5432"_s).toInt();
    auto listen = mx::test::LatencyProxy::Listen::LocalSocket;
    int delay = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--upstream-host"_s && hasValue)
            host = args[++i];
        else if (a == u"--upstream-port"_s && hasValue)
            port = args[++i].toInt();
        else if (a == u"--delay"_s && hasValue)
            delay = args[++i].toInt();
        else if (a == u"--tcp"_s)
            listen = mx::test::LatencyProxy::Listen::Tcp;
        else {
            std::fprintf(stderr,
                         "usage: mxlatencyproxy [--upstream-host H] [--upstream-port P] [--tcp] [--delay MS]\n");
            return 2;
        }
    }
    mx::test::LatencyProxy proxy(host, port);
    proxy.setDelay(delay);
    QString error;
    if (!proxy.start(listen, &error)) {
        std::fprintf(stderr, "mxlatencyproxy: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s %d\n", qPrintable(proxy.host()), proxy.port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString &cmd = words[0];
        if (cmd == u"delay"_s && words.size() == 2) {
            proxy.setDelay(words[1].toInt());
        } else if (cmd == u"count"_s) {
            std::printf("%lld\n", static_cast<long long>(proxy.roundTrips()));
            std::fflush(stdout);
            continue;
        } else if (cmd == u"reset"_s) {
            proxy.resetRoundTrips();
        } else if (cmd == u"cut"_s) {
            proxy.cutAll();
        } else if (cmd == u"silent"_s) {
            proxy.holdSilent(words.size() > 1 ? words[1].toInt() : -1);
        } else if (cmd == u"silent-at"_s && words.size() == 2) {
            proxy.holdSilentAt(words[1].toUtf8());
        } else if (cmd == u"drop-after"_s && words.size() == 2) {
            proxy.dropAnswerTo(words[1].toUtf8());
        } else if (cmd == u"held"_s) {
            std::printf("%d\n", proxy.heldConnections());
            std::fflush(stdout);
            continue;
        } else if (cmd == u"release"_s) {
            proxy.release();
        } else if (cmd == u"quit"_s) {
            break;
        } else {
            std::printf("unknown command\n");
            std::fflush(stdout);
            continue;
        }
        std::printf("ok\n");
        std::fflush(stdout);
    }
    proxy.stop();
    return 0;
}
