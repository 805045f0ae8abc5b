#include "core/data/serversetup.h"

#include "core/data/accountsetstore.h"

#include <QScopeGuard>
#include <QSqlDriver>
#include <QUuid>

#include <libpq-fe.h>

using namespace Qt::StringLiterals;

namespace mx::server {

namespace {

// Roles whose members may read or write the server's files or run programs on it
// (COPY ... TO PROGRAM): a client's role is in none of them.
const QStringList ServerAccessRoles{u"pg_execute_server_program"_s, u"pg_read_server_files"_s,
                                    u"pg_write_server_files"_s};

QString uniqueName(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The role's password as the server stores it (SCRAM), made by libpq on this side of the
// connection, so the clear text never reaches the server or its statement log.
QString passwordVerifier(Database &db, const QString &role, const QString &password)
{
    const QVariant h = db.handle().driver()->handle();
    // Qt names the type after the struct behind libpq's typedef.
    if (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0)
        throw DbError(u"no PostgreSQL connection"_s);
    PGconn *conn = *static_cast<PGconn *const *>(h.constData());
    char *v = PQencryptPasswordConn(conn, password.toUtf8().constData(), role.toUtf8().constData(), nullptr);
    if (!v)
        throw DbError(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    const QString out = QString::fromUtf8(v);
    PQfreemem(v);
    return out;
}

bool isSuperuser(Database &db, const QString &role)
{
    return db.scalar(u"SELECT rolsuper FROM pg_roles WHERE rolname = :r"_s, {{u":r"_s, role}}).toBool();
}

bool databaseExists(Database &admin, const QString &name)
{
    return admin.scalar(u"SELECT 1 FROM pg_database WHERE datname = :n"_s, {{u":n"_s, name}}).isValid();
}

// Objects of the public schema that are not the role's yet; sequences that belong to a
// column move with their table.
QStringList foreignObjects(Database &db, const QString &role, const QString &kinds)
{
    QSqlQuery q = db.exec(u"SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                          u"WHERE n.nspname = 'public' AND position(c.relkind::text IN :k) > 0 "
                          u"AND pg_get_userbyid(c.relowner) <> :r AND NOT EXISTS (SELECT 1 FROM pg_depend d "
                          u"WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid AND d.deptype IN ('a', 'i')) "
                          u"ORDER BY c.relname"_s,
                          {{u":k"_s, kinds}, {u":r"_s, role}});
    QStringList out;
    while (Database::next(q))
        out << q.value(0).toString();
    return out;
}

} // namespace

bool isValidRoleName(const QString &role)
{
    if (role.isEmpty() || role.toUtf8().size() > 63 || role.startsWith(u"pg_"_s, Qt::CaseInsensitive))
        return false;
    for (const QChar c : role)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString missingRoleText(const QString &role)
{
    return u"服务器上还没有登录角色“%1”，请先运行 mxstock-cli server init。"_s.arg(role);
}

QString quotedIdent(const QString &name)
{
    QString ident = name;
    ident.replace(u'"', u"\"\""_s);
    return u'"' + ident + u'"';
}

ServerConfig adminConfig(const ServerConfig &client, const QString &adminUser, const QString &adminPassword)
{
    ServerConfig c = client;
    c.user = adminUser;
    c.password = adminPassword;
    return c;
}

bool roleExists(Database &admin, const QString &role)
{
    return admin.scalar(u"SELECT 1 FROM pg_roles WHERE rolname = :r"_s, {{u":r"_s, role}}).isValid();
}

void handDatabaseTo(Database &admin, const QString &database, const QString &role)
{
    admin.exec(u"ALTER DATABASE "_s + quotedIdent(database) + u" OWNER TO "_s + quotedIdent(role));
    Database db(uniqueName(u"mxhand-"_s));
    QString err;
    if (!db.openServer(admin.serverConfig(), database, &err))
        throw DbError(err);
    Transaction tx(db);
    for (const QString &t : foreignObjects(db, role, u"rvmpf"_s))
        db.exec(u"ALTER TABLE "_s + quotedIdent(t) + u" OWNER TO "_s + quotedIdent(role));
    for (const QString &s : foreignObjects(db, role, u"S"_s))
        db.exec(u"ALTER SEQUENCE "_s + quotedIdent(s) + u" OWNER TO "_s + quotedIdent(role));
    tx.commit();
}

void ensureListDatabase(Database &admin, const QString &role, bool handOver)
{
    const QString list = accountset::ServerListDatabase;
    if (!databaseExists(admin, list)) {
        try {
            admin.exec(u"CREATE DATABASE "_s + quotedIdent(list) + u" OWNER "_s + quotedIdent(role)
                       + u" ENCODING 'UTF8' TEMPLATE template0"_s);
        } catch (const DbError &e) {
            // Another creator made it a moment ago.
            const QString code = e.sqlError().nativeErrorCode();
            if (code != u"42P04"_s && code != u"23505"_s)
                throw;
        }
    }
    {
        Database db(uniqueName(u"mxlist-"_s));
        QString err;
        if (!db.openServer(admin.serverConfig(), list, &err))
            throw DbError(err);
        // Creators arriving together queue here; only the first finds the table missing,
        // and it is made as the role, which then owns it.
        Transaction tx(db);
        db.exec(u"SELECT pg_advisory_xact_lock(929326)"_s);
        if (db.scalar(u"SELECT to_regclass('multidbtable')"_s).toString().isEmpty()) {
            db.exec(u"SET LOCAL ROLE "_s + quotedIdent(role));
            accountset::createListTable(db, {}, QString());
        }
        tx.commit();
    }
    if (handOver)
        handDatabaseTo(admin, list, role);
}

Outcome initServer(const ServerConfig &admin, const QString &role, const QString &rolePassword)
{
    if (!isValidRoleName(role))
        return Outcome::warning(u"登录角色名“%1”不合法。"_s.arg(role));
    Database db(uniqueName(u"mxinit-"_s));
    QString err;
    if (!db.openServer(admin, u"postgres"_s, &err))
        return Outcome::error(u"连接到远程服务器失败，请正确配置服务器信息。\r\n"_s + err);
    try {
        if (!isSuperuser(db, db.scalar(u"SELECT current_user"_s).toString()))
            return Outcome::warning(u"服务器初始化需要以超级用户（如 postgres）登录。"_s);
        // Two setups at once wait for each other instead of racing for the role.
        db.exec(u"SELECT pg_advisory_lock(929327)"_s);
        const auto unlock = qScopeGuard([&] {
            try {
                db.exec(u"SELECT pg_advisory_unlock(929327)"_s);
            } catch (const DbError &) {
            }
        });
        const QString ident = quotedIdent(role);
        const QString attributes = u" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS"_s;
        if (!roleExists(db, role)) {
            db.exec(u"CREATE ROLE "_s + ident + attributes);
        } else {
            if (isSuperuser(db, role))
                return Outcome::warning(u"角色“%1”是超级用户，不能作为客户端的登录角色。"_s.arg(role));
            db.exec(u"ALTER ROLE "_s + ident + attributes);
        }
        for (const QString &r : ServerAccessRoles)
            if (db.scalar(u"SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid "
                          u"JOIN pg_roles u ON u.oid = m.member WHERE g.rolname = :g AND u.rolname = :u"_s,
                          {{u":g"_s, r}, {u":u"_s, role}})
                    .isValid())
                db.exec(u"REVOKE "_s + r + u" FROM "_s + ident);
        if (!rolePassword.isEmpty())
            db.exec(u"ALTER ROLE "_s + ident + u" PASSWORD "_s
                    + Dialect::quote(passwordVerifier(db, role, rolePassword)));
        ensureListDatabase(db, role, true);
        // Account sets made before the role existed (by the superuser) become the role's.
        QStringList sets;
        {
            Database list(uniqueName(u"mxlist-"_s));
            if (!list.openServer(admin, accountset::ServerListDatabase, &err))
                throw DbError(err);
            QSqlQuery q = list.exec(u"SELECT DISTINCT TRIM(DBName) FROM MultiDBTable ORDER BY 1"_s);
            while (Database::next(q))
                sets << q.value(0).toString();
        }
        for (const QString &s : sets) {
            if (accountset::isReservedName(s, Edition::Server) || !databaseExists(db, s))
                continue;
            try {
                handDatabaseTo(db, s, role);
            } catch (const DbError &) {
                // One dropped meanwhile is no failure; any other account set's is.
                if (databaseExists(db, s))
                    throw;
            }
        }
    } catch (const DbError &e) {
        return Outcome::error(u"服务器初始化失败："_s + e.message());
    }
    return Outcome::info(u"服务器初始化完成：登录角色“%1”和账套列表库 MutilDB 已就绪。"_s.arg(role));
}

} // namespace mx::server
