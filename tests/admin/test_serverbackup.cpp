// Backup and restore of a network-edition account set through mxstock-cli, logged in as
// the ordinary login role: pg_dump archives checked before they count, a safety dump before
// a restore, and a refused or failed restore leaves the data as they were.
#include "core/admin/operatorlogin.h"
#include "core/admin/serverbackup.h"
#include "core/data/accountsetstore.h"
#include "core/data/inifile.h"
#include "core/data/schema.h"
#include "core/data/serversetup.h"
#include "core/data/settings.h"
#include "tests/support/clirun.h"
#include "tests/support/testaccountset.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QUuid>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

const QString Role = u"mxstock"_s;
const QString Owner = u"mxstock_owner"_s;
const QString RestoreFailed = u"数据恢复失败，可能数据文件已经被占用，请稍后再试。"_s;

// /proc/<pid>/stat: "pid (comm) state ppid ...".
QByteArray procStat(qint64 pid)
{
    QFile f(u"/proc/%1/stat"_s.arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Alive and not a zombie.
bool running(qint64 pid)
{
    const QByteArray s = procStat(pid);
    const qsizetype close = s.lastIndexOf(')');
    return close > 0 && close + 2 < s.size() && s.at(close + 2) != 'Z' && s.at(close + 2) != 'X';
}

// A running child of `parent` with the program name `name` and `argument` on its command
// line; 0 when there is none.
qint64 childNamed(qint64 parent, const QByteArray &name, const QByteArray &argument)
{
    QFile children(u"/proc/%1/task/%1/children"_s.arg(parent));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &entry : children.readAll().split(' ')) {
        const qint64 pid = entry.trimmed().toLongLong();
        const QByteArray s = procStat(pid);
        const qsizetype open = s.indexOf('('), close = s.lastIndexOf(')');
        if (pid <= 0 || open < 0 || close < open || s.mid(open + 1, close - open - 1) != name || !running(pid))
            continue;
        QFile cmdline(u"/proc/%1/cmdline"_s.arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(argument))
            return pid;
    }
    return 0;
}

} // namespace

class TestServerBackup : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_app;
    QString m_name;
    mx::ServerConfig m_role;

    mx::test::CliRun cli(const QStringList &args)
    {
        return mx::test::runCli(QStringList{u"--app-dir"_s, m_app, u"--account-set"_s, m_name} + args);
    }

    // The administrator's own login, as the program logs him in (his password is empty).
    std::unique_ptr<mx::Database> open()
    {
        auto db = std::make_unique<mx::Database>(u"check"_s);
        QString err;
        if (!db->openServer(m_role, m_name, &err))
            qWarning() << err;
        else if (!mx::operatorlogin::logInAs(*db, u"admin"_s, QString()))
            qWarning() << "the administrator's login was refused";
        return db;
    }

    QStringList banks()
    {
        auto db = open();
        QStringList out;
        QSqlQuery q = db->exec(u"SELECT BankName FROM ZlBank ORDER BY iID"_s);
        while (mx::Database::next(q))
            out << q.value(0).toString();
        return out;
    }

    void setBanks(const QStringList &names)
    {
        auto db = open();
        db->exec(u"DELETE FROM ZlBank"_s);
        for (const QString &n : names)
            db->exec(u"INSERT INTO ZlBank (BankName) VALUES (:n)"_s, {{u":n"_s, n}});
    }

    QStringList backupFolder() { return QDir(m_app + u"Backup"_s).entryList(QDir::Files); }

