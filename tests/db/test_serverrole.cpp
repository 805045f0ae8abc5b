// The network edition's roles: "server init" makes an ordinary login role that owns nothing
// and an owner role without login that owns the list and the account sets; running it
// again changes nothing; account sets created afterwards belong to the owner role. Objects
// the login role planted while it still owned the databases never run as the superuser,
// and a database that is no account set keeps its owner.
#include "core/data/accountsetstore.h"
#include "core/data/serversetup.h"
#include "core/data/settings.h"
#include "tests/support/clirun.h"
#include "tests/support/testaccountset.h"

#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The login role's name as passed to initServer and used for connections; several statements below
// also write "mxstock" literally (the GRANT, the ALTER ROLE and the OWNER TO clauses), so changing
// this constant alone leaves those statements on the old name.
const QString Role = u"mxstock"_s;
// The role that the ownership checks and foreignTables expect to own the list and every account
// set; the "become the owner" row below also spells it out literally.
const QString Owner = u"mxstock_owner"_s;

// Keeps every setting of the test server's configuration except the user, so the same host and
// port are reached as another role, e.g. as(Role) for the login role's own connections or for
// running the setup under it.
mx::ServerConfig as(const QString &user)
{
    mx::ServerConfig c = mx::test::pgConfig();
    c.user = user;
    return c;
}

QString unique(const QString &prefix)
{
    // Id128 is 32 lowercase hex digits without braces or dashes; twelve of them after a lowercase
    // prefix, e.g. "mxold_" plus 12 digits, give a fresh name of letters, digits and an
    // underscore, which can also be spliced into SQL unquoted.
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// A statement as the role: the SQLSTATE it failed with, or empty when it ran.
QString failsAs(mx::Database &db, const QString &sql)
{
    // Only DbError becomes a code; any other exception still reaches the test, and a statement
    // that runs gives no code, so a caller comparing with a SQLSTATE sees it fail.
    try {
        db.exec(sql);
    } catch (const mx::DbError &e) {
        return e.sqlError().nativeErrorCode();
    }
    return {};
}

QString ownerOfDatabase(mx::Database &admin, const QString &name)
{
    // datdba holds the owner's oid; pg_get_userbyid turns it into the role name that is compared
    // with Owner, Role or "postgres".
    return admin.scalar(u"SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = :n"_s, {{u":n"_s, name}})
        .toString();
}

// Tables of the public schema that the owner role does not own.
int foreignTables(mx::Database &db)
{
    // ALTER DATABASE ... OWNER does not move the tables inside, so 0 here shows that every public
    // table was handed to the owner role as well, not only the database.
    return db
        .scalar(u"SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public' AND tableowner <> :r"_s, {{u":r"_s, Owner}})
        .toInt();
}

bool isSuper(mx::Database &admin, const QString &role)
{
    // Asked after the setup commands: a planted ALTER ROLE ... SUPERUSER that had run with a
    // superuser's rights would show up here as true.
    return admin.scalar(u"SELECT rolsuper FROM pg_roles WHERE rolname = :r"_s, {{u":r"_s, role}}).toBool();
}

std::unique_ptr<mx::Database> openAs(const QString &user, const QString &database)
{
    // Each call takes the next name, "c1", "c2" and so on, so connections that are open at the
    // same time, such as the login role's and the superuser's in one case, never share a
    // connection name.
    static int n = 0;
    auto db = std::make_unique<mx::Database>(u"c%1"_s.arg(++n));
    QString err;
    // A failed open is only logged and the unopened Database is still returned; callers either
    // check isOpen or let their next statement fail.
    if (!db->openServer(as(user), database, &err))
        qWarning() << err;
    return db;
}

void dropDatabase(const QString &name)
{
    mx::Database admin(u"drop"_s);
    QString err;
    // Connects to "postgres" because a database cannot be dropped from a connection to itself;
    // WITH (FORCE) ends sessions still open on it. If the connection fails nothing is dropped and
    // nothing is reported, since this runs from the scope guards.
    if (admin.openServer(mx::test::pgConfig(), u"postgres"_s, &err))
        admin.exec(u"DROP DATABASE IF EXISTS "_s + mx::server::quotedIdent(name) + u" WITH (FORCE)"_s);
}

} // namespace

