// Operators of a network account set log in to the server as themselves: the server checks
// their passwords, what the workstations keep reads only the operator list, stored
// passwords move to the logins at the first log-in, and neither the workstations' login
// nor an operator's own login reaches secrets, rights or other operators' logins.
#include "core/admin/login.h"
#include "core/admin/serverbackup.h"
#include "core/admin/operators.h"
#include "core/bills/billlookups.h"
#include "core/bills/billservice.h"
#include "core/bills/billtype.h"
#include "core/data/helpers.h"
#include "core/data/schema.h"
#include "core/masterdata/packs.h"
#include "core/data/accountsetstore.h"
#include "core/data/inifile.h"
#include "core/data/passwordhash.h"
#include "core/data/serversetup.h"
#include "core/data/settings.h"
#include "core/data/tdm.h"
#include "tests/support/clirun.h"
#include "tests/support/testaccountset.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString Role = u"mxstock"_s;
const QString RolePassword = u"station pw"_s;

QString unique(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The SQLSTATE a statement failed with, or empty when it ran.
QString failsOn(mx::Database &db, const QString &sql)
{
    try {
        db.exec(sql);
    } catch (const mx::DbError &e) {
        return e.sqlError().nativeErrorCode().isEmpty() ? u"error"_s : e.sqlError().nativeErrorCode();
    }
    return {};
}

mx::ServerConfig as(const QString &user, const QString &password)
{
    mx::ServerConfig c = mx::test::pgConfig();
    c.user = user;
    c.password = password;
    return c;
}

// A workstation: an application folder whose settings name the server, the workstations'
// login and its password, and the data module connected with them.
struct Workstation {
    QTemporaryDir dir;
    mx::SysParams params;
    std::unique_ptr<mx::Tdm> tdm;
    QString error;

    explicit Workstation(const QString &accountSet)
    {
        static int n = 0;
        params.AppPath = dir.path() + u'/';
        params.DBType = 929;
        params.CurDBName = accountSet;
        mx::sysset::writeFirstRun(params.AppPath);
        mx::sysset::writeServerConfig(params.AppPath, 1, as(Role, RolePassword));
        mx::IniFile::writeValue(mx::sysset::path(params.AppPath), u"SysSet"_s, u"DBType"_s, u"929"_s);
        tdm = std::make_unique<mx::Tdm>(params, u"ws%1"_s.arg(++n));
        if (const mx::Outcome o = tdm->DataModuleCreate(); !o)
            error = o.text;
    }
    mx::Database &db() { return tdm->db(); }
    mx::Outcome logIn(const QString &code, const QString &password)
    {
        return mx::login::checkCredentials(db(), code, password, nullptr);
    }
};

} // namespace

class TestOperatorLogin : public QObject {
    Q_OBJECT

    mx::Database m_admin{u"admin"_s};
    QString m_set;
    QString m_group; // "mx<oid>"

    QString loginOf(const QString &code) const { return m_group + u'_' + code.toLower(); }

    bool loginExists(const QString &login)
    {
        return m_admin.scalar(u"SELECT 1 FROM pg_roles WHERE rolname = :r"_s, {{u":r"_s, login}}).isValid();
    }
    bool loginCanLogIn(const QString &login)
    {
        return m_admin.scalar(u"SELECT rolcanlogin FROM pg_roles WHERE rolname = :r"_s, {{u":r"_s, login}}).toBool();
    }
    // Whether the server lets `login` in with `password` (as psql would).
    bool serverAccepts(const QString &login, const QString &password)
    {
        static int n = 0;
        mx::Database db(u"direct%1"_s.arg(++n));
        QString err;
        return db.openServer(as(login, password), m_set, &err);
    }

    mx::operators::OperatorInput bob(const QString &password)
    {
        mx::operators::OperatorInput in;
        in.code = u"Bob"_s;
        in.name = u"鲍勃"_s;
        in.password = in.repeated = password;
        in.state = mx::operators::StateInUse;
        in.question = u"我的生日是多少"_s;
        in.answer = u"0101"_s;
        return in;
    }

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

