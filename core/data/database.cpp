#include "core/data/database.h"
#include "core/data/reconnect.h"

#include "core/data/money.h"
#include "core/data/pgvalues.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QThread>
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

void markClosed(const Database &db, bool closed);

// SQLITE_BUSY (5) / SQLITE_LOCKED (6): another connection held the lock until the busy
// timeout ran out.
bool isBusy(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == u"5"_s || code == u"6"_s || error.databaseText().contains(u"database is locked"_s);
}

QString userMessage(const QString &message, const QSqlError &error, const failure::Place &place,
                    failure::Cause systemCause, failure::Cause *cause)
{
    *cause = systemCause != failure::Cause::Unknown ? systemCause : failure::causeOf(error);
    if (*cause == failure::Cause::Unknown)
        return message;
    failure::logRaw(place.server.isEmpty() ? place.path : place.server, message);
    return failure::text(*cause, place);
}

} // namespace

DbError::DbError(const QString &message, const QSqlError &error, const failure::Place &place,
                 failure::Cause systemCause)
    : std::runtime_error(message.toStdString()), m_error(error)
{
    m_message = userMessage(message, error, place, systemCause, &m_cause);
    m_what = m_message.toUtf8();
}

QString Dialect::dateRange(const QString &column, const QDate &from, const QDate &to) const
{
    return u"("_s + column + u" >= '"_s + dateText(from) + u"' AND "_s + column + u" < '"_s
           + dateText(to.addDays(1)) + u"')"_s;
}

QString Dialect::dateTimeOrder(const QString &column) const
{
    if (m_edition == Edition::Server)
        return column;
    return u"datetime("_s + column + u")"_s;
}

QString Dialect::boolLiteral(bool value) const
{
    return value ? u"TRUE"_s : u"FALSE"_s;
}

QString Dialect::iif(const QString &cond, const QString &a, const QString &b) const
{
    return u"CASE WHEN "_s + cond + u" THEN "_s + a + u" ELSE "_s + b + u" END"_s;
}

QString Dialect::yearMonth(const QString &column) const
{
    // SQLite keeps dates as "yyyy-MM-dd hh:mm:ss" text.
    if (m_edition == Edition::Server)
        return u"to_char("_s + column + u", 'YYYY-MM')"_s;
    return u"substr("_s + column + u", 1, 7)"_s;
}

QString Dialect::likeInsensitive() const
{
    return m_edition == Edition::Server ? u"ILIKE"_s : u"LIKE"_s;
}

QString Dialect::containsCondition(const QString &expression, const QString &param) const
{
    return expression + u' ' + likeInsensitive() + u' ' + param + u" ESCAPE '\\'"_s;
}

QString Dialect::containsPattern(const QString &key)
{
    QString k = key;
    k.replace(u'\\', u"\\\\"_s);
    k.replace(u'%', u"\\%"_s);
    k.replace(u'_', u"\\_"_s);
    return u'%' + k + u'%';
}

QString Dialect::quote(const QString &text)
{
    QString s = text;
    s.replace(u'\'', u"''"_s);
    return u'\'' + s + u'\'';
}

bool Dialect::isUniqueViolation(const QSqlError &error) const
{
    const QString code = error.nativeErrorCode();
    if (m_edition == Edition::Server)
        return code == u"23505"_s;
    // SQLITE_CONSTRAINT (19) / SQLITE_CONSTRAINT_UNIQUE (2067) / PRIMARYKEY (1555)
    return code == u"19"_s || code == u"2067"_s || code == u"1555"_s
           || error.databaseText().contains(u"UNIQUE constraint failed"_s);
}

bool Dialect::isLockWait(const QSqlError &error) const
{
    const QString code = error.nativeErrorCode();
    if (m_edition == Edition::Server)
        return code == u"55P03"_s || code == u"57014"_s || isConflict(error);
    return isBusy(error);
}

bool Dialect::isConflict(const QSqlError &error) const
{
    const QString code = error.nativeErrorCode();
    return m_edition == Edition::Server && (code == u"40P01"_s || code == u"40001"_s);
}

