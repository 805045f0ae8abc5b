// mxbench-clients: many clients on one account set at once. N client processes log in as
// operators and, for T seconds, save, audit, un-audit and delete stock bills and save and
// audit receipts and payments through the same core services the windows use, on a small
// shared set of goods, warehouses, partners and banks, so that they collide. Afterwards the
// account set is checked (codes, postings, stock, cost, settled amounts, balances) and every
// outcome a retry would have avoided counts as a fault. Exits non-zero on any fault.
//
//   mxbench-clients [--edition 326|929] [--clients 16] [--seconds 60] [--seed N]
//
// The network edition uses the server of PGHOST/PGPORT/PGUSER (tools/pgtest.sh);
// run_clients_bench.sh starts a private one and runs both editions. With
// MXBENCH_CLIENT_PGHOST/MXBENCH_CLIENT_PGPORT the clients connect there instead (the latency
// proxy of tools/faults.sh); "clients working" on the output marks their start.
#include "benchdb.h"
#include "clientsaudit.h"
#include "clientswork.h"
#include "core/data/processsetup.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

QString option(const QStringList &args, const QString &name, const QString &fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

QString loadAverage()
{
    QFile f(u"/proc/loadavg"_s);
    if (!f.open(QIODevice::ReadOnly))
        return u"?"_s;
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

// The parent: builds the account set, starts the clients together, gathers their logs and
// checks the result.
int runParent(const QStringList &args)
{
    QTextStream out(stdout);
    const bool server = option(args, u"--edition"_s, u"326"_s) == u"929"_s;
    const int clients = option(args, u"--clients"_s, u"16"_s).toInt();
    const int seconds = option(args, u"--seconds"_s, u"60"_s).toInt();
    const quint32 seed =
        option(args, u"--seed"_s, QString::number(QDateTime::currentMSecsSinceEpoch() % 100000)).toUInt();
    benchdb::BenchDb bench(server);
    if (const QString err = clients::seed(bench.db(), clients); !err.isEmpty()) {
        out << "seeding failed: " << err << Qt::endl;
        return 2;
    }
    QTemporaryDir dir;
    const QString go = dir.filePath(u"go"_s);
    auto children = clients::startClients(server, bench.name(), go, clients, seconds, seed, dir.path());
    for (auto &p : children) {
        if (!p->waitForReadyRead(60000) || QString::fromUtf8(p->readLine()).trimmed() != u"ready"_s) {
            out << "a client did not start: " << QString::fromUtf8(p->readAll()) << Qt::endl;
            return 2;
        }
    }
    const QString loadBefore = loadAverage();
    QFile(go).open(QIODevice::WriteOnly);
    out << "clients working" << Qt::endl; // scripts start their disturbances here
    int crashed = 0;
    for (auto &p : children) {
        p->waitForFinished(seconds * 1000 + 600000);
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            ++crashed;
    }
    const QString loadAfter = loadAverage();
    clients::Tally tally;
    for (int i = 1; i <= clients; ++i)
        tally.read(dir.filePath(u"client%1.log"_s.arg(i)));
    out << "edition " << (server ? "929 (PostgreSQL)" : "326 (SQLite)") << ", " << clients << " clients, " << seconds
        << " s, seed " << seed << ", load average " << loadBefore << " before, " << loadAfter << " after, "
        << QThread::idealThreadCount() << " cores" << Qt::endl;
    int faults = tally.print(out, seconds);
    if (crashed) {
        out << "FAULT: " << crashed << " client processes failed" << Qt::endl;
        faults += crashed;
    }
    faults += clients::checkAccountSet(bench.db(), tally, out);
    out << (faults ? "FAULTS: " : "no faults") << (faults ? QString::number(faults) : QString()) << Qt::endl;
    return faults ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    mx::setUpProcess(); // as the programs do
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == u"--child"_s)
        return clients::runClient(args);
    return runParent(args);
}