    void init()
    {
        const mx::Outcome o = mx::server::initServer(mx::test::pgConfig(), Role, RolePassword);
        QVERIFY2(o, qPrintable(o.text));
        m_set = unique(u"mxop_"_s);
        const mx::Outcome made =
            mx::accountset::createServerAccountSet(mx::test::pgConfig(), Role, m_set, u"pw"_s, QString());
        QVERIFY2(made, qPrintable(made.text));
        m_group = u"mx"_s
                  + m_admin.scalar(u"SELECT oid::text FROM pg_database WHERE datname = :d"_s, {{u":d"_s, m_set}})
                        .toString();
    }

    void cleanup()
    {
        if (m_set.isEmpty())
            return;
        m_admin.exec(u"DROP DATABASE IF EXISTS "_s + mx::server::quotedIdent(m_set) + u" WITH (FORCE)"_s);
        QSqlQuery q = m_admin.exec(u"SELECT rolname FROM pg_roles WHERE rolname LIKE :g ORDER BY length(rolname) DESC"_s,
                                   {{u":g"_s, QString(m_group + u"%"_s)}});
        QStringList roles;
        while (mx::Database::next(q))
            roles << q.value(0).toString();
        for (const QString &r : roles)
            m_admin.exec(u"DROP ROLE "_s + mx::server::quotedIdent(r));
        m_set.clear();
    }

    // The administrator's first log-in moves his stored (empty) password to his login; the
    // server checks it from then on, also for a connection made outside the program.
    void firstLogInMovesThePassword()
    {
        Workstation ws(m_set);
        QVERIFY2(ws.error.isEmpty(), qPrintable(ws.error));
        QVERIFY(mx::login::adminPasswordEmpty(ws.db()));
        const QString admin = loginOf(u"admin"_s);
        QVERIFY(loginExists(admin));
        QVERIFY(!serverAccepts(admin, admin)); // no password before the first log-in

        const mx::Outcome wrong = ws.logIn(u"admin"_s, u"guess"_s);
        QVERIFY(!wrong);
        QCOMPARE(wrong.text, u"登陆失败，验证用户和密码错误，请重新输入您的密码。"_s);
        QCOMPARE(ws.db().scalar(u"SELECT session_user"_s).toString(), Role); // still usable

        const mx::Outcome ok = ws.logIn(u"admin"_s, QString());
        QVERIFY2(ok, qPrintable(ok.text));
        QCOMPARE(ws.db().scalar(u"SELECT session_user"_s).toString(), admin);
        QVERIFY(m_admin.scalar(u"SELECT rolpassword FROM pg_authid WHERE rolname = :r"_s, {{u":r"_s, admin}})
                    .toString()
                    .startsWith(u"SCRAM-SHA-256$"_s));
        QVERIFY(serverAccepts(admin, admin));
        QVERIFY(!serverAccepts(admin, u"guess"_s));
        // Logging in again goes straight to the login.
        Workstation again(m_set);
        QVERIFY(again.logIn(u"admin"_s, QString()));
        QVERIFY(!again.logIn(u"admin"_s, u"x"_s));
    }

