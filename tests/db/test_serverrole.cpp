// The network edition's login role: "server init" makes an ordinary role that owns the
// list and the account sets but cannot reach beyond them; running it again changes nothing;
// account sets created afterwards belong to the role.
#include "core/data/accountsetstore.h"
#include "core/data/serversetup.h"
#include "core/data/settings.h"
#include "tests/support/clirun.h"
#include "tests/support/testaccountset.h"

#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString Role = u"mxstock"_s;

mx::ServerConfig as(const QString &user)
{
    mx::ServerConfig c = mx::test::pgConfig();
    c.user = user;
    return c;
}

QString unique(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// A statement as the role: the SQLSTATE it failed with, or empty when it ran.
QString failsAs(mx::Database &db, const QString &sql)
{
    try {
        db.exec(sql);
    } catch (const mx::DbError &e) {
        return e.sqlError().nativeErrorCode();
    }
    return {};
}

QString ownerOfDatabase(mx::Database &admin, const QString &name)
{
    return admin.scalar(u"SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = :n"_s, {{u":n"_s, name}})
        .toString();
}

// Tables of the public schema that the role does not own.
int foreignTables(mx::Database &db)
{
    return db
        .scalar(u"SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public' AND tableowner <> :r"_s, {{u":r"_s, Role}})
        .toInt();
}

void dropDatabase(const QString &name)
{
    mx::Database admin(u"drop"_s);
    QString err;
    if (admin.openServer(mx::test::pgConfig(), u"postgres"_s, &err))
        admin.exec(u"DROP DATABASE IF EXISTS "_s + mx::server::quotedIdent(name) + u" WITH (FORCE)"_s);
}

} // namespace

class TestServerRole : public QObject {
    Q_OBJECT

    mx::Database m_admin{u"admin"_s};

private slots:
    void initTestCase()
    {
        if (mx::test::testEdition() != mx::Edition::Server)
            QSKIP("server cases");
        if (!mx::test::pgAvailable() && qEnvironmentVariableIsEmpty("MX_TEST_REQUIRE_PG"))
            QSKIP("no PostgreSQL test server (run ./test)");
        QString err;
        QVERIFY2(m_admin.openServer(mx::test::pgConfig(), u"postgres"_s, &err), qPrintable(err));
    }

    void roleIsOrdinaryAndInitRepeats()
    {
        for (int run = 0; run < 2; ++run) {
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
            QCOMPARE(ownerOfDatabase(m_admin, mx::accountset::ServerListDatabase), Role);
            QCOMPARE(m_admin.scalar(u"SELECT COUNT(*) FROM pg_roles WHERE rolname = :r"_s, {{u":r"_s, Role}}).toInt(),
                     1);
        }
        mx::Database list(u"list"_s);
        QString err;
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
        const mx::Outcome o = mx::server::initServer(mx::test::pgConfig(), Role, QString());
        QVERIFY2(o, qPrintable(o.text));
        // Membership granted by someone earlier is taken away again.
        m_admin.exec(u"GRANT pg_execute_server_program, pg_read_server_files TO mxstock"_s);
        QVERIFY2(mx::server::initServer(mx::test::pgConfig(), Role, QString()), "second init");
        mx::Database db(u"role"_s);
        QString err;
        QVERIFY2(db.openServer(as(Role), mx::accountset::ServerListDatabase, &err), qPrintable(err));
        QCOMPARE(failsAs(db, sql), u"42501"_s); // insufficient_privilege
    }

    void superuserIsNoClientRole()
    {
        const mx::Outcome o = mx::server::initServer(mx::test::pgConfig(), u"postgres"_s, QString());
        QVERIFY(!o);
        QCOMPARE(o.text, u"角色“postgres”是超级用户，不能作为客户端的登录角色。"_s);
        QCOMPARE(m_admin.scalar(u"SELECT rolsuper FROM pg_roles WHERE rolname = 'postgres'"_s).toBool(), true);
        QVERIFY(!mx::server::initServer(mx::test::pgConfig(), u"pg_monitor"_s, QString()));
    }

