// mxstock-cli as a user runs it: the built program against a throwaway application folder.
// Stand-alone cases run on the SQLite pass, server cases on the PostgreSQL pass.
#include "core/data/accountsetstore.h"
#include "core/data/helpers.h"
#include "core/data/passwordhash.h"
#include "tests/support/clirun.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Run = mx::test::CliRun;

// With setPassword false the option holds std::nullopt rather than an empty string, which is how
// the standard-input cases leave the password to the typed input. With the defaults, an empty
// password is passed, as the admin row of login uses.
Run cli(const QStringList &args, const QString &password = QString(), bool setPassword = true,
        const QByteArray &input = {}, const QProcessEnvironment &extra = {})
{
    mx::test::CliOptions o;
    o.password = setPassword ? std::optional<QString>(password) : std::nullopt;
    o.input = input;
    o.extra = extra;
    return mx::test::runCli(args, o);
}

// The file-based cases skip unless this is true, and the server cases skip when it is true.
bool standAlone()
{
    return mx::test::testEdition() == mx::Edition::Access;
}

// The operator's password is stored as a hash. Every row of ZlFunModule is copied for the operator
// with CanPop 0, so a new operator lists every module but has no right until a test sets CanPop to
// 1. A useState of 0 makes the stopped operator.
void addOperator(mx::Database &db, const QString &code, const QString &password, int useState)
{
    db.exec(u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState) VALUES (:c, :n, :p, :s)"_s,
            {{u":c"_s, code}, {u":n"_s, QString(u"操作员"_s + code)}, {u":p"_s, mx::password::hash(password)},
             {u":s"_s, useState}});
    db.exec(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
            u"SELECT :c, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, 0 FROM ZlFunModule"_s,
            {{u":c"_s, code}});
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    // version must print exactly the full version string and exit 0. Each malformed command line
    // must exit 2 and mention usage on standard error.
    void versionAndUsage()
    {
        const Run v = cli({u"version"_s});
        QCOMPARE(v.code, 0);
        QCOMPARE(v.out, mx::GetFullVersion());
        // The list covers no command, an unknown command, an unknown option, a missing name, an
        // extra argument, an unknown option with a value, and --password, which is refused like
        // any other unknown option.
        for (const QStringList &bad :
             {QStringList{}, QStringList{u"nonsense"_s}, QStringList{u"--bogus"_s, u"x"_s, u"version"_s},
              QStringList{u"account-set"_s, u"create"_s}, QStringList{u"version"_s, u"extra"_s},
              QStringList{u"account-set"_s, u"create"_s, u"x"_s, u"--colour"_s, u"red"_s},
              // A password is never an argument (every local user sees it).
              QStringList{u"account-set"_s, u"create"_s, u"x"_s, u"--password"_s, u"p"_s}}) {
            const Run r = cli(bad);
            QVERIFY2(r.code == 2, qPrintable(bad.join(u' ')));
            QVERIFY(r.err.contains(u"usage"_s));
        }
    }

    // The account set's password comes from the environment or standard input, never
    // from the command line.
    void createStandAlone_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("password");
        // The standard-input row types " p@ss " with spaces and a newline, and yet the stored
        // password must verify as "p@ss", so the input is trimmed. The last row supplies neither
        // source and expects the default password.
        QTest::newRow("environment") << u"p@ss"_s << QByteArray() << u"p@ss"_s;
        QTest::newRow("standard input") << QString() << QByteArray(" p@ss \n") << u"p@ss"_s;
        QTest::newRow("nothing: the default")
            << QString() << QByteArray() << QString(mx::accountset::DefaultAccountSetPassword);
    }
    void createStandAlone()
    {
        QFETCH(QString, variable);
        QFETCH(QByteArray, input);
        QFETCH(QString, password);
        if (!standAlone())
            QSKIP("stand-alone case");
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const QString app = set.appPath();
        QProcessEnvironment env;
        if (!variable.isEmpty())
            env.insert(u"MXSTOCK_ACCOUNT_SET_PASSWORD"_s, variable);
        const Run r = cli({u"--app-dir"_s, app, u"account-set"_s, u"create"_s, u"财务2024"_s, u"--note"_s, u"新公司"_s},
                          {}, true, input, env);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, u"建立账套成功。"_s);
        // Standard error must never echo the password, whichever source supplied it.
        QVERIFY(!r.err.contains(u"p@ss"_s));
        // The account set is created as a file named after it, with the .MDB extension, under data
        // in the application folder.
        QVERIFY(QFile::exists(app + u"data/财务2024.MDB"_s));
        {
            mx::Database list(u"list"_s);
            QString err;
            QVERIFY(list.openFile(app + u"data/MultiDB.MDB"_s, &err));
            // The list keeps a hash, so the password is checked with verify rather than compared
            // as text.
            QSqlQuery q = list.exec(u"SELECT DBPwd, DBNote FROM MultiDBTable WHERE DBName = '财务2024'"_s);
            QVERIFY(q.next());
            QVERIFY(mx::password::verify(password, q.value(0).toString()));
            QCOMPARE(q.value(1).toString(), u"新公司"_s);
        }
        // The new account set is usable by a command that logs in.
        const Run c = cli({u"--app-dir"_s, app, u"--account-set"_s, u"财务2024"_s, u"compact"_s});
        QVERIFY2(c.code == 0, qPrintable(c.err));
    }

    // The template and the list are never an account set, on either edition.
    void reservedNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        // MULTIDB differs only in case from the list file MultiDB, so the reserved-name check
        // ignores case. The refusal exits 1 and quotes the name back.
        QTest::newRow("template") << u"mxSale"_s;
        QTest::newRow("list, other case") << u"MULTIDB"_s;
    }
    void reservedNamesAreRefused()
    {
        QFETCH(QString, name);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const Run r = cli({u"--app-dir"_s, set.appPath(), u"--account-set"_s, name, u"compact"_s});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"“"_s + name + u"”是系统保留的名称，不能作为账套使用。"_s);
    }

    // The command prints the service's refusal and fails; every refused name is a row of
    // the account-set service's own test.
    void createRefusal()
    {
        // A name with a path separator or ".." is refused before anything is written.
        const QString name = u"../x"_s;
        const QString text = u"账套名称不合法，不能含有路径符号或“..”。"_s;
        if (!standAlone())
            QSKIP("stand-alone case");
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // Taking the data folder's file list first and comparing it afterwards proves that the
        // refused create left no file behind. The next check also rules out x.MDB in the
        // application folder itself.
        const QStringList before = QDir(set.appPath() + u"data"_s).entryList(QDir::Files);
        const Run r = cli({u"--app-dir"_s, set.appPath(), u"account-set"_s, u"create"_s, name});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, text);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(QDir(set.appPath() + u"data"_s).entryList(QDir::Files), before);
        QVERIFY(!QFile::exists(set.appPath() + u"x.MDB"_s));
    }

    void login_data()
    {
        QTest::addColumn<QString>("operatorCode");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // admin logs in with an empty password. op1 has every module but no CanPop, so it gets "no
        // right". op2 is given CanPop on one module, and that is enough for compact. stop has
        // UseState 0 and is refused as stopped even with the right password.
        QTest::newRow("admin, empty password") << u"admin"_s << u""_s << 0 << u"系统维护成功，请重新启动本软件。"_s;
        QTest::newRow("wrong password") << u"admin"_s << u"x"_s << 1 << u"登陆失败，验证用户和密码错误，请重新输入您的密码。"_s;
        QTest::newRow("unknown operator") << u"nobody"_s << u""_s << 1 << u"此用户编码不存在。"_s;
        QTest::newRow("stopped operator") << u"stop"_s << u"pw"_s << 1 << u"该用户已经被停用，请您联系管理员开通用户。"_s;
        QTest::newRow("no right") << u"op1"_s << u"pw"_s << 1 << u"没有分配此权限。"_s;
        QTest::newRow("with right") << u"op2"_s << u"pw"_s << 0 << u"系统维护成功，请重新启动本软件。"_s;
    }

    void login()
    {
        QFETCH(QString, operatorCode);
        QFETCH(QString, password);
        QFETCH(int, code);
        QFETCH(QString, text);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addOperator(set.db(), u"stop"_s, u"pw"_s, 0);
        addOperator(set.db(), u"op1"_s, u"pw"_s, 1);
        addOperator(set.db(), u"op2"_s, u"pw"_s, 1);
        // Only this one module row is enabled for op2, so the success of op2 and the refusal of
        // op1 show which module right compact requires.
        set.db().exec(u"UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = 'op2' AND ModuleEnName = 'mmReBuildData'"_s);
        const Run r = cli({u"--app-dir"_s, set.appPath(), u"--account-set"_s, set.params().CurDBName,
                           u"--operator"_s, operatorCode, u"compact"_s},
                          password);
        QCOMPARE(r.code, code);
        // Success text is expected on standard output, and any refusal on standard error.
        QCOMPARE(code == 0 ? r.out : r.err, text);
    }

    void passwordFromStandardInput()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addOperator(set.db(), u"op2"_s, u"s3cret"_s, 1);
        set.db().exec(u"UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = 'op2'"_s);
        const QStringList args{u"--app-dir"_s, set.appPath(), u"--account-set"_s, set.params().CurDBName,
                               u"--operator"_s, u"op2"_s, u"compact"_s};
        // No password is given to the helper, so it is typed on standard input followed by a
        // newline. The typed password must not appear in either output, and a wrong typed password
        // exits 1.
        const Run ok = cli(args, {}, false, "s3cret\n");
        QVERIFY2(ok.code == 0, qPrintable(ok.err));
        QVERIFY(!ok.out.contains(u"s3cret"_s) && !ok.err.contains(u"s3cret"_s));
        QCOMPARE(cli(args, {}, false, "wrong\n").code, 1);
    }

    void missingAccountSet()
    {
        if (!standAlone())
            QSKIP("stand-alone case");
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const Run r = cli({u"--app-dir"_s, set.appPath(), u"--account-set"_s, u"不存在"_s, u"compact"_s});
        QCOMPARE(r.code, 1);
        // Only the start of the message is fixed, and the text after it is not checked.
        QVERIFY(r.err.startsWith(u"账套文件不存在"_s));
    }

    void createOnServer()
    {
        if (standAlone())
            QSKIP("server case");
        mx::test::TestAccountSet set; // a server, and an application folder that names it
        MX_REQUIRE_ACCOUNT_SET(set);
        // Twelve hex characters of a random UUID keep these database names apart from those of
        // other runs. The scope guard drops both databases with FORCE when the function returns,
        // including when a QVERIFY fails part-way.
        const QString stamp = QUuid::createUuid().toString(QUuid::Id128).left(12);
        const QStringList names{u"mxcli_a_"_s + stamp, u"财务_"_s + stamp};
        const auto cleanup = qScopeGuard([&] {
            mx::Database admin(u"cleanup"_s);
            QString err;
            if (admin.openServer(mx::test::pgConfig(), u"postgres"_s, &err))
                for (const QString &n : names)
                    admin.exec(u"DROP DATABASE IF EXISTS \""_s + n + u"\" WITH (FORCE)"_s);
        });
        // Two creators at the same moment (also creating the list database when missing).
        QProcess p[2];
        // Both processes are started before either is waited on, so the two creates really
        // overlap, including the creation of the list database when it is missing.
        for (int i = 0; i < 2; ++i) {
            p[i].start(qEnvironmentVariable("MX_APP_DIR") + u"/mxstock-cli"_s,
                       {u"--app-dir"_s, set.appPath(), u"account-set"_s, u"create"_s, names[i], u"--server"_s,
                        u"--note"_s, u"服务器"_s});
            p[i].closeWriteChannel(); // no password typed: the default one
        }
        for (auto &proc : p) {
            // Each creator gets two minutes, and a failure reports that process's standard error.
            QVERIFY(proc.waitForFinished(120000));
            QVERIFY2(proc.exitCode() == 0, proc.readAllStandardError().constData());
            QCOMPARE(QString::fromUtf8(proc.readAllStandardOutput()).trimmed(), u"建立账套成功。"_s);
        }
        mx::Database list(u"list"_s);
        QString err;
        QVERIFY2(list.openServer(mx::test::pgConfig(), mx::accountset::ServerListDatabase, &err), qPrintable(err));
        for (const QString &n : names) {
            QSqlQuery q = list.exec(u"SELECT DBPwd, DBNote FROM MultiDBTable WHERE DBName = :n"_s, {{u":n"_s, n}});
            QVERIFY(q.next());
            QVERIFY(mx::password::verify(mx::accountset::DefaultAccountSetPassword, q.value(0).toString()));
            QCOMPARE(q.value(1).toString(), u"服务器"_s);
            mx::Database db(u"new"_s);
            QVERIFY2(db.openServer(mx::test::pgConfig(), n, &err), qPrintable(err));
            // A new server account set must have an active admin and a module table with more than
            // a hundred rows, which shows it was filled from the template and not left empty.
            QCOMPARE(db.scalar(u"SELECT UseState FROM ZlUserInfo WHERE UserCode = 'admin'"_s).toInt(), 1);
            QVERIFY(db.scalar(u"SELECT COUNT(*) FROM ZlFunModule"_s).toInt() > 100);
        }
        // Taken names are refused, the existing database untouched.
        const Run again = cli({u"--app-dir"_s, set.appPath(), u"account-set"_s, u"create"_s, names[0], u"--server"_s});
        QCOMPARE(again.code, 1);
        QCOMPARE(again.err, u"该账套已存在，请重新输入。"_s);
        // The refused second create leaves exactly one list row for the name, so no duplicate was
        // added.
        QCOMPARE(list.scalar(u"SELECT COUNT(*) FROM MultiDBTable WHERE DBName = :n"_s, {{u":n"_s, names[0]}}).toInt(), 1);
        const Run bad = cli({u"--app-dir"_s, set.appPath(), u"account-set"_s, u"create"_s, u"a/b"_s, u"--server"_s});
        QCOMPARE(bad.code, 1);
        QCOMPARE(bad.err, u"账套名称不合法，不能含有路径符号或“..”。"_s);
        // The list rows are removed here, because the scope guard drops only the two databases.
        list.exec(u"DELETE FROM MultiDBTable WHERE DBName IN (:a, :b)"_s, {{u":a"_s, names[0]}, {u":b"_s, names[1]}});
    }

    void serverUnreachable()
    {
        if (standAlone())
            QSKIP("server case");
        QTemporaryDir dir;
        QFile ini(dir.path() + u"/SysSet.ini"_s);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Servercfg]\nServerIP=127.0.0.1\nServerPort=1\nLoginNetName=postgres\n");
        ini.close();
        const Run r = cli({u"--app-dir"_s, dir.path(), u"account-set"_s, u"create"_s, u"x"_s, u"--server"_s});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.startsWith(u"连接到远程服务器失败，请正确配置服务器信息。"_s));
        // The refusal names the server it tried and the settings file it read.
        QVERIFY2(r.err.contains(u"服务器 127.0.0.1:1，用户 postgres"_s), qPrintable(r.err));
        QVERIFY2(r.err.contains(u"设置文件："_s + QDir(dir.path()).filePath(u"SysSet.ini"_s)), qPrintable(r.err));
    }

    // The setup commands come first on a new installation: without a server in SysSet.ini
    // they say which file they read, instead of trying a server nobody named.
    void setupNeedsAServer_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("server init") << QStringList{u"server"_s, u"init"_s};
        QTest::newRow("account set") << QStringList{u"account-set"_s, u"create"_s, u"x"_s, u"--server"_s};
    }
    void setupNeedsAServer()
    {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        QFile ini(dir.path() + u"/SysSet.ini"_s);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The file has a [SysSet] section but no [Servercfg] section, so both commands must stop
        // before any connection attempt. They name the settings file they read in the message.
        ini.write("[SysSet]\nDBType=929\n");
        ini.close();
        const Run r = cli(QStringList{u"--app-dir"_s, dir.path()} + args);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"设置文件 %1 中没有服务器地址（[Servercfg] ServerIP）。请先在本机程序的“服务器连接设置”中填写服务器、"
                        u"端口和登录角色，再运行此命令。"_s.arg(QDir(dir.path()).filePath(u"SysSet.ini"_s)));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