void conflictPause(int attempt)
{
    QThread::msleep(attempt * QRandomGenerator::global()->bounded(20, 120));
}

QStringList Dialect::longWork(bool waitForLocks) const
{
    if (m_edition != Edition::Server)
        return {};
    QStringList v{u"SET LOCAL statement_timeout = 0"_s};
    if (waitForLocks)
        v << u"SET LOCAL lock_timeout = 0"_s;
    return v;
}

QString Dialect::lockAgainstWriters(const QStringList &tables) const
{
    if (m_edition != Edition::Server || tables.isEmpty())
        return {};
    return u"LOCK TABLE "_s + tables.join(u", "_s) + u" IN SHARE MODE"_s;
}

QString Dialect::lockNumbering() const
{
    if (m_edition != Edition::Server)
        return {};
    return u"SELECT pg_advisory_xact_lock(2051, hashtext(:numbering))"_s;
}

QString Dialect::lockOneWriter(const QStringList &tables) const
{
    if (m_edition != Edition::Server || tables.isEmpty())
        return {};
    return u"LOCK TABLE "_s + tables.join(u", "_s) + u" IN SHARE ROW EXCLUSIVE MODE"_s;
}

QString Dialect::rowsFrom(const QString &param) const
{
    if (m_edition == Edition::Server)
        return u"jsonb_array_elements(CAST("_s + param + u" AS jsonb)) AS r(value)"_s;
    return u"json_each("_s + param + u") AS r"_s;
}

QString Dialect::moneyType() const
{
    return m_edition == Edition::Server ? u"NUMERIC(19,4)"_s : u"REAL"_s;
}

QString Dialect::lockRowsOf(const QString &alias) const
{
    return m_edition == Edition::Server ? u" FOR UPDATE OF "_s + alias : QString();
}

QString Dialect::indexNamesQuery() const
{
    if (m_edition == Edition::Server)
        return u"SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"_s;
    return u"SELECT name FROM sqlite_master WHERE type = 'index'"_s;
}

Database::Database(const QString &connectionName) : m_connectionName(connectionName) {}

Database::~Database()
{
    setReconnectObserver(*this, {});
    close();
    markClosed(*this, false);
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

failure::Place Database::place() const
{
    if (edition() == Edition::Server)
        return {{}, m_server.host + u':' + QString::number(m_server.port) + u" 上的账套 "_s + m_databaseName};
    return {m_filePath, {}};
}

DbError Database::error(const QSqlError &error) const
{
    // SQLite reports a refused write as a full disk or an I/O error; the errno it kept
    // tells a file-size limit, a read-only medium or missing permissions apart.
    failure::Cause system = failure::Cause::Unknown;
    const failure::Cause engine = failure::causeOf(error);
    if (edition() == Edition::Access && isOpen()
        && (engine == failure::Cause::DiskFull || engine == failure::Cause::DiskError
            || engine == failure::Cause::CantOpen)) {
        const QVariant h = handle().driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            if (sqlite3 *lite = *static_cast<sqlite3 *const *>(h.constData()))
                system = failure::causeOfErrno(sqlite3_system_errno(lite));
        if (system == failure::Cause::Missing || system == failure::Cause::Locked)
            system = failure::Cause::Unknown;
    }
    return DbError(error.text(), error, place(), system);
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && handle().isOpen();
}

void Database::close()
{
    markClosed(*this, true);
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = handle();
        if (db.isOpen())
            db.close();
    }
    m_txDepth = 0;
}

