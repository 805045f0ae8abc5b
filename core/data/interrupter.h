#pragma once

#include "core/data/database.h"

#include <mutex>

namespace mx {

// Where a connection is open: enough to open another one like it on another thread (the
// same account-set file and access, or the same server, database and login).
struct ConnectionTarget {
    Edition edition = Edition::Access;
    QString filePath;
    ServerConfig server;
    QString databaseName;
    bool readOnly = false;
};
ConnectionTarget targetOf(const Database &db);
// Opens `db` (on the calling thread) where `target` says; false with the reason.
bool openTarget(Database &db, const ConnectionTarget &target, QString *error);

// Stops the statement a connection runs on another thread: `interrupt()` may be called
// from any thread. The connection's own thread attaches it once open and detaches it
// before closing; a statement stopped this way fails with the engine's error (SQLite
// "interrupted", PostgreSQL 57014), and the work's transaction rolls back as for any
// failed statement. Asked while no statement runs, it is remembered: interrupted() tells
// the work to stop before its next one.
class StatementInterrupter {
public:
    StatementInterrupter() = default;
    ~StatementInterrupter();
    StatementInterrupter(const StatementInterrupter &) = delete;
    StatementInterrupter &operator=(const StatementInterrupter &) = delete;

    void attach(Database &db);
    void detach();
    void interrupt();
    bool interrupted() const;

private:
    void fire(); // with m_lock held

    mutable std::mutex m_lock;
    void *m_lite = nullptr;   // sqlite3*
    void *m_cancel = nullptr; // PGcancel*
    bool m_asked = false;
};

} // namespace mx
