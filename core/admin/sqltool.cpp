#include "core/admin/sqltool.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace mx::sqltool {

namespace {
const QString Busy = u"系统正忙。。。请稍后再试。"_s;

// A statement that would end or split the run's transaction (or, in query mode, open one
// the program knows nothing of).
bool controlsTransaction(const QString &statement)
{
    static const QRegularExpression re(u"^(BEGIN|COMMIT|ROLLBACK|END|START|SAVEPOINT|RELEASE|ABORT)\\b"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}

// The statement without the ";"s that may close it; empty when a ";" stands inside. The
// server edition runs a text with several statements one after the other, so a second
// statement could escape the guard of the first ("SELECT 1; COMMIT; DELETE ...").
QString singleStatement(const QString &text)
{
    QString s = text.trimmed();
    while (s.endsWith(u';'))
        s = s.chopped(1).trimmed();
    return s.contains(u';') ? QString() : s;
}

const QString ReadOnlyOnly = u"查询命令只能读取数据，此语句会修改数据或连接的设置，请使用更新命令。"_s;

// ---- Stand-alone edition: the engine decides what reads.

sqlite3 *liteHandle(Database &db)
{
    const QVariant h = db.handle().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

// Pragmas that only read, whatever their argument names (a table, an index, a limit).
bool readingPragma(const QByteArray &name)
{
    static const QSet<QByteArray> names{
        "table_info",   "table_xinfo",      "table_list",      "index_list",      "index_info",
        "index_xinfo",  "foreign_key_list", "foreign_key_check", "database_list", "collation_list",
        "function_list", "module_list",     "pragma_list",     "compile_options", "integrity_check",
        "quick_check"};
    return names.contains(name);
}

// Pragmas that act when run even without an argument.
bool actingPragma(const QByteArray &name)
{
    static const QSet<QByteArray> names{"optimize", "shrink_memory", "wal_checkpoint", "incremental_vacuum"};
    return names.contains(name);
}

// While a query is compiled: reading tables and calling functions is allowed; a pragma
// only when it reads (no value given, or one of the reading pragmas); attaching,
// detaching and anything that writes is denied.
int queryAuthorizer(void *, int action, const char *arg1, const char *arg2, const char *, const char *)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_UPDATE:
        // Connecting a table-valued pragma (pragma_table_info(...)) names the schema
        // table's columns as if updated; a real write to it is not read-only and is
        // refused after compiling.
        return qstrcmp(arg1, "sqlite_master") == 0 ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_PRAGMA: {
        const QByteArray name = QByteArray(arg1 ? arg1 : "").toLower();
        if (readingPragma(name) || (!arg2 && !actingPragma(name)))
            return SQLITE_OK;
        return SQLITE_DENY;
    }
    default:
        return SQLITE_DENY;
    }
}

// The authorizer for as long as a query is compiled and run; the connection's own
// statements before and after are not checked.
class QueryGuard {
public:
    explicit QueryGuard(sqlite3 *h) : m_h(h) { sqlite3_set_authorizer(m_h, queryAuthorizer, nullptr); }
    ~QueryGuard() { sqlite3_set_authorizer(m_h, nullptr, nullptr); }
    QueryGuard(const QueryGuard &) = delete;
    QueryGuard &operator=(const QueryGuard &) = delete;

private:
    sqlite3 *m_h;
};

// Empty when the engine compiles the statement under the query authorizer and reports
// it read-only; else why not.
QString liteRefusal(sqlite3 *h, const QString &statement)
{
    const QByteArray text = statement.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &stmt, nullptr);
    if (rc == SQLITE_AUTH) {
        sqlite3_finalize(stmt);
        return ReadOnlyOnly;
    }
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(stmt);
        return message;
    }
    const bool readOnly = stmt && sqlite3_stmt_readonly(stmt);
    sqlite3_finalize(stmt);
    return readOnly ? QString() : ReadOnlyOnly;
}