bool Database::openFile(const QString &path, QString *error, Access access)
{
    close();
    m_dialect = Dialect(Edition::Access);
    m_filePath = path;
    m_databaseName.clear();
    m_readOnly = access == Access::ReadOnly;
    if (!QFile::exists(path)) {
        // SQLite would create an empty file; an account set is never made that way.
        *error = u"File not found: "_s + path;
        return false;
    }
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    if (m_readOnly) {
        // A WAL file where its log and shared-memory files cannot be made opens only as
        // immutable: nobody can write there, so nothing changes under the reader.
        QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        url.setQuery(u"immutable=1"_s);
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=15000;QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"_s);
    } else {
        db.setDatabaseName(path);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=15000"_s);
    }
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    // A damaged or foreign file opens without complaint; the first statement tells.
    try {
        exec(u"PRAGMA busy_timeout = 15000"_s);
        exec(u"SELECT COUNT(*) FROM sqlite_master"_s);
        exec(u"PRAGMA journal_mode = WAL"_s);
        exec(u"PRAGMA foreign_keys = OFF"_s);
        // A commit returns only once it is on disk: an audited bill survives a power cut.
        exec(u"PRAGMA synchronous = FULL"_s);
        // A first read in WAL mode: from here on the connection holds its shared lock on the
        // file, so deleting the account set can tell that it is open.
        exec(u"SELECT COUNT(*) FROM sqlite_master"_s);
    } catch (const DbError &e) {
        *error = e.message();
        close();
        return false;
    }
    return true;
}

bool isKnownSslMode(const QString &mode)
{
    static const QStringList modes{u"prefer"_s, u"require"_s, u"verify-ca"_s, u"verify-full"_s};
    return modes.contains(mode);
}

bool Database::openServer(const ServerConfig &config, const QString &databaseName, QString *error)
{
    close();
    m_dialect = Dialect(Edition::Server);
    m_server = config;
    m_databaseName = databaseName;
    m_filePath.clear();
    m_readOnly = false;
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_connectionName);
    db.setHostName(config.host);
    db.setPort(config.port);
    db.setUserName(config.user);
    db.setPassword(config.password);
    db.setDatabaseName(databaseName);
    if (!isKnownSslMode(config.sslMode)) {
        *error = u"未知的 SSL 模式："_s + config.sslMode;
        return false;
    }
    // Options are handed to libpq as "key=value" pairs; ';' separates them for the driver.
    QString options = u"connect_timeout="_s + QString::number(config.connectTimeoutSeconds) + u";sslmode="_s
                      + config.sslMode + u";keepalives=1;keepalives_idle="_s
                      + QString::number(config.keepaliveIdleSeconds) + u";keepalives_interval="_s
                      + QString::number(config.keepaliveIntervalSeconds) + u";keepalives_count="_s
                      + QString::number(config.keepaliveCount);
    // A client that waits on another one's locks gives up after a few seconds instead of
    // freezing its user until the other commits (or his connection finally drops). Given
    // with the connection, they cost no round trips of their own.
    options += u";options='-c lock_timeout="_s + QString::number(std::max(0, config.lockTimeoutSeconds) * 1000)
               + u" -c statement_timeout="_s + QString::number(std::max(0, config.statementTimeoutSeconds) * 1000)
               + u"'"_s;
    if (!config.sslRootCert.isEmpty()) {
        if (config.sslRootCert.contains(u';')) {
            *error = u"证书文件的路径不能含有“;”："_s + config.sslRootCert;
            return false;
        }
        QString cert = config.sslRootCert;
        cert.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s);
        options += u";sslrootcert='"_s + cert + u'\'';
    }
    db.setConnectOptions(options);
    // The driver sets the client encoding to UTF-8 as it opens.
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    markClosed(*this, false);
    return true;
}

bool Database::reopen(QString *error)
{
    if (edition() == Edition::Access)
        return openFile(m_filePath, error, m_readOnly ? Access::ReadOnly : Access::ReadWrite);
    const bool readOnly = m_readOnly;
    const bool ok = openServer(m_server, m_databaseName, error);
    m_readOnly = readOnly;
    return ok;
}

QVariant Database::toSql(const QVariant &value) const
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().isValid() ? QVariant(dateText(value.toDate())) : QVariant();
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? QVariant(dateTimeText(value.toDateTime())) : QVariant();
    default:
        break;
    }
    if (value.userType() == qMetaTypeId<Money>()) {
        const Money m = value.value<Money>();
        if (edition() == Edition::Server)
            return m.toSqlText();
        return m.toDouble();
    }
    return value;
}

