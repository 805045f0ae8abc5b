/*
 * Reads the test environment and builds a TestAccountSet: a temporary application folder, an
 * account set copied from the delivered template or created as a new PostgreSQL database, a
 * settings file naming the edition, and a Tdm opened on it. Each failing step stores its text in
 * m_error and returns early, for MX_REQUIRE_ACCOUNT_SET to report. The destructor closes the Tdm
 * before dropping the database this code created.
 */
#include "tests/support/testaccountset.h"

#include "core/admin/login.h"
#include "core/data/accountsetstore.h"
#include "core/data/serversetup.h"
#include "core/data/inifile.h"
#include "core/data/passwordhash.h"
#include "core/data/settings.h"

#include <QDir>
#include <QFile>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace mx::test {

Edition testEdition()
{
    // Only the exact value 929 selects the server edition; an unset variable or any other value
    // gives Access.
    return qEnvironmentVariable("MX_TEST_EDITION") == u"929"_s ? Edition::Server : Edition::Access;
}

ServerConfig pgConfig()
{
    ServerConfig c;
    c.host = qEnvironmentVariable("PGHOST", u"127.0.0.1"_s);
    c.port = qEnvironmentVariable("PGPORT", u"5432"_s).toInt();
    c.user = qEnvironmentVariable("PGUSER", u"postgres"_s);
    c.password = qEnvironmentVariable("PGPASSWORD");
    c.connectTimeoutSeconds = 5;
    return c;
}

bool pgAvailable()
{
    // Only a non-empty PGPORT counts; host, user and password fall back to the defaults of
    // pgConfig.
    return !qEnvironmentVariableIsEmpty("PGPORT");
}