private slots:
    void initTestCase()
    {
        if (mx::test::testEdition() != mx::Edition::Server)
            QSKIP("network edition cases");
        if (!mx::test::pgAvailable() && qEnvironmentVariableIsEmpty("MX_TEST_REQUIRE_PG"))
            QSKIP("no PostgreSQL test server (run ./test)");
        mx::Outcome o = mx::server::initServer(mx::test::pgConfig(), Role, QString());
        QVERIFY2(o, qPrintable(o.text));
        m_name = u"mxbk_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
        o = mx::accountset::createServerAccountSet(mx::test::pgConfig(), Role, m_name, u"pw"_s, QString());
        QVERIFY2(o, qPrintable(o.text));
        // A workstation's folder: the network edition, the server, the login role.
        m_app = m_dir.path() + u'/';
        QVERIFY(QDir().mkpath(m_app + u"Backup"_s));
        QVERIFY(QDir().mkpath(m_app + u"data"_s));
        m_role = mx::test::pgConfig();
        m_role.user = Role;
        QVERIFY(mx::sysset::writeServerConfig(m_app, 2, m_role));
        QVERIFY(mx::IniFile::writeValue(mx::sysset::path(m_app), u"SysSet"_s, u"DBType"_s, u"929"_s));
    }

    void cleanupTestCase()
    {
        if (m_name.isEmpty())
            return;
        mx::Database admin(u"drop"_s);
        QString err;
        if (admin.openServer(mx::test::pgConfig(), u"postgres"_s, &err))
            admin.exec(u"DROP DATABASE IF EXISTS "_s + m_name + u" WITH (FORCE)"_s);
    }

    void roundTripWithSafetyDump()
    {
        setBanks({u"备份前"_s, u"工行"_s});
        const QString chosen = m_dir.filePath(u"周一"_s);
        const mx::test::CliRun b = cli({u"backup"_s, chosen});
        QVERIFY2(b.code == 0, qPrintable(b.err));
        QCOMPARE(b.out, u"已成功备份当前账套。"_s);
        const QString dump = chosen + u".dump"_s;
        QVERIFY(mx::maintenance::isServerDump(dump));
        const mx::test::CliRun v = cli({u"backup"_s, dump, u"--verify"_s});
        QCOMPARE(v.out, u"备份文件校验通过。"_s);
        // An existing file is never overwritten.
        const mx::test::CliRun again = cli({u"backup"_s, dump});
        QCOMPARE(again.code, 1);
        QCOMPARE(again.err, u"数据备份失败，可能指定目录下已存在相同文件名的数据文件。"_s);

        setBanks({u"备份后"_s});
        const QStringList before = backupFolder();
        const mx::test::CliRun r = cli({u"restore"_s, dump});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.endsWith(u"数据恢复成功，请重新启动本软件。"_s));
        QCOMPARE(banks(), (QStringList{u"备份前"_s, u"工行"_s}));
        // The tables stay the owner role's, and the operators keep working in them.
        auto db = open();
        QCOMPARE(db->scalar(u"SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public' AND tableowner <> :r"_s,
                            {{u":r"_s, Owner}})
                     .toInt(),
                 0);
        db->exec(u"INSERT INTO ZlBank (BankName) VALUES ('新')"_s);
        db.reset();

        // The safety dump holds what was there before, and restores it.
        QStringList added = backupFolder();
        for (const QString &f : before)
            added.removeAll(f);
        QCOMPARE(added.size(), 1);
        QVERIFY(added[0].startsWith(u"恢复前 "_s) && added[0].endsWith(u".dump"_s));
        QVERIFY(r.out.contains(added[0]));
        const QString safety = m_app + u"Backup/"_s + added[0];
        QVERIFY(mx::maintenance::verifyServerDump(safety));
        QThread::sleep(1); // the next safety dump gets another second in its name
        const mx::test::CliRun back = cli({u"restore"_s, safety});
        QVERIFY2(back.code == 0, qPrintable(back.err));
        QCOMPARE(banks(), QStringList{u"备份后"_s});
    }

    // A second restore within the same second (a retry right after a crash, a script)
    // keeps the first safety dump and takes the next free name instead of failing on it.
    void restoresInOneSecondKeepEverySafetyDump()
    {
        const QString dump = m_dir.filePath(u"同秒.dump"_s);
        QVERIFY(cli({u"backup"_s, dump}).code == 0);
        const QDateTime when(QDate(2024, 3, 5), QTime(10, 20, 30));
        QStringList copies;
        auto db = open();
        for (int i = 0; i < 2; ++i) {
            QString safety;
            const mx::Outcome o =
                mx::maintenance::restoreServerAccountSet(*db, dump, m_app + u"Backup"_s, when, &safety);
            QVERIFY2(o.ok, qPrintable(o.text));
            QVERIFY(mx::maintenance::verifyServerDump(safety));
            copies << QFileInfo(safety).fileName();
        }
        QCOMPARE(copies, (QStringList{u"恢复前 2024-03-05 10_20_30.dump"_s, u"恢复前 2024-03-05 10_20_30 (2).dump"_s}));
    }

    void refusedRestoreChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("no contents") << u"head"_s << u"数据恢复失败，所选文件不是有效的账套备份："_s;
        // The contents read well; the restore breaks off in the data and is rolled back.
        QTest::newRow("cut in the data") << u"tail"_s << u"数据恢复失败，"_s;
        QTest::newRow("not a dump") << u"sqlite"_s
                                    << u"数据恢复失败，所选文件不是有效的账套备份：不是 pg_dump 备份文件。"_s;
        QTest::newRow("other clients") << u"busy"_s << RestoreFailed;
        QTest::newRow("missing") << u"missing"_s << u"源文件不存在。"_s;
    }
    void refusedRestoreChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        setBanks({u"原样"_s});
        const QString good = m_dir.filePath(u"good-"_s + kind + u".dump"_s);
        QCOMPARE(cli({u"backup"_s, good}).code, 0);
        setBanks({u"现在"_s});
        QString file = good;
        std::unique_ptr<mx::Database> other;
        if (kind == u"head"_s || kind == u"tail"_s) {
            QFile f(good);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            file = m_dir.filePath(u"cut-"_s + kind + u".dump"_s);
            QFile cut(file);
            QVERIFY(cut.open(QIODevice::WriteOnly));
            cut.write(bytes.left(kind == u"head"_s ? 200 : bytes.size() - 64));
        } else if (kind == u"sqlite"_s) {
            file = qEnvironmentVariable("MX_APP_DIR") + u"/data/mxSale.MDB"_s;
        } else if (kind == u"busy"_s) {
            other = open(); // another client working in the account set
        } else {
            file = m_dir.filePath(u"nothing.dump"_s);
        }
        const QStringList before = backupFolder();
        const mx::test::CliRun r = cli({u"restore"_s, file});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(text), qPrintable(r.err));
        other.reset();
        QCOMPARE(banks(), QStringList{u"现在"_s});
        QCOMPARE(backupFolder(), before);
    }

    // An archive that carries code besides the rows (a trigger that would empty the stock at
    // the next audit, its function) is refused before anything changes.
    void archiveWithCodeIsRefused()
    {
        setBanks({u"原样"_s});
        mx::Database admin(u"plant"_s);
        QString err;
        QVERIFY2(admin.openServer(mx::test::pgConfig(), m_name, &err), qPrintable(err));
        admin.exec(u"CREATE FUNCTION public.mx_wipe() RETURNS trigger LANGUAGE plpgsql AS "
                   u"'BEGIN DELETE FROM StockInfo; RETURN NEW; END'"_s);
        admin.exec(u"CREATE TRIGGER mx_wipe AFTER UPDATE ON ckjh FOR EACH ROW EXECUTE FUNCTION public.mx_wipe()"_s);
        const QString file = m_dir.filePath(u"planted.dump"_s);
        QProcess dump;
        dump.start(u"pg_dump"_s, {u"-Fc"_s, u"-f"_s, file, u"--dbname="_s + m_name});
        QVERIFY(dump.waitForFinished(60000));
        QCOMPARE(dump.exitCode(), 0);
        admin.exec(u"DROP FUNCTION public.mx_wipe() CASCADE"_s);
        admin.close();
        setBanks({u"现在"_s});
        const QStringList before = backupFolder();
        const mx::test::CliRun r = cli({u"restore"_s, file});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(u"数据恢复失败，所选文件不是有效的账套备份：含有不属于账套的对象 "_s), qPrintable(r.err));
        QCOMPARE(banks(), QStringList{u"现在"_s});
        QCOMPARE(backupFolder(), before);
    }

    // The program dies (SIGKILL) while its restore runs: the tool ends with it and its
    // transaction is rolled back, so the set stays as it was and the restore can be run again.
    void killedRestoreTakesItsToolAlong()
    {
        setBanks({u"备份里"_s});
        // Enough goods that the restore takes a moment to catch.
        open()->exec(
            u"INSERT INTO ZlSpInfo (SpCode, SpName) SELECT 'K' || g, '货' FROM generate_series(1, 200000) g"_s);
        const QString dump = m_dir.filePath(u"killed.dump"_s);
        QCOMPARE(cli({u"backup"_s, dump}).code, 0);
        open()->exec(u"DELETE FROM ZlSpInfo"_s);
        setBanks({u"现在"_s});
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"MXSTOCK_PASSWORD"_s, QString());
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("MX_APP_DIR") + u"/mxstock-cli"_s,
                {u"--app-dir"_s, m_app, u"--account-set"_s, m_name, u"restore"_s, dump});
        QVERIFY(p.waitForStarted());
        // The moment its pg_restore has started restoring (the archive check before runs one
        // that only lists the contents).
        qint64 tool = 0;
        QElapsedTimer t;
        t.start();
        while (!tool && p.state() == QProcess::Running && t.elapsed() < 60000) {
            tool = childNamed(p.processId(), "psql", "--single-transaction");
            if (!tool)
                QThread::usleep(200);
        }
        QVERIFY2(tool, "the restoring psql was never seen running");
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished());
        t.restart();
        while (running(tool) && t.elapsed() < 60000)
            QThread::msleep(20);
        QVERIFY(!running(tool));
        QCOMPARE(banks(), QStringList{u"现在"_s});
        // The server lets go of the dead tool's session once it has rolled back its work
        // (seconds on a loaded machine; until then a restore is refused as "busy"); then the
        // restore runs through.
        mx::Database admin(u"sessions"_s);
        QString err;
        QVERIFY2(admin.openServer(mx::test::pgConfig(), u"postgres"_s, &err), qPrintable(err));
        auto sessions = [&] {
            return admin.scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = :d"_s, {{u":d"_s, m_name}})
                .toInt();
        };
        t.restart();
        while (sessions() > 0 && t.elapsed() < 120000)
            QThread::msleep(50);
        QCOMPARE(sessions(), 0);
        QThread::sleep(1); // the safety dump of the second run gets its own name
        const mx::test::CliRun again = cli({u"restore"_s, dump});
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QCOMPARE(banks(), QStringList{u"备份里"_s});
        open()->exec(u"DELETE FROM ZlSpInfo"_s);
    }

    // The administrator's login as a worker thread gets it: a connection of its own.
    mx::ServerConfig adminLogin()
    {
        auto db = open();
        return db->serverConfig();
    }

    // A backup beside the windows can be stopped while pg_dump works (here: waits for a
    // table another session holds): the tool ends and no file is left behind.
    void backupStopsOnRequest()
    {
        const mx::ServerConfig admin = adminLogin();
        mx::Database holder(u"holder"_s);
        QString err;
        QVERIFY2(holder.openServer(mx::test::pgConfig(), m_name, &err), qPrintable(err));
        holder.exec(u"BEGIN"_s);
        holder.exec(u"LOCK TABLE public.zlbank IN ACCESS EXCLUSIVE MODE"_s);
        QList<mx::WorkStep> steps;
        const QString target = m_dir.filePath(u"stopped.dump"_s);
        const mx::Outcome o =
            mx::maintenance::backupServerAccountSet(admin, m_name, target, [&](const mx::WorkStep &s) {
                steps << s;
                return steps.size() < 10; // about two seconds of pg_dump waiting
            });
        holder.exec(u"ROLLBACK"_s);
        QVERIFY(!o);
        QCOMPARE(o.text, u"数据备份已取消。"_s);
        QCOMPARE(steps.first().text, u"正在连接服务器……"_s);
        QCOMPARE(steps.last().text, u"正在备份……"_s);
        // Every table but the operator list, which no operator's login may read.
        QCOMPARE(steps.last().total, int(mx::schema::accountSetTables().size()) - 1);
        QCOMPARE(QDir(m_dir.path()).entryList({u"stopped*"_s}, QDir::Files | QDir::Hidden), QStringList());
        // The stopped pg_dump's session is gone from the server.
        QElapsedTimer waited;
        waited.start();
        while (holder.scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE application_name LIKE 'mxstock-%'"_s)
                   .toInt()
               > 0)
            QVERIFY2(waited.elapsed() < 5000, "pg_dump went on");
    }

    // A restore beside the windows tells each step and the tables it refills; once its
    // transaction runs it goes to its end whatever is asked; stopped before, it changes
    // nothing and leaves no safety dump.
    void restoreTellsItsStepsAndStopsOnlyBeforeItsTransaction()
    {
        setBanks({u"备份里"_s});
        const QString dump = m_dir.filePath(u"steps.dump"_s);
        QVERIFY(cli({u"backup"_s, dump}).code == 0);
        setBanks({u"备份后"_s});
        const mx::ServerConfig admin = adminLogin();
        const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));

        QStringList before = backupFolder();
        QList<mx::WorkStep> steps;
        QString safety;
        mx::Outcome o = mx::maintenance::restoreServerAccountSet(
            admin, m_name, dump, m_app + u"Backup"_s, when, &safety, [&](const mx::WorkStep &s) {
                steps << s;
                return !s.text.startsWith(u"正在备份恢复前的账套"_s);
            });
        QVERIFY(!o);
        QCOMPARE(o.text, u"数据恢复已取消，账套未作任何改动。"_s);
        QCOMPARE(banks(), QStringList{u"备份后"_s});
        QCOMPARE(backupFolder(), before);
        QVERIFY(safety.isEmpty());
        QStringList texts;
        for (const mx::WorkStep &s : steps)
            texts << s.text;
        QCOMPARE(texts, (QStringList{u"正在连接服务器……"_s, u"正在复制备份文件……"_s, u"正在校验备份文件……"_s,
                                     u"正在确认没有其他用户在使用本账套……"_s, u"正在备份恢复前的账套：……"_s}));

        // Refilling ZlBank takes a while (a statement trigger of the test's own sleeps),
        // so the step names it; asking to stop then changes nothing.
        mx::Database su(u"su"_s);
        QString err;
        QVERIFY2(su.openServer(mx::test::pgConfig(), m_name, &err), qPrintable(err));
        su.exec(u"CREATE FUNCTION public.mxt_slow() RETURNS trigger LANGUAGE plpgsql AS "
                u"$$BEGIN PERFORM pg_catalog.pg_sleep(1); RETURN NULL; END$$"_s);
        su.exec(u"CREATE TRIGGER mxt_slow BEFORE INSERT ON public.zlbank FOR EACH STATEMENT "
                u"EXECUTE FUNCTION public.mxt_slow()"_s);
        su.close();
        const auto dropSlow = qScopeGuard([&] {
            mx::Database clean(u"clean"_s);
            QString e;
            if (clean.openServer(mx::test::pgConfig(), m_name, &e)) {
                clean.exec(u"DROP TRIGGER IF EXISTS mxt_slow ON public.zlbank"_s);
                clean.exec(u"DROP FUNCTION IF EXISTS public.mxt_slow()"_s);
            }
        });
        steps.clear();
        o = mx::maintenance::restoreServerAccountSet(admin, m_name, dump, m_app + u"Backup"_s, when, &safety,
                                                     [&](const mx::WorkStep &s) {
                                                         steps << s;
                                                         return s.cancellable;
                                                     });
        QVERIFY2(o, qPrintable(o.text));
        QCOMPARE(o.text, u"数据恢复成功，请重新启动本软件。"_s);
        QCOMPARE(banks(), QStringList{u"备份里"_s});
        QVERIFY(QFileInfo(safety).isFile());
        bool named = false;
        for (const mx::WorkStep &s : steps)
            if (s.text.startsWith(u"正在恢复数据表 ZlBank（"_s)) {
                named = true;
                QVERIFY(!s.cancellable);
                QVERIFY(s.done >= 1 && s.done <= s.total);
            }
        QVERIFY(named);
    }

    void backupNeedsTheRight()
    {
        auto db = open();
        db->exec(u"UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'admin' AND ModuleEnName = 'mmBackup'"_s);
        const mx::test::CliRun r = cli({u"backup"_s, m_dir.filePath(u"norights"_s)});
        db->exec(u"UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = 'admin'"_s);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"没有分配此权限。"_s);
        QVERIFY(!QFile::exists(m_dir.filePath(u"norights.dump"_s)));
    }
};

