// Saving, auditing and un-auditing one large purchase receipt, through the bill service
// and through the bare engine (SQLite C API / libpq) running the same statements.
//
//   bench_bills [--edition 326|929] [--lines 1000] [--runs 5]
//
// The network edition uses the server of PGHOST/PGPORT/PGUSER (tools/pgtest.sh).
#include "benchdb.h"
#include "benchline.h"
#include "benchreceipt.h"
#include "core/bills/billservice.h"
#include "core/data/processsetup.h"
#include "core/data/rowsparam.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <optional>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Times saving, auditing and un-auditing one large purchase receipt through BillService against a
// bare engine doing the same work. BareSqlite and BarePg run statements written here as text:
// withPlaceholders turns numbered %n markers into each engine's parameters, rowsSql fills the ROWS
// and MONEY markers per dialect, and line data travels as one JSON parameter built with RowsParam.
// main interleaves each run: the service saves, audits and un-audits a copy of the draft, then the
// bare engine does the same to a code unique to that run. The six series are printed and compared
// pairwise through emitLine.
QTextStream out(stdout);

// The statements the service runs, for the bare engines.
const char *StateSql = "SELECT IsSH, SHMan, OperMan, InputDate, LastDate, BillMoney, GetedMoney, NotGetMoney "
                       "FROM CKJH WHERE BillCode = %1";
const char *SettledSql = "SELECT 1 FROM JHFK_2 WHERE BusBillCode = %1 LIMIT 1";
const char *FlipSql = "UPDATE CKJH SET IsSH = %1, SHMan = %2 WHERE BillCode = %3 AND IsSH = %4";
// CKid is selected twice so the columns line up with the indices the audit code reads: column 0 as
// the warehouse id, 9 and 10 as quantity and money. The LEFT JOIN still returns one row, with null
// line columns, for a header that has no lines.
const char *LinesSql = "SELECT h.CKid, h.CKid, l.BillCode, l.SH, l.SpCode, l.SpName, l.SpKg, l.SpDw, l.SpColor, "
                       "l.SpQty, l.SpMoney FROM CKJH h LEFT JOIN CKJH_2 l ON l.BillCode = h.BillCode "
                       "WHERE h.BillCode = %1 ORDER BY l.SH";
// The set statements read their rows from one JSON parameter (mx::RowsParam).
QByteArray rowsSql(const char *sql, bool pg)
{
    // ROWS becomes a set-returning call over the JSON array parameter, aliased r on both engines
    // so r.value ->> n reads element n of each row array; MONEY becomes NUMERIC(19,4) or REAL. The
    // replacement is plain text, so it hits every occurrence of those words.
    QString s = QString::fromUtf8(sql);
    s.replace(u"ROWS"_s, pg ? u"jsonb_array_elements(CAST(%1 AS jsonb)) AS r(value)"_s : u"json_each(%1) AS r"_s);
    s.replace(u"MONEY"_s, pg ? u"NUMERIC(19,4)"_s : u"REAL"_s);
    return s.toUtf8();
}
// Adds each row's quantity, cost quantity and money to StockInfo keyed by (StockID, SpCode),
// inserting rows that are absent, rounding to four decimals and counting a NULL stored value as 0;
// WHERE 1 = 1 keeps SQLite from reading ON CONFLICT as part of the SELECT's join.
const char *UpsertSql =
    "INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDw, SpCount, SpCosQty, SpMoney) "
    "SELECT CAST(r.value ->> 0 AS INTEGER), (r.value ->> 1), (r.value ->> 2), (r.value ->> 3), (r.value ->> 4), "
    "CAST(r.value ->> 5 AS MONEY), CAST(r.value ->> 6 AS MONEY), CAST(r.value ->> 7 AS MONEY) FROM ROWS "
    "WHERE 1 = 1 ORDER BY 1, 2 ON CONFLICT (StockID, SpCode) DO UPDATE SET SpName = excluded.SpName, "
    "SpKg = excluded.SpKg, SpDw = excluded.SpDw, SpCount = ROUND(COALESCE(StockInfo.SpCount, 0) + excluded.SpCount, 4), "
    "SpCosQty = ROUND(COALESCE(StockInfo.SpCosQty, 0) + excluded.SpCosQty, 4), "
    "SpMoney = ROUND(COALESCE(StockInfo.SpMoney, 0) + excluded.SpMoney, 4) RETURNING StockID, SpCode, SpCount";
