// bench_reports: every report over one year, the stock view, the ledger of one goods item
// over a year and both rebuilds on a large account set, each beside the same statements
// run by the engine's own client (sqlite3, psql) with its output thrown away. Prints the
// peak memory per step.
//
//   mxbench-gen --out big.MDB --lines 1000000
//   bench_reports --db big.MDB [--cli DIR]
//   mxbench-gen --server mxbig --lines 1000000          (PGHOST, PGPORT, PGUSER, PGPASSWORD)
//   bench_reports --server mxbig [--cli DIR] [--only PATTERN] [--runs N]
// Each step runs N times (default 1), the bare statement and ours interleaved; medians.
// DIR is the folder of mxstock-cli; its report runs on a throwaway application folder that
// names the same account set.
#include "benchdb.h"
#include "benchline.h"
#include "core/data/accountsetstore.h"
#include "core/data/database.h"
#include "core/data/inifile.h"
#include "core/data/settings.h"
#include "core/data/processsetup.h"
#include "core/reports/ledger.h"
#include "core/reports/rebuild.h"
#include "core/reports/reportquery.h"
#include "core/reports/stockview.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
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
QString literal(const mx::Database &db, const mx::reports::Statement &s)
{
    QString sql = s.sql;
    QStringList names = s.params.keys();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &n : names) {
        const QVariant v = s.params.value(n);
        const QString text = v.typeId() == QMetaType::Bool  ? db.dialect().boolLiteral(v.toBool())
                             : v.typeId() == QMetaType::Int ? v.toString()
                                                            : mx::Dialect::quote(v.toString());
        sql.replace(n, text);
    }
    return sql;
}

// The engine's own client running the statement, its rows thrown away. psql reports the
// statement's own time (\timing: sent, run, every row received and formatted), without
// starting the client and connecting; sqlite3 is timed as a whole process (it opens a file).
benchline::Sample bare(const mx::Database &db, const QString &sql)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = benchline::cpuNowMs();
    QProcess p;
    const bool server = db.edition() == mx::Edition::Server;
    if (server) {
        p.start(u"psql"_s,
                {u"-X"_s, u"-q"_s, u"-A"_s, u"-t"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-d"_s, db.databaseName()});
        p.write((u"\\o /dev/null\n\\timing on\n"_s + sql + u";\n"_s).toUtf8());
        p.closeWriteChannel();
    } else {
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(u"sqlite3"_s, {db.filePath(), sql});
    }
    p.waitForFinished(600000);
    const benchline::Sample whole{double(t.nsecsElapsed()) / 1e6, benchline::cpuNowMs() - cpu0};
    if (p.exitCode() != 0)
        QTextStream(stderr) << "bare statement failed: " << p.readAllStandardError() << "\n";
    if (server) {
        const QString said = QString::fromUtf8(p.readAllStandardOutput());
        // Several statements: the sum of their times.
        double ms = -1;
        for (const auto &m : QRegularExpression(u"Time: ([0-9.]+) ms"_s).globalMatch(said))
            ms = std::max(ms, 0.0) + m.captured(1).toDouble();
        if (ms >= 0)
            return {ms, -1};
    }
    return whole;
}

// A throwaway application folder whose settings name the account set the bench uses, for
// mxstock-cli.
bool prepareAppDir(const mx::Database &db, const QString &dir)
{
    QDir().mkpath(dir + u"/data"_s);
    if (!mx::sysset::writeFirstRun(dir + u'/'))
        return false;
    if (db.edition() == mx::Edition::Server) {
        mx::IniFile ini(mx::sysset::path(dir + u'/'));
        ini.load();
        ini.writeInteger(u"SysSet"_s, u"DBType"_s, 929);
        return ini.save() && mx::sysset::writeServerConfig(dir + u'/', 1, benchdb::serverConfig());
    }
    return QFile::link(QFileInfo(db.filePath()).absoluteFilePath(),
                       dir + u"/data/"_s + mx::accountset::DefaultName + u".MDB"_s);
}

void line(const QString &step, const benchline::Series &ours, const benchline::Series &bareRuns, int rows,
          bool server)
{
    const double ms = ours.medianWall(), bareMs = bareRuns.empty() ? -1 : bareRuns.medianWall();
    out << step.leftJustified(26) << QString::number(ms, 'f', 1).rightJustified(9) << " ms"
        << (bareMs >= 0 ? u"   bare "_s + QString::number(bareMs, 'f', 1).rightJustified(8) + u" ms  x"_s
                              + QString::number(ms / qMax(bareMs, 0.001), 'f', 2)
                        : QString(41, u' '))
        << "   rows " << QString::number(rows).rightJustified(7) << "   peak " << QString::number(peakMiB(), 'f', 1)
        << " MiB\n";
    out.flush();
    benchline::emitLine(step, server, ours, bareRuns);
}

// Runs the bare statement and ours `runs` times, interleaved, and prints the step's line.
// ours returns the rows it read.
template <class Ours>
void step(const QString &name, int runs, bool server, const std::function<benchline::Sample()> &bareRun, Ours &&ours)
{
    benchline::Series o, b;
    int rows = 0;
    for (int r = 0; r < runs; ++r) {
        if (bareRun)
            b.add(bareRun());
        o.add(benchline::measure([&] { rows = ours(); }));
    }
    line(name, o, b, rows, server);
}

} // namespace

