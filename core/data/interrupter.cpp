/*
 * Records, under one mutex, the native handle an open connection runs on, so another thread can
 * stop its statement. attach reads the driver's handle and keeps either a SQLite pointer or a
 * PostgreSQL cancel object. interrupt sets a flag and fires through whichever handle is kept, and
 * detach drops both. targetOf and openTarget copy a connection's location and reopen it for use on
 * a second thread.
 */
#include "core/data/interrupter.h"

#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace mx {

ConnectionTarget targetOf(const Database &db)
{
    return {db.edition(), db.filePath(), db.serverConfig(), db.databaseName(), db.readOnly()};
}

bool openTarget(Database &db, const ConnectionTarget &target, QString *error)
{
    if (target.edition == Edition::Access)
        return db.openFile(target.filePath, error,
                           target.readOnly ? Database::Access::ReadOnly : Database::Access::ReadWrite);
    if (!db.openServer(target.server, target.databaseName, error))
        return false;
    db.setReadOnly(target.readOnly);
    return true;
}

StatementInterrupter::~StatementInterrupter()
{
    detach();
}

void StatementInterrupter::attach(Database &db)
{
    std::lock_guard guard(m_lock);
    // A closed connection, or a driver with no native handle, keeps nothing, so interrupt then
    // only sets the flag.
    if (!db.isOpen())
        return;
    const QVariant h = db.handle().driver()->handle();
    if (!h.isValid())
        return;
    if (qstrcmp(h.typeName(), "sqlite3*") == 0)
        m_lite = *static_cast<sqlite3 *const *>(h.constData());
    else if (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0)
        if (PGconn *conn = *static_cast<PGconn *const *>(h.constData()))
            m_cancel = PQgetCancel(conn);
}

void StatementInterrupter::detach()
{
    std::lock_guard guard(m_lock);
    m_lite = nullptr;
    if (m_cancel)
        PQfreeCancel(static_cast<PGcancel *>(m_cancel));
    m_cancel = nullptr;
}

void StatementInterrupter::interrupt()
{
    std::lock_guard guard(m_lock);
    // Nothing here clears the flag, so after one interrupt, interrupted() stays true for this
    // object.
    m_asked = true;
    fire();
}

bool StatementInterrupter::interrupted() const
{
    std::lock_guard guard(m_lock);
    return m_asked;
}

void StatementInterrupter::fire()
{
    if (m_lite)
        sqlite3_interrupt(static_cast<sqlite3 *>(m_lite));
    if (m_cancel) {
        // A request on a connection of its own to the server; the server stops the
        // statement running then, if any.
        char why[256];
        PQcancel(static_cast<PGcancel *>(m_cancel), why, int(sizeof why));
    }
}

} // namespace mx
