#include "core/data/rowreader.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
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

} // namespace

RowReader::RowReader(Database &db, const QString &sql, const QVariantMap &params)
{
    if (!db.isOpen())
        throw DbError(u"数据库连接未打开。"_s);
    if (liteHandle(db)) {
        try {
            prepareLite(db, sql, params);
        } catch (...) {
            sqlite3_finalize(m_stmt); // the destructor does not run for a throwing constructor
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
    if (!m_stmt)
        return Database::next(*m_query);
    if (m_pending) {
        m_pending = false;
        return true;
    }
    return stepLite();
}

bool RowReader::isNull(int i) const
{
    if (!m_stmt)
        return m_query->isNull(i);
    return sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}

bool RowReader::isText(int i) const
{
    if (!m_stmt)
        return !m_query->isNull(i) && m_query->value(i).typeId() == QMetaType::QString;
    return sqlite3_column_type(m_stmt, i) == SQLITE_TEXT;
}

QString RowReader::text(int i) const
{
    if (!m_stmt)
        return m_query->value(i).toString();
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i));
}

QVariant RowReader::value(int i) const
{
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

} // namespace mx
