#pragma once
// Orders a race by the wait itself instead of by a sleep: tells when a connection is held
// up by a lock another client holds. On SQLite the probe stands in for the connection's
// busy timeout (a handler that retries every millisecond and marks the wait); on
// PostgreSQL the server reports the backend waiting on a lock.

#include "core/data/database.h"

#include <QDeadlineTimer>
#include <QSqlDriver>
#include <QThread>

#include <atomic>
#include <sqlite3.h>

namespace mx::test {

class LockWaitProbe {
public:
    // Call in the thread that owns `waiter`, before the statement that is to wait.
    // `giveUpMs`: how long one wait lasts on SQLite before the engine reports the file
    // busy (the connection's busy timeout); the connection's own timeout comes back when
    // the probe goes.
    explicit LockWaitProbe(Database &waiter, int giveUpMs = 30000) : m_waiter(waiter), m_giveUpMs(giveUpMs)
    {
        if (waiter.edition() == Edition::Access) {
            const QVariant h = waiter.handle().driver()->handle();
            if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
                m_lite = *static_cast<sqlite3 *const *>(h.constData());
            if (m_lite) {
                m_timeout = waiter.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt();
                sqlite3_busy_handler(m_lite, &LockWaitProbe::busy, this);
            }
        } else {
            m_pid = waiter.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        }
    }
    ~LockWaitProbe()
    {
        if (m_lite)
            sqlite3_busy_timeout(m_lite, m_timeout);
    }
    LockWaitProbe(const LockWaitProbe &) = delete;
    LockWaitProbe &operator=(const LockWaitProbe &) = delete;

    // From another thread: true once the waiter waits for a lock, false if it does not
    // within `timeoutMs`. `observer` is a connection of the calling thread.
    bool waitUntilWaiting(Database &observer, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (m_lite ? m_waits.load() > 0 : serverWaits(observer))
                return true;
            QThread::msleep(1);
        }
        return false;
    }
    // From another thread: true once a wait lasted beyond the busy timeout (SQLite only).
    bool waitUntilGivenUp(int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (m_givenUp.load() > 0)
                return true;
            QThread::msleep(1);
        }
        return false;
    }

private:
    static int busy(void *self, int calls)
    {
        auto *p = static_cast<LockWaitProbe *>(self);
        if (calls == 0)
            ++p->m_waits;
        if (calls >= p->m_giveUpMs) {
            ++p->m_givenUp;
            return 0;
        }
        sqlite3_sleep(1);
        return 1;
    }
    bool serverWaits(Database &observer) const
    {
        return observer
            .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :p AND wait_event_type = 'Lock'"),
                    {{QStringLiteral(":p"), m_pid}})
            .toInt()
            > 0;
    }

    Database &m_waiter;
    int m_giveUpMs;
    sqlite3 *m_lite = nullptr;
    int m_timeout = 0;
    int m_pid = 0;
    std::atomic<int> m_waits{0}, m_givenUp{0};
};

} // namespace mx::test