// ---- Server edition: the statement runs in a READ ONLY transaction that is rolled back,
// which undoes SET and stops writes; what outlives a rollback is refused by name before,
// and advisory locks taken for the session are let go after.

// A query: SELECT, WITH, VALUES, TABLE, EXPLAIN or SHOW (PREPARE, LISTEN, DECLARE and the
// like leave something behind in the session).
bool isQueryStatement(const QString &statement)
{
    static const QRegularExpression re(u"^\\(*\\s*(SELECT|WITH|VALUES|TABLE|EXPLAIN|SHOW)\\b"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}

// Functions whose effect a rolled-back READ ONLY transaction does not stop: session locks,
// other sessions ended, server actions. Matched on the text with quotes taken out, so
// "pg_catalog"."pg_terminate_backend" is found as well; identifiers in Unicode escapes
// (U&"...") could spell any name and are refused as a whole.
QString serverRefusal(const QString &statement)
{
    QString text = statement.toLower();
    static const QRegularExpression escaped(u"u&\\s*\""_s);
    if (escaped.match(text).hasMatch())
        return u"查询命令中不能使用 U&\"…\" 形式的标识符。"_s;
    text.remove(u'"');
    static const QRegularExpression sideEffects(
        u"\\b(pg_advisory_\\w*|pg_try_advisory_\\w*|pg_terminate_backend|pg_cancel_backend|pg_reload_conf"
        "|pg_rotate_logfile\\w*|pg_promote|pg_switch_wal|pg_create_restore_point|pg_stat_reset\\w*"
        "|pg_log_backend_memory_contexts|pg_logical_emit_message|pg_replication_origin_\\w*"
        "|pg_create_\\w*_replication_slot|pg_drop_replication_slot|pg_copy_\\w*_replication_slot"
        "|pg_backup_start|pg_backup_stop|pg_wal_replay_\\w*|pg_notify|pg_import_system_collations"
        "|lo_\\w+|dblink\\w*|pg_file_\\w*)\\b"_s);
    if (const auto m = sideEffects.match(text); m.hasMatch())
        return u"查询命令中不能调用会影响其他会话或服务器的函数 "_s + m.captured(1) + u"。"_s;
    return {};
}

// The advisory locks this session holds for itself (not a transaction's): key and mode.
QSet<QString> sessionAdvisoryLocks(Database &db)
{
    QSet<QString> out;
    QSqlQuery q = db.exec(u"SELECT classid::text || ' ' || objid::text || ' ' || objsubid::text || ' ' || mode "
                          u"FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid() AND granted"_s);
    while (Database::next(q))
        out.insert(q.value(0).toString());
    return out;
}

// Lets go of every advisory lock the session holds that it did not hold before.
void releaseNewAdvisoryLocks(Database &db, const QSet<QString> &before)
{
    for (const QString &lock : sessionAdvisoryLocks(db)) {
        if (before.contains(lock))
            continue;
        const QStringList p = lock.split(u' ');
        if (p.size() != 4)
            continue;
        const bool shared = p[3] == u"ShareLock"_s;
        const QString fn = shared ? u"pg_advisory_unlock_shared"_s : u"pg_advisory_unlock"_s;
        // One key of eight bytes (objsubid 1) or two of four (objsubid 2).
        const bool oneKey = p[2] == u"1"_s;
        const QString call = oneKey ? fn + u"(((:a)::bigint << 32) | (:b)::bigint)"_s
                                    : fn + u"((:a)::int4, (:b)::int4)"_s;
        // pg_locks shows the keys as unsigned 32-bit numbers.
        const auto key = [oneKey](const QString &t) {
            const qint64 v = t.toLongLong();
            return oneKey || v <= 0x7fffffffLL ? v : v - 0x100000000LL;
        };
        const QVariantMap params{{u":a"_s, key(p[0])}, {u":b"_s, key(p[1])}};
        // A lock taken several times is held until it is let go as often.
        for (int i = 0; i < 10000 && db.scalar(u"SELECT "_s + call, params).toBool(); ++i) {
        }
    }
}

// Why a statement is not run at all, or empty.
QString refusal(const QString &statement)
{
    if (singleStatement(statement).isEmpty())
        return u"每条命令只能包含一条SQL语句（语句中不能含有分号）。"_s;
    if (controlsTransaction(statement))
        return u"命令已在系统控制的事务中执行，不能含有事务控制语句。"_s;
    return {};
}
} // namespace

