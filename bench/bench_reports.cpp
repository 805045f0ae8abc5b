// bench_reports: every report over one year, the stock view, the ledger of one goods item
// over a year and both rebuilds on a large stand-alone account set, each beside the same
// statement run by sqlite3 with its output thrown away. Prints the peak memory per step.
//
//   mxbench-gen --out big.MDB --lines 1000000
//   bench_reports --db big.MDB [--cli DIR]   (DIR: folder of mxstock-cli and its data/)
#include "core/data/database.h"
#include "core/reports/ledger.h"
#include "core/reports/rebuild.h"
#include "core/reports/reportquery.h"
#include "core/reports/stockview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// The statement with its bound values written in, for the bare engine.
QString literal(const mx::reports::Statement &s)
{
    QString sql = s.sql;
    QStringList names = s.params.keys();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &n : names) {
        const QVariant v = s.params.value(n);
        const QString text = v.typeId() == QMetaType::Bool  ? (v.toBool() ? u"1"_s : u"0"_s)
                             : v.typeId() == QMetaType::Int ? v.toString()
                                                            : mx::Dialect::quote(v.toString());
        sql.replace(n, text);
    }
    return sql;
}

double bare(const QString &file, const QString &sql)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(u"sqlite3"_s, {file, sql});
    p.waitForFinished(600000);
    return double(t.nsecsElapsed()) / 1e6;
}

void line(const QString &step, double ms, double bareMs, int rows)
{
    out << step.leftJustified(26) << QString::number(ms, 'f', 1).rightJustified(9) << " ms"
        << (bareMs >= 0 ? u"   bare "_s + QString::number(bareMs, 'f', 1).rightJustified(8) + u" ms  x"_s
                              + QString::number(ms / qMax(bareMs, 0.001), 'f', 2)
                        : QString(41, u' '))
        << "   rows " << QString::number(rows).rightJustified(7) << "   peak " << QString::number(peakMiB(), 'f', 1)
        << " MiB\n";
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString file = args.value(args.indexOf(u"--db"_s) + 1);
    const int cliAt = args.indexOf(u"--cli"_s);
    if (args.indexOf(u"--db"_s) < 0 || file.isEmpty()) {
        QTextStream(stderr) << "usage: bench_reports --db FILE [--cli DIR]\n";
        return 2;
    }
    mx::Database db(u"bench"_s);
    QString error;
    if (!db.openFile(file, &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    const QDate to = QDate::currentDate(), from = to.addYears(-1).addDays(1);
    for (const auto &def : mx::reports::reportDefs()) {
        mx::reports::ReportQuery q;
        q.from = from;
        q.to = to;
        // The bare engine first, so both run on pages the first one brought into memory.
        const double bareMs = bare(file, literal(mx::reports::buildStatement(def, q)));
        QElapsedTimer t;
        t.start();
        mx::reports::ReportResult r;
        if (const auto o = mx::reports::runReport(db, def, q, &r); !o) {
            QTextStream(stderr) << o.text << "\n";
            return 1;
        }
        line(def.windowClass, double(t.nsecsElapsed()) / 1e6, bareMs, r.rowCount());
    }
    {
        const double bareMs = bare(file, u"SELECT b.StockID, c.CKName, a.SpPinPai, a.SpLow, a.SpHi, a.SpSN, b.SpCode, "
                                         u"b.SpName, b.SpKg, b.SpDw, b.SpCount, b.SpCosQty, b.SpMoney FROM ZlCKInfo c, "
                                         u"StockInfo b, ZlSpInfo a WHERE c.ID = b.StockID AND a.SpCode = b.SpCode "
                                         u"ORDER BY b.StockID, b.SpCode"_s);
        QElapsedTimer t;
        t.start();
        const auto v = mx::reports::loadStockView(db, {});
        line(u"stock view"_s, double(t.nsecsElapsed()) / 1e6, bareMs, int(v.rows.size()));
    }
    {
        mx::reports::LedgerQuery q;
        q.from = from;
        q.to = to;
        q.SpCode = u"SP000042"_s;
        const double bareMs = bare(file, literal(mx::reports::buildLedgerStatement(q)));
        QElapsedTimer t;
        t.start();
        mx::reports::ReportResult r;
        mx::reports::runLedger(db, q, &r);
        line(u"ledger of one goods item"_s, double(t.nsecsElapsed()) / 1e6, bareMs, r.rowCount());
    }
    for (bool cost : {false, true}) {
        const double bareMs = bare(file, mx::reports::movementsSql(db.dialect(), cost));
        QElapsedTimer t;
        t.start();
        const auto o = cost ? mx::reports::rebuildCost(db) : mx::reports::rebuildStock(db);
        line(cost ? u"rebuild-cost"_s : u"rebuild-stock"_s, double(t.nsecsElapsed()) / 1e6, bareMs, o.ok ? 1 : 0);
    }
    if (cliAt >= 0) {
        // mxstock-cli report to tsv, a whole process with its login.
        const QString dir = args.value(cliAt + 1);
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(dir + u"/mxstock-cli"_s, {u"--app-dir"_s, dir, u"report"_s, u"TfrmGYGHDetail"_s, u"--from"_s,
                                          mx::dateText(from), u"--to"_s, mx::dateText(to)});
        p.waitForFinished(600000);
        line(u"mxstock-cli report (tsv)"_s, double(t.nsecsElapsed()) / 1e6, -1, p.exitCode());
    }
    return 0;
}
