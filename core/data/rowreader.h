#pragma once

#include "core/data/database.h"
#include "core/data/money.h"

#include <QByteArrayView>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

namespace mx {

// Reads the rows of a SELECT, for the loops over large results (lists, reports). It runs
// the statement on the engine's own handle of the driver's connection (SQLite's statement,
// libpq's result on the server edition), so no value is converted to UTF-16, wrapped and
// cached by the driver before it is read; on any other driver it reads through the driver.
// value() gives what QSqlQuery::value would; text() a text value straight from the engine.
class RowReader {
public:
    // How the server edition's rows come: Whole, the result at once, leaving the connection
    // free for other statements while the rows are read; Streamed, row by row as the server
    // sends them, so they are read while the rest is still on its way and no whole result
    // is held. A streamed reader keeps the connection busy until its last row: no other
    // statement may run on it until the reader is at its end or gone (the destructor takes
    // the rest off), and one that did would end the reader's rows with an error.
    enum class Fetch { Whole, Streamed };
    // Runs the statement with named parameters (":name" keys). Throws DbError.
    RowReader(Database &db, const QString &sql, const QVariantMap &params = {}, Fetch fetch = Fetch::Whole);
    // Reads a query the caller has run already, through the driver.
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
    // The bytes of a non-NULL value as the engine holds them, when it holds text: every
    // value on the server edition (its text form), a TEXT value on SQLite; nothing
    // otherwise. Valid until next(): a reader compares them with the row before without
    // converting them.
    std::optional<QByteArrayView> bytes(int i) const;
    // A non-NULL value as Money::fromVariant(value(i)) reads it, without the QVariant: a
    // short decimal text is read digit by digit, engine numbers straight.
    Money money(int i) const;

private:
    struct PgResultFree {
        void operator()(pg_result *r) const;
    };
    void prepareLite(Database &db, const QString &sql, const QVariantMap &params);
    bool stepLite();
    void execPg(pg_conn *conn, Database &db, const QString &sql, const QVariantMap &params, Fetch fetch);
    bool nextStreamed();
    void endStream();
    QVariant valuePg(int i) const;

    sqlite3_stmt *m_stmt = nullptr;
    bool m_pending = false; // the first row, stepped to learn the column types, is unread
    bool m_done = false;
    // The server's whole result: read at once, as its own client does, and leaving the
    // connection free for other statements while the rows are read.
    std::unique_ptr<pg_result, PgResultFree> m_pg;
    // A streamed reader's connection until the server's last result is taken; m_pg then
    // holds one row at a time.
    pg_conn *m_conn = nullptr;
    int m_row = -1;
    int m_rowCount = 0;
    int m_precision = 0; // the driver's QSql::NumericalPrecisionPolicy, for NUMERIC columns
    std::vector<unsigned> m_oids;
    std::optional<QSqlQuery> m_own;
    QSqlQuery *m_query = nullptr;
    std::vector<QString> m_names;
    std::vector<int> m_types;
};

// The value last made from a column's bytes (RowReader::bytes), kept for the next row: a
// result ordered by bill or class repeats its texts and dates row after row, and a repeat
// shares the value already made (no conversion, no new string, no local time asked of the
// C library's time zone).
template <class T>
class LastValue {
public:
    // The kept value when `bytes` equal the last ones, else make()'s, kept with them.
    template <class Make>
    const T &of(QByteArrayView bytes, Make &&make)
    {
        if (!m_held || bytes != QByteArrayView(m_bytes)) {
            m_value = make();
            m_bytes.resize(0);
            m_bytes.append(bytes);
            m_held = true;
        }
        return m_value;
    }

private:
    QByteArray m_bytes;
    T m_value{};
    bool m_held = false;
};

} // namespace mx
