// bench_billlist: the purchase receipt list on a year of 200,000 receipts.
//
//   bench_billlist [--edition 326|929] [--bills 200000] [--lines 0] [--keep DIR]
//
// Fills a fresh account set with receipt headers spread over the current year (and, when
// asked, a few goods lines each) in one transaction through prepared statements, opens the
// list page as the main menu does (the registered "TfrmCKJH" page on a ClientContext),
// clicks "今年" in its year list and times until the grid holds the year; then sorts by two
// columns and sums the amount column as the footer does. Each step prints the process's
// peak memory. The same SELECT then runs in the bare engine's own client (sqlite3, psql)
// with its output thrown away.
//
// The network edition uses the server of PGHOST/PGPORT/PGUSER (tools/pgtest.sh pgstart).
#include "client/bills/tfrmbilllist.h"
#include "client/shell/context.h"
#include "client/shell/moduleregistry.h"
#include "client/widgets/datagrid.h"
#include "core/bills/billquery.h"
#include "core/bills/billtype.h"
#include "core/data/accountsetstore.h"
#include "core/data/database.h"
#include "core/data/money.h"
#include "core/data/settings.h"
#include "core/data/sysparams.h"
#include "core/data/tdm.h"
#include "core/data/processsetup.h"

#include "benchline.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <memory>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Benchmarks the purchase receipt list window against the engine's own command-line client on a
// year of generated receipts. main builds a throwaway application folder with an account set (a
// fresh PostgreSQL database or an SQLite file built from the template), fills it through fill, and
// asks billListSql for the year SELECT. Each run times the bare client on that SELECT first, then
// opens the registered page, clicks the year item, sorts and sums, reporting wall time and peak
// memory per step through report. A last loop reads the same SELECT through QtSql alone, and
// emitLine compares both series with the bare one.
QTextStream out(stdout);

// ru_maxrss is the process's high-water mark of resident memory, so the printed value never falls
// from one step to the next, even after a page is destroyed; dividing by 1024 turns KiB into MiB,
// e.g. 204800 becomes 200.0.
double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0; // KiB on Linux
}

void report(const QString &step, double ms, const QString &extra = {})
{
    // The step name is padded to 34 characters and the milliseconds are right-aligned in 9 with
    // one decimal, so the steps line up in columns; the extra text gets its three-space gap only
    // when it is non-empty.
    out << step.leftJustified(34) << QString::number(ms, 'f', 1).rightJustified(9) << " ms   peak "
        << QString::number(peakMiB(), 'f', 1) << " MiB" << (extra.isEmpty() ? QString() : u"   "_s + extra) << "\n";
    // Flushed after every line so each step's result shows as soon as it is timed, before the next
    // and possibly long step starts.
    out.flush();
}

double msSince(const QElapsedTimer &t)
{
    // nsecsElapsed keeps sub-millisecond precision: 1,234,567 ns becomes 1.234567 ms.
    return double(t.nsecsElapsed()) / 1e6;
}

mx::ServerConfig pgConfig()
{
    mx::ServerConfig c;
    c.host = qEnvironmentVariable("PGHOST", u"127.0.0.1"_s);
    c.port = qEnvironmentVariable("PGPORT", u"5432"_s).toInt();
    c.user = qEnvironmentVariable("PGUSER", u"postgres"_s);
    c.password = qEnvironmentVariable("PGPASSWORD");
    return c;
}

// Word pools that fill combines by index into supplier names, addresses and contact names.
const QStringList Surnames = {u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s, u"杨"_s, u"赵"_s, u"黄"_s};
const QStringList Places = {u"东方"_s, u"华北"_s, u"江南"_s, u"远洋"_s, u"恒通"_s, u"新达"_s, u"金桥"_s, u"宏远"_s};
const QStringList Trades = {u"贸易"_s, u"五金"_s, u"电子"_s, u"纺织"_s, u"食品"_s, u"建材"_s};

