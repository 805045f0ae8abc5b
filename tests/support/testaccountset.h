#pragma once

#include "core/data/database.h"
#include "core/data/sysparams.h"
#include "core/data/tdm.h"

#include <QTemporaryDir>
#include <memory>

namespace mx::test {

// The edition a database test runs on: MX_TEST_EDITION (326 or 929, default 326).
Edition testEdition();
// The private PostgreSQL server of ./test (PGHOST, PGPORT, PGUSER).
ServerConfig pgConfig();
bool pgAvailable();

// A fresh account set for one test on the test's edition, inside a throwaway application
// folder (data/ with the delivered files, SysSet.ini naming the edition). On PostgreSQL it
// is a new database that is dropped again at the end, made by the superuser of the test
// server; with MX_TEST_PG_OPERATORS set it is made as a user makes one (server init, then
// account-set create --server) and the connection goes on as the administrator's own
// operator login, the way the program runs (fixtures that alter tables or read password
// hashes then need the superuser: not all do yet).
class TestAccountSet {
public:
    explicit TestAccountSet(const QString &connectionName = QStringLiteral("mxtest"));
    ~TestAccountSet();

    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    Edition edition() const { return m_edition; }
    // The application folder (ending in "/") and the account set's name.
    QString appPath() const { return m_params.AppPath; }
    SysParams &params() { return m_params; }
    Tdm &tdm() { return *m_tdm; }
    Database &db() { return m_tdm->db(); }
    // A second, independent connection to the same account set (another client).
    std::unique_ptr<Database> openAnother(const QString &connectionName);

private:
    Edition m_edition;
    QTemporaryDir m_dir;
    SysParams m_params;
    std::unique_ptr<Tdm> m_tdm;
    QString m_error;
    bool m_asOperator = false;
};

// Skips a test when its edition's server is missing; fails instead when ./test runs.
#define MX_REQUIRE_ACCOUNT_SET(set)                                                              \
    do {                                                                                         \
        if (!(set).ok()) {                                                                       \
            if ((set).edition() == mx::Edition::Server && !mx::test::pgAvailable()               \
                && qEnvironmentVariableIsEmpty("MX_TEST_REQUIRE_PG"))                            \
                QSKIP("no PostgreSQL test server (run ./test)");                                 \
            QFAIL(qPrintable((set).error()));                                                    \
        }                                                                                        \
    } while (0)

} // namespace mx::test
