// bench_overview: the figures of the overview page "经营概况" (twelve months of sales and
// purchases, the ten best-selling goods, stock value by warehouse, goods outside their
// limits) on a large account set, five runs, the first from a cold process, and each part
// on its own. The target is under 300 ms a run.
//
//   mxbench-gen --out big.MDB --lines 1000000
//   bench_overview --db big.MDB
//   mxbench-gen --server mxbig --lines 1000000          (PGHOST, PGPORT, PGUSER, PGPASSWORD)
//   bench_overview --server mxbig
// Wall time and the CPU time (user + system) of this process and, on PostgreSQL, of its
// server process beside it: on a shared machine the first also counts the waits for a core. The bare statements are
// timed apart with the engines' own clients (sqlite3 .timer, psql \timing).
#include "benchdb.h"
#include "benchline.h"
#include "core/data/database.h"
#include "core/data/processsetup.h"
#include "core/reports/overview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Timing {
    double wall = 0, cpu = 0;
};

// The server process of the connection (PostgreSQL): its CPU time counts too, as it runs
// the statements. 0 on SQLite or when /proc does not show it.
qint64 backendPid = 0;

double backendCpuMs()
{
    if (backendPid == 0)
        return 0;
    QFile f(u"/proc/%1/stat"_s.arg(backendPid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // Fields after the command name in brackets: utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

Timing timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    const std::clock_t cpu = std::clock();
    const double server = backendCpuMs();
    work();
    return {double(t.nsecsElapsed()) / 1e6,
            double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC + backendCpuMs() - server};
}

QString ms(double v)
{
    return QString::number(v, 'f', 1).rightJustified(8) + u" ms"_s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    mx::setUpProcess(); // as the programs do
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int fileAt = args.indexOf(u"--db"_s), serverAt = args.indexOf(u"--server"_s);
    const QString file = fileAt < 0 ? QString() : args.value(fileAt + 1);
    const QString server = serverAt < 0 ? QString() : args.value(serverAt + 1);
    if (file.isEmpty() == server.isEmpty()) {
        QTextStream(stderr) << "usage: bench_overview --db FILE | --server DBNAME\n";
        return 2;
    }
    mx::Database db(u"bench"_s);
    QString error;
    if (!(server.isEmpty() ? db.openFile(file, &error) : db.openServer(benchdb::serverConfig(), server, &error))) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    QTextStream out(stdout);
    if (!server.isEmpty())
        backendPid = db.scalar(u"SELECT pg_backend_pid()"_s).toLongLong();
    const QDate today = QDate::currentDate();
    std::vector<double> walls, cpus;
    mx::reports::Overview o;
    using Part = std::pair<QString, void (*)(mx::Database &, mx::reports::Overview &)>;
    const std::vector<Part> parts{{u"months"_s, mx::reports::loadMonths},
                                  {u"best sellers"_s, mx::reports::loadTopGoods},
                                  {u"stock value"_s, mx::reports::loadStockValue},
                                  {u"warning count"_s, mx::reports::countWarnings}};
    std::map<QString, std::vector<double>> partWall, partCpu;
    try {
        for (int i = 0; i < 5; ++i) {
            const Timing t = timed([&] { o = mx::reports::loadOverview(db, today); });
            walls.push_back(t.wall);
            cpus.push_back(t.cpu);
            out << "run " << i + 1 << ": " << ms(t.wall) << " (cpu " << ms(t.cpu) << ")\n";
        }
        for (int i = 0; i < 5; ++i) {
            mx::reports::Overview p = mx::reports::overviewPeriod(today);
            for (const Part &part : parts) {
                const Timing t = timed([&] { part.second(db, p); });
                partWall[part.first].push_back(t.wall);
                partCpu[part.first].push_back(t.cpu);
            }
        }
    } catch (const mx::DbError &e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    for (const Part &part : parts)
        out << "  " << part.first.leftJustified(14) << ms(median(partWall[part.first])) << " (cpu "
            << ms(median(partCpu[part.first])) << ")\n";
    mx::Money sales, purchases;
    for (const auto &m : o.months) {
        sales += m.sales;
        purchases += m.purchases;
    }
    out << "median " << ms(median(walls)) << " (cpu " << ms(median(cpus)) << "); twelve months: sales "
        << sales.toString(2) << ", purchases " << purchases.toString(2) << "; top goods " << o.topGoods.size()
        << "; warehouses " << o.stockValue.size() << "; goods outside limits " << o.goodsOutsideLimits << " ("
        << o.warningRows << " rows)\n";
    out.flush();
    benchline::Series series;
    for (size_t i = 0; i < walls.size(); ++i)
        series.add({walls[i], cpus[i]});
    benchline::emitLine(u"overview figures"_s, !server.isEmpty(), series);
    return 0;
}
