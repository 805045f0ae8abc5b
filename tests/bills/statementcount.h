#pragma once

// Counts what a connection sends to its engine, beneath our own code and Qt's driver:
// SQLite's statement trace (each statement run, trigger bodies not counted) and libpq's
// protocol trace (each simple query and each extended-protocol Sync: one round trip each).
#include "core/data/database.h"

#include <QSqlDriver>
#include <QString>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace billtest {

class StatementCount {
public:
    explicit StatementCount(mx::Database &db) : m_db(db)
    {
        const QVariant h = db.handle().driver()->handle();
        if (qstrcmp(h.typeName(), "sqlite3*") == 0) {
            m_lite = *static_cast<sqlite3 *const *>(h.constData());
            sqlite3_trace_v2(m_lite, SQLITE_TRACE_STMT, &StatementCount::traced, this);
        } else if (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0) {
            m_pg = *static_cast<PGconn *const *>(h.constData());
            m_file = std::tmpfile();
            PQtrace(m_pg, m_file);
            PQsetTraceFlags(m_pg, PQTRACE_SUPPRESS_TIMESTAMPS);
        }
    }
    ~StatementCount()
    {
        if (m_lite)
            sqlite3_trace_v2(m_lite, 0, nullptr, nullptr);
        if (m_pg)
            PQuntrace(m_pg);
        if (m_file)
            std::fclose(m_file);
    }
    StatementCount(const StatementCount &) = delete;
    StatementCount &operator=(const StatementCount &) = delete;

    bool works() const { return m_lite || m_file; }

    // What was sent since the last call.
    int take()
    {
        if (m_file) {
            std::fflush(m_file);
            std::fseek(m_file, m_read, SEEK_SET);
            char line[256];
            while (std::fgets(line, sizeof line, m_file)) {
                const size_t len = std::strlen(line);
                const bool whole = len > 0 && line[len - 1] == '\n';
                // "F\t<length>\tQuery\t..." / "F\t<length>\tSync"
                if (m_lineStart && line[0] == 'F' && line[1] == '\t') {
                    const char *kind = std::strchr(line + 2, '\t');
                    if (kind && (std::strncmp(kind + 1, "Query", 5) == 0 || std::strncmp(kind + 1, "Sync", 4) == 0))
                        ++m_count;
                }
                m_lineStart = whole;
            }
            m_read = std::ftell(m_file);
        }
        const int n = m_count;
        m_count = 0;
        return n;
    }

private:
    static int traced(unsigned, void *self, void *, void *sql)
    {
        // Statements of triggers arrive as "-- TRIGGER name"; they run inside the one sent.
        const char *text = static_cast<const char *>(sql);
        if (!(text && text[0] == '-' && text[1] == '-'))
            ++static_cast<StatementCount *>(self)->m_count;
        return 0;
    }

    mx::Database &m_db;
    sqlite3 *m_lite = nullptr;
    PGconn *m_pg = nullptr;
    std::FILE *m_file = nullptr;
    long m_read = 0;
    bool m_lineStart = true;
    int m_count = 0;
};

} // namespace billtest