int main(int argc, char **argv)
{
    mx::setUpProcess(); // as the programs do
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int fileAt = args.indexOf(u"--db"_s), serverAt = args.indexOf(u"--server"_s);
    const QString file = args.value(fileAt + 1), server = args.value(serverAt + 1);
    const int cliAt = args.indexOf(u"--cli"_s);
    if ((fileAt < 0) == (serverAt < 0) || (fileAt >= 0 && file.isEmpty()) || (serverAt >= 0 && server.isEmpty())) {
        QTextStream(stderr) << "usage: bench_reports --db FILE | --server DBNAME [--cli DIR]\n";
        return 2;
    }
    mx::Database db(u"bench"_s);
    QString error;
    if (!(fileAt >= 0 ? db.openFile(file, &error) : db.openServer(benchdb::serverConfig(), server, &error))) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    QTextStream(stdout) << (fileAt >= 0 ? u"SQLite "_s + file : u"PostgreSQL "_s + server) << "\n";
    const QDate to = QDate::currentDate(), from = to.addYears(-1).addDays(1);
    // --only PATTERN runs only the steps whose name matches (a profile of one report).
    const QRegularExpression only(args.indexOf(u"--only"_s) >= 0 ? args.value(args.indexOf(u"--only"_s) + 1) : u"."_s);
    auto wanted = [&](const QString &step) { return only.match(step).hasMatch(); };
    const bool onServer = db.edition() == mx::Edition::Server;
    const int runs = qMax(1, args.indexOf(u"--runs"_s) >= 0 ? args.value(args.indexOf(u"--runs"_s) + 1).toInt() : 1);
    for (const auto &def : mx::reports::reportDefs()) {
        if (!wanted(def.windowClass))
            continue;
        mx::reports::ReportQuery q;
        q.from = from;
        q.to = to;
        // The bare engine first, so both run on pages the first one brought into memory.
        const QString sql = literal(db, mx::reports::buildStatement(def, q));
        step(def.windowClass, runs, onServer, [&] { return bare(db, sql); }, [&] {
            mx::reports::ReportResult r;
            if (const auto o = mx::reports::runReport(db, def, q, &r); !o)
                qFatal("%s", qPrintable(o.text));
            return r.rowCount();
        });
    }
    if (wanted(u"stock view"_s)) {
        const QString sql = u"SELECT b.StockID, c.CKName, a.SpPinPai, a.SpLow, a.SpHi, a.SpSN, b.SpCode, "
                            u"b.SpName, b.SpKg, b.SpDw, b.SpCount, b.SpCosQty, b.SpMoney FROM ZlCKInfo c, "
                            u"StockInfo b, ZlSpInfo a WHERE c.ID = b.StockID AND a.SpCode = b.SpCode "
                            u"ORDER BY b.StockID, b.SpCode"_s;
        step(u"stock view"_s, runs, onServer, [&] { return bare(db, sql); },
             [&] { return int(mx::reports::loadStockView(db, {}).rows.size()); });
    }
    if (wanted(u"ledger"_s)) {
        mx::reports::LedgerQuery q;
        q.from = from;
        q.to = to;
        q.SpCode = u"SP000042"_s;
        const QString sql = literal(db, mx::reports::buildLedgerStatement(db.dialect(), q));
        step(u"ledger of one goods item"_s, runs, onServer, [&] { return bare(db, sql); }, [&] {
            mx::reports::ReportResult r;
            mx::reports::runLedger(db, q, &r);
            return r.rowCount();
        });
    }
    for (bool cost : {false, true}) {
        if (!wanted(cost ? u"rebuild-cost"_s : u"rebuild-stock"_s))
            continue;
        // The rebuild's own statements in one transaction, as it runs them.
        const QString sql = (onServer ? u"BEGIN;\n"_s : u"BEGIN IMMEDIATE;\n"_s)
                            + mx::reports::rebuildStatements(db.dialect(), cost).join(u";\n"_s) + u";\nCOMMIT"_s;
        step(cost ? u"rebuild-cost"_s : u"rebuild-stock"_s, runs, onServer, [&] { return bare(db, sql); }, [&] {
            const auto o = cost ? mx::reports::rebuildCost(db) : mx::reports::rebuildStock(db);
            return o.ok ? 1 : 0;
        });
    }
    if (cliAt >= 0 && wanted(u"mxstock-cli"_s)) {
        // mxstock-cli report to tsv, a whole process with its login.
        const QString dir = args.value(cliAt + 1);
        QTemporaryDir app;
        if (!prepareAppDir(db, app.path())) {
            QTextStream(stderr) << "cannot prepare an application folder for mxstock-cli\n";
            return 1;
        }
        QStringList cliArgs{u"--app-dir"_s, app.path()};
        if (db.edition() == mx::Edition::Server)
            cliArgs << u"--account-set"_s << server;
        cliArgs << u"report"_s << u"TfrmGYGHDetail"_s << u"--from"_s << mx::dateText(from) << u"--to"_s
                << mx::dateText(to);
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(u"MXSTOCK_PASSWORD"_s))
            env.insert(u"MXSTOCK_PASSWORD"_s, QString()); // the delivered admin's empty password
        p.setProcessEnvironment(env);
        p.start(dir + u"/mxstock-cli"_s, cliArgs);
        p.waitForFinished(600000);
        if (p.exitCode() != 0)
            QTextStream(stderr) << "mxstock-cli: " << p.readAllStandardError() << "\n";
        benchline::Series cli;
        cli.add({double(t.nsecsElapsed()) / 1e6, -1});
        line(u"mxstock-cli report (tsv)"_s, cli, {}, p.exitCode(), onServer);
    }
    return 0;
}