    // What every workstation keeps on disk reads the operator list and nothing else.
    void workstationLoginReadsOnlyTheList_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("password hashes") << u"SELECT UserPassWord FROM ZlUserInfo"_s;
        QTest::newRow("hint answers") << u"SELECT UserDaan FROM ZlUserInfo"_s;
        QTest::newRow("goods") << u"SELECT * FROM ZlSpInfo"_s;
        QTest::newRow("stock") << u"UPDATE StockInfo SET SpCount = 0"_s;
        QTest::newRow("audit flag") << u"UPDATE CKDB SET IsSH = TRUE"_s;
        QTest::newRow("rights") << u"UPDATE ZlUserModule SET CanPop = 1"_s;
        QTest::newRow("operators") << u"UPDATE ZlUserInfo SET UseState = 1"_s;
        QTest::newRow("drop table") << u"DROP TABLE ZlSpInfo"_s;
        QTest::newRow("function in public") << u"CREATE FUNCTION public.f() RETURNS int LANGUAGE sql AS 'SELECT 1'"_s;
        QTest::newRow("a login's password") << u"SELECT public.mx_set_login('admin', NULL)"_s;
        QTest::newRow("internal function") << u"SELECT public.mx_sync_login('admin', NULL)"_s;
        QTest::newRow("server program") << u"COPY (SELECT 1) TO PROGRAM 'true'"_s;
        QTest::newRow("server file") << u"SELECT pg_read_file('/etc/passwd')"_s;
    }
    void workstationLoginReadsOnlyTheList()
    {
        QFETCH(QString, sql);
        Workstation ws(m_set);
        QVERIFY2(ws.error.isEmpty(), qPrintable(ws.error));
        QCOMPARE(failsOn(ws.db(), sql), u"42501"_s);
        QCOMPARE(ws.db().scalar(u"SELECT UserName FROM ZlUserInfo WHERE UserCode = 'admin'"_s).toString(),
                 u"超级管理员"_s);
    }

    // An operator added by the administrator logs in with his own password; his login can
    // do the work of the tables but not reach secrets, rights or anyone's login.
    void operatorsLoginFollowsTheUserManager_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("password hashes") << u"SELECT UserPassWord FROM ZlUserInfo"_s;
        QTest::newRow("hint answers") << u"SELECT UserDaan FROM ZlUserInfo"_s;
        QTest::newRow("own state") << u"UPDATE ZlUserInfo SET UseState = 1"_s;
        QTest::newRow("rights rows") << u"UPDATE ZlUserModule SET CanPop = 1"_s;
        QTest::newRow("new operator") << u"INSERT INTO ZlUserInfo (UserCode) VALUES ('eve')"_s;
        QTest::newRow("company") << u"UPDATE ZlCompany SET CompanyName = 'x'"_s;
        QTest::newRow("another login") << u"SELECT public.mx_set_login('admin', NULL)"_s;
        QTest::newRow("all logins") << u"SELECT public.mx_sync_logins()"_s;
        QTest::newRow("create role") << u"CREATE ROLE mx_intruder LOGIN"_s;
        QTest::newRow("drop table") << u"DROP TABLE ZlSpInfo"_s;
        QTest::newRow("function in public") << u"CREATE FUNCTION public.f() RETURNS int LANGUAGE sql AS 'SELECT 1'"_s;
        QTest::newRow("search path") << u"ALTER DATABASE %DB% SET search_path = public"_s;
        QTest::newRow("server program") << u"COPY (SELECT 1) TO PROGRAM 'true'"_s;
        QTest::newRow("server file") << u"SELECT pg_read_file('/etc/passwd')"_s;
    }
    void operatorsLoginFollowsTheUserManager()
    {
        QFETCH(QString, sql);
        Workstation adminWs(m_set);
        QVERIFY2(adminWs.logIn(u"admin"_s, QString()), "admin");
        const mx::Outcome added = mx::operators::addOperator(adminWs.db(), bob(u"b0b.pass"_s));
        QVERIFY2(added, qPrintable(added.text));
        const QString login = loginOf(u"bob"_s);
        QVERIFY(loginExists(login));
        QVERIFY(serverAccepts(login, u"b0b.pass"_s));

        Workstation ws(m_set);
        const mx::Outcome in = ws.logIn(u"Bob"_s, u"b0b.pass"_s);
        QVERIFY2(in, qPrintable(in.text));
        QCOMPARE(ws.db().scalar(u"SELECT session_user"_s).toString(), login);
        QCOMPARE(failsOn(ws.db(), QString(sql).replace(u"%DB%"_s, m_set)), u"42501"_s);
        // The work of the tables is his.
        QCOMPARE(failsOn(ws.db(), u"INSERT INTO ZlBank (BankName) VALUES ('工行')"_s), QString());
        QCOMPARE(ws.db().scalar(u"SELECT COUNT(*) FROM ZlBank"_s).toInt(), 1);
    }

    // Password change, stop and delete reach the login.
    void passwordStopAndDeleteReachTheLogin()
    {
        Workstation adminWs(m_set);
        QVERIFY(adminWs.logIn(u"admin"_s, QString()));
        QVERIFY(mx::operators::addOperator(adminWs.db(), bob(u"first"_s)));
        const QString login = loginOf(u"bob"_s);

        Workstation ws(m_set);
        QVERIFY(ws.logIn(u"Bob"_s, u"first"_s));
        mx::Outcome o = mx::operators::changeOwnPassword(ws.db(), u"Bob"_s, u"wrong"_s, u"second"_s, u"second"_s);
        QCOMPARE(o.text, u"旧密码不正确。"_s);
        o = mx::operators::changeOwnPassword(ws.db(), u"Bob"_s, u"first"_s, u"second"_s, u"other"_s);
        QCOMPARE(o.text, u"两次输入的新密码不一致，请重新输入。"_s);
        o = mx::operators::changeOwnPassword(ws.db(), u"Bob"_s, u"first"_s, u"second"_s, u"second"_s);
        QVERIFY2(o, qPrintable(o.text));
        QVERIFY(!serverAccepts(login, u"first"_s));
        QVERIFY(serverAccepts(login, u"second"_s));

        // The hint, then a forgotten password recovered with it from the login window.
        o = mx::operators::changeHint(ws.db(), u"Bob"_s, u"second"_s, u"我的生日是多少"_s, u"0101"_s,
                                      u"我的家乡在哪里"_s, u"海边"_s);
        QVERIFY2(o, qPrintable(o.text));
        Workstation forgot(m_set);
        QVERIFY(!mx::login::checkRecovery(forgot.db(), u"Bob"_s, u"我的家乡在哪里"_s, u"山里"_s));
        QVERIFY(mx::login::checkRecovery(forgot.db(), u"Bob"_s, u"我的家乡在哪里"_s, u"海边"_s));
        o = mx::login::recoverPassword(forgot.db(), u"Bob"_s, u"我的家乡在哪里"_s, u"海边"_s, u"third"_s, u"third"_s);
        QVERIFY2(o, qPrintable(o.text));
        QVERIFY(serverAccepts(login, u"third"_s));
        QVERIFY(!serverAccepts(login, u"second"_s));

        // Stopped: the login can no longer log in, and the window says why.
        mx::operators::OperatorInput stop = bob(QString());
        stop.state = mx::operators::StateStopped;
        stop.question.clear();
        stop.answer.clear();
        o = mx::operators::editOperator(adminWs.db(), u"admin"_s, stop);
        QVERIFY2(o, qPrintable(o.text));
        QVERIFY(!loginCanLogIn(login));
        QVERIFY(!serverAccepts(login, u"third"_s));
        Workstation stopped(m_set);
        QCOMPARE(stopped.logIn(u"Bob"_s, u"third"_s).text, u"该用户已经被停用，请您联系管理员开通用户。"_s);

        o = mx::operators::deleteOperator(adminWs.db(), u"admin"_s, u"Bob"_s);
        QVERIFY2(o, qPrintable(o.text));
        QVERIFY(!loginExists(login));
    }

    // Audit flags, stock figures, balances and settled amounts change only for an operator
    // holding a right that changes them: the server refuses a new operator (own password
    // only) even outside the program, and lets him once his rights rows allow it.
    void postingNeedsItsRight_data()
    {
        QTest::addColumn<QString>("setup"); // run by the administrator first
        QTest::addColumn<QString>("sql");   // then by the operator
        const QString draft = u"INSERT INTO CKJH (BillCode, IsSH, GetedMoney) VALUES ('T1', FALSE, 0)"_s;
        const QString audited = u"INSERT INTO CKJH (BillCode, IsSH) VALUES ('T1', TRUE)"_s;
        const QString stock = u"INSERT INTO StockInfo (SpCode, SpCount, SpMoney) VALUES ('G1', 5, 50)"_s;
        QTest::newRow("audit a bill") << draft << u"UPDATE CKJH SET IsSH = TRUE WHERE BillCode = 'T1'"_s;
        QTest::newRow("add an audited bill") << QString() << u"INSERT INTO CKJH (BillCode, IsSH) VALUES ('T2', TRUE)"_s;
        QTest::newRow("un-audit") << audited << u"UPDATE CKJH SET IsSH = FALSE WHERE BillCode = 'T1'"_s;
        QTest::newRow("delete an audited bill") << audited << u"DELETE FROM CKJH WHERE BillCode = 'T1'"_s;
        QTest::newRow("settled amount") << draft << u"UPDATE CKJH SET GetedMoney = 10 WHERE BillCode = 'T1'"_s;
        QTest::newRow("stock figure") << stock << u"UPDATE StockInfo SET SpCount = 50"_s;
        QTest::newRow("new stock row") << QString() << u"INSERT INTO StockInfo (SpCode, SpCount) VALUES ('G2', 5)"_s;
        QTest::newRow("stock row deleted") << stock << u"DELETE FROM StockInfo"_s;
        QTest::newRow("stock emptied") << stock << u"TRUNCATE StockInfo"_s;
        QTest::newRow("partner balance") << u"INSERT INTO ZlCustom (CusCode) VALUES ('C1')"_s
                                         << u"UPDATE ZlCustom SET YsMoney = 100"_s;
        QTest::newRow("partner with a balance") << QString()
                                                << u"INSERT INTO ZlCustom (CusCode, YfMoney) VALUES ('C2', 100)"_s;
        QTest::newRow("bank balance") << u"INSERT INTO ZlBank (BankName) VALUES ('工行')"_s
                                      << u"UPDATE ZlBank SET BankMoney = 100"_s;
    }
    void postingNeedsItsRight()
    {
        QFETCH(QString, setup);
        QFETCH(QString, sql);
        Workstation adminWs(m_set);
        QVERIFY(adminWs.logIn(u"admin"_s, QString()));
        QVERIFY(mx::operators::addOperator(adminWs.db(), bob(u"b0b"_s)));
        if (!setup.isEmpty())
            QCOMPARE(failsOn(adminWs.db(), setup), QString());
        Workstation ws(m_set);
        QVERIFY(ws.logIn(u"Bob"_s, u"b0b"_s));
        QCOMPARE(failsOn(ws.db(), sql), u"42501"_s);
        // Nothing else is refused him: a draft bill and a partner without balance are his, and
        // so are a bill's other columns and a stock row's name.
        QCOMPARE(failsOn(ws.db(), u"INSERT INTO CKJH (BillCode, IsSH) VALUES ('D1', FALSE)"_s), QString());
        QCOMPARE(failsOn(ws.db(), u"UPDATE CKJH SET OperMan = '乙' WHERE BillCode = 'D1'"_s), QString());
        QCOMPARE(failsOn(ws.db(), u"INSERT INTO ZlCustom (CusCode) VALUES ('C9')"_s), QString());
        QCOMPARE(failsOn(adminWs.db(), u"INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (9, 'G9', 3)"_s),
                 QString());
        QCOMPARE(failsOn(ws.db(), u"UPDATE StockInfo SET SpName = '新名' WHERE SpCode = 'G9'"_s), QString());
        QCOMPARE(failsOn(ws.db(), u"DELETE FROM StockInfo WHERE SpCode = 'G9' AND SpCount = 0"_s), QString());
        // The purchase receipt's menu item with its 审核 and 去审 rights: now he may.
        adminWs.db().exec(u"UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = 'Bob' AND (ModuleEnName = 'mmCKJH' "
                          u"OR UpKey = (SELECT MainKey FROM ZlUserModule WHERE UserCode = 'Bob' AND ModuleEnName = "
                          u"'mmCKJH'))"_s);
        QCOMPARE(failsOn(ws.db(), sql), QString());
    }

    // The program's own work passes the guards: demonstration data, written and audited
    // through the services by the administrator logged in as himself.
    void programWorkPassesTheGuards()
    {
        Workstation ws(m_set);
        QVERIFY2(ws.error.isEmpty(), qPrintable(ws.error));
        ws.db().close();
        const mx::test::CliRun r = mx::test::runCli({u"--app-dir"_s, ws.params.AppPath, u"--account-set"_s, m_set,
                                                     u"--operator"_s, u"admin"_s, u"demo-data"_s});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        mx::Database check(u"guarded"_s);
        QString err;
        QVERIFY(check.openServer(mx::test::pgConfig(), m_set, &err));
        QVERIFY(check.scalar(u"SELECT COUNT(*) FROM StockInfo WHERE SpCount <> 0"_s).toInt() > 0);
        QVERIFY(check.scalar(u"SELECT COUNT(*) FROM CKJH WHERE IsSH"_s).toInt() > 0);
    }

    // The administrator's login backs the set up and restores it: the rows come back, the
    // operators keep their logins and passwords (the hashes never leave the server).
    void backupAndRestoreAsTheAdministrator()
    {
        Workstation adminWs(m_set);
        QVERIFY(adminWs.logIn(u"admin"_s, QString()));
        QVERIFY(mx::operators::addOperator(adminWs.db(), bob(u"b0b"_s)));
        adminWs.db().exec(u"INSERT INTO ZlBank (BankName) VALUES ('工行')"_s);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"set.dump"_s);
        mx::Outcome o = mx::maintenance::backupServerAccountSet(adminWs.db(), file);
        QVERIFY2(o, qPrintable(o.text));
        adminWs.db().exec(u"DELETE FROM ZlBank"_s);
        o = mx::maintenance::restoreServerAccountSet(adminWs.db(), file, dir.path(), QDateTime::currentDateTime());
        QVERIFY2(o, qPrintable(o.text));
        QCOMPARE(adminWs.db().scalar(u"SELECT COUNT(*) FROM ZlBank"_s).toInt(), 1);
        QVERIFY(serverAccepts(loginOf(u"bob"_s), u"b0b"_s));
        Workstation ws(m_set);
        QVERIFY(ws.logIn(u"Bob"_s, u"b0b"_s));
    }

    // An account set made before packing units: `server init` adds the table and the lines'
    // columns as the owner role, and an operator with no more than his own password keeps
    // packing units and enters a bill line in one from his workstation.
    void operatorUsesPackingUnitsOfAnUpgradedSet()
    {
        {
            mx::Database older(u"olderpacks"_s);
            QString err;
            QVERIFY2(older.openServer(mx::test::pgConfig(), m_set, &err), qPrintable(err));
            older.exec(u"DROP TABLE SpPack"_s);
            for (const auto &t : mx::schema::accountSetTables())
                if (t.name.endsWith(u"_2"_s) && t.column(mx::schema::PackUnitColumn))
                    older.exec(u"ALTER TABLE "_s + t.name + u" DROP COLUMN PackDw, DROP COLUMN PackQty"_s);
        }
        QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, RolePassword));
        mx::Database check(u"packowner"_s);
        QString err;
        QVERIFY(check.openServer(mx::test::pgConfig(), m_set, &err));
        QCOMPARE(check.scalar(u"SELECT tableowner FROM pg_tables WHERE tablename = 'sppack'"_s).toString(),
                 mx::server::ownerRoleName(Role));

        Workstation adminWs(m_set);
        QVERIFY(adminWs.logIn(u"admin"_s, QString()));
        QVERIFY(mx::operators::addOperator(adminWs.db(), bob(u"b0b"_s)));
        Workstation ws(m_set);
        QVERIFY2(ws.error.isEmpty(), qPrintable(ws.error));
        QVERIFY(ws.logIn(u"Bob"_s, u"b0b"_s));
        QCOMPARE(failsOn(ws.db(), u"INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, SpState) VALUES ('B1', '矿泉水', '瓶', "
                                  u"'启用')"_s),
                 QString());
        const mx::Outcome pack = mx::masterdata::savePack(ws.db(), {0, u"B1"_s, u"箱"_s, u"24"_s, u"6901234567892"_s, {}, {}});
        QVERIFY2(pack, qPrintable(pack.text));
        mx::bills::GoodsForLine g;
        QVERIFY(mx::bills::goodsForScan(ws.db(), u"6901234567892"_s, &g));
        QCOMPARE(g.PackDw, u"箱"_s);
        QCOMPARE(failsOn(ws.db(), u"INSERT INTO ZlCKInfo (CKName) VALUES ('总仓')"_s), QString());
        const int w = ws.db().scalar(u"SELECT ID FROM ZlCKInfo"_s).toInt();
        const mx::bills::BillType &t = *mx::bills::findBillType(u"SPRK"_s);
        mx::bills::BillService service(ws.db(), ws.params);
        mx::bills::BillDraft d;
        QVERIFY(service.newBill(t, &d));
        d.person = u"鲍勃"_s;
        d.warehouse = mx::DisplayText(w, u"总仓"_s);
        mx::bills::BillLine l;
        l.SpCode = u"B1"_s;
        l.SpName = u"矿泉水"_s;
        l.SpDw = u"瓶"_s;
        l.SpQty = u"48"_s;
        l.SpPrice = u"0"_s;
        l.SpMoney = u"0"_s;
        l.PackDw = u"箱"_s;
        l.PackQty = u"2"_s;
        d.lines = {l};
        const mx::Outcome saved = service.saveNew(t, d);
        QVERIFY2(saved, qPrintable(saved.text));
        QCOMPARE(mx::Money::fromVariant(ws.db().scalar(u"SELECT SpQty FROM SPRK_2 WHERE PackDw = '箱'"_s)),
                 mx::Money::fromInt(48));
        // The unit is in use now: his delete is refused with the reason.
        const int id = ws.db().scalar(u"SELECT ID FROM SpPack"_s).toInt();
        QCOMPARE(mx::masterdata::deletePack(ws.db(), id).text,
                 mx::masterdata::texts::PackInUseDelete.arg(u"箱"_s, d.BillCode));
    }

    // An account set of an earlier version: its operators' stored passwords (hashed or
    // still in clear text) become their logins' at their first log-in after `server init`.
    void existingPasswordsMigrate()
    {
        // The set as an earlier setup left it: rows written directly, no logins yet.
        mx::Database set(u"older"_s);
        QString err;
        QVERIFY2(set.openServer(mx::test::pgConfig(), m_set, &err), qPrintable(err));
        set.exec(u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, UserWenTi, UserDaan) "
                 u"VALUES ('carl', '卡尔', 'clear1', 1, '', ''), ('dora', '朵拉', :h, 1, '', '')"_s,
                 {{u":h"_s, mx::password::hash(u"hashed2"_s)}});
        set.close();
        QVERIFY(mx::server::initServer(mx::test::pgConfig(), Role, QString()));
        for (const auto &[code, pwd] : {std::pair{u"carl"_s, u"clear1"_s}, std::pair{u"dora"_s, u"hashed2"_s}}) {
            QVERIFY(loginExists(loginOf(code)));
            Workstation ws(m_set);
            QVERIFY(!ws.logIn(code, u"nope"_s));
            const mx::Outcome o = ws.logIn(code, pwd);
            QVERIFY2(o, qPrintable(code + u": "_s + o.text));
            QVERIFY(serverAccepts(loginOf(code), pwd));
        }
        // No clear text is left in the table.
        QCOMPARE(m_admin.scalar(u"SELECT 1"_s).toInt(), 1);
        mx::Database check(u"check"_s);
        QVERIFY(check.openServer(mx::test::pgConfig(), m_set, &err));
        QCOMPARE(check.scalar(u"SELECT COUNT(*) FROM ZlUserInfo WHERE UserPassWord NOT LIKE 'pbkdf2-sha256$%'"_s).toInt(),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestOperatorLogin)
#include "test_operatorlogin.moc"