TestAccountSet::TestAccountSet(const QString &connectionName) : m_edition(testEdition())
{
    // Operators and account sets made by tests get quick hashes; the delivered template
    // and the password tests keep the real round count.
    password::setIterationsForTesting(password::MinIterations);
    m_params.AppPath = m_dir.path() + u'/';
    m_params.DBType = int(m_edition);
    QDir().mkpath(m_params.AppPath + u"data"_s);
    QDir().mkpath(m_params.AppPath + u"Backup"_s);
    QDir().mkpath(m_params.AppPath + u"GridDB"_s);
    const QString delivered = qEnvironmentVariable("MX_APP_DIR") + u"/data/"_s;
    // These copies go unchecked; only the copy that becomes the account set itself fails the
    // construction.
    for (const QString &f : {u"mxSale.MDB"_s, u"MultiDB.MDB"_s})
        QFile::copy(delivered + f, m_params.AppPath + u"data/"_s + f);
    if (m_edition == Edition::Access) {
        m_params.CurDBName = accountset::DefaultName;
        if (!QFile::copy(delivered + u"mxSale.MDB"_s, m_params.AppPath + u"data/"_s + m_params.CurDBName + u".MDB"_s)) {
            m_error = u"cannot copy the delivered template from "_s + delivered;
            return;
        }
        // Owner read and write, so the copy can be opened for writing whatever mode it came with.
        QFile::setPermissions(m_params.AppPath + u"data/"_s + m_params.CurDBName + u".MDB"_s,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else {
        if (!pgAvailable()) {
            m_error = u"PostgreSQL test server not configured (PGPORT)"_s;
            return;
        }
        // The name is mxt_ plus 16 hex digits of a fresh UUID; the destructor drops only databases
        // with this prefix.
        m_params.CurDBName = u"mxt_"_s + QUuid::createUuid().toString(QUuid::Id128).left(16);
        const ServerConfig cfg = pgConfig();
        if (qEnvironmentVariableIsSet("MX_TEST_PG_OPERATORS")) {
            // Static: the server is initialised once per test process, and a failure is reported
            // again by every later set in that process.
            static const Outcome init = server::initServer(cfg, u"mxstock"_s, u"mxstock-test"_s);
            if (!init) {
                m_error = init.text;
                return;
            }
            if (const Outcome o = accountset::createServerAccountSet(cfg, u"mxstock"_s, m_params.CurDBName, u"pw"_s, {});
                !o) {
                m_error = o.text;
                return;
            }
            ServerConfig ws = cfg;
            ws.user = u"mxstock"_s;
            ws.password = u"mxstock-test"_s;
            sysset::writeFirstRun(m_params.AppPath);
            sysset::writeServerConfig(m_params.AppPath, 1, ws);
            m_asOperator = true;
        } else {
            {
                // The admin connection lives only in this block, so it is closed before the build
                // connection opens.
                Database admin(connectionName + u"-admin"_s);
                QString err;
                if (!admin.openServer(cfg, u"postgres"_s, &err)) {
                    m_error = err;
                    return;
                }
                try {
                    // PostgreSQL accepts an explicit encoding that may differ from template1's
                    // only when the new database is copied from template0.
                    admin.exec(u"CREATE DATABASE "_s + m_params.CurDBName + u" ENCODING 'UTF8' TEMPLATE template0"_s);
                } catch (const DbError &e) {
                    m_error = e.message();
                    return;
                }
            }
            {
                Database db(connectionName + u"-build"_s);
                QString err;
                if (!db.openServer(cfg, m_params.CurDBName, &err)) {
                    m_error = err;
                    return;
                }
                try {
                    accountset::createTables(db);
                    accountset::seedTemplate(db);
                } catch (const DbError &e) {
                    m_error = e.message();
                    return;
                }
            }
            sysset::writeFirstRun(m_params.AppPath);
            sysset::writeServerConfig(m_params.AppPath, 1, cfg);
        }
    }
    // The settings file names the edition, as a user's would.
    if (!QFile::exists(sysset::path(m_params.AppPath)))
        sysset::writeFirstRun(m_params.AppPath);
    // On the Access path no settings file has been written yet, hence the first-run write just
    // above; both server paths already wrote one.
    IniFile ini(sysset::path(m_params.AppPath));
    ini.load();
    ini.writeInteger(u"SysSet"_s, u"DBType"_s, int(m_edition));
    ini.save();

    m_tdm = std::make_unique<Tdm>(m_params, connectionName);
    const Outcome o = m_tdm->DataModuleCreate();
    if (!o) {
        m_error = o.text;
        return;
    }
    if (m_asOperator) {
        try {
            login::Operator who;
            // Checks that admin logs in with an empty password on the new set; a refusal or a
            // database error becomes the set's error.
            if (const Outcome in = login::checkCredentials(m_tdm->db(), u"admin"_s, QString(), &who); !in)
                m_error = in.text;
        } catch (const DbError &e) {
            m_error = e.message();
        }
    }
}

TestAccountSet::~TestAccountSet()
{
    // Closes and frees the Tdm first; WITH (FORCE) below ends any session still connected, such as
    // one from openAnother.
    if (m_tdm)
        m_tdm->db().close();
    m_tdm.reset();
    // Only server sets with names made by this code are dropped; a failed connection or drop is
    // ignored.
    if (m_edition == Edition::Server && pgAvailable() && m_params.CurDBName.startsWith(u"mxt_"_s)) {
        Database admin(u"mxtest-drop"_s);
        QString err;
        if (admin.openServer(pgConfig(), u"postgres"_s, &err)) {
            try {
                admin.exec(u"DROP DATABASE IF EXISTS "_s + m_params.CurDBName + u" WITH (FORCE)"_s);
            } catch (const DbError &) {
            }
        }
    }
}

std::unique_ptr<Database> TestAccountSet::openAnother(const QString &connectionName)
{
    auto db = std::make_unique<Database>(connectionName);
    QString err;
    // Access opens the same file; the server path uses the operator connection's config when the
    // set was made as operator, otherwise the superuser settings of pgConfig.
    const bool opened = m_edition == Edition::Access
                            ? db->openFile(m_tdm->accountSetFile(), &err)
                            : db->openServer(m_asOperator ? m_tdm->db().serverConfig() : pgConfig(),
                                             m_params.CurDBName, &err);
    if (!opened)
        return nullptr;
    return db;
}

} // namespace mx::test
