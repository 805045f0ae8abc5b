// bench_finance: the bank movement list over 200,000 finance bills (a year of all accounts
// and of one account) and the audit and un-audit of one receipt settling 500 sales
// deliveries, through the core services and through the bare engine (SQLite C API / libpq)
// running the same statements.
//
//   bench_finance [--edition 326|929] [--bills 200000] [--settle 500] [--runs 5]
//
// The network edition uses the server of PGHOST/PGPORT/PGUSER (tools/pgtest.sh).
#include "benchdb.h"
#include "benchline.h"
#include "core/bills/billservice.h"
#include "core/data/processsetup.h"
#include "core/reports/bankreports.h"
#include "financegen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Benchmarks two finance workloads against a bare engine connection: the bank movement list over
// generated finance bills, and the audit and un-audit of one receipt settling many deliveries.
// literal writes a report statement's bound values into its SQL so Bare::query can run it as plain
// text and touch every value; auditStatements writes the receipt audit's statements with their
// values in. main generates the data, times the service and bare paths per run, then saves one
// settling receipt and alternates service audit and un-audit with bare replays inside a
// transaction. Results go to emitLine.
QTextStream out(stdout);

// The statement with its bound values written in, for the bare engines.
QByteArray literal(const mx::reports::Statement &s)
{
    QString sql = s.sql;
    QStringList names = s.params.keys();
    // Longest names first, so a name that is a prefix of another, such as ":b" inside ":bank",
    // never replaces part of the longer one.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &n : names) {
        const QVariant v = s.params.value(n);
        // Booleans become TRUE or FALSE, ints their digits, and anything else a quoted literal
        // from Dialect::quote.
        sql.replace(n, v.typeId() == QMetaType::Bool  ? (v.toBool() ? u"TRUE"_s : u"FALSE"_s)
                       : v.typeId() == QMetaType::Int ? v.toString()
                                                      : mx::Dialect::quote(v.toString()));
    }
    return sql.toUtf8();
}

// Runs statements on the bare engine and reads every value of every row.
struct Bare {
    // Exactly one of these is set, chosen by the edition; query tests pg first.
    sqlite3 *lite = nullptr;
    PGconn *pg = nullptr;
    Bare(bool server, const QString &name)
    {
        if (server) {
            const QByteArray info = "dbname=" + name.toUtf8();
            pg = PQconnectdb(info.constData());
            if (PQstatus(pg) != CONNECTION_OK)
                qFatal("%s", PQerrorMessage(pg));
        } else {
            sqlite3_open(name.toUtf8().constData(), &lite);
            sqlite3_busy_timeout(lite, 15000);
        }
    }
    ~Bare()
    {
        if (pg)
            PQfinish(pg);
        if (lite)
            sqlite3_close(lite);
    }
    // Reads every cell so result transfer and conversion are timed, not only execution; returns
    // the row count, 0 for statements such as BEGIN or COMMIT, and aborts on error.
    int query(const QByteArray &sql)
    {
        int rows = 0;
        if (pg) {
            PGresult *r = PQexec(pg, sql.constData());
            if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
                qFatal("%s", PQerrorMessage(pg));
            rows = PQntuples(r);
            for (int i = 0; i < rows; ++i)
                for (int c = 0; c < PQnfields(r); ++c)
                    (void)PQgetvalue(r, i, c);
            PQclear(r);
            return rows;
        }
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(lite, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(lite));
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                (void)sqlite3_column_text(st, c);
        }
        sqlite3_finalize(st);
        return rows;
    }
};

