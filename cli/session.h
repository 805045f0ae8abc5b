#pragma once

#include "core/data/outcome.h"
#include "core/data/sysparams.h"
#include "core/data/tdm.h"

#include <memory>

namespace mx::cli {

// The account set a command works on, with the operator logged in as the client logs in
// (password from MXSTOCK_PASSWORD or typed at the prompt).
class Session {
public:
    // Connects to the account set (the client's default when `accountSet` is empty) and
    // logs the operator in.
    Outcome open(const QString &appPath, const QString &accountSet, const QString &operatorCode);

    SysParams &params() { return m_params; }
    Tdm &tdm() { return *m_tdm; }
    Database &db() { return m_tdm->db(); }

    // Whether the operator may use a menu entry and, when named, a control below it. A
    // refusal carries the program's text.
    Outcome mayUse(const QString &menuItem, const QString &control = {});

private:
    SysParams m_params;
    std::unique_ptr<Tdm> m_tdm;
};

// A secret is never an argument (every local user can read a command line): it comes from
// the environment variable when set, otherwise from the terminal without echo (or one
// line of standard input when it is not a terminal).
QString readSecret(const char *variable, const QString &prompt);
// The operator's password: MXSTOCK_PASSWORD or the prompt.
QString readPassword(const QString &prompt);

} // namespace mx::cli
