#include "core/data/rowreader.h"

#include "core/data/pgvalues.h"
#include "core/data/reconnect.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

sqlite3 *liteHandle(Database &db)
{
    if (db.edition() != Edition::Access || !db.isOpen())
        return nullptr;
    const QVariant h = db.handle().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

// The error as the driver words it: the engine's message, the driver's (translated) text
// and the result code.
DbError liteError(sqlite3 *db, int rc, const char *driverText)
{
    const QSqlError error(QCoreApplication::translate("QSQLiteResult", driverText),
                          QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::StatementError, QString::number(rc));
    return DbError(error.text(), error);
}

// A parameter bound as the driver binds it: a null text, date or byte array is NULL.
int bindLite(sqlite3_stmt *s, int index, const QVariant &v)
{
    if (v.isNull())
        return sqlite3_bind_null(s, index);
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(v.constData());
        if (text.isNull())
            return sqlite3_bind_null(s, index);
        const QByteArray utf8 = text.toUtf8();
        return sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QByteArray: {
        const QByteArray &bytes = *static_cast<const QByteArray *>(v.constData());
        if (bytes.isNull())
            return sqlite3_bind_null(s, index);
        return sqlite3_bind_blob(s, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(s, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(s, index, v.toDouble());
    default: {
        const QByteArray utf8 = v.toString().toUtf8();
        return sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    }
}

// The field type the driver's record reports: from the declared type, else from the
// first row's value.
int liteColumnType(sqlite3_stmt *s, int i, bool haveRow)
{
    const char *decl = sqlite3_column_decltype(s, i);
    if (decl && *decl) {
        const QByteArray t = QByteArray(decl).toLower();
        if (t == "integer" || t == "int")
            return QMetaType::Int;
        if (t == "double" || t == "float" || t == "real" || t.startsWith("numeric"))
            return QMetaType::Double;
        if (t == "blob")
            return QMetaType::QByteArray;
        if (t == "boolean" || t == "bool")
            return QMetaType::Bool;
        return QMetaType::QString;
    }
    switch (haveRow ? sqlite3_column_type(s, i) : SQLITE_NULL) {
    case SQLITE_INTEGER:
        return QMetaType::Int;
    case SQLITE_FLOAT:
        return QMetaType::Double;
    case SQLITE_BLOB:
        return QMetaType::QByteArray;
    case SQLITE_TEXT:
        return QMetaType::QString;
    default:
        return QMetaType::UnknownType;
    }
}

pg_conn *pgHandle(Database &db)
{
    if (db.edition() != Edition::Server || !db.isOpen())
        return nullptr;
    const QVariant h = db.handle().driver()->handle();
    // Qt names the driver's handle by libpq's struct ("pg_conn*"), or by its typedef.
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<pg_conn *const *>(h.constData());
}

// A decimal text of at most eleven digits before the point and four after ("-12.5", "3",
// "7.2500", further zeros allowed) as Money; nothing for any other text. Read through a
// double, as the driver gives a number, such a text comes to the same ten-thousandths.
std::optional<Money> shortDecimal(const char *p, const char *end)
{
    const bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    std::int64_t whole = 0;
    int digits = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 11)
            return std::nullopt;
        whole = whole * 10 + (*p - '0');
    }
    if (digits == 0)
        return std::nullopt;
    std::int64_t frac = 0;
    int fracDigits = 0;
    if (p < end && *p == '.') {
        const char *const point = p++;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (fracDigits < 4) {
                frac = frac * 10 + (*p - '0');
                ++fracDigits;
            } else if (*p != '0') {
                return std::nullopt;
            }
        }
        if (p == point + 1)
            return std::nullopt;
    }
    if (p != end)
        return std::nullopt;
    for (; fracDigits < 4; ++fracDigits)
        frac *= 10;
    const std::int64_t units = whole * Money::Scale + frac;
    return Money::fromUnits(negative ? -units : units);
}

// Takes every result still pending off the connection, as PQexec does before it sends.
void takeResultsOff(pg_conn *conn)
{
    while (pg_result *r = PQgetResult(conn))
        PQclear(r);
}

} // namespace

void RowReader::PgResultFree::operator()(pg_result *r) const
{
    PQclear(r);
}

RowReader::RowReader(Database &db, const QString &sql, const QVariantMap &params, Fetch fetch)
{
    if (!db.isOpen()) {
        // A lost connection whose reopening failed: a read tries once more.
        const DbError e = notOpenError(db);
        if (!reconnectFor(db, e, sql))
            throw e;
    }
    if (liteHandle(db)) {
        try {
            prepareLite(db, sql, params);
        } catch (...) {
            sqlite3_finalize(m_stmt); // the destructor does not run for a throwing constructor
            throw;
        }
        return;
    }
    if (pg_conn *conn = pgHandle(db)) {
        try {
            execPg(conn, db, sql, params, fetch);
        } catch (const DbError &e) {
            endStream();
            // A read on a connection that was lost goes again on a new one.
            if (!reconnectFor(db, e, sql))
                throw;
            m_pg.reset();
            try {
                execPg(pgHandle(db), db, sql, params, fetch);
            } catch (...) {
                endStream();
                throw;
            }
        } catch (...) {
            endStream();
            throw;
        }
        return;
    }
    m_own = db.exec(sql, params);
    m_query = &*m_own;
    const QSqlRecord rec = m_query->record();
    for (int i = 0; i < rec.count(); ++i) {
        m_names.push_back(rec.fieldName(i));
        m_types.push_back(rec.field(i).metaType().id());
    }
}