// %1 is the JSON rows and %2 the bill code; each row array supplies SH and eight line fields in
// order.
const char *LineInsertSql = "INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpName, SpKg, SpDw, SpQty, SpPrice, SpMoney, "
                            "SpNote) SELECT %2, CAST(r.value ->> 0 AS INTEGER), (r.value ->> 1), (r.value ->> 2), "
                            "(r.value ->> 3), (r.value ->> 4), CAST(r.value ->> 5 AS MONEY), "
                            "CAST(r.value ->> 6 AS MONEY), CAST(r.value ->> 7 AS MONEY), (r.value ->> 8) FROM ROWS";

// The lines of the draft as the service sends them.
QByteArray lineRows(const mx::bills::BillDraft &d)
{
    // Each line becomes a nine-element array in the order LineInsertSql reads it, ending with an
    // empty note.
    mx::RowsParam rows;
    for (const auto &l : d.lines)
        rows.add({QString::number(l.SH), l.SpCode, l.SpName, l.SpKg, l.SpDw, l.SpQty, l.SpPrice, l.SpMoney, {}});
    return rows.text().toUtf8();
}

QByteArray withPlaceholders(const QByteArray &sql, bool pg, int count)
{
    // Rewrites %1..%count into "?n" for SQLite or "$n" for libpq, e.g. FlipSql with count 4 gives
    // "IsSH = ?1, SHMan = ?2 ... IsSH = ?4".
    QString s = QString::fromUtf8(sql);
    for (int i = count; i >= 1; --i)
        s.replace(u'%' + QString::number(i), (pg ? u"$"_s : u"?"_s) + QString::number(i));
    return s.toUtf8();
}

// The bare SQLite engine: prepared statements on the C API, nothing else.
struct BareSqlite {
    sqlite3 *db = nullptr;
    // WAL with synchronous FULL, and a 15-second busy timeout so a write waits for locks still
    // held by the service's connection instead of failing at once.
    explicit BareSqlite(const QString &file)
    {
        sqlite3_open(file.toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 15000);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    }
    ~BareSqlite() { sqlite3_close(db); }
    // Every call prepares anew and aborts on error; the caller finalizes the statement.
    sqlite3_stmt *prep(const QByteArray &sql, int n)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, withPlaceholders(sql, false, n).constData(), -1, &s, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(db));
        return s;
    }
    void exec(const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as rows.text().toUtf8()
    // may be destroyed right after binding.
    void text(sqlite3_stmt *s, int i, const QByteArray &v) { sqlite3_bind_text(s, i, v.constData(), v.size(), SQLITE_TRANSIENT); }
    // Runs the statement to completion, discarding rows, then resets it so it can run again;
    // bindings survive the reset, as when settled runs twice.
    void drain(sqlite3_stmt *s)
    {
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
    }

    // Prepares and finalizes its statements on every call, so preparation is part of the timing.
    // Order: read the state, on un-audit check for settlements, take the write lock, flip IsSH,
    // check again inside the transaction, read the lines, then apply their stock deltas in one
    // upsert.
    void audit(const QByteArray &code, bool reverse)
    {
        sqlite3_stmt *state = prep(StateSql, 1), *settled = prep(SettledSql, 1), *flip = prep(FlipSql, 4),
                     *lines = prep(LinesSql, 1), *up = prep(rowsSql(UpsertSql, false), 1);
        text(state, 1, code);
        drain(state);
        if (reverse) {
            text(settled, 1, code);
            drain(settled);
        }
        exec("BEGIN IMMEDIATE");
        // Audit sets IsSH to 1 only where it is 0; un-audit sets 0 only where it is 1.
        sqlite3_bind_int(flip, 1, reverse ? 0 : 1);
        text(flip, 2, "bench");
        text(flip, 3, code);
        sqlite3_bind_int(flip, 4, reverse ? 1 : 0);
        drain(flip);
        if (reverse) {
            text(settled, 1, code);
            drain(settled);
        }
        text(lines, 1, code);
        auto col = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(lines, i))); };
        mx::RowsParam rows;
        while (sqlite3_step(lines) == SQLITE_ROW) {
            mx::Money q = mx::Money::fromDouble(sqlite3_column_double(lines, 9));
            mx::Money m = mx::Money::fromDouble(sqlite3_column_double(lines, 10));
            // Un-auditing negates quantity and money so the upsert subtracts exactly what the
            // audit added, e.g. a line of quantity 5 moves stock by -5.
            if (reverse) {
                q = -q;
                m = -m;
            }
            // Rows carry warehouse id, goods code, name, spec and unit, then the quantity twice
            // (count and cost quantity) and the money.
            rows.add({col(0), col(4), col(5), col(6), col(7), q.toSqlText(), q.toSqlText(), m.toSqlText()});
        }
        sqlite3_reset(lines);
        text(up, 1, rows.text().toUtf8());
        drain(up);
        exec("COMMIT");
        for (auto *s : {state, settled, flip, lines, up})
            sqlite3_finalize(s);
    }

    void save(const QByteArray &code, const mx::bills::BillDraft &d)
    {
        // Reads the highest existing JH. code inside the transaction before inserting.
        sqlite3_stmt *max = prep("SELECT MAX(BillCode) FROM CKJH WHERE BillCode LIKE %1", 1);
        sqlite3_stmt *ins = prep(rowsSql(LineInsertSql, false), 2);
        exec("BEGIN IMMEDIATE");
        text(max, 1, "JH.%");
        drain(max);
        // Inserts a header with only key columns; the code is spliced into the statement text.
        exec(QByteArray("INSERT INTO CKJH (BillCode, dDate, JhMan, IsSH, CKid) VALUES ('" + code
                        + "', '2024-03-15', 'x', 0, 1)")
                 .constData());
        // Parameter 1 takes the JSON line rows, parameter 2 the bill code.
        text(ins, 1, lineRows(d));
        text(ins, 2, code);
        drain(ins);
        exec("COMMIT");
        sqlite3_finalize(max);
        sqlite3_finalize(ins);
    }
};

