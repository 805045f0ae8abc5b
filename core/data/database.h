#pragma once

#include "core/data/failure.h"
#include "core/data/outcome.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <stdexcept>

namespace mx {

// The two editions, with the values SysSet.ini stores in DBType.
enum class Edition { Access = 326, Server = 929 };

// A write that waited for another client's locks until the wait limit ended it; nothing
// of it was done.
inline const QString OtherUserBusyText = QStringLiteral("其他用户正在处理相关单据，请稍后再试。");

// A failed statement. Core services catch it at their boundary and turn it into an
// Outcome with the program's text followed by message(). When the engine's error has a
// cause the user can act on (a full disk, a read-only file, a lost server), message() is
// the user's sentence for it at `place` and the engine's own text goes to the log.
class DbError : public std::runtime_error {
public:
    // `systemCause`, when known, is what the system call under the engine's error said (a
    // write refused for a file-size limit rather than a plain I/O error).
    DbError(const QString &message, const QSqlError &error = {}, const failure::Place &place = {},
            failure::Cause systemCause = failure::Cause::Unknown);
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); } // message() in UTF-8
    const QSqlError &sqlError() const { return m_error; }
    failure::Cause cause() const { return m_cause; }

private:
    QString m_message;
    QByteArray m_what;
    QSqlError m_error;
    failure::Cause m_cause = failure::Cause::Unknown;
};

// Every SQL difference between the two editions, in one place.
class Dialect {
public:
    explicit Dialect(Edition edition) : m_edition(edition) {}
    Edition edition() const { return m_edition; }

    // "(col >= 'from' AND col < 'day after to')": whole days, whatever time a row holds.
    QString dateRange(const QString &column, const QDate &from, const QDate &to) const;
    QString boolLiteral(bool value) const;
    QString iif(const QString &cond, const QString &a, const QString &b) const;
    // A date column as a value that orders as a date: on SQLite a day stored as
    // "yyyy-MM-dd" and the same day's "yyyy-MM-dd 00:00:00" are one moment, not two texts
    // (the shorter one would sort first); PostgreSQL's columns are dates already.
    QString dateTimeOrder(const QString &column) const;
    // The "yyyy-MM" text of a date column, to group rows by month.
    QString yearMonth(const QString &column) const;
    // Case-insensitive LIKE for searches (SQLite's LIKE already is for ASCII).
    QString likeInsensitive() const;
    // "expression LIKE param" that treats %, _ and \ of the bound value as plain
    // characters, case-insensitive; bind containsPattern(key) to param.
    QString containsCondition(const QString &expression, const QString &param) const;
    static QString containsPattern(const QString &key); // "%" + escaped key + "%"
    // Quotes a text as an SQL literal (single quotes doubled). For the few places where a
    // literal is part of a stored statement; user values are bound as parameters.
    static QString quote(const QString &text);
    bool isUniqueViolation(const QSqlError &error) const;
    // A statement ended by a wait for another client's locks: the server's lock limit
    // (55P03) or statement limit (57014), SQLite's busy timeout; also a conflict (below)
    // that was retried as often as it may be: all are reported as OtherUserBusyText.
    bool isLockWait(const QSqlError &error) const;
    // A transaction the server ended because it crossed another client's: a deadlock
    // (40P01) or a serialization failure (40001). Done again, it usually goes through
    // (retryConflicts). Never on SQLite, whose writers take the file's lock in turn.
    bool isConflict(const QSqlError &error) const;
    // The statements that lift the connection's statement limit for the rest of the
    // transaction, for maintenance work that may rightly run long (none on SQLite). The
    // lock limit stays unless waitForLocks: long work waiting on a stalled client would
    // hold up everyone queued behind it.
    QStringList longWork(bool waitForLocks = false) const;
    // The statement that keeps other clients from writing the tables until the transaction
    // ends, so what it read stays true until it commits (PostgreSQL: SHARE locks; empty on
    // SQLite, whose transactions hold the write lock from their start).
    QString lockAgainstWriters(const QStringList &tables) const;
    // The statement that makes the transaction the only one drawing bill codes of a table
    // until it ends (PostgreSQL: an advisory lock; empty on SQLite, whose transactions hold
    // the write lock from their start). Bind the table's name to :numbering.
    QString lockNumbering() const;
    // The statement that also keeps other clients from taking this same lock: two clients
    // running one guarded step run it one after the other (PostgreSQL: SHARE ROW EXCLUSIVE;
    // empty on SQLite, as above). Readers are not held up.
    QString lockOneWriter(const QStringList &tables) const;
    // Rows sent as one parameter (a JSON array of arrays, see RowsParam) as a table `r` whose
    // column `value` is one row; `r.value ->> N` is its field N as text on both engines.
    QString rowsFrom(const QString &param) const;
    // The type a money column is stored as, for CAST.
    QString moneyType() const;
    // Appended to a SELECT that reads rows about to be changed in its ORDER BY order: locks
    // them in that order (PostgreSQL: FOR UPDATE OF alias), so two clients changing the same
    // rows never wait for each other crosswise. Empty on SQLite (one writer at a time).
    QString lockRowsOf(const QString &alias) const;
    // A query listing the names of the account set's indexes (PostgreSQL: in lower case).
    QString indexNamesQuery() const;

private:
    Edition m_edition;
};

