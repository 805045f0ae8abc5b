#pragma once

#include "core/data/outcome.h"
#include "core/data/sysparams.h"
#include "core/data/tdm.h"
#include "server/worker.h"

#include <memory>

namespace mx::srv {

// A connection to the account set that lives on a worker thread of its own: opened,
// used and closed only there. A phone's session holds one (logged in as its operator),
// the server one more for what needs no login.
class SessionDb {
public:
    explicit SessionDb(const SysParams &base);
    // Closes the connection on its thread.
    ~SessionDb();

    // Runs f(*this) on the worker; call open(), db() and params() only inside.
    template <typename F>
    auto run(F &&f) -> decltype(f(std::declval<SessionDb &>()))
    {
        return m_worker.run([&] { return f(*this); });
    }

    // Connects as the workstation does (its stored login on the network edition).
    Outcome open();
    Database &db() { return m_tdm->db(); }
    SysParams &params() { return m_params; }

private:
    SysParams m_params;
    std::unique_ptr<Tdm> m_tdm;
    Worker m_worker; // last: its thread ends before the rest goes
};

} // namespace mx::srv
