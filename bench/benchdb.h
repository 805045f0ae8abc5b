#pragma once

// A fresh empty account set for a benchmark: a SQLite file in a temporary folder, or a new
// database on the server of PGHOST/PGPORT/PGUSER (tools/pgtest.sh) that is dropped again
// when the benchmark ends.
#include "core/data/accountsetstore.h"
#include "core/data/database.h"

#include <QTemporaryDir>
#include <QUuid>

namespace benchdb {

using namespace Qt::StringLiterals;

// The server of PGHOST, PGPORT, PGUSER and PGPASSWORD.
inline mx::ServerConfig serverConfig()
{
    mx::ServerConfig c;
    c.host = qEnvironmentVariable("PGHOST", u"127.0.0.1"_s);
    c.port = qEnvironmentVariable("PGPORT", u"5432"_s).toInt();
    c.user = qEnvironmentVariable("PGUSER", u"postgres"_s);
    c.password = qEnvironmentVariable("PGPASSWORD");
    return c;
}

class BenchDb {
public:
    explicit BenchDb(bool server) : m_server(server), m_db(u"bench"_s)
    {
        QString err;
        if (server) {
            m_cfg = serverConfig();
            m_name = u"mxbench_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
            mx::Database admin(u"bench-admin"_s);
            if (!admin.openServer(m_cfg, u"postgres"_s, &err))
                qFatal("%s", qPrintable(err));
            admin.exec(u"CREATE DATABASE "_s + m_name);
            if (!m_db.openServer(m_cfg, m_name, &err))
                qFatal("%s", qPrintable(err));
            mx::accountset::createTables(m_db);
        } else {
            m_name = m_dir.filePath(u"bench.MDB"_s);
            if (!mx::accountset::buildTemplateFile(m_name, &err) || !m_db.openFile(m_name, &err))
                qFatal("%s", qPrintable(err));
        }
    }
    ~BenchDb()
    {
        m_db.close();
        if (!m_server)
            return;
        QString err;
        mx::Database admin(u"bench-drop"_s);
        if (admin.openServer(m_cfg, u"postgres"_s, &err))
            admin.exec(u"DROP DATABASE IF EXISTS "_s + m_name + u" WITH (FORCE)"_s);
    }
    mx::Database &db() { return m_db; }
    // The SQLite file or the server database's name, for the bare engines.
    const QString &name() const { return m_name; }
    bool server() const { return m_server; }

private:
    bool m_server;
    QTemporaryDir m_dir;
    mx::ServerConfig m_cfg;
    QString m_name;
    mx::Database m_db;
};

} // namespace benchdb