// Receipt headers over the year (and `lines` goods lines each), one transaction.
void fill(mx::Database &db, int bills, int lines, int year)
{
    // A fixed seed makes every run and both editions get identical rows, so their timings compare
    // like for like.
    QRandomGenerator rng(1);
    // Every header and line insert shares this one transaction, which is committed only after the
    // last bill.
    mx::Transaction tx(db);
    // Prepared once and rebound for every row; :input fills both InputDate and LastDate, while
    // OperMan, CKid, IsPrint, IsFp and FpCode are fixed in the statement text.
    QSqlQuery head = db.prepare(
        u"INSERT INTO CKJH (BillCode, dDate, IsSH, SHMan, OperMan, InputDate, LastDate, JhMan, JhNote, UnitCode, "
        "TheUnit, UnitAddr, UnitPhone, UnitMan, CKid, BillMoney, GetedMoney, NotGetMoney, DBillCode, IsOver, "
        "IsPrint, IsFp, FpCode) VALUES (:code, :d, :sh, :shman, 'admin', :input, :input, :man, :note, :ucode, "
        ":unit, :addr, :phone, :uman, 1, :money, :paid, :owed, :orig, :over, FALSE, FALSE, '')"_s);
    QSqlQuery line = db.prepare(
        u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpName, SpKg, SpDw, SpQty, SpPrice, SpMoney, SpNote) "
        "VALUES (:code, :sh, :sp, :name, '标准', '个', :qty, :price, :money, '')"_s);
    // days is 365 or 366; perDay counts the bills already numbered on each day offset, so codes
    // restart at 0001 on each new day.
    const int days = QDate(year, 12, 31).dayOfYear();
    std::vector<int> perDay(size_t(days) + 1, 0);
    for (int i = 0; i < bills; ++i) {
        // Spreads the bills evenly over the year in 64-bit arithmetic so i * days cannot overflow
        // an int; with 200,000 bills over 365 days, bills 0 to 547 land on day 0, since 548 * 365
        // / 200000 is 1. With zero bills the loop never runs, so there is no division by zero.
        const int day = int(qint64(i) * days / bills);
        const QDate d = QDate(year, 1, 1).addDays(day);
        // Codes are "JH." plus the date as yyyyMMdd plus the day's sequence padded to four digits,
        // e.g. the third bill of a day ends in 0003; the field width is a minimum, so a 10,000th
        // bill on one day takes five digits.
        const QString code = u"JH."_s + d.toString(u"yyyyMMdd"_s) + u"%1"_s.arg(++perDay[size_t(day)], 4, 10, QChar(u'0'));
        // 600 suppliers; the name takes Places by supplier % 8 and Trades by (supplier / 8) % 6,
        // plus the number itself, e.g. supplier 17 gives Places[1] and Trades[2].
        const int supplier = int(rng.bounded(600));
        const QString unit = Places[supplier % Places.size()] + Trades[(supplier / 8) % Trades.size()]
                             + u"有限公司"_s + QString::number(supplier);
        // One bill in three is fully paid and the rest owe everything, so :over is true exactly
        // for the fully paid ones; three in four are audited and carry the auditor's name.
        const qint64 units = qint64(rng.bounded(1000000, 500000000));
        const qint64 paid = rng.bounded(3) == 0 ? units : 0;
        const bool audited = rng.bounded(4) != 0;
        // The braced list is evaluated left to right, so the random draws happen in a fixed order;
        // moving a binding that draws from rng changes every row generated after it.
        db.run(head, {{u":code"_s, code},
                      {u":d"_s, d},
                      {u":sh"_s, audited},
                      {u":shman"_s, audited ? u"超级管理员"_s : QString()},
                      {u":input"_s, QDateTime(d, QTime(8, 0).addSecs(int(rng.bounded(36000))))},
                      {u":man"_s, QString(Surnames[int(rng.bounded(Surnames.size()))] + u"经理"_s)},
                      {u":note"_s, i % 5 == 0 ? u"月度补货"_s : QString()},
                      {u":ucode"_s, u"S%1"_s.arg(supplier, 4, 10, QChar(u'0'))},
                      {u":unit"_s, unit},
                      {u":addr"_s, QString(unit.left(2) + u"路"_s + QString::number(supplier) + u"号"_s)},
                      {u":phone"_s, u"010-6%1"_s.arg(supplier, 7, 10, QChar(u'0'))},
                      {u":uman"_s, QString(Surnames[supplier % Surnames.size()] + u"先生"_s)},
                      {u":money"_s, mx::Money::fromUnits(units).toVariant()},
                      {u":paid"_s, mx::Money::fromUnits(paid).toVariant()},
                      {u":owed"_s, mx::Money::fromUnits(units - paid).toVariant()},
                      {u":orig"_s, i % 3 == 0 ? u"PO%1"_s.arg(i) : QString()},
                      {u":over"_s, paid == units}});
        for (int l = 1; l <= lines; ++l) {
            // qty is 10000 times 1..50; dividing qty * price by 10000 puts the line amount back on
            // the scale that price uses.
            const qint64 qty = 10000 * (1 + rng.bounded(50)), price = rng.bounded(10000, 10000000);
            db.run(line, {{u":code"_s, code},
                          {u":sh"_s, l},
                          {u":sp"_s, u"SP%1"_s.arg(rng.bounded(100000), 6, 10, QChar(u'0'))},
                          {u":name"_s, QString(u"货品"_s + QString::number(l))},
                          {u":qty"_s, mx::Money::fromUnits(qty).toVariant()},
                          {u":price"_s, mx::Money::fromUnits(price).toVariant()},
                          {u":money"_s, mx::Money::fromUnits(qty * price / 10000).toVariant()}});
        }
    }
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    mx::setUpProcess(); // as the programs do
    // Chooses the offscreen platform only when none is set, so the page can be shown and sized
    // without a display while an explicit choice is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Returns the argument after the flag, or def when the flag is absent or the last argument,
    // e.g. "--bills 5000" gives "5000"; non-numeric values later become 0 through toInt.
    auto option = [&](const QString &name, const QString &def) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : def;
    };
    // Only "929" selects the PostgreSQL edition; any other value, or none, means SQLite.
    const bool server = option(u"--edition"_s, u"326"_s) == u"929"_s;
    const int bills = option(u"--bills"_s, u"200000"_s).toInt();
    const int lines = option(u"--lines"_s, u"0"_s).toInt();
    // At least one run is made even for --runs 0 or a negative count.
    const int runs = qMax(1, option(u"--runs"_s, u"3"_s).toInt());
    const int year = QDate::currentDate().year(); // what "今年" selects

    // A throwaway application folder with the account set, as the program finds it.
    QTemporaryDir dir;
    mx::SysParams params;
    // The trailing slash matters because every path below is built by appending to AppPath.
    params.AppPath = dir.path() + u'/';
    params.DBType = server ? 929 : 326;
    params.CurUserCode = u"admin"_s;
    params.CurUserName = u"超级管理员"_s;
    QDir().mkpath(params.AppPath + u"data"_s);
    QDir().mkpath(params.AppPath + u"GridDB"_s);
    const mx::ServerConfig cfg = pgConfig();
    QString err;
    if (server) {
        // A random 12-character suffix keeps concurrent runs from sharing a database; it is
        // dropped at the end.
        params.CurDBName = u"mxbench_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
        mx::Database admin(u"bench-admin"_s);
        if (!admin.openServer(cfg, u"postgres"_s, &err))
            qFatal("%s", qPrintable(err));
        // Creating from template0 lets the new database take UTF8 whatever encoding the server's
        // default template has.
        admin.exec(u"CREATE DATABASE "_s + params.CurDBName + u" ENCODING 'UTF8' TEMPLATE template0"_s);
        mx::Database build(u"bench-build"_s);
        if (!build.openServer(cfg, params.CurDBName, &err))
            qFatal("%s", qPrintable(err));
        mx::accountset::createTables(build);
        mx::accountset::seedTemplate(build);
        mx::sysset::writeFirstRun(params.AppPath);
        mx::sysset::writeServerConfig(params.AppPath, 1, cfg);
    } else {
        params.CurDBName = mx::accountset::DefaultName;
        // The SQLite account set is a file named data/<DefaultName>.MDB under the application
        // folder, built from the template.
        if (!mx::accountset::buildTemplateFile(params.AppPath + u"data/"_s + params.CurDBName + u".MDB"_s, &err))
            qFatal("%s", qPrintable(err));
        mx::sysset::writeFirstRun(params.AppPath);
    }
    // Becomes 1 when any bare client run reports a negative wall time, and is the exit status.
    int status = 0;
    {
        // Tdm lives only in this block, so the account set is closed before the server database is
        // dropped below.
        mx::Tdm tdm(params, u"bench"_s);
        if (const mx::Outcome o = tdm.DataModuleCreate(); !o)
            qFatal("%s", qPrintable(o.text));
        mx::Database &db = tdm.db();

        out << (server ? "PostgreSQL" : "SQLite") << ": " << bills << " purchase receipts over " << year << ", "
            << lines << " lines each\n";
        QElapsedTimer t;
        t.start();
        fill(db, bills, lines, year);
        // ANALYZE gives the planner statistics on the freshly filled tables before anything is
        // timed.
        if (server)
            db.exec(u"ANALYZE"_s);
        report(u"fill (one transaction)"_s, msSince(t));

        // The statement the window runs for the year, for the bare engines.
        const mx::bills::BillType &type = *mx::bills::findBillType(u"CKJH"_s);
        // Starts from the current-month search and widens it to the calendar year, the range that
        // is clicked below.
        mx::bills::BillSearch yearSearch = mx::bills::BillSearch::currentMonth();
        yearSearch.begin = QDate(year, 1, 1);
        yearSearch.end = QDate(year, 12, 31);
        QString sql;
        QVariantMap sqlParams;
        // billListSql writes both the SQL and its named parameters; the bare client gets only the
        // SQL text, while the QtSql loop below binds sqlParams.
        mx::bills::billListSql(db, type, yearSearch, &sql, &sqlParams);

        mx::ClientContext ctx{tdm, params};
        const mx::PageFactory *factory = mx::findPage(u"TfrmCKJH"_s);
        if (!factory)
            qFatal("TfrmCKJH is not registered");
        // The bare engine's own client on the same SELECT, its output thrown away: run
        // before each window run, so both see the same machine.
        auto bareRun = [&] {
            // The server client is given the database name, SQLite the account set file path; a
            // negative wall time marks a failed client run.
            const benchline::Sample s =
                benchline::bareClient(server, server ? params.CurDBName : tdm.accountSetFile(), sql);
            report(server ? u"psql -c (same SELECT) > /dev/null"_s : u"sqlite3 (same SELECT) > /dev/null"_s, s.wall);
            if (s.wall < 0)
                status = 1;
            return s;
        };
        benchline::Series windowLoad, bareLoad, qtLoad;
        for (int r = 0; r < runs; ++r) {
            out << "-- window, run " << r + 1 << "\n";
            bareLoad.add(bareRun());
            t.restart();
            // Each run builds a fresh page through the factory, and unique_ptr destroys it at the
            // end of the iteration, so no run reuses another's loaded grid.
            std::unique_ptr<QWidget> page((*factory)(ctx));
            page->resize(1280, 800);
            page->show();
            // Lets the show and the page's first load finish inside the timed span.
            QApplication::processEvents();
            auto *list = qobject_cast<mx::TfrmBillList *>(page.get());
            mx::DataGrid *grid = list->grid();
            report(u"open page (current month)"_s, msSince(t), u"%1 rows"_s.arg(grid->rowCount()));

            // A click on "今年" in the window's year list.
            const auto items = list->lsbYear->findItems(u"今年"_s, Qt::MatchExactly);
            if (items.isEmpty())
                qFatal("no 今年 item");
            t.restart();
            // CPU time is taken alongside wall time so windowLoad records both for the load.
            const double cpu0 = benchline::cpuNowMs();
            list->lsbYear->setCurrentItem(items.first());
            // setCurrentItem does not emit itemClicked, so the signal is emitted by hand to make
            // the page react as to a mouse click.
            emit list->lsbYear->itemClicked(items.first());
            QApplication::processEvents();
            const double loadMs = msSince(t);
            windowLoad.add({loadMs, benchline::cpuNowMs() - cpu0});
            report(u"year click -> grid loaded"_s, loadMs, u"%1 rows"_s.arg(grid->rowCount()));
            // Aborts unless the grid holds every generated bill, so a timing never covers a
            // partial load.
            if (grid->rowCount() != bills)
                qFatal("the grid shows %d rows, not %d", grid->rowCount(), bills);

            const int unitCol = grid->columnOfField(u"TheUnit"_s), moneyCol = grid->columnOfField(u"BillMoney"_s);
            t.restart();
            // Each titleClick sorts by that column; the first row's text is printed to show the
            // order took effect.
            grid->titleClick(unitCol);
            QApplication::processEvents();
            report(u"sort by supplier name"_s, msSince(t), grid->text(0, unitCol));
            t.restart();
            grid->titleClick(moneyCol);
            QApplication::processEvents();
            report(u"sort by amount"_s, msSince(t), grid->text(0, moneyCol));
            t.restart();
            // Clicking the same column again is reported as the descending sort.
            grid->titleClick(moneyCol);
            QApplication::processEvents();
            report(u"sort by amount, descending"_s, msSince(t), grid->text(0, moneyCol));
            t.restart();
            // The sum is taken straight from the grid's store and printed next to the footer text,
            // so the two can be compared.
            const mx::Money sum = grid->store().sum(grid->store().fieldIndex(u"BillMoney"_s));
            report(u"footer sum of the amount"_s, msSince(t), grid->footerText(moneyCol) + u" / "_s + sum.toString(2));
        }

        // The driver alone: the same SELECT through QtSql, every value read once.
        for (int r = 0; r < runs; ++r) {
            t.restart();
            // rows restarts every run; cells only accumulates so every value read has an effect.
            qint64 rows = 0, cells = 0;
            qtLoad.add(benchline::measure([&] {
                QSqlQuery q = db.exec(sql, sqlParams);
                const int n = q.record().count();
                while (mx::Database::next(q)) {
                    ++rows;
                    for (int i = 0; i < n; ++i)
                        cells += q.value(i).isValid();
                }
            }));
            report(u"QtSql alone (same SELECT)"_s, msSince(t), u"%1 rows"_s.arg(rows));
        }
        // Closed before the final lines are written and before the server database is dropped.
        db.close();
        out << "SELECT: " << sql << "\n";
        const QString what = u"receipt list, a year of %1 bills"_s.arg(bills);
        // The first line compares the window with the bare client, the second compares QtSql
        // reading alone with the same bare runs.
        benchline::emitLine(what, server, windowLoad, bareLoad);
        benchline::emitLine(what + u" (reference: QtSql reading alone)"_s, server, qtLoad, bareLoad);
    }
    if (server) {
        mx::Database admin(u"bench-drop"_s);
        if (admin.openServer(cfg, u"postgres"_s, &err))
            admin.exec(u"DROP DATABASE IF EXISTS "_s + params.CurDBName + u" WITH (FORCE)"_s);
    }
    return status;
}
