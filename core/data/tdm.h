#pragma once

#include "core/data/database.h"
#include "core/data/money.h"
#include "core/data/outcome.h"
#include "core/data/sysparams.h"

#include <QString>
#include <functional>

namespace mx {

// The data module: the one connection of the run, the system parameters, and the
// shared data services every window uses. Built once at start and handed to whoever
// needs it; never a global.
class Tdm {
public:
    explicit Tdm(SysParams &params, const QString &connectionName = QStringLiteral("mxstock"));

    SysParams &params() { return m_params; }
    const SysParams &params() const { return m_params; }
    Database &db() { return m_db; }

    // Connects for the edition in DBType and loads the parameters. A failed connection
    // returns the error text to show; for the network edition `serverFailed` tells the
    // caller to offer the server connection dialog afterwards.
    Outcome DataModuleCreate(bool *serverFailed = nullptr);
    Outcome ConnToAccess();
    Outcome ConnToMSSQL2000();
    // Company data from ZlCompany, SysSet.ini created on first run, then read.
    void InitVar();

    // Path of the current account set's file (stand-alone edition).
    QString accountSetFile() const;

    // Asked when the account set cannot be written (a write-protected medium, a folder or
    // file without write permission, a server that only reads): true opens it for viewing
    // only, false refuses. It gets the reason (readOnlyQuestionText() makes the question of
    // it). Unset, such an account set is refused. The window asks the user; the
    // command-line companion views and says so.
    using ReadOnlyQuestion = std::function<bool(const QString &why)>;
    void setReadOnlyQuestion(ReadOnlyQuestion ask) { m_askReadOnly = std::move(ask); }

private:
    // Why the account set cannot be written told, the user's answer taken: {} to open it
    // for viewing, the refusal otherwise.
    Outcome readOnlyAnswer(const QString &why);

    SysParams &m_params;
    Database m_db;
    ReadOnlyQuestion m_askReadOnly;
};

// The texts of connection failures.
QString missingAccountSetText();
// The question asked before an account set that cannot be written opens for viewing.
QString readOnlyQuestionText(const QString &why);

} // namespace mx
