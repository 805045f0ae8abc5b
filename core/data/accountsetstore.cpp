/*
 * Builds account sets for both editions. It holds the reserved-name rules and the table creation
 * and template seeding that run on any Database. It also holds builders for the delivered SQLite
 * template and list files, and the server routine that creates a PostgreSQL database for a new
 * account set. createTables must run before seedTemplate, which fills the tables it made; each
 * runs in its own transaction. The file builders make an empty file, fill it, and delete it again
 * on a DbError. createServerAccountSet works through three connections named with one UUID suffix,
 * and drops the new database if a later step fails.
 */
#include "core/data/accountsetstore.h"

#include "core/data/operatorroles.h"

#include "core/data/helpers.h"
#include "core/data/passwordhash.h"
#include "core/data/rightscatalogue.h"
#include "core/data/schema.h"
#include "core/data/serverobjects.h"
#include "core/data/serversetup.h"

#include <QDateTime>
#include <QFile>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace mx::accountset {

bool isReservedName(const QString &name, Edition edition)
{
    // The name is trimmed and case is ignored: " MULTIDB " is refused in either edition, while
    // "Template1" is refused only on the server.
    const QString n = name.trimmed();
    QStringList reserved{u"mxSale"_s, u"MultiDB"_s};
    if (edition == Edition::Server)
        reserved << ServerListDatabase << u"postgres"_s << u"template0"_s << u"template1"_s;
    return reserved.contains(n, Qt::CaseInsensitive);
}

QString reservedNameText(const QString &name)
{
    return u"“"_s + name.trimmed() + u"”是系统保留的名称，不能作为账套使用。"_s;
}

void createTables(Database &db)
{
    // All statements share one transaction. A DbError leaves the loop before commit, so nothing is
    // committed partway.
    Transaction tx(db);
    for (const QString &sql : schema::accountSetStatements(db.edition()))
        db.exec(sql);
    tx.commit();
}

void seedTemplate(Database &db)
{
    Transaction tx(db);
    // admin's stored password is the hash of the empty string, with UseState 1.
    db.exec(u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UserNote, UseState, UserWenTi, UserDaan) "
            u"VALUES (:c, :n, :p, :note, 1, '', '')"_s,
            {{u":c"_s, u"admin"_s}, {u":n"_s, u"超级管理员"_s}, {u":p"_s, password::hash(QString())},
             {u":note"_s, u"系统内置管理员"_s}});
    // Both statements are prepared once and rerun with the same bound map for each catalogue
    // entry. The user statement fixes UserCode to admin and CanPop to 1, so admin gets one row for
    // every module.
    QSqlQuery fun = db.prepare(u"INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) "
                               u"VALUES (:k, :u, :e, :c, :f)"_s);
    QSqlQuery user = db.prepare(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
                                u"VALUES ('admin', :k, :u, :e, :c, :f, 1)"_s);
    for (const auto &m : rights::catalogue()) {
        const QVariantMap p{{u":k"_s, m.MainKey}, {u":u"_s, m.UpKey}, {u":e"_s, m.ModuleEnName},
                            {u":c"_s, m.ModuleChName}, {u":f"_s, m.IfForm}};
        db.run(fun, p);
        db.run(user, p);
    }
    tx.commit();
}

// Every listed name gets the same hashed default password and demo note; an empty names list
// creates only the table.
void createListTable(Database &db, const QStringList &names, const QString &defaultPassword)
{
    Transaction tx(db);
    for (const QString &sql : schema::createStatements(schema::multiDbTable(), db.edition()))
        db.exec(sql);
    for (const QString &n : names)
        db.exec(u"INSERT INTO MultiDBTable (DBName, DBPwd, DBData, DBNote) VALUES (:n, :p, :d, :note)"_s,
                {{u":n"_s, n}, {u":p"_s, password::hash(defaultPassword)},
                 {u":d"_s, QDateTime::currentDateTime()}, {u":note"_s, u"系统默认的演示账套"_s}});
    tx.commit();
}