QSqlQuery Database::prepare(const QString &sql)
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw error(q.lastError());
    return q;
}

void Database::run(QSqlQuery &q, const QVariantMap &params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QString name = it.key().startsWith(u':') ? it.key() : u':' + it.key();
        q.bindValue(name, toSql(it.value()));
    }
    if (!q.exec())
        throw error(q.lastError());
}

namespace {

// How often and after which pauses a lost server connection is opened again (each try
// waits at most the connect timeout).
constexpr int ReconnectPausesMs[] = {0, 500, 1500, 3000};

bool isRead(const QString &sql)
{
    const QString s = sql.trimmed();
    return s.startsWith(u"SELECT"_s, Qt::CaseInsensitive) || s.startsWith(u"SHOW"_s, Qt::CaseInsensitive);
}

// The observers of the connections that have one; connections live on several threads.
std::mutex observersLock;
std::unordered_map<const Database *, std::function<void(ReconnectState)>> &observers()
{
    static std::unordered_map<const Database *, std::function<void(ReconnectState)>> map;
    return map;
}

void tell(const Database &db, ReconnectState state)
{
    std::function<void(ReconnectState)> observer;
    {
        std::lock_guard guard(observersLock);
        const auto it = observers().find(&db);
        if (it == observers().end())
            return;
        observer = it->second;
    }
    observer(state);
}

QSqlQuery execOnce(Database &db, const QString &sql, const QVariantMap &params);

// Connections closed on purpose (or never opened): any other server connection found not
// open was lost (the driver reports a lost one as not open) and the next read tries again.
std::unordered_set<const Database *> &closedOnes()
{
    static std::unordered_set<const Database *> set;
    return set;
}

void markClosed(const Database &db, bool closed)
{
    std::lock_guard guard(observersLock);
    if (closed)
        closedOnes().insert(&db);
    else
        closedOnes().erase(&db);
}

} // namespace

DbError notOpenError(const Database &db)
{
    bool lost = db.edition() == Edition::Server && QSqlDatabase::contains(db.connectionName());
    {
        std::lock_guard guard(observersLock);
        lost = lost && closedOnes().count(&db) == 0;
    }
    if (lost)
        return DbError(u"数据库连接未打开。"_s, {}, db.place(), failure::Cause::ConnectionLost);
    return DbError(u"数据库连接未打开。"_s);
}

bool connectionLost(const DbError &e)
{
    return e.cause() == failure::Cause::ConnectionLost;
}

void setReconnectObserver(Database &db, std::function<void(ReconnectState)> observer)
{
    std::lock_guard guard(observersLock);
    if (observer)
        observers()[&db] = std::move(observer);
    else
        observers().erase(&db);
}

bool reconnect(Database &db)
{
    if (db.edition() != Edition::Server || db.inTransaction() || !QSqlDatabase::contains(db.connectionName()))
        return false;
    bool ok = false;
    for (const int pause : ReconnectPausesMs) {
        tell(db, ReconnectState::Trying);
        QThread::msleep(pause);
        QSqlDatabase h = db.handle();
        h.close();
        // The same options and login as the first time: the driver keeps them.
        if ((ok = h.open()))
            break;
        failure::logRaw(db.place().server, h.lastError().text());
    }
    tell(db, ok ? ReconnectState::Restored : ReconnectState::Failed);
    return ok;
}

bool reconnectFor(Database &db, const DbError &e, const QString &sql)
{
    // A write may have been done before the connection went: never done again blindly.
    return connectionLost(e) && !db.inTransaction() && isRead(sql) && reconnect(db);
}

QSqlQuery Database::exec(const QString &sql, const QVariantMap &params)
{
    try {
        return execOnce(*this, sql, params);
    } catch (const DbError &e) {
        if (!reconnectFor(*this, e, sql))
            throw;
    }
    return execOnce(*this, sql, params);
}

