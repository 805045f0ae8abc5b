#pragma once

#include "core/data/database.h"
#include "core/data/money.h"
#include "core/data/outcome.h"
#include "core/data/sysparams.h"

#include <QString>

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

private:
    SysParams &m_params;
    Database m_db;
};

// The texts of connection failures.
QString missingAccountSetText();

} // namespace mx