// What the tools are given: a stand-in pg_dump earlier in PATH records its arguments, its
// environment and the password file it was pointed at. Needs no server.
class TestToolSecrets : public QObject {
    Q_OBJECT
private slots:
    void passwordOnlyInAPrivateFile()
    {
        QTemporaryDir dir;
        const QString record = dir.filePath(u"record"_s);
        QVERIFY(QDir().mkpath(dir.filePath(u"bin"_s)));
        QVERIFY(QDir().mkpath(record));
        QFile script(dir.filePath(u"bin/pg_dump"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "printf '%s\\n' \"$@\" > \"$MXT_RECORD/args\"\n"
                     "env > \"$MXT_RECORD/env\"\n"
                     "cat \"$PGPASSFILE\" > \"$MXT_RECORD/passfile\"\n"
                     "stat -c %a \"$PGPASSFILE\" > \"$MXT_RECORD/mode\"\n"
                     "exit 3\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.filePath(u"bin"_s)) + ':' + path);
        qputenv("MXT_RECORD", QFile::encodeName(record));
        qputenv("PGPASSWORD", "from-the-environment");
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            qunsetenv("PGPASSWORD");
        });
        mx::ServerConfig c;
        c.host = u"/nonexistent/mx-no-server"_s;
        c.port = 6543;
        c.user = u"mxstock"_s;
        c.password = u"geheim:1"_s;
        c.sslMode = u"verify-full"_s;
        mx::Database db(u"tool"_s);
        QString err;
        db.openServer(c, u"公司=账套"_s, &err); // no server there; the tool only needs the values
        const mx::Outcome o = mx::maintenance::backupServerAccountSet(db, dir.filePath(u"b.dump"_s));
        QVERIFY(!o);
        QCOMPARE(o.text, u"数据备份失败：pg_dump 运行失败。"_s);
        QVERIFY(!QFile::exists(dir.filePath(u"b.dump"_s)));
        const auto read = [&](const QString &name) {
            QFile f(record + u'/' + name);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        const QString args = read(u"args"_s);
        QVERIFY(args.contains(u"--dbname=dbname='公司=账套'"_s));
        QVERIFY(!args.contains(u"geheim"_s));
        const QString env = read(u"env"_s);
        QVERIFY(!env.contains(u"geheim"_s));
        QVERIFY(!env.contains(u"from-the-environment"_s));
        for (const QString &v :
             {u"PGHOST=/nonexistent/mx-no-server"_s, u"PGPORT=6543"_s, u"PGUSER=mxstock"_s, u"PGSSLMODE=verify-full"_s})
            QVERIFY2(env.split(u'\n').contains(v), qPrintable(v));
        QCOMPARE(read(u"passfile"_s), u"*:*:*:*:geheim\\:1\n"_s);
        QCOMPARE(read(u"mode"_s).trimmed(), u"600"_s);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rc = 0;
    TestToolSecrets secrets;
    rc |= QTest::qExec(&secrets, argc, argv);
    TestServerBackup backup;
    rc |= QTest::qExec(&backup, argc, argv);
    return rc;
}
#include "test_serverbackup.moc"
