// bench_overview: the figures of the overview page "经营概况" (twelve months of sales and
// purchases, the ten best-selling goods, stock value by warehouse, goods outside their
// limits) on a large stand-alone account set, five runs, the first from a cold process.
// The target is under 300 ms a run.
//
//   mxbench-gen --out big.MDB --lines 1000000
//   bench_overview --db big.MDB
#include "core/data/database.h"
#include "core/reports/overview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <ctime>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(u"--db"_s);
    if (at < 0 || args.value(at + 1).isEmpty()) {
        QTextStream(stderr) << "usage: bench_overview --db FILE\n";
        return 2;
    }
    mx::Database db(u"bench"_s);
    QString error;
    if (!db.openFile(args.value(at + 1), &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    QTextStream out(stdout);
    // Wall time, and the process's CPU time beside it: on a shared machine the first
    // also counts the waits for a core.
    std::vector<double> runs;
    mx::reports::Overview o;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const std::clock_t cpu = std::clock();
        try {
            o = mx::reports::loadOverview(db, QDate::currentDate());
        } catch (const mx::DbError &e) {
            QTextStream(stderr) << e.message() << "\n";
            return 1;
        }
        runs.push_back(double(t.nsecsElapsed()) / 1e6);
        out << "run " << i + 1 << ": " << QString::number(runs.back(), 'f', 1) << " ms (cpu "
            << QString::number(double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC, 'f', 1) << " ms)\n";
    }
    std::sort(runs.begin(), runs.end());
    mx::Money sales, purchases;
    for (const auto &m : o.months) {
        sales += m.sales;
        purchases += m.purchases;
    }
    out << "median " << QString::number(runs[2], 'f', 1) << " ms; twelve months: sales " << sales.toString(2)
        << ", purchases " << purchases.toString(2) << "; top goods " << o.topGoods.size() << "; warehouses "
        << o.stockValue.size() << "; goods outside limits " << o.goodsOutsideLimits << " (" << o.warningRows
        << " rows)\n";
    return 0;
}