// The receipt audit's statements (postFinance) for one receipt, with its values written in.
std::vector<QByteArray> auditStatements(bool server, const QString &code, const std::vector<QString> &bills,
                                        const QString &amount, const QString &total, bool reverse)
{
    // add produces "col = ROUND(COALESCE(col, 0) + CAST(x AS type), 4)", e.g. add("BankMoney",
    // "625") on SQLite casts 625 AS REAL.
    const QString type = server ? u"NUMERIC(19,4)"_s : u"REAL"_s;
    auto add = [&](const QString &col, const QString &x) -> QString {
        return col + u" = ROUND(COALESCE("_s + col + u", 0) + CAST("_s + x + u" AS "_s + type + u"), 4)"_s;
    };
    const QString sign = reverse ? u"-"_s : QString();
    // The flip is guarded by the current IsSH, followed by the header and line reads.
    std::vector<QByteArray> v{
        (u"UPDATE SXSK SET IsSH = "_s + (reverse ? u"FALSE"_s : u"TRUE"_s) + u", SHMan = 'bench' WHERE BillCode = '"_s
         + code + u"' AND IsSH = "_s + (reverse ? u"TRUE"_s : u"FALSE"_s))
            .toUtf8(),
        (u"SELECT BankID, UnitCode FROM SXSK WHERE BillCode = '"_s + code + u"'"_s).toUtf8(),
        (u"SELECT BusBillCode, ThisGet FROM SXSK_2 WHERE BillCode = '"_s + code + u"' ORDER BY SH"_s).toUtf8()};
    // Every settled bill in one statement, rows locked in code order on the server.
    QStringList rows;
    // Each bill becomes ["code","amount"], the amount negated on un-audit, e.g. ["X","-1.25"].
    for (const QString &b : bills)
        rows << u"[\""_s + b + u"\",\""_s + sign + amount + u"\"]"_s;
    const QString json = mx::Dialect::quote(u'[' + rows.join(u',') + u']');
    const QString from = server ? u"jsonb_array_elements(CAST("_s + json + u" AS jsonb)) AS r(value)"_s
                                : u"json_each("_s + json + u") AS r"_s;
    // Updates all settled deliveries of customer C00001 in one statement; on PostgreSQL FOR UPDATE
    // locks them in code order, while on SQLite the transaction's write lock covers them.
    v.push_back((u"WITH s AS (SELECT t.BillCode AS code, CAST(r.value ->> 1 AS "_s + type + u") AS x FROM SXCH t JOIN "_s
                 + from + u" ON t.BillCode = (r.value ->> 0) WHERE t.UnitCode = 'C00001' AND t.IsSH = TRUE "
                          "ORDER BY t.BillCode"_s
                 + (server ? u" FOR UPDATE OF t"_s : QString())
                 + u") UPDATE SXCH SET GetedMoney = ROUND(COALESCE(GetedMoney, 0) + s.x, 4) FROM s "
                   "WHERE BillCode = s.code RETURNING BillCode, BillMoney, GetedMoney"_s)
                    .toUtf8());
    // Audit lowers the customer's receivable by total and raises bank 1 by total; un-audit
    // reverses both.
    const QString back = reverse ? total : u"-"_s + total;
    v.push_back((u"UPDATE ZlCustom SET "_s + add(u"YsMoney"_s, back) + u" WHERE CusCode = 'C00001'"_s).toUtf8());
    v.push_back((u"UPDATE ZlBank SET "_s + add(u"BankMoney"_s, sign + total) + u" WHERE iID = 1"_s).toUtf8());
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    mx::setUpProcess(); // as the programs do
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const QString &name, const QString &def) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : def;
    };
    const bool server = option(u"--edition"_s, u"326"_s) == u"929"_s;
    const int count = option(u"--bills"_s, u"200000"_s).toInt();
    const int settle = option(u"--settle"_s, u"500"_s).toInt();
    const int runs = option(u"--runs"_s, u"5"_s).toInt();

    benchdb::BenchDb bench(server);
    mx::Database &db = bench.db();
    const QString dbName = bench.name();
    QRandomGenerator rng(1);
    // Generation is timed once and printed only; it is not part of any series.
    const double genMs = benchline::measure([&] { benchgen::addFinanceBills(db, rng, count, 10, 1000); }).wall;
    out << (server ? "PostgreSQL" : "SQLite") << ": " << count << " finance bills in 10 accounts, generated in "
        << QString::number(genMs / 1000, 'f', 1) << " s; " << runs << " runs\n";

    // The movement list: a year of every account, and of one.
    Bare bare(server, dbName); // closed before the benchmark database is dropped
    // A window of one year ending today, both ends included: from is the day after the same date a
    // year earlier.
    const QDate to = QDate::currentDate(), from = to.addYears(-1).addDays(1);
    for (const auto &[label, bank] :
         {std::pair{"all accounts", std::optional<int>()}, std::pair{"account 3", std::optional<int>(3)}}) {
        const mx::reports::BankDetailQuery q{from, to, bank};
        const QByteArray sql = literal(mx::reports::buildBankDetailStatement(mx::Dialect(mx::Edition::Server), q));
        benchline::Series core, raw;
        int rows = 0, bareRows = 0;
        for (int r = 0; r < runs; ++r) {
            // Each run times the bare query first, then the service; the printed row counts come
            // from the last run.
            raw.add(benchline::measure([&] { bareRows = bare.query(sql); }));
            mx::reports::ReportResult res;
            core.add(benchline::measure([&] {
                if (const auto o = mx::reports::runBankDetail(db, q, &res); !o)
                    qFatal("%s", qPrintable(o.text));
            }));
            rows = res.rowCount();
        }
        out << "  movements, " << label << ": " << rows << " rows (bare " << bareRows << ")\n    service  "
            << core.text() << "\n    bare     " << raw.text() << "\n";
        out.flush();
        benchline::emitLine(u"bank movements, "_s + QString::fromLatin1(label), server, core, raw);
    }

    // One receipt settling `settle` audited deliveries of one customer.
    db.exec(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES ('C00001', '客户1')"_s);
    const std::vector<QString> bills = benchgen::addDeliveries(db, settle);
    mx::SysParams params;
    params.CurUserName = u"bench"_s;
    mx::bills::BillService service(db, params);
    const auto &type = *mx::bills::findBillType(u"SXSK"_s);
    mx::bills::BillDraft d = benchgen::settlingReceipt(u"SK.bench"_s, bills);
    mx::Outcome o;
    // The receipt is saved once; every run audits and un-audits that same receipt.
    const double saveMs = benchline::measure([&] { o = service.saveNew(type, d); }).wall;
    if (!o)
        qFatal("%s", qPrintable(o.text));
    benchline::Series audit, unaudit, bareAudit, bareUnaudit;
    // 12500 units per settled delivery, the units counterpart of the 1.25 passed as each bill's
    // amount below.
    const QString total = mx::Money::fromUnits(12500 * qint64(settle)).toPlainString();
    // The service un-audits what it audited, then the bare replay does the same, so every run
    // starts from an unaudited receipt.
    for (int r = 0; r < runs; ++r) {
        audit.add(benchline::measure([&] { o = service.audit(type, d.BillCode); }));
        if (!o)
            qFatal("%s", qPrintable(o.text));
        unaudit.add(benchline::measure([&] { o = service.unaudit(type, d.BillCode); }));
        if (!o)
            qFatal("%s", qPrintable(o.text));
        for (bool reverse : {false, true}) {
            const auto statements = auditStatements(server, d.BillCode, bills, u"1.25"_s, total, reverse);
            (reverse ? bareUnaudit : bareAudit).add(benchline::measure([&] {
                // BEGIN IMMEDIATE takes SQLite's write lock at the start, as the service's
                // transaction does.
                bare.query(server ? "BEGIN" : "BEGIN IMMEDIATE");
                for (const QByteArray &s : statements)
                    bare.query(s);
                bare.query("COMMIT");
            }));
        }
    }
    out << "  receipt settling " << settle << " deliveries (saved in " << QString::number(saveMs, 'f', 1)
        << " ms)\n    service  audit    " << audit.text() << "\n    service  unaudit  " << unaudit.text()
        << "\n    bare     audit    " << bareAudit.text() << "\n    bare     unaudit  " << bareUnaudit.text() << "\n";
    out.flush();
    const QString what = u" receipt settling %1 deliveries"_s.arg(settle);
    benchline::emitLine(u"audit"_s + what, server, audit, bareAudit);
    benchline::emitLine(u"unaudit"_s + what, server, unaudit, bareUnaudit);
    return 0;
}
