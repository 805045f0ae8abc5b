#pragma once

#include "core/data/database.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace mx {

// Reads the rows of a SELECT, for the loops over large results (lists, reports). On the
// stand-alone edition it steps the engine's own statement on the connection's handle, so
// no value is converted to UTF-16, wrapped and cached by the driver before it is read;
// elsewhere it reads through the driver. value() gives what QSqlQuery::value would; text()
// a text value straight from the engine.
class RowReader {
public:
    // Runs the statement with named parameters (":name" keys). Throws DbError.
    RowReader(Database &db, const QString &sql, const QVariantMap &params = {});
    // Reads a query the caller has run already.
    explicit RowReader(QSqlQuery &query);
    ~RowReader();
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    int columnCount() const { return int(m_names.size()); }
    const QString &columnName(int i) const { return m_names[size_t(i)]; }
    // The column's type as the driver's record gives it (a QMetaType id).
    int columnType(int i) const { return m_types[size_t(i)]; }

    // Moves to the next row: false at the end of the data; throws DbError when the fetch
    // failed.
    bool next();
    bool isNull(int i) const;
    // The value is text (not a number or NULL): text() reads it without a QVariant.
    bool isText(int i) const;
    QString text(int i) const;
    QVariant value(int i) const;

private:
    void prepareLite(Database &db, const QString &sql, const QVariantMap &params);
    bool stepLite();

    sqlite3_stmt *m_stmt = nullptr;
    bool m_pending = false; // the first row, stepped to learn the column types, is unread
    bool m_done = false;
    std::optional<QSqlQuery> m_own;
    QSqlQuery *m_query = nullptr;
    std::vector<QString> m_names;
    std::vector<int> m_types;
};

} // namespace mx
