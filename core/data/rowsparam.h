#pragma once

#include "core/data/database.h"

#include <QString>
#include <initializer_list>

namespace mx {

// Many rows bound as one parameter: a JSON array of rows, each an array of texts (a null
// QString as JSON null, read back as NULL). A
// statement reads them as a table through Dialect::rowsFrom, so writing or reading a
// thousand bill lines is one statement (one round trip to the server), not a thousand.
// Numbers go as their exact decimal text and are cast back in the statement.
class RowsParam {
public:
    void add(std::initializer_list<QString> fields);
    bool isEmpty() const { return m_rows == 0; }
    int size() const { return m_rows; }
    // The JSON text to bind.
    QString text() const { return m_json + u']'; }

    // Field `i` of the row `r.value` as text, integer or money (cast to the money column's
    // type; the text is exact, so PostgreSQL keeps every decimal and SQLite rounds as a
    // bound REAL would).
    static QString field(int i);
    static QString integer(int i);
    static QString money(const Dialect &dialect, int i);

private:
    QString m_json = QStringLiteral("[");
    int m_rows = 0;
};

} // namespace mx