QStringList updateStatements(const QString &text)
{
    QStringList out;
    for (const QString &line : text.split(u'\n')) {
        const QString s = line.trimmed();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

QString confirmText(int statements)
{
    return u"将在一个事务中执行 "_s + QString::number(statements)
           + u" 条更新命令，任何一条失败则全部不执行。更新后的数据不能自动恢复，是否继续？"_s;
}

Outcome runQuery(Database &db, const QString &sql, const std::function<void(RowReader &)> &consume)
{
    if (db.inTransaction())
        return Outcome::warning(Busy);
    if (const QString why = refusal(sql); !why.isEmpty())
        return Outcome::warning(u"查询失败："_s + why);
    const QString statement = singleStatement(sql);
    try {
        if (db.edition() == Edition::Access) {
            sqlite3 *h = liteHandle(db);
            if (!h)
                return Outcome::warning(u"查询失败：无法取得数据库连接。"_s);
            // The connection refuses every write while the flag is set; the authorizer
            // keeps the statement from changing the flag, the journal or the attached
            // files, and the engine must call the statement read-only.
            db.exec(u"PRAGMA query_only = ON"_s);
            struct Reset {
                Database &db;
                ~Reset()
                {
                    try {
                        db.exec(u"PRAGMA query_only = OFF"_s);
                    } catch (const DbError &) {
                    }
                }
            } reset{db};
            QueryGuard guard(h);
            if (const QString why = liteRefusal(h, statement); !why.isEmpty())
                return Outcome::warning(u"查询失败："_s + why);
            RowReader rows(db, statement);
            consume(rows);
        } else {
            if (!isQueryStatement(statement))
                return Outcome::warning(u"查询失败："_s + ReadOnlyOnly);
            if (const QString why = serverRefusal(statement); !why.isEmpty())
                return Outcome::warning(u"查询失败："_s + why);
            const QSet<QString> locks = sessionAdvisoryLocks(db);
            struct Release {
                Database &db;
                const QSet<QString> &before;
                ~Release()
                {
                    try {
                        releaseNewAdvisoryLocks(db, before);
                    } catch (const DbError &) {
                    }
                }
            } release{db, locks};
            // Never committed: a READ ONLY transaction that is rolled back afterwards.
            Transaction tx(db);
            db.exec(u"SET TRANSACTION READ ONLY"_s);
            RowReader rows(db, statement);
            consume(rows);
        }
    } catch (const DbError &e) {
        return Outcome::warning(u"查询失败："_s + e.message());
    }
    return {};
}

Outcome runUpdates(Database &db, const QStringList &statements)
{
    if (db.inTransaction())
        return Outcome::warning(Busy);
    // Every line is looked at before the first one runs.
    for (int i = 0; i < statements.size(); ++i)
        if (const QString why = refusal(statements[i]); !why.isEmpty())
            return Outcome::warning(u"更新失败：第 "_s + QString::number(i + 1) + u" 条命令："_s + why);
    int line = 0;
    try {
        Transaction tx(db);
        for (const QString &s : statements) {
            ++line;
            db.exec(singleStatement(s));
        }
        line = 0;
        tx.commit();
    } catch (const DbError &e) {
        if (line == 0)
            return Outcome::warning(u"更新失败："_s + e.message());
        return Outcome::warning(u"更新失败：第 "_s + QString::number(line) + u" 条命令："_s + e.message());
    }
    return Outcome::info(u"更新成功。"_s);
}

} // namespace mx::sqltool