// The bare PostgreSQL engine: libpq with server-side prepared statements.
struct BarePg {
    PGconn *conn = nullptr;
    explicit BarePg(const QString &dbName)
    {
        // Only dbname is given; host, port, user and password come from the PG environment
        // variables that libpq reads itself.
        const QByteArray info = "dbname=" + dbName.toUtf8();
        conn = PQconnectdb(info.constData());
        if (PQstatus(conn) != CONNECTION_OK)
            qFatal("%s", PQerrorMessage(conn));
        // All six statements are prepared once on the server, so unlike BareSqlite no preparation
        // is inside the timed calls.
        prepare("state", StateSql, 1);
        prepare("settled", SettledSql, 1);
        prepare("flip", FlipSql, 4);
        prepare("lines", LinesSql, 1);
        prepare("up", rowsSql(UpsertSql, true), 1);
        prepare("ins", rowsSql(LineInsertSql, true), 2);
    }
    ~BarePg() { PQfinish(conn); }
    void prepare(const char *name, const QByteArray &sql, int n)
    {
        // Zero parameter types leave the server to infer each parameter's type from the statement.
        PGresult *r = PQprepare(conn, name, withPlaceholders(sql.constData(), true, n).constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            qFatal("%s", PQerrorMessage(conn));
        PQclear(r);
    }
    PGresult *run(const char *name, const std::vector<QByteArray> &args)
    {
        std::vector<const char *> p;
        for (const auto &a : args)
            p.push_back(a.constData());
        // Parameters go as text; the pointers refer into args, which outlives the call. The caller
        // clears the result.
        PGresult *r = PQexecPrepared(conn, name, int(p.size()), p.data(), nullptr, nullptr, 0);
        const auto st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            qFatal("%s", PQerrorMessage(conn));
        return r;
    }
    // Result discarded and errors not checked.
    void exec(const char *sql) { PQclear(PQexec(conn, sql)); }

    // Mirrors BareSqlite::audit step for step; quantities and money arrive as text and are parsed
    // into Money.
    void audit(const QByteArray &code, bool reverse)
    {
        PQclear(run("state", {code}));
        if (reverse)
            PQclear(run("settled", {code}));
        exec("BEGIN");
        // Booleans are passed as the text "true" and "false".
        PQclear(run("flip", {reverse ? "false" : "true", "bench", code, reverse ? "true" : "false"}));
        if (reverse)
            PQclear(run("settled", {code}));
        PGresult *ls = run("lines", {code});
        mx::RowsParam rows;
        for (int i = 0; i < PQntuples(ls); ++i) {
            mx::Money q, m;
            mx::Money::parse(QString::fromUtf8(PQgetvalue(ls, i, 9)), &q);
            mx::Money::parse(QString::fromUtf8(PQgetvalue(ls, i, 10)), &m);
            if (reverse) {
                q = -q;
                m = -m;
            }
            auto col = [&](int c) { return QString::fromUtf8(PQgetvalue(ls, i, c)); };
            rows.add({col(0), col(4), col(5), col(6), col(7), q.toSqlText(), q.toSqlText(), m.toSqlText()});
        }
        PQclear(ls);
        PQclear(run("up", {rows.text().toUtf8()}));
        exec("COMMIT");
    }

    void save(const QByteArray &code, const mx::bills::BillDraft &d)
    {
        exec("BEGIN");
        // Runs unprepared, with the pattern written into the text.
        exec("SELECT MAX(BillCode) FROM CKJH WHERE BillCode LIKE 'JH.%'");
        exec(QByteArray("INSERT INTO CKJH (BillCode, dDate, JhMan, IsSH, CKid) VALUES ('" + code
                        + "', '2024-03-15', 'x', false, 1)")
                 .constData());
        PQclear(run("ins", {lineRows(d), code}));
        exec("COMMIT");
    }
};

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
    // Only "929" selects PostgreSQL.
    const bool server = option(u"--edition"_s, u"326"_s) == u"929"_s;
    const int lines = option(u"--lines"_s, u"1000"_s).toInt();
    // No minimum is applied: --runs 0 leaves every series empty.
    const int runs = option(u"--runs"_s, u"5"_s).toInt();