namespace {

QSqlQuery execOnce(Database &db, const QString &sql, const QVariantMap &params)
{
    if (!db.isOpen())
        throw notOpenError(db);
    QSqlQuery q(db.handle());
    q.setForwardOnly(true);
    if (params.isEmpty()) {
        if (!q.exec(sql))
            throw db.error(q.lastError());
        return q;
    }
    if (db.edition() == Edition::Server) {
        // One statement, one round trip: the values go in as escaped literals, as the
        // driver itself writes them into its EXECUTE, instead of the driver's PREPARE,
        // EXECUTE and DEALLOCATE, three round trips for a statement used once.
        const QVariant h = db.handle().driver()->handle();
        if (h.isValid() && (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0)) {
            if (pg_conn *conn = *static_cast<pg_conn *const *>(h.constData())) {
                const QString text =
                    pg::withLiterals(conn, sql, params, [&db](const QVariant &v) { return db.toSql(v); });
                if (!q.exec(text))
                    throw db.error(q.lastError());
                return q;
            }
        }
    }
    if (!q.prepare(sql))
        throw db.error(q.lastError());
    db.run(q, params);
    return q;
}

} // namespace

bool Database::next(QSqlQuery &q)
{
    if (q.next())
        return true;
    const QSqlError error = q.lastError();
    if (error.type() != QSqlError::NoError)
        throw DbError(error.text(), error);
    return false;
}

QVariant Database::scalar(const QString &sql, const QVariantMap &params)
{
    QSqlQuery q = exec(sql, params);
    if (Database::next(q))
        return q.value(0);
    return {};
}

namespace {

// SQLite's BEGIN IMMEDIATE gives up with "database is locked" once its busy timeout has
// passed while other processes kept taking the write lock (its waiters are not served in
// turn). Nothing has happened in the transaction yet, so it is simply tried again.
constexpr int BeginAttempts = 5;

} // namespace

void Database::begin()
{
    if (m_txDepth == 0) {
        if (edition() == Edition::Server) {
            try {
                exec(u"BEGIN"_s);
            } catch (const DbError &e) {
                // Nothing was done yet: a connection cut while idle is opened again and
                // the transaction begins there.
                if (!connectionLost(e) || !reconnect(*this))
                    throw;
                exec(u"BEGIN"_s);
            }
        } else {
            for (int attempt = 1;; ++attempt) {
                try {
                    exec(u"BEGIN IMMEDIATE"_s);
                    break;
                } catch (const DbError &e) {
                    if (attempt >= BeginAttempts || !isBusy(e.sqlError()))
                        throw;
                    // Jittered, so waiters that gave up together do not ask together again.
                    QThread::msleep(attempt * QRandomGenerator::global()->bounded(10, 60));
                }
            }
        }
    }
    ++m_txDepth;
}

void Database::commit()
{
    if (m_txDepth == 0)
        return;
    if (m_txDepth == 1)
        exec(u"COMMIT"_s);
    --m_txDepth;
}

void Database::rollback()
{
    if (m_txDepth == 0)
        return;
    m_txDepth = 0;
    QSqlQuery q(handle());
    q.exec(u"ROLLBACK"_s);
}

Transaction::Transaction(Database &db) : m_db(db)
{
    m_outer = !db.inTransaction();
    if (m_outer)
        db.begin();
}

Transaction::~Transaction()
{
    if (m_outer && !m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    if (m_done)
        return;
    m_done = true;
    if (!m_outer)
        return;
    try {
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
}

QDateTime dateTimeFromSql(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString s = value.toString().trimmed();
    QDateTime dt = QDateTime::fromString(s.left(19), u"yyyy-MM-dd hh:mm:ss"_s);
    if (!dt.isValid())
        dt = QDateTime::fromString(s.left(19), Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s.left(10), u"yyyy-MM-dd"_s);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

QString dateTimeText(const QDateTime &dt)
{
    return dt.toString(u"yyyy-MM-dd hh:mm:ss"_s);
}

QString dateText(const QDate &d)
{
    return d.toString(u"yyyy-MM-dd"_s);
}

} // namespace mx