namespace {
bool newSqliteFile(const QString &path, Database &db, QString *error)
{
    // An existing path is refused, so a builder never writes over a file. The empty file is
    // created first and then opened as the new database.
    if (QFile::exists(path)) {
        *error = u"File exists: "_s + path;
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = f.errorString();
        return false;
    }
    f.close();
    return db.openFile(path, error);
}
} // namespace

bool buildTemplateFile(const QString &path, QString *error)
{
    const QString conn = u"mxbuild-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        Database db(conn);
        if (!newSqliteFile(path, db, error))
            return false;
        try {
            createTables(db);
            seedTemplate(db);
            // A delivered file is one file: fold the write-ahead log back in.
            db.exec(u"PRAGMA journal_mode = DELETE"_s);
            ok = true;
        } catch (const DbError &e) {
            *error = e.message();
        }
        // The connection is closed, and the Database destroyed at the brace, before the file is
        // removed.
        db.close();
    }
    if (!ok)
        QFile::remove(path);
    return ok;
}

bool buildListFile(const QString &path, const QStringList &names, const QString &defaultPassword,
                   QString *error)
{
    const QString conn = u"mxbuild-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        Database db(conn);
        if (!newSqliteFile(path, db, error))
            return false;
        try {
            createListTable(db, names, defaultPassword);
            // As in buildTemplateFile, the write-ahead log is folded back so the delivered list is
            // a single file.
            db.exec(u"PRAGMA journal_mode = DELETE"_s);
            ok = true;
        } catch (const DbError &e) {
            *error = e.message();
        }
        db.close();
    }
    if (!ok)
        QFile::remove(path);
    return ok;
}

namespace {

// SQLSTATEs of CREATE DATABASE for a name that exists: 42P04 when it was there before,
// 23505 when another creator committed it while this one was at work.
bool nameTaken(const QSqlError &e)
{
    return e.nativeErrorCode() == u"42P04"_s || e.nativeErrorCode() == u"23505"_s;
}

bool databaseExists(Database &admin, const QString &name)
{
    return admin.scalar(u"SELECT 1 FROM pg_database WHERE datname = :n"_s, {{u":n"_s, name}}).isValid();
}

// Creates a database unless it exists; false when it existed already (also when another
// creator made it a moment ago).
bool createDatabase(Database &admin, const QString &name, const QString &owner)
{
    // Checking first covers the usual case without an error. A creator that commits between this
    // check and CREATE is caught by nameTaken.
    if (databaseExists(admin, name))
        return false;
    try {
        admin.exec(u"CREATE DATABASE "_s + server::quotedIdent(name) + u" OWNER "_s + server::quotedIdent(owner)
                   + u" ENCODING 'UTF8' TEMPLATE template0"_s);
    } catch (const DbError &e) {
        if (nameTaken(e.sqlError()))
            return false;
        throw;
    }
    return true;
}

void dropDatabase(Database &admin, const QString &name)
{
    try {
        // WITH (FORCE) ends other sessions on the database. Errors are swallowed because this runs
        // only while a failure is already being reported.
        admin.exec(u"DROP DATABASE IF EXISTS "_s + server::quotedIdent(name) + u" WITH (FORCE)"_s);
    } catch (const DbError &) {
    }
}

} // namespace