    void initNeedsSuperuser()
    {
        QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, QString()));
        const mx::Outcome o = mx::server::initServer(as(Role), u"other_role"_s, QString());
        QVERIFY(!o);
        QCOMPARE(o.text, u"服务器初始化需要以超级用户（如 postgres）登录。"_s);
        QVERIFY(!m_admin.scalar(u"SELECT 1 FROM pg_roles WHERE rolname = 'other_role'"_s).isValid());
    }

    // Account sets the superuser made before the role existed become the role's.
    void initHandsOverOlderAccountSets()
    {
        const QString name = unique(u"mxold_"_s);
        const auto cleanup = qScopeGuard([&] { dropDatabase(name); });
        QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, QString()));
        const mx::Outcome made =
            mx::accountset::createServerAccountSet(mx::test::pgConfig(), u"postgres"_s, name, u"pw"_s, QString());
        QVERIFY2(made, qPrintable(made.text));
        QCOMPARE(ownerOfDatabase(m_admin, name), u"postgres"_s);
        QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, QString()));
        QCOMPARE(ownerOfDatabase(m_admin, name), Role);
        mx::Database db(u"old"_s);
        QString err;
        QVERIFY2(db.openServer(as(Role), name, &err), qPrintable(err));
        QCOMPARE(foreignTables(db), 0);
        // The role works in it: a new bank row takes the next number of its sequence.
        db.exec(u"INSERT INTO ZlBank (BankName) VALUES ('工行')"_s);
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM ZlBank"_s).toInt(), 1);
    }

    void newAccountSetsBelongToTheRole()
    {
        const QString name = unique(u"mxnew_"_s);
        const auto cleanup = qScopeGuard([&] { dropDatabase(name); });
        QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, QString()));
        const mx::Outcome made =
            mx::accountset::createServerAccountSet(mx::test::pgConfig(), Role, name, u"pw"_s, u"新"_s);
        QVERIFY2(made, qPrintable(made.text));
        QCOMPARE(ownerOfDatabase(m_admin, name), Role);
        mx::Database db(u"new"_s);
        QString err;
        QVERIFY2(db.openServer(as(Role), name, &err), qPrintable(err));
        QCOMPARE(foreignTables(db), 0);
        QCOMPARE(db.scalar(u"SELECT UseState FROM ZlUserInfo WHERE UserCode = 'admin'"_s).toInt(), 1);
        QCOMPARE(failsAs(db, u"CREATE ROLE mx_intruder"_s), u"42501"_s);
    }

    // The command: both secrets from standard input, one line each; an empty role password
    // leaves the role's password alone.
    void initCommand()
    {
        QTemporaryDir dir;
        const QString app = dir.path() + u'/';
        QVERIFY(mx::sysset::writeServerConfig(app, 1, as(Role)));
        QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, u"first"_s));
        const auto stored = [&] {
            return m_admin.scalar(u"SELECT rolpassword FROM pg_authid WHERE rolname = :r"_s, {{u":r"_s, Role}})
                .toString();
        };
        const QString first = stored();
        mx::test::CliOptions keep;
        keep.input = "\n\n";
        mx::test::CliRun r = mx::test::runCli({u"--app-dir"_s, app, u"server"_s, u"init"_s}, keep);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, u"服务器初始化完成：登录角色“mxstock”和账套列表库 MutilDB 已就绪。"_s);
        QCOMPARE(stored(), first);
        mx::test::CliOptions change;
        change.input = "\n新密码\n";
        r = mx::test::runCli({u"--app-dir"_s, app, u"server"_s, u"init"_s}, change);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(stored() != first);
        QVERIFY(stored().startsWith(u"SCRAM-SHA-256$"_s));
        // Not a superuser: refused, nothing changed.
        mx::test::CliOptions asRole;
        asRole.input = "\n\n";
        r = mx::test::runCli({u"--app-dir"_s, app, u"server"_s, u"init"_s, u"--admin"_s, Role}, asRole);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"服务器初始化需要以超级用户（如 postgres）登录。"_s);
    }

    void creatingNeedsTheRole()
    {
        const QString name = unique(u"mxnorole_"_s);
        const auto cleanup = qScopeGuard([&] { dropDatabase(name); });
        const mx::Outcome o =
            mx::accountset::createServerAccountSet(mx::test::pgConfig(), u"no_such_role"_s, name, u"pw"_s, QString());
        QVERIFY(!o);
        QCOMPARE(o.text, u"服务器上还没有登录角色“no_such_role”，请先运行 mxstock-cli server init。"_s);
        QVERIFY(!m_admin.scalar(u"SELECT 1 FROM pg_database WHERE datname = :n"_s, {{u":n"_s, name}}).isValid());
    }
};

QTEST_GUILESS_MAIN(TestServerRole)
#include "test_serverrole.moc"