    benchdb::BenchDb bench(server);
    mx::Database &db = bench.db();
    const QString dbName = bench.name();
    // One warehouse, whose id bigReceipt puts on the receipt so its stock rows land there.
    db.exec(u"INSERT INTO ZlCKInfo (CKName) VALUES ('总仓')"_s);
    const int warehouse = db.scalar(u"SELECT MIN(ID) FROM ZlCKInfo"_s).toInt();

    mx::SysParams params;
    params.CurUserName = u"bench"_s;
    mx::bills::BillService service(db, params);
    const auto &type = *mx::bills::findBillType(u"CKJH"_s);
    const mx::bills::BillDraft receipt = benchreceipt::bigReceipt(u"JH.bench"_s, lines, warehouse);

    out << (server ? "PostgreSQL" : "SQLite") << ", purchase receipt of " << lines << " lines, " << runs
        << " runs, service and bare engine interleaved\n";
    out.flush();
    benchline::Series save, audit, unaudit, bsave, baudit, bunaudit;
    // Each bare engine is opened only after setup and reset before the service's connection
    // closes.
    std::optional<BareSqlite> lite;
    std::optional<BarePg> pg;
    if (server)
        pg.emplace(dbName);
    else
        lite.emplace(dbName);
    for (int r = 0; r < runs; ++r) {
        // A fresh copy of the draft each run; audit and unaudit use d.BillCode after saveNew.
        mx::bills::BillDraft d = receipt;
        mx::Outcome o;
        auto check = [&] {
            if (!o)
                qFatal("%s", qPrintable(o.text));
        };
        save.add(benchline::measure([&] { o = service.saveNew(type, d); }));
        check();
        audit.add(benchline::measure([&] { o = service.audit(type, d.BillCode); }));
        check();
        unaudit.add(benchline::measure([&] { o = service.unaudit(type, d.BillCode); }));
        check();
        // Bare receipts are kept, so each run needs its own code: JH.bare-0, JH.bare-1 and so on.
        const QByteArray code = "JH.bare-" + QByteArray::number(r);
        // Generic lambda so one body drives either engine type.
        auto bare = [&](auto &engine) {
            bsave.add(benchline::measure([&] { engine.save(code, receipt); }));
            baudit.add(benchline::measure([&] { engine.audit(code, false); }));
            bunaudit.add(benchline::measure([&] { engine.audit(code, true); }));
        };
        if (server)
            bare(*pg);
        else
            bare(*lite);
    }
    out << "  service  save     " << save.text() << "\n  service  audit    " << audit.text()
        << "\n  service  unaudit  " << unaudit.text() << "\n";
    out << "  bare     save     " << bsave.text() << "\n  bare     audit    " << baudit.text()
        << "\n  bare     unaudit  " << bunaudit.text() << "\n";
    out.flush();
    const QString what = u" receipt, %1 lines"_s.arg(lines);
    benchline::emitLine(u"save"_s + what, server, save, bsave);
    benchline::emitLine(u"audit"_s + what, server, audit, baudit);
    benchline::emitLine(u"unaudit"_s + what, server, unaudit, bunaudit);
    // Bare connections close before the service's database connection.
    lite.reset();
    pg.reset();
    db.close();
    return 0;
}