// Where a network-edition account set lives. Clients log in as an ordinary role (default
// "mxstock"), never as the server's superuser.
struct ServerConfig {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString user = QStringLiteral("mxstock");
    QString password;
    int connectTimeoutSeconds = 10;
    // Per connection: a write waits this long for another client's row or table lock and
    // then gives up with OtherUserBusyText; no statement runs longer than the statement
    // limit (interactive work; maintenance lifts it, see Dialect::longWork). 0: no limit.
    int lockTimeoutSeconds = 5;
    int statementTimeoutSeconds = 60;
    // libpq's TCP keepalives: a silent peer (a cable pulled, a sleeping laptop) is noticed
    // after idle + interval x count seconds instead of the system's two hours.
    int keepaliveIdleSeconds = 30;
    int keepaliveIntervalSeconds = 10;
    int keepaliveCount = 3;
    // libpq's sslmode: "prefer" (encrypted when the server offers it), "require", "verify-ca"
    // or "verify-full" (certificate and host name checked against sslRootCert).
    QString sslMode = QStringLiteral("prefer");
    QString sslRootCert; // empty: libpq's default (~/.postgresql/root.crt)
};
// The sslmode values the settings accept.
bool isKnownSslMode(const QString &mode);

// The one connection of a process (the data module's ADOCon), with named parameters,
// the dialect and transactions. Several can exist in tests and in the account-set dialog
// (each with its own connection name).
class Database {
public:
    explicit Database(const QString &connectionName = QStringLiteral("mxstock"));
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens an existing SQLite account-set file (never creates one). On failure returns
    // false and the driver's message in *error. `ReadOnly` opens a file on a medium or in a
    // folder that cannot be written, for viewing: every write then fails as read-only.
    enum class Access { ReadWrite, ReadOnly };
    bool openFile(const QString &path, QString *error, Access access = Access::ReadWrite);
    bool openServer(const ServerConfig &config, const QString &databaseName, QString *error);
    void close();
    bool isOpen() const;
    // Closes and opens again with the same parameters (after maintenance work on the file).
    bool reopen(QString *error);

    Edition edition() const { return m_dialect.edition(); }
    // Opened for viewing only (a file that cannot be written, a server that only reads).
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    const Dialect &dialect() const { return m_dialect; }
    const QString &filePath() const { return m_filePath; }
    const QString &databaseName() const { return m_databaseName; }
    const ServerConfig &serverConfig() const { return m_server; }
    QSqlDatabase handle() const;
    const QString &connectionName() const { return m_connectionName; }
    // What a failure names: the account-set file, or the server and database.
    failure::Place place() const;
    // The error of a failed statement of this connection, told by its cause.
    DbError error(const QSqlError &error) const;

    // Runs a statement with named parameters (":name" keys); throws DbError.
    QSqlQuery exec(const QString &sql, const QVariantMap &params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    // A prepared statement for repeated use with run().
    QSqlQuery prepare(const QString &sql);
    void run(QSqlQuery &query, const QVariantMap &params);
    // Moves to the next row of a result: false at the end of the data. Throws DbError when
    // the fetch itself failed, so a read error never passes for the end of the data (an
    // audit posting only the lines it read, a list or total coming out short).
    static bool next(QSqlQuery &query);
    // Rows changed by the last run of the query.
    static int affected(const QSqlQuery &query) { return query.numRowsAffected(); }

    // Parameter values as the edition stores them: dates as "yyyy-MM-dd[ hh:mm:ss]" text,
    // Money as REAL (SQLite) or exact text (PostgreSQL).
    QVariant toSql(const QVariant &value) const;

    bool inTransaction() const { return m_txDepth > 0; }
    // Prefer the Transaction guard. begin() on SQLite takes the write lock at once
    // (BEGIN IMMEDIATE), so two writers wait for each other instead of deadlocking.
    void begin();
    void commit();
    void rollback();

private:
    friend class Transaction;
    QString m_connectionName;
    Dialect m_dialect{Edition::Access};
    QString m_filePath;
    QString m_databaseName;
    ServerConfig m_server;
    int m_txDepth = 0;
    bool m_readOnly = false;
};

// Rolls back unless committed. A guard opened inside another transaction joins it: only
// the outermost guard commits or rolls back.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Database &m_db;
    bool m_outer = false;
    bool m_done = false;
};

// Runs `work`, a whole transaction (it opens and commits its own Transaction), and runs it
// again when the server ended it for a conflict with another client's transaction (a
// deadlock, a serialization failure): up to ConflictAttempts times, with a pause that grows
// and is jittered so that the two clients do not meet again. Then the conflict's DbError
// goes to the caller, whose isLockWait() reports it as busy. Inside another transaction it
// runs once: only the outermost transaction can be done again.
constexpr int ConflictAttempts = 4;
void conflictPause(int attempt);
template <typename Work>
decltype(auto) retryConflicts(Database &db, Work &&work)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return work();
        } catch (const DbError &e) {
            if (db.inTransaction() || attempt >= ConflictAttempts || !db.dialect().isConflict(e.sqlError()))
                throw;
        }
        conflictPause(attempt);
    }
}

// Reads a datetime column on either edition (SQLite text, PostgreSQL timestamp).
QDateTime dateTimeFromSql(const QVariant &value);
QString dateTimeText(const QDateTime &dt); // "yyyy-MM-dd hh:mm:ss"
QString dateText(const QDate &d);          // "yyyy-MM-dd"

} // namespace mx