RowReader::RowReader(QSqlQuery &query) : m_query(&query)
{
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i) {
        m_names.push_back(rec.fieldName(i));
        m_types.push_back(rec.field(i).metaType().id());
    }
}

RowReader::~RowReader()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    endStream();
}

// Takes a stream's remaining results off the connection, so the next statement finds it free.
void RowReader::endStream()
{
    if (!m_conn)
        return;
    takeResultsOff(m_conn);
    m_conn = nullptr;
}

void RowReader::prepareLite(Database &db, const QString &sql, const QVariantMap &params)
{
    sqlite3 *h = liteHandle(db);
    const QByteArray text = sql.toUtf8();
    if (const int rc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &m_stmt, nullptr); rc != SQLITE_OK) {
        const DbError e = liteError(h, rc, "Unable to execute statement");
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw e;
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QByteArray name = (it.key().startsWith(u':') ? it.key() : u':' + it.key()).toUtf8();
        const int index = sqlite3_bind_parameter_index(m_stmt, name.constData());
        if (index == 0)
            continue;
        if (const int rc = bindLite(m_stmt, index, db.toSql(it.value())); rc != SQLITE_OK)
            throw liteError(h, rc, "Unable to bind parameters");
    }
    // The first row is read now, as the driver does, so its values can type the columns
    // that have no declared type.
    m_pending = stepLite();
    const int n = sqlite3_column_count(m_stmt);
    for (int i = 0; i < n; ++i) {
        m_names.push_back(QString::fromUtf8(sqlite3_column_name(m_stmt, i)).remove(u'"'));
        m_types.push_back(liteColumnType(m_stmt, i, m_pending));
    }
}