Outcome createServerAccountSet(const ServerConfig &config, const QString &loginRole, const QString &name,
                               const QString &password, const QString &note)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return Outcome::warning(u"请输入账套名称！"_s, u"edtName"_s);
    if (!isSafeFileName(n))
        return Outcome::warning(u"账套名称不合法，不能含有路径符号或“..”。"_s, u"edtName"_s);
    if (isReservedName(n, Edition::Server))
        return Outcome::warning(reservedNameText(n), u"edtName"_s);
    // The server cuts longer names short, and the account set could then not be found.
    if (n.toUtf8().size() > 63)
        return Outcome::warning(u"账套名称太长，请重新输入。"_s, u"edtName"_s);
    // One UUID names all three connections, so concurrent creators never share a connection name.
    const QString suffix = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString err;
    Database admin(u"mxadmin-"_s + suffix);
    if (!admin.openServer(config, u"postgres"_s, &err))
        return Outcome::error(server::connectFailedText(config, err));
    bool created = false;
    try {
        server::secureSession(admin);
        if (!server::roleExists(admin, loginRole))
            return Outcome::warning(server::missingRoleText(loginRole));
        // A superuser as the clients' login (a test server) keeps what it makes; an ordinary
        // login works in databases the owner role holds.
        const bool super = server::isSuperuser(admin, loginRole);
        // A superuser login owns the database itself. Otherwise the owner role owns it, and the
        // manager role must exist as well.
        const QString owner = super ? loginRole : server::ownerRoleName(loginRole);
        if (!server::roleExists(admin, owner)
            || (!super && !server::roleExists(admin, server::managerRoleName(loginRole))))
            return Outcome::warning(server::missingRoleText(loginRole));
        try {
            server::ensureListDatabase(admin, loginRole);
        } catch (const DbError &e) {
            // A DbError whose message starts with the prefix tested here is shown as a warning;
            // any other is rethrown to the outer catch.
            if (e.message().startsWith(u"数据库“"_s))
                return Outcome::warning(e.message());
            throw;
        }
        if (!createDatabase(admin, n, owner))
            return Outcome::warning(u"该账套已存在，请重新输入。"_s, u"edtName"_s);
        // From here on, any failure drops the database, because this call made it.
        created = true;
        // The comment stores AccountSetMarker as a quoted string literal to mark the database as
        // an account set.
        admin.exec(u"COMMENT ON DATABASE "_s + server::quotedIdent(n) + u" IS "_s
                   + Dialect::quote(server::AccountSetMarker));
        {
            Database db(u"mxnew-"_s + suffix);
            if (!db.openServer(config, n, &err))
                throw DbError(err);
            server::secureSession(db);
            // Made as the owner role, which then owns every table.
            {
                Transaction tx(db);
                // SET LOCAL lasts only until the transaction ends, so the role and search path
                // revert after commit.
                db.exec(u"SET LOCAL ROLE "_s + server::quotedIdent(owner));
                db.exec(u"SET LOCAL search_path = public, pg_temp"_s);
                createTables(db);
                seedTemplate(db);
                tx.commit();
            }
            if (!super)
                server::grantAccountSet(db, n, loginRole);
        }
        {
            Database list(u"mxlist-"_s + suffix);
            if (!list.openServer(config, ServerListDatabase, &err))
                throw DbError(err);
            server::secureSession(list);
            // Written as the owner role, after the list was found to hold nothing of others.
            Transaction tx(list);
            // The transaction-scoped advisory lock makes concurrent creators write the list one at
            // a time until commit.
            list.exec(u"SELECT pg_catalog.pg_advisory_xact_lock(929326)"_s);
            if (const QStringList found = server::foreignObjects(list, server::listTableNames()); !found.isEmpty())
                throw DbError(server::foreignObjectsText(ServerListDatabase, found));
            list.exec(u"SET LOCAL ROLE "_s + server::quotedIdent(owner));
            list.exec(u"SET LOCAL search_path = public, pg_temp"_s);
            // A row left behind by a database dropped by hand would block the name.
            list.exec(u"DELETE FROM MultiDBTable WHERE DBName = :n"_s, {{u":n"_s, n}});
            // Unlike the file edition, the password is hashed as given and the note is stored
            // untrimmed.
            list.exec(u"INSERT INTO MultiDBTable (DBName, DBPwd, DBData, DBNote) VALUES (:n, :p, :d, :note)"_s,
                      {{u":n"_s, n}, {u":p"_s, password::hash(password)},
                       {u":d"_s, QDateTime::currentDateTime()}, {u":note"_s, note}});
            tx.commit();
        }
    } catch (const DbError &e) {
        // Nothing half-made stays on the server.
        if (created)
            dropDatabase(admin, n);
        // created stays false when the name was taken or the failure came earlier, so a database
        // this call did not make is never dropped.
        return Outcome::error(u"建立账套失败。"_s + e.message());
    }
    return Outcome::info(u"建立账套成功。"_s);
}

} // namespace mx::accountset
