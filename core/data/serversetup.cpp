/*
 * Sets up the network edition's server as a superuser. It checks the role name, settles the login
 * and owner roles with their session limits and SCRAM password, makes or repairs MutilDB, then
 * reads the account-set names as the login role and hands each existing account set to the owner
 * role. Every database it works inside is opened through openSecured, so the session has only the
 * catalogue on its search path before anything is read. Ownership moves with catalogue-only
 * statements before foreignObjects checks a database. A session advisory lock makes concurrent
 * runs of initServer wait for each other, and a transaction advisory lock does the same for
 * list-table creation.
 */
#include "core/data/serversetup.h"

#include "core/data/accountsetstore.h"
#include "core/data/operatorroles.h"
#include "core/data/schema.h"
#include "core/data/serverobjects.h"

#include <QScopeGuard>
#include <QSqlDriver>
#include <QUuid>

#include <libpq-fe.h>

using namespace Qt::StringLiterals;

namespace mx::server {

namespace {

// Appended to the login role's name to make the owner role's name; isValidRoleName counts its 6
// bytes into the 63-byte limit.
const QString OwnerSuffix = u"_owner"_s;

// The prefix followed by a new random UUID without braces, such as "mxhand-" plus 36 characters,
// so connections made in one run never get the same name.
QString uniqueName(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A missing row yields an invalid QVariant, which reads as false.
bool databaseExists(Database &admin, const QString &name)
{
    return admin.scalar(u"SELECT 1 FROM pg_catalog.pg_database WHERE datname = :n"_s, {{u":n"_s, name}}).isValid();
}

// Opens database `name` with the superuser's login of `admin`, its session secured.
void openSecured(Database &db, const ServerConfig &admin, const QString &name)
{
    QString err;
    // A failed open becomes a DbError carrying the driver's text, so secureSession only ever runs
    // on an open connection.
    if (!db.openServer(admin, name, &err))
        throw DbError(err);
    secureSession(db);
}

// In the connected database: what the login role or a superuser made becomes the owner
// role's. Catalogue changes only; no code of the database runs.
void takeOwnership(Database &su, const QString &role, const QString &owner)
{
    // Moves what the login role owns to the owner role first; the query below then catches plain
    // tables and sequences in public that are still owned by anyone else, such as a superuser.
    su.exec(u"REASSIGN OWNED BY "_s + quotedIdent(role) + u" TO "_s + quotedIdent(owner));
    // Objects tied to another object by an auto or internal dependency are skipped, because they
    // follow the object that owns them; plain tables come before sequences because 'r' sorts
    // before 'S'.
    QSqlQuery q = su.exec(u"SELECT c.relname, c.relkind FROM pg_catalog.pg_class c "
                          u"JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                          u"WHERE n.nspname = 'public' AND c.relkind IN ('r', 'S') "
                          u"AND c.relowner <> (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = :o) "
                          u"AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d WHERE d.classid = "
                          u"'pg_catalog.pg_class'::pg_catalog.regclass AND d.objid = c.oid AND d.deptype IN ('a', 'i')) "
                          u"ORDER BY c.relkind, c.relname"_s,
                          {{u":o"_s, owner}});
    // All names are read out before any ALTER runs on the same connection.
    QList<QPair<QString, QString>> rels;
    while (Database::next(q))
        rels.append({q.value(0).toString(), q.value(1).toString()});
    // A sequence needs ALTER SEQUENCE and a table needs ALTER TABLE. Names are quoted, so a name
    // with capitals or quotes still matches the catalogue.
    for (const auto &[name, kind] : rels)
        su.exec((kind == u"S"_s ? u"ALTER SEQUENCE public."_s : u"ALTER TABLE public."_s) + quotedIdent(name)
                + u" OWNER TO "_s + quotedIdent(owner));
    // Takes away the public schema's CREATE right that every role held through PUBLIC.
    su.exec(u"REVOKE CREATE ON SCHEMA public FROM PUBLIC"_s);
}

// What databaseInfo reads about one database. When the name is not found, exists stays false and
// the other fields stay empty.
struct DatabaseInfo {
    bool exists = false;
    QString owner;
    bool ownerIsSuperuser = false;
    QString comment;
};

DatabaseInfo databaseInfo(Database &su, const QString &name)
{
    DatabaseInfo info;
    // shobj_description gives the database's comment, which handOverAccountSet compares with
    // AccountSetMarker.
    QSqlQuery q = su.exec(u"SELECT r.rolname, r.rolsuper, pg_catalog.shobj_description(d.oid, 'pg_database') "
                          u"FROM pg_catalog.pg_database d JOIN pg_catalog.pg_roles r ON r.oid = d.datdba "
                          u"WHERE d.datname = :n"_s,
                          {{u":n"_s, name}});
    if (Database::next(q)) {
        info.exists = true;
        info.owner = q.value(0).toString();
        info.ownerIsSuperuser = q.value(1).toBool();
        info.comment = q.value(2).toString();
    }
    return info;
}

// Hands account set `name` to the owner role: only a database this program made (owned by
// one of its two roles, or by a superuser and marked or holding the account-set tables)
// that holds nothing else. Returns why it was left alone, or nothing.
QString handOverAccountSet(Database &su, const ServerConfig &admin, const QString &name, const QString &role,
                           const QString &owner)
{
    const DatabaseInfo info = databaseInfo(su, name);
    // A listed name with no database behind it is not reported.
    if (!info.exists)
        return {};
    const QString notOurs = u"数据库“%1”不是本系统的账套，未作处理。"_s.arg(name);
    // A database owned by either of the program's roles counts as ours at once. One owned by a
    // superuser is checked further, and any other owner is refused before a connection is made.
    const bool ours = info.owner == role || info.owner == owner;
    if (!ours && !info.ownerIsSuperuser)
        return notOurs;
    Database db(uniqueName(u"mxhand-"_s));
    openSecured(db, admin, name);
    // A superuser-owned database passes only with the marker comment or with all of the
    // account-set tables.
    if (!ours && info.comment != AccountSetMarker && !holdsTables(db, accountSetTableNames()))
        return notOurs;
    // Ownership first (catalogue only), so the login role can change nothing here while
    // the database is checked and worked on.
    su.exec(u"ALTER DATABASE "_s + quotedIdent(name) + u" OWNER TO "_s + quotedIdent(owner));
    {
        // takeOwnership runs inside one transaction, so a failing ALTER leaves no half-moved
        // ownership behind.
        Transaction tx(db);
        takeOwnership(db, role, owner);
        tx.commit();
    }
    // Operator-login functions pass only when the management role owns them. If anything is found,
    // the database keeps its new owner but is neither upgraded nor granted.
    if (const QStringList found = foreignObjects(db, accountSetTableNames(), managerRoleName(role)); !found.isEmpty())
        return foreignObjectsText(name, found);
    // Once the check passes, the database's own search_path setting is dropped and the marker is
    // set, so a later run recognises it by its comment.
    su.exec(u"ALTER DATABASE "_s + quotedIdent(name) + u" RESET search_path"_s);
    su.exec(u"COMMENT ON DATABASE "_s + quotedIdent(name) + u" IS "_s + Dialect::quote(AccountSetMarker));
    // An account set of an earlier version gets this version's columns, rights rows and
    // indexes: the clients' role may no longer change its tables.
    // Outside a transaction: the upgrade probes for columns with statements that may fail.
    db.exec(u"SET ROLE "_s + quotedIdent(owner));
    // As the owner role, every object the upgrade creates is owned by it. pg_temp comes last so
    // that no temporary object can shadow a public table.
    db.exec(u"SET search_path = public, pg_temp"_s);
    schema::upgradeAccountSet(db);
    db.exec(u"RESET ROLE"_s);
    // RESET ROLE returns the session to the superuser, and secureSession restores the
    // catalogue-only search path before the grants.
    secureSession(db);
    grantAccountSet(db, name, role);
    return {};
}

} // namespace

QString passwordVerifier(Database &db, const QString &role, const QString &password)
{
    // The driver's native handle is a QVariant holding the libpq connection pointer. Its type name
    // is checked before the cast, so a connection of another driver throws instead of being
    // misread.
    const QVariant h = db.handle().driver()->handle();
    // Qt names the type after the struct behind libpq's typedef.
    if (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0)
        throw DbError(u"no PostgreSQL connection"_s);
    PGconn *conn = *static_cast<PGconn *const *>(h.constData());
    // SCRAM whatever the server's password_encryption says.
    char *v = PQencryptPasswordConn(conn, password.toUtf8().constData(), role.toUtf8().constData(), "scram-sha-256");
    // A null result means libpq failed; the connection's error message becomes the DbError.
    if (!v)
        throw DbError(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    const QString out = QString::fromUtf8(v);
    // The verifier is copied into a QString before libpq's buffer is freed.
    PQfreemem(v);
    return out;
}

bool isValidRoleName(const QString &role)
{
    // The limit counts UTF-8 bytes: with "_owner" added the length must stay within 63, so a
    // 57-letter ASCII name passes and a 58-letter one fails. The "pg_" prefix is checked in any
    // case.
    if (role.isEmpty() || (role + OwnerSuffix).toUtf8().size() > 63 || role.startsWith(u"pg_"_s, Qt::CaseInsensitive))
        return false;
    for (const QChar c : role)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString connectFailedText(const ServerConfig &config, const QString &error)
{
    // The error text is trimmed and placed after the host, port and user of the given config.
    return u"连接到远程服务器失败，请正确配置服务器信息。\r\n服务器 %1:%2，用户 %3：%4"_s.arg(
        config.host, QString::number(config.port), config.user, error.trimmed());
}

QString ownerRoleName(const QString &role)
{
    return role + OwnerSuffix;
}

QString missingRoleText(const QString &role)
{
    return u"服务器上还没有登录角色“%1”，请先运行 mxstock-cli server init。"_s.arg(role);
}

QString quotedIdent(const QString &name)
{
    // Each double quote is doubled and the whole name is wrapped in quotes, so a"b becomes "a""b",
    // with case kept exactly.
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

void settleRole(Database &su, const QString &role, bool login, bool createRole)
{
    const QString ident = quotedIdent(role);
    // Every attribute is stated in both CREATE and ALTER, so a rerun brings an existing role with
    // extra rights back to exactly these.
    const QString attributes = (login ? u" LOGIN"_s : u" NOLOGIN"_s)
                               + (createRole ? u" CREATEROLE"_s : u" NOCREATEROLE"_s)
                               + u" NOSUPERUSER NOCREATEDB NOREPLICATION NOBYPASSRLS"_s;
    if (!roleExists(su, role))
        su.exec(u"CREATE ROLE "_s + ident + attributes);
    else
        su.exec(u"ALTER ROLE "_s + ident + attributes);
    if (!login)
        su.exec(u"ALTER ROLE "_s + ident + u" PASSWORD NULL"_s);
    // The role's groups are all read first, then revoked one by one; a role that belongs to no
    // group runs no REVOKE.
    QSqlQuery q = su.exec(u"SELECT g.rolname FROM pg_catalog.pg_auth_members m "
                          u"JOIN pg_catalog.pg_roles g ON g.oid = m.roleid "
                          u"JOIN pg_catalog.pg_roles u ON u.oid = m.member WHERE u.rolname = :u ORDER BY 1"_s,
                          {{u":u"_s, role}});
    QStringList groups;
    while (Database::next(q))
        groups << q.value(0).toString();
    for (const QString &g : groups)
        su.exec(u"REVOKE "_s + quotedIdent(g) + u" FROM "_s + ident);
}

bool roleExists(Database &admin, const QString &role)
{
    return admin.scalar(u"SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = :r"_s, {{u":r"_s, role}}).isValid();
}

bool isSuperuser(Database &db, const QString &role)
{
    // A missing role gives an invalid value, which toBool turns into false.
    return db.scalar(u"SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = :r"_s, {{u":r"_s, role}}).toBool();
}

void grantAccountSet(Database &su, const QString &database, const QString &role)
{
    installOperatorLogins(su, database, role);
}

void ensureListDatabase(Database &admin, const QString &role)
{
    const QString list = accountset::ServerListDatabase;
    const bool super = isSuperuser(admin, role);
    // A superuser login role owns MutilDB itself; otherwise role mxstock, for example, gives the
    // owner mxstock_owner.
    const QString owner = super ? role : ownerRoleName(role);
    if (!databaseExists(admin, list)) {
        try {
            // Built from template0, so the new database holds nothing copied from template1.
            admin.exec(u"CREATE DATABASE "_s + quotedIdent(list) + u" OWNER "_s + quotedIdent(owner)
                       + u" ENCODING 'UTF8' TEMPLATE template0"_s);
        } catch (const DbError &e) {
            // Another creator made it a moment ago.
            const QString code = e.sqlError().nativeErrorCode();
            // 42P04 is the server's duplicate-database code and 23505 is a unique violation; both
            // mean a concurrent creator got there first. Any other error is rethrown.
            if (code != u"42P04"_s && code != u"23505"_s)
                throw;
        }
    }
    if (!super)
        admin.exec(u"ALTER DATABASE "_s + quotedIdent(list) + u" OWNER TO "_s + quotedIdent(owner));
    Database db(uniqueName(u"mxlist-"_s));
    openSecured(db, admin.serverConfig(), list);
    // Creators arriving together queue here; only the first finds the table missing.
    Transaction tx(db);
    // The lock ends with the transaction, so an exception further down also releases it.
    db.exec(u"SELECT pg_catalog.pg_advisory_xact_lock(929326)"_s);
    if (!super)
        takeOwnership(db, role, owner);
    // The check runs before the list table exists too, so planted objects stop the run before any
    // write.
    if (const QStringList found = foreignObjects(db, listTableNames()); !found.isEmpty())
        throw DbError(foreignObjectsText(list, found));
    if (!holdsTables(db, listTableNames())) {
        // The list table is created as the owner role so that it belongs to that role. SET LOCAL
        // lasts only until the end of this transaction.
        db.exec(u"SET LOCAL ROLE "_s + quotedIdent(owner));
        db.exec(u"SET LOCAL search_path = public, pg_temp"_s);
        accountset::createListTable(db, {}, QString());
        db.exec(u"RESET ROLE"_s);
        // Back to the catalogue-only path for the grants that follow.
        db.exec(u"SET LOCAL search_path = pg_catalog, pg_temp"_s);
    }
    if (!super) {
        // The workstations read the names of the account sets, never their passwords.
        const QString r = quotedIdent(role);
        db.exec(u"REVOKE ALL ON DATABASE "_s + quotedIdent(list) + u" FROM PUBLIC"_s);
        db.exec(u"GRANT CONNECT ON DATABASE "_s + quotedIdent(list) + u" TO "_s + r);
        // The role is named alongside PUBLIC so that any table rights granted to it earlier go
        // too, leaving only SELECT on the three columns.
        db.exec(u"REVOKE ALL ON TABLE public.multidbtable FROM PUBLIC, "_s + r);
        db.exec(u"GRANT SELECT (dbname, dbdata, dbnote) ON TABLE public.multidbtable TO "_s + r);
    }
    tx.commit();
}

Outcome initServer(const ServerConfig &admin, const QString &role, const QString &rolePassword)
{
    if (!isValidRoleName(role))
        return Outcome::warning(u"登录角色名“%1”不合法。"_s.arg(role));
    Database db(uniqueName(u"mxinit-"_s));
    QString err;
    // Connects to the maintenance database postgres. A failed connection is returned as an error
    // Outcome, not thrown.
    if (!db.openServer(admin, u"postgres"_s, &err))
        return Outcome::error(server::connectFailedText(admin, err));
    QStringList leftAlone;
    try {
        secureSession(db);
        // The server is asked who the session really runs as, rather than trusting the user in the
        // config.
        if (!isSuperuser(db, db.scalar(u"SELECT current_user"_s).toString()))
            return Outcome::warning(u"服务器初始化需要以超级用户（如 postgres）登录。"_s);
        // Two setups at once wait for each other instead of racing for the roles.
        db.exec(u"SELECT pg_catalog.pg_advisory_lock(929327)"_s);
        // The guard releases the lock on every return below. Its own DbError is swallowed so that
        // nothing is thrown out of the guard.
        const auto unlock = qScopeGuard([&] {
            try {
                db.exec(u"SELECT pg_catalog.pg_advisory_unlock(929327)"_s);
            } catch (const DbError &) {
            }
        });
        const QString owner = ownerRoleName(role);
        // Both roles are checked before anything changes, so naming a superuser as either role
        // leaves the server untouched.
        for (const QString &r : {role, owner})
            if (roleExists(db, r) && isSuperuser(db, r))
                return Outcome::warning(u"角色“%1”是超级用户，不能作为客户端的登录角色。"_s.arg(r));
        // The owner role is settled first, without login; the operator roles are settled after the
        // login role exists.
        settleRole(db, owner, false);
        settleRole(db, role, true);
        settleOperatorRoles(db, role);
        const QString ident = quotedIdent(role);
        // A workstation that dies inside a transaction releases its locks within a minute.
        db.exec(u"ALTER ROLE "_s + ident + u" RESET ALL"_s);
        db.exec(u"ALTER ROLE "_s + ident + u" SET idle_in_transaction_session_timeout = '60s'"_s);
        db.exec(u"ALTER ROLE "_s + ident + u" SET tcp_keepalives_idle = 30"_s);
        db.exec(u"ALTER ROLE "_s + ident + u" SET tcp_keepalives_interval = 10"_s);
        db.exec(u"ALTER ROLE "_s + ident + u" SET tcp_keepalives_count = 3"_s);
        // An empty password leaves any existing password in place.
        if (!rolePassword.isEmpty())
            db.exec(u"ALTER ROLE "_s + ident + u" PASSWORD "_s
                    + Dialect::quote(passwordVerifier(db, role, rolePassword)));
        try {
            ensureListDatabase(db, role);
        } catch (const DbError &e) {
            // Only a DbError whose text begins with 数据库“ becomes a warning; every other error goes
            // to the outer handler.
            if (e.message().startsWith(u"数据库“"_s))
                return Outcome::warning(e.message());
            throw;
        }
        // The names are read as the login role: whatever that role could have put into
        // the list runs with its rights, never with the superuser's.
        QStringList sets;
        {
            Database list(uniqueName(u"mxlist-"_s));
            openSecured(list, admin, accountset::ServerListDatabase);
            Transaction tx(list);
            list.exec(u"SET LOCAL ROLE "_s + ident);
            // Names are trimmed and made distinct, so "A " and "A" yield a single set.
            QSqlQuery q = list.exec(u"SELECT DISTINCT pg_catalog.btrim(dbname) FROM public.multidbtable ORDER BY 1"_s);
            while (Database::next(q))
                sets << q.value(0).toString();
        }
        for (const QString &s : sets) {
            // Reserved names and databases that do not exist are skipped silently.
            if (accountset::isReservedName(s, Edition::Server) || !databaseExists(db, s))
                continue;
            try {
                // A non-empty reason means the database was left alone. It is collected and the
                // loop moves on.
                if (const QString why = handOverAccountSet(db, admin, s, role, owner); !why.isEmpty())
                    leftAlone << why;
            } catch (const DbError &) {
                // One dropped meanwhile is no failure; any other account set's is.
                if (databaseExists(db, s))
                    throw;
            }
        }
    } catch (const DbError &e) {
        // Any DbError not turned into a warning ends the run as an error; roles and databases
        // already handled keep their changes.
        return Outcome::error(u"服务器初始化失败："_s + e.message());
    }
    if (!leftAlone.isEmpty())
        return Outcome::warning(u"服务器初始化完成，但以下数据库未交给登录角色“%1”：\n"_s.arg(role)
                                + leftAlone.join(u'\n'));
    return Outcome::info(u"服务器初始化完成：登录角色“%1”和账套列表库 MutilDB 已就绪。"_s.arg(role));
}

} // namespace mx::server