// Runs the statement as Database::exec would: with parameters in the same message (each
// ":name" as a parameter of its own, untyped), one round trip; a statement the server
// refuses or that fails while it runs fails as "unable to create query". Any
// result still pending on the connection (a driver query read only in part) is taken off it
// first by libpq, as the driver itself does before it sends a new statement; that query's
// next fetch then fails as it would after any other statement. Encoding and date style
// stay as the driver set them.
void RowReader::execPg(pg_conn *conn, Database &db, const QString &sql, const QVariantMap &params, Fetch fetch)
{
    m_precision = db.handle().driver()->numericalPrecisionPolicy();
    if (params.isEmpty() && fetch == Fetch::Streamed) {
        takeResultsOff(conn);
        if (!PQsendQueryParams(conn, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            throw pg::error(conn, nullptr, "Unable to send query");
        m_conn = conn;
    } else if (params.isEmpty()) {
        m_pg.reset(PQexecParams(conn, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0));
    } else {
        const pg::NumberedSql s = pg::numberParameters(sql);
        std::vector<std::optional<QByteArray>> texts;
        std::vector<const char *> values;
        texts.reserve(size_t(s.names.size()));
        for (const QString &name : s.names) {
            // Keys come with or without their ':'; a name without a value is NULL, as the driver binds it.
            auto it = params.constFind(name);
            if (it == params.cend())
                it = params.constFind(name.mid(1));
            texts.push_back(it == params.cend() ? std::nullopt : pg::parameterText(db.toSql(it.value())));
            if (texts.back() && texts.back()->contains('\0'))
                throw pg::zeroRefused(name);
        }
        for (const auto &t : texts)
            values.push_back(t ? t->constData() : nullptr);
        const int n = int(values.size());
        // Statement and values in one message, one round trip, like the driver's statement
        // with its values written in (Database::exec).
        if (fetch == Fetch::Streamed) {
            takeResultsOff(conn);
            if (!PQsendQueryParams(conn, s.sql.constData(), n, nullptr, values.data(), nullptr, nullptr, 0))
                throw pg::error(conn, nullptr, "Unable to send query");
            m_conn = conn;
        } else {
            m_pg.reset(PQexecParams(conn, s.sql.constData(), n, nullptr, values.data(), nullptr, nullptr, 0));
        }
    }
    if (m_conn) {
        // Row by row from here; the first result tells the columns (a result without rows,
        // or an error, is the whole answer).
        if (!PQsetSingleRowMode(conn))
            throw pg::error(conn, nullptr, "Unable to send query");
        m_pg.reset(PQgetResult(conn));
        if (PQresultStatus(m_pg.get()) != PGRES_SINGLE_TUPLE)
            endStream();
    }
    if (!m_pg)
        throw pg::error(conn, nullptr, "Unable to send query");
    const ExecStatusType status = PQresultStatus(m_pg.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_SINGLE_TUPLE)
        throw pg::error(conn, m_pg.get(), "Unable to create query");
    m_rowCount = PQntuples(m_pg.get());
    const int columns = PQnfields(m_pg.get());
    for (int i = 0; i < columns; ++i) {
        m_names.push_back(QString::fromUtf8(PQfname(m_pg.get(), i)));
        m_oids.push_back(PQftype(m_pg.get(), i));
        m_types.push_back(pg::columnType(m_oids.back()));
    }
}

QVariant RowReader::valuePg(int i) const
{
    if (PQgetisnull(m_pg.get(), m_row, i))
        return QVariant(QMetaType(m_types[size_t(i)]));
    return pg::value(PQgetvalue(m_pg.get(), m_row, i), PQgetlength(m_pg.get(), m_row, i), m_oids[size_t(i)],
                     m_precision);
}

bool RowReader::stepLite()
{
    if (m_done)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_done = true;
    if (rc != SQLITE_DONE)
        throw liteError(sqlite3_db_handle(m_stmt), rc, "Unable to fetch row");
    return false;
}

bool RowReader::next()
{
    if (m_pg) {
        if (m_row + 1 >= m_rowCount) {
            if (m_conn)
                return nextStreamed();
            m_row = m_rowCount;
            return false;
        }
        ++m_row;
        return true;
    }
    if (!m_stmt)
        return Database::next(*m_query);
    if (m_pending) {
        m_pending = false;
        return true;
    }
    return stepLite();
}

// The stream's next row, or its end. A stream that ends without the server's closing
// result (another statement took the connection's results) or with an error throws: its
// rows would otherwise come out short.
bool RowReader::nextStreamed()
{
    std::unique_ptr<pg_result, PgResultFree> r(PQgetResult(m_conn));
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_SINGLE_TUPLE) {
        m_pg = std::move(r);
        m_row = 0;
        return true;
    }
    pg_conn *const conn = m_conn;
    endStream();
    m_row = m_rowCount;
    if (status != PGRES_TUPLES_OK)
        throw pg::error(conn, r.get(), r ? "Unable to create query" : "Unable to get result");
    m_pg = std::move(r); // the closing result, without rows
    m_rowCount = m_row = 0;
    return false;
}

bool RowReader::isNull(int i) const
{
    if (m_pg)
        return PQgetisnull(m_pg.get(), m_row, i);
    if (!m_stmt)
        return m_query->isNull(i);
    return sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}

bool RowReader::isText(int i) const
{
    if (m_pg) {
        const bool highPrecision = m_oids[size_t(i)] == pg::NumericOid && m_precision == QSql::HighPrecision;
        return !PQgetisnull(m_pg.get(), m_row, i) && (m_types[size_t(i)] == QMetaType::QString || highPrecision);
    }
    if (!m_stmt)
        return !m_query->isNull(i) && m_query->value(i).typeId() == QMetaType::QString;
    return sqlite3_column_type(m_stmt, i) == SQLITE_TEXT;
}

QString RowReader::text(int i) const
{
    if (m_pg)
        return QString::fromUtf8(PQgetvalue(m_pg.get(), m_row, i), PQgetlength(m_pg.get(), m_row, i));
    if (!m_stmt)
        return m_query->value(i).toString();
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i));
}

QVariant RowReader::value(int i) const
{
    if (m_pg)
        return valuePg(i);
    if (!m_stmt)
        return m_query->value(i);
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    default:
        return text(i);
    }
}

std::optional<QByteArrayView> RowReader::bytes(int i) const
{
    if (m_pg) {
        if (PQgetisnull(m_pg.get(), m_row, i))
            return std::nullopt;
        return QByteArrayView(PQgetvalue(m_pg.get(), m_row, i), PQgetlength(m_pg.get(), m_row, i));
    }
    if (m_stmt && sqlite3_column_type(m_stmt, i) == SQLITE_TEXT) {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        return QByteArrayView(p, sqlite3_column_bytes(m_stmt, i));
    }
    return std::nullopt;
}

Money RowReader::money(int i) const
{
    if (m_pg) {
        // The integer policies cut a NUMERIC's decimals off: that stays the driver's read.
        const bool cut = m_oids[size_t(i)] == pg::NumericOid
                         && (m_precision == QSql::LowPrecisionInt32 || m_precision == QSql::LowPrecisionInt64);
        const char *p = PQgetvalue(m_pg.get(), m_row, i);
        if (!cut)
            if (const auto m = shortDecimal(p, p + PQgetlength(m_pg.get(), m_row, i)))
                return *m;
        return Money::fromVariant(valuePg(i));
    }
    if (m_stmt) {
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            return Money::fromInt(sqlite3_column_int64(m_stmt, i));
        case SQLITE_FLOAT:
            return Money::fromDouble(sqlite3_column_double(m_stmt, i));
        case SQLITE_TEXT: {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
            if (const auto m = shortDecimal(p, p + sqlite3_column_bytes(m_stmt, i)))
                return *m;
            break;
        }
        default:
            break;
        }
    }
    return Money::fromVariant(value(i));
}

} // namespace mx
