#pragma once

// Counts what a connection sends to its engine, beneath our own code and Qt's driver: on
// SQLite each statement run (its statement trace; trigger bodies not counted), on the server
// each round trip (the connection is reopened through the latency proxy for as long as the
// count lives).
#include "core/data/database.h"
#include "tests/support/latencyproxy.h"

#include <QSqlDriver>
#include <QString>
#include <memory>
#include <sqlite3.h>

namespace billtest {

class StatementCount {
public:
    explicit StatementCount(mx::Database &db) : m_db(db)
    {
        if (db.edition() == mx::Edition::Server) {
            m_direct = db.serverConfig();
            auto proxy = std::make_unique<mx::test::LatencyProxy>(m_direct);
            QString error;
            if (!proxy->start(mx::test::LatencyProxy::Listen::LocalSocket, &error)
                || !db.openServer(proxy->config(m_direct), db.databaseName(), &error)) {
                qWarning() << "no count through the proxy:" << error;
                db.openServer(m_direct, db.databaseName(), &error);
                return;
            }
            m_proxy = std::move(proxy);
            return;
        }
        const QVariant h = db.handle().driver()->handle();
        if (qstrcmp(h.typeName(), "sqlite3*") == 0) {
            m_lite = *static_cast<sqlite3 *const *>(h.constData());
            sqlite3_trace_v2(m_lite, SQLITE_TRACE_STMT, &StatementCount::traced, this);
        }
    }
    ~StatementCount()
    {
        if (m_lite)
            sqlite3_trace_v2(m_lite, 0, nullptr, nullptr);
        if (m_proxy) {
            QString error;
            m_db.openServer(m_direct, m_db.databaseName(), &error);
        }
    }
    StatementCount(const StatementCount &) = delete;
    StatementCount &operator=(const StatementCount &) = delete;

    bool works() const { return m_lite || m_proxy; }

    // What was sent since the last call.
    int take()
    {
        if (m_proxy) {
            const int n = int(m_proxy->roundTrips());
            m_proxy->resetRoundTrips();
            return n;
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
    mx::ServerConfig m_direct;
    std::unique_ptr<mx::test::LatencyProxy> m_proxy;
    sqlite3 *m_lite = nullptr;
    int m_count = 0;
};

} // namespace billtest