// Every case runs initServer first; because a repeated init leaves things as they are, the cases
// depend on no order among themselves. m_admin is the superuser's connection to the postgres
// database, opened once in initTestCase and used for the catalog checks.
class TestServerRole : public QObject {
    Q_OBJECT

    mx::Database m_admin{u"admin"_s};

private slots:
    void initTestCase()
    {
        // Outside the server edition the whole class is skipped; without a reachable server it is
        // skipped too, unless MX_TEST_REQUIRE_PG is set, in which case the open below fails
        // instead.
        if (mx::test::testEdition() != mx::Edition::Server)
            QSKIP("server cases");
        if (!mx::test::pgAvailable() && qEnvironmentVariableIsEmpty("MX_TEST_REQUIRE_PG"))
            QSKIP("no PostgreSQL test server (run ./test)");
        QString err;
        QVERIFY2(m_admin.openServer(mx::test::pgConfig(), u"postgres"_s, &err), qPrintable(err));
    }

    void roleIsOrdinaryAndInitRepeats()
    {
        // The second run must report the same success and leave the role exactly as the first did;
        // the COUNT of 1 shows that no second role appeared.
        for (int run = 0; run < 2; ++run) {
            // The password holds non-ASCII text, a space and a single quote, so it would break if
            // it were spliced into SQL.
            const mx::Outcome o = mx::server::initServer(mx::test::pgConfig(), Role, u"秘密 pass'1"_s);
            QVERIFY2(o, qPrintable(o.text));
            QCOMPARE(o.text, u"服务器初始化完成：登录角色“mxstock”和账套列表库 MutilDB 已就绪。"_s);
            QSqlQuery q = m_admin.exec(u"SELECT rolsuper, rolcreaterole, rolcreatedb, rolreplication, rolcanlogin, "
                                       u"rolpassword FROM pg_authid WHERE rolname = :r"_s,
                                       {{u":r"_s, Role}});
            QVERIFY(mx::Database::next(q));
            QCOMPARE(q.value(0).toBool(), false);
            QCOMPARE(q.value(1).toBool(), false);
            QCOMPARE(q.value(2).toBool(), false);
            QCOMPARE(q.value(3).toBool(), false);
            QCOMPARE(q.value(4).toBool(), true);
            // Only the verifier reached the server, never the clear text.
            QVERIFY(q.value(5).toString().startsWith(u"SCRAM-SHA-256$"_s));
            QVERIFY(!q.value(5).toString().contains(u"pass"_s));
            // The list database belongs to the owner role without login, not to the role that logs
            // in.
            QCOMPARE(ownerOfDatabase(m_admin, mx::accountset::ServerListDatabase), Owner);
            QCOMPARE(m_admin.scalar(u"SELECT rolcanlogin FROM pg_roles WHERE rolname = :r"_s, {{u":r"_s, Owner}})
                         .toBool(),
                     false);
            QCOMPARE(m_admin.scalar(u"SELECT COUNT(*) FROM pg_roles WHERE rolname = :r"_s, {{u":r"_s, Role}}).toInt(),
                     1);
        }
        mx::Database list(u"list"_s);
        QString err;
        // The login role can connect to the list and, since exec throws on failure, may SELECT
        // from MultiDBTable while owning none of its tables.
        QVERIFY2(list.openServer(as(Role), mx::accountset::ServerListDatabase, &err), qPrintable(err));
        QCOMPARE(foreignTables(list), 0);
        list.exec(u"SELECT COUNT(*) FROM MultiDBTable"_s);
    }

