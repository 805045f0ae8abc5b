/*
 * Opens a session's Tdm under a fresh unique name, and the destructor resets the Tdm on the
 * worker, so the connection ends on the thread that used it.
 */
#include "server/sessiondb.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace mx::srv {

SessionDb::SessionDb(const SysParams &base) : m_params(base) {}

SessionDb::~SessionDb()
{
    m_worker.run([this] { m_tdm.reset(); });
}

Outcome SessionDb::open()
{
    m_tdm = std::make_unique<Tdm>(m_params, u"mxsrv-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const Outcome o = m_tdm->DataModuleCreate();
    if (!o)
        m_tdm.reset();
    return o;
}

} // namespace mx::srv