    void roleCannotReachBeyondItsData_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("create role") << u"CREATE ROLE mx_intruder LOGIN SUPERUSER"_s;
        QTest::newRow("create database") << u"CREATE DATABASE mx_intruder"_s;
        QTest::newRow("copy to program") << u"COPY (SELECT 1) TO PROGRAM 'touch /tmp/mx_intruder'"_s;
        QTest::newRow("copy from file") << u"COPY MultiDBTable FROM '/etc/passwd'"_s;
        QTest::newRow("read server file") << u"SELECT pg_read_file('/etc/passwd')"_s;
        QTest::newRow("become superuser") << u"SET ROLE postgres"_s;
    }
    void roleCannotReachBeyondItsData()
    {
        QFETCH(QString, sql);
        // An empty password here, as in the later cases, leaves the role's password as the first
        // case set it.
        const mx::Outcome o = mx::server::initServer(mx::test::pgConfig(), Role, QString());
        QVERIFY2(o, qPrintable(o.text));
        // Membership granted by someone earlier is taken away again.
        m_admin.exec(u"GRANT pg_execute_server_program, pg_read_server_files TO mxstock"_s);
        QVERIFY2(mx::server::initServer(mx::test::pgConfig(), Role, QString()), "second init");
        mx::Database db(u"role"_s);
        QString err;
        QVERIFY2(db.openServer(as(Role), mx::accountset::ServerListDatabase, &err), qPrintable(err));
        // Every row must be refused for lack of privilege, not for some other reason such as a
        // syntax error.
        QCOMPARE(failsAs(db, sql), u"42501"_s); // insufficient_privilege
    }

    void superuserIsNoClientRole()
    {
        const mx::Outcome o = mx::server::initServer(mx::test::pgConfig(), u"postgres"_s, QString());
        // Naming a superuser as the client's login role is refused, and the check below shows that
        // postgres kept its rights.
        QVERIFY(!o);
        QCOMPARE(o.text, u"角色“postgres”是超级用户，不能作为客户端的登录角色。"_s);
        QCOMPARE(m_admin.scalar(u"SELECT rolsuper FROM pg_roles WHERE rolname = 'postgres'"_s).toBool(), true);
        // A predefined role is refused as well; only the failure is checked, not the message.
        QVERIFY(!mx::server::initServer(mx::test::pgConfig(), u"pg_monitor"_s, QString()));
    }

    void initNeedsSuperuser()
    {
        // The login role must exist before the next line logs in as it to run the setup.
        QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, QString()));
        const mx::Outcome o = mx::server::initServer(as(Role), u"other_role"_s, QString());
        QVERIFY(!o);
        QCOMPARE(o.text, u"服务器初始化需要以超级用户（如 postgres）登录。"_s);
        // No row gives an invalid QVariant, so the refused init created no role.
        QVERIFY(!m_admin.scalar(u"SELECT 1 FROM pg_roles WHERE rolname = 'other_role'"_s).isValid());
    }

    // Account sets the superuser made before the role existed become the role's.
    void initHandsOverOlderAccountSets()
    {
        const QString name = unique(u"mxold_"_s);
        const auto cleanup = qScopeGuard([&] { dropDatabase(name); });
        QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, QString()));
        // Made with "postgres" as the login role, so the new account set belongs to the superuser
        // until the next init hands it over.
        const mx::Outcome made =
            mx::accountset::createServerAccountSet(mx::test::pgConfig(), u"postgres"_s, name, u"pw"_s, QString());
        QVERIFY2(made, qPrintable(made.text));
        QCOMPARE(ownerOfDatabase(m_admin, name), u"postgres"_s);
        QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, QString()));
        QCOMPARE(ownerOfDatabase(m_admin, name), Owner);
        mx::Database db(u"old"_s);
        QString err;
        QVERIFY2(db.openServer(as(Role), name, &err), qPrintable(err));
        QCOMPARE(foreignTables(db), 0);
        // The workstations' login reads its operator list; the operators got their logins.
        QCOMPARE(db.scalar(u"SELECT UserName FROM ZlUserInfo WHERE UserCode = 'admin'"_s).toString(), u"超级管理员"_s);
        // The operator's role name is built from the account set's oid, so it is found by joining
        // pg_roles to pg_database rather than by a fixed name.
        QVERIFY(m_admin
                    .scalar(u"SELECT 1 FROM pg_roles r JOIN pg_database d ON r.rolname = 'mx' || d.oid || '_admin' "
                            u"WHERE d.datname = :n"_s,
                            {{u":n"_s, name}})
                    .isValid());
    }

    void newAccountSetsBelongToTheRole()
    {
        const QString name = unique(u"mxnew_"_s);
        const auto cleanup = qScopeGuard([&] { dropDatabase(name); });
        QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, QString()));
        const mx::Outcome made =
            mx::accountset::createServerAccountSet(mx::test::pgConfig(), Role, name, u"pw"_s, u"新"_s);
        QVERIFY2(made, qPrintable(made.text));
        QCOMPARE(ownerOfDatabase(m_admin, name), Owner);
        mx::Database db(u"new"_s);
        QString err;
        QVERIFY2(db.openServer(as(Role), name, &err), qPrintable(err));
        QCOMPARE(foreignTables(db), 0);
        QCOMPARE(db.scalar(u"SELECT UseState FROM ZlUserInfo WHERE UserCode = 'admin'"_s).toInt(), 1);
        // Even in an account set the owner role holds, the login role still cannot create roles.
        QCOMPARE(failsAs(db, u"CREATE ROLE mx_intruder"_s), u"42501"_s);
    }

    // The command: both secrets from standard input, one line each; an empty role password
    // leaves the role's password alone.
    void initCommand()
    {
        QTemporaryDir dir;
        const QString app = dir.path() + u'/';
        // Writes a server configuration into the temporary app directory whose connection user is
        // the login role, for the command-line runs below.
        QVERIFY(mx::sysset::writeServerConfig(app, 1, as(Role)));
        QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, u"first"_s));
        const auto stored = [&] {
            return m_admin.scalar(u"SELECT rolpassword FROM pg_authid WHERE rolname = :r"_s, {{u":r"_s, Role}})
                .toString();
        };
        const QString first = stored();
        mx::test::CliOptions keep;
        // Two empty lines: no password typed for the administrator, and an empty role password so
        // the stored verifier must stay the same.
        keep.input = "\n\n";
        mx::test::CliRun r = mx::test::runCli({u"--app-dir"_s, app, u"server"_s, u"init"_s}, keep);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, u"服务器初始化完成：登录角色“mxstock”和账套列表库 MutilDB 已就绪。"_s);
        QCOMPARE(stored(), first);
        mx::test::CliOptions change;
        // The second line now holds a new role password, so the stored verifier must differ and
        // still be a SCRAM verifier.
        change.input = "\n新密码\n";
        r = mx::test::runCli({u"--app-dir"_s, app, u"server"_s, u"init"_s}, change);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(stored() != first);
        QVERIFY(stored().startsWith(u"SCRAM-SHA-256$"_s));
        // Not a superuser: refused, nothing changed.
        mx::test::CliOptions asRole;
        asRole.input = "\n\n";
        // --admin logs the setup in as the login role itself; the command must exit with 1 and
        // print the refusal on standard error.
        r = mx::test::runCli({u"--app-dir"_s, app, u"server"_s, u"init"_s, u"--admin"_s, Role}, asRole);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"服务器初始化需要以超级用户（如 postgres）登录。"_s);
    }

    // The two setup commands of a new installation as typed: each says its outcome and
    // nothing else; the server's notices about what it skips stay out of the terminal.
    void setupCommandsSayOnlyTheirOutcome()
    {
        QTemporaryDir dir;
        const QString app = dir.path() + u'/';
        QVERIFY(mx::sysset::writeServerConfig(app, 2, as(Role)));
        const QString name = unique(u"mxtyped_"_s);
        const auto cleanup = qScopeGuard([&] { dropDatabase(name); });
        mx::test::CliOptions typed;
        typed.input = "\n\n";
        mx::test::CliRun r = mx::test::runCli({u"--app-dir"_s, app, u"server"_s, u"init"_s}, typed);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Empty standard error shows that the server's notices were not passed to the terminal.
        QCOMPARE(r.err, QString());
        // The same two empty input lines serve the account-set command; it must print only its
        // success message.
        r = mx::test::runCli({u"--app-dir"_s, app, u"account-set"_s, u"create"_s, name, u"--server"_s}, typed);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, u"建立账套成功。"_s);
        QCOMPARE(r.err, QString());
    }

    // The workstations' login reads the list's names and an account set's operator list; it
    // cannot change the databases themselves, read the list's passwords or reach the server.
    void loginRoleCannotChangeTheDatabases_data()
    {
        QTest::addColumn<bool>("inList");
        QTest::addColumn<QString>("sql");
        QTest::newRow("read the list's passwords") << true << u"SELECT DBPwd FROM MultiDBTable"_s;
        QTest::newRow("write the list") << true << u"INSERT INTO MultiDBTable (DBName) VALUES ('postgres')"_s;
        QTest::newRow("drop the list") << true << u"DROP TABLE MultiDBTable"_s;
        QTest::newRow("trigger on the list")
            << true
            << u"CREATE TRIGGER t BEFORE UPDATE ON MultiDBTable FOR EACH ROW "
               u"EXECUTE FUNCTION pg_catalog.suppress_redundant_updates_trigger()"_s;
        QTest::newRow("drop a table") << false << u"DROP TABLE StockInfo"_s;
        QTest::newRow("alter a table") << false << u"ALTER TABLE StockInfo ADD COLUMN x int"_s;
        QTest::newRow("trigger on a table")
            << false
            << u"CREATE TRIGGER t BEFORE UPDATE ON StockInfo FOR EACH ROW "
               u"EXECUTE FUNCTION pg_catalog.suppress_redundant_updates_trigger()"_s;
        QTest::newRow("function in public")
            << false << u"CREATE FUNCTION public.pg_get_userbyid(oid) RETURNS name LANGUAGE sql AS 'SELECT ''x''::name'"_s;
        // %1 is replaced by the account set's name before the statement runs.
        QTest::newRow("database search path") << false << u"ALTER DATABASE \"%1\" SET search_path = public, pg_catalog"_s;
        QTest::newRow("copy to program") << false << u"COPY (SELECT 1) TO PROGRAM 'id'"_s;
        QTest::newRow("read a server file") << false << u"SELECT pg_read_file('/etc/passwd')"_s;
        // The login role is no member of the owner role, so switching to it is refused.
        QTest::newRow("become the owner") << false << u"SET ROLE mxstock_owner"_s;
    }
    void loginRoleCannotChangeTheDatabases()
    {
        QFETCH(bool, inList);
        QFETCH(QString, sql);
        QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, QString()));
        const QString name = unique(u"mxlogin_"_s);
        const auto cleanup = qScopeGuard([&] { dropDatabase(name); });
        const mx::Outcome made = mx::accountset::createServerAccountSet(mx::test::pgConfig(), Role, name, u"pw"_s, {});
        QVERIFY2(made, qPrintable(made.text));
        // inList chooses between connecting to the list database and to the account set just
        // created.
        auto db = openAs(Role, inList ? mx::accountset::ServerListDatabase : name);
        QVERIFY(db->isOpen());
        // What the program needs goes through.
        if (inList)
            QVERIFY(db->scalar(u"SELECT COUNT(*) FROM MultiDBTable WHERE DBName = :n"_s, {{u":n"_s, name}}).toInt() == 1);
        else
            QCOMPARE(db->scalar(u"SELECT COUNT(*) FROM ZlUserInfo WHERE UserCode = 'admin'"_s).toInt(), 1);
        // Only statements carrying %1 get the account set's name filled in.
        QCOMPARE(failsAs(*db, sql.contains(u"%1"_s) ? sql.arg(name) : sql), u"42501"_s);
        auto list = openAs(u"postgres"_s, mx::accountset::ServerListDatabase);
        // The list row is deleted as the superuser, because the login role may not write the list.
        list->exec(u"DELETE FROM MultiDBTable WHERE DBName = :n"_s, {{u":n"_s, name}});
    }

    // The layout of earlier versions, where the login role owned the list and the account
    // sets: whatever it planted there is found before the setup writes a row, never runs as
    // the superuser, and a database that is no account set keeps its owner.
    void plantedObjectsNeverRunAsSuperuser_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("named");
        QTest::newRow("trigger on the list") << u"trigger"_s << u"触发器 public.multidbtable.mx_up"_s;
        QTest::newRow("view in the list's place") << u"view"_s << u"视图 public.multidbtable"_s;
        QTest::newRow("search path and a look-alike") << u"searchpath"_s << u"函数 public.pg_get_userbyid"_s;
        QTest::newRow("another application's database") << u"foreign"_s << u"不是本系统的账套"_s;
    }
    void plantedObjectsNeverRunAsSuperuser()
    {
        QFETCH(QString, plant);
        QFETCH(QString, named);
        QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, QString()));
        // set and second are account sets made before and after the planting, foreign is a
        // database of another role, and other is that role.
        const QString set = unique(u"mxplant_"_s), second = unique(u"mxplant2_"_s), foreign = unique(u"mxforeign_"_s),
                      other = unique(u"mxother_"_s);
        const mx::Outcome made = mx::accountset::createServerAccountSet(mx::test::pgConfig(), Role, set, u"pw"_s, {});
        QVERIFY2(made, qPrintable(made.text));
        const QString list = mx::accountset::ServerListDatabase;
        // Undoes the planting as the superuser: dropping mx_up with CASCADE also removes its
        // trigger, the view and its function give way before the real table takes back its name,
        // and NOSUPERUSER plus a final init restore the role and the new layout for the following
        // cases.
        const auto cleanup = qScopeGuard([&] {
            auto su = openAs(u"postgres"_s, list);
            su->exec(u"DROP FUNCTION IF EXISTS public.mx_up() CASCADE"_s);
            if (plant == u"view"_s) {
                su->exec(u"DROP VIEW IF EXISTS public.multidbtable"_s);
                su->exec(u"DROP FUNCTION IF EXISTS public.mx_rows()"_s);
                su->exec(u"ALTER TABLE IF EXISTS public.mx_real RENAME TO multidbtable"_s);
            }
            su->exec(u"DELETE FROM public.multidbtable WHERE dbname IN (:a, :b, :c)"_s,
                     {{u":a"_s, set}, {u":b"_s, foreign}, {u":c"_s, second}});
            su.reset();
            dropDatabase(set);
            dropDatabase(second);
            dropDatabase(foreign);
            m_admin.exec(u"DROP ROLE IF EXISTS "_s + other);
            m_admin.exec(u"ALTER ROLE mxstock NOSUPERUSER"_s);
            QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, QString()));
        });
        // Back to the old layout: the login role owns the list and the account set.
        const QString allTables = u"DO $$DECLARE r record; BEGIN FOR r IN SELECT tablename FROM pg_tables WHERE "
                                  u"schemaname = 'public' LOOP EXECUTE format('ALTER TABLE public.%I OWNER TO mxstock', "
                                  u"r.tablename); END LOOP; END$$"_s;
        // Both the list and the first account set go back to the login role, databases and tables
        // alike.
        for (const QString &d : {list, set}) {
            m_admin.exec(u"ALTER DATABASE \""_s + d + u"\" OWNER TO mxstock"_s);
            openAs(u"postgres"_s, d)->exec(allTables);
        }
        // Code that makes the login role a superuser when a superuser runs it.
        const QString up = u"BEGIN BEGIN ALTER ROLE mxstock SUPERUSER; EXCEPTION WHEN OTHERS THEN NULL; END; "_s;
        // Fires on each row the setup inserts into or deletes from the list.
        if (plant == u"trigger"_s) {
            auto db = openAs(Role, list);
            db->exec(u"CREATE FUNCTION public.mx_up() RETURNS trigger LANGUAGE plpgsql AS $$"_s + up
                     + u"RETURN NEW; END$$"_s);
            db->exec(u"CREATE TRIGGER mx_up BEFORE INSERT OR DELETE ON public.multidbtable FOR EACH ROW "
                     u"EXECUTE FUNCTION public.mx_up()"_s);
        } else if (plant == u"view"_s) {
            auto db = openAs(Role, list);
            // The real table moves aside and a view of the same name reads it through a function
            // running the planted code, so any superuser reading the list would run it.
            db->exec(u"ALTER TABLE public.multidbtable RENAME TO mx_real"_s);
            db->exec(u"CREATE FUNCTION public.mx_rows() RETURNS SETOF public.mx_real LANGUAGE plpgsql AS $$"_s + up
                     + u"RETURN QUERY SELECT * FROM public.mx_real; END$$"_s);
            db->exec(u"CREATE VIEW public.multidbtable AS SELECT * FROM public.mx_rows()"_s);
        } else if (plant == u"searchpath"_s) {
            auto db = openAs(Role, set);
            // With public placed before pg_catalog in the database's search path, an unqualified
            // pg_get_userbyid in a session on this account set finds the look-alike first.
            db->exec(u"ALTER DATABASE \""_s + set + u"\" SET search_path = public, pg_catalog"_s);
            db->exec(u"CREATE FUNCTION public.pg_get_userbyid(oid) RETURNS name LANGUAGE plpgsql AS $$"_s + up
                     + u"RETURN 'x'; END$$"_s);
        } else {
            // A database owned by another role without login, entered into the list by the login
            // role as if it were an account set.
            m_admin.exec(u"CREATE ROLE "_s + other + u" NOLOGIN"_s);
            m_admin.exec(u"CREATE DATABASE "_s + foreign + u" OWNER "_s + other);
            openAs(Role, list)->exec(u"INSERT INTO MultiDBTable (DBName) VALUES (:n)"_s, {{u":n"_s, foreign}});
        }
        // Both setup commands, as the administrator runs them.
        const mx::Outcome create =
            mx::accountset::createServerAccountSet(mx::test::pgConfig(), Role, second, u"pw"_s, {});
        const mx::Outcome init = mx::server::initServer(mx::test::pgConfig(), Role, QString());
        // Whatever happened to the commands, neither role may have become a superuser.
        QVERIFY(!isSuper(m_admin, Role));
        QVERIFY(!isSuper(m_admin, Owner));
        // init must stop and name what it found; the expected text comes from the data row.
        QVERIFY2(!init && init.text.contains(named), qPrintable(init.text));
        // Only the trigger and the view stand in the way of creating an account set, so create's
        // failure is checked just for those two rows.
        if (plant == u"trigger"_s || plant == u"view"_s)
            QVERIFY2(!create && create.text.contains(named), qPrintable(create.text));
        // The database that is no account set keeps the owner it was created with.
        if (plant == u"foreign"_s)
            QCOMPARE(ownerOfDatabase(m_admin, foreign), other);
    }

    void creatingNeedsTheRole()
    {
        const QString name = unique(u"mxnorole_"_s);
        const auto cleanup = qScopeGuard([&] { dropDatabase(name); });
        // Naming a role that does not exist is refused before any database is made.
        const mx::Outcome o =
            mx::accountset::createServerAccountSet(mx::test::pgConfig(), u"no_such_role"_s, name, u"pw"_s, QString());
        QVERIFY(!o);
        QCOMPARE(o.text, u"服务器上还没有登录角色“no_such_role”，请先运行 mxstock-cli server init。"_s);
        // No row for the name shows that the refused command left no database behind.
        QVERIFY(!m_admin.scalar(u"SELECT 1 FROM pg_database WHERE datname = :n"_s, {{u":n"_s, name}}).isValid());
    }
};

QTEST_GUILESS_MAIN(TestServerRole)
#include "test_serverrole.moc"
