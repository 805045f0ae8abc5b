// The data module on both editions: connecting, failures with their texts, first run of
// SysSet.ini, the delivered template.
#include "core/bills/billquery.h"
#include "core/data/inifile.h"
#include "core/data/passwordhash.h"
#include "core/data/schema.h"
#include "core/data/settings.h"
#include "core/data/tdm.h"
#include "tests/support/lockwait.h"
#include "tests/support/testaccountset.h"

#include <QtTest>
#include <thread>

using namespace Qt::StringLiterals;

// Exercises the data module on whichever edition the test run selects, with TestAccountSet as each
// slot's fixture for the connection, the system parameters, the application path and a Tdm. Each
// slot first checks the set with MX_REQUIRE_ACCOUNT_SET. Settings are checked by letting InitVar
// fill the parameters and then reading SysSet.ini back through IniFile. Schema rules are checked
// by running SQL directly on the set's Database, where failures surface as DbError exceptions that
// the tests catch and inspect. Slots that hold for one edition only look at set.edition() and skip
// the other.
class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    void connectsAndCreatesFirstRunSettings()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // Remove the settings file: the next InitVar writes the first-run values.
        QFile::remove(mx::sysset::path(set.appPath()));
        // InitVar fills set.params() from the settings and, with the file gone, writes it anew, so
        // both the file and the parameters are checked below.
        set.tdm().InitVar();
        mx::IniFile ini(mx::sysset::path(set.appPath()));
        ini.load();
        // Sections and keys are compared as ordered lists, so the order in which the first-run
        // values are written is part of what is tested.
        QCOMPARE(ini.sections(), (QStringList{u"FloatSet"_s, u"SysSet"_s, u"Servercfg"_s}));
        QCOMPARE(ini.keys(u"SysSet"_s),
                 (QStringList{u"UpdataCnt"_s, u"ShowZero"_s, u"SelectPrice"_s, u"MultiDB"_s, u"OutIfTip"_s,
                              u"IfZeroStock"_s, u"NoOutStock"_s, u"StartWarning"_s, u"IfLogin"_s,
                              u"AutoBackup"_s, u"DBType"_s, u"LastLoginUser"_s}));
        // The first-run CountSet text is '0.' with no decimals, and the parameters carry it
        // unchanged, while PriceSet comes out as '0.00'.
        QCOMPARE(ini.readString(u"FloatSet"_s, u"CountSet"_s), u"0."_s);
        QCOMPARE(set.params().CountSet, u"0."_s);
        QCOMPARE(set.params().PriceSet, u"0.00"_s);
        QVERIFY(!ini.hasKey(u"Servercfg"_s, u"PWD"_s)); // the password lives elsewhere
    }

    // A set made before income and expense bills had their IsPrint flag gets it when it is
    // opened, so their lists can be queried; opening it again changes nothing.
    void olderSetGetsTheLateColumns()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // Dropping the column from the fresh set makes it look like one made before the column
        // existed.
        for (const QString &table : {u"SRDJ"_s, u"ZCDJ"_s})
            set.db().exec(u"ALTER TABLE "_s + table + u" DROP COLUMN IsPrint"_s);
        // Two openings: the first must add the column back, and the second must accept a set that
        // already has it without failing.
        for (int opening = 0; opening < 2; ++opening) {
            // Each opening uses a fresh Tdm under a distinct name built from the loop index.
            mx::Tdm tdm(set.params(), u"older"_s + QString::number(opening));
            const mx::Outcome o = tdm.DataModuleCreate();
            QVERIFY2(o.ok, qPrintable(o.text));
            for (const QString &code : {u"SRDJ"_s, u"ZCDJ"_s}) {
                QString sql;
                QVariantMap params;
                // billListSql only builds the current month's list query; executing it is what
                // proves the column is there, because a missing IsPrint would raise DbError.
                QVERIFY(mx::bills::billListSql(tdm.db(), *mx::bills::findBillType(code),
                                               mx::bills::BillSearch::currentMonth(), &sql, &params));
                // The built SQL must name IsPrint, otherwise a successful exec would prove nothing
                // about the column.
                QVERIFY(sql.contains(u"IsPrint"_s));
                try {
                    tdm.db().exec(sql, params);
                } catch (const mx::DbError &e) {
                    QFAIL(qPrintable(code + u": "_s + e.message()));
                }
            }
        }
    }

    // When an existing file lacks CountSet, InitVar falls back to '0.00', unlike the '0.' written
    // on first run when the file is absent.
    void missingCountSetReadsTwoDecimals()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::IniFile ini(mx::sysset::path(set.appPath()));
        ini.load();
        ini.removeKey(u"FloatSet"_s, u"CountSet"_s);
        QVERIFY(ini.save());
        set.tdm().InitVar();
        QCOMPARE(set.params().CountSet, u"0.00"_s);
    }

    void companyFirstRowOnly()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // The name is bound rather than spliced into SQL, so its quote and non-ASCII characters
        // reach the table unchanged, along with blanks at both ends.
        set.db().exec(u"INSERT INTO ZlCompany (CompanyName, CompanyPhone) VALUES (:a, :b)"_s,
                      {{u":a"_s, u" O'Brien 贸易 "_s}, {u":b"_s, u"123"_s}});
        set.db().exec(u"INSERT INTO ZlCompany (CompanyName) VALUES ('second')"_s);
        // Only the first company row feeds the parameters, and its name comes back with the outer
        // blanks trimmed; the second row is ignored.
        set.tdm().InitVar();
        QCOMPARE(set.params().CompanyName, u"O'Brien 贸易"_s);
        QCOMPARE(set.params().CompanyPhone, u"123"_s);
    }

    void templateHoldsAdminAndSchema()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // The delivered template must hold an admin user that is in use (UseState 1).
        QSqlQuery q = set.db().exec(u"SELECT UserName, UserPassWord, UseState FROM ZlUserInfo WHERE UserCode = 'admin'"_s);
        QVERIFY(q.next());
        // The stored password must be a hash, and it must verify against an empty QString, so
        // admin signs in with no password.
        QVERIFY(mx::password::isHash(q.value(1).toString()));
        QVERIFY(mx::password::verify(QString(), q.value(1).toString()));
        QCOMPARE(q.value(2).toInt(), 1);
        // No admin row in ZlUserModule may have CanPop other than 1.
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlUserModule WHERE UserCode = 'admin' AND CanPop <> 1"_s).toInt(), 0);
        QVERIFY(set.db().scalar(u"SELECT COUNT(*) FROM ZlFunModule"_s).toInt() > 100);
        // every described table and column is there
        for (const auto &t : mx::schema::accountSetTables()) {
            QStringList cols;
            for (const auto &c : t.columns)
                cols << c.name;
            // WHERE 1 = 0 returns no rows, so the select only proves that the table and every
            // described column exist; a missing one throws DbError and fails the test.
            set.db().exec(u"SELECT "_s + cols.join(u", "_s) + u" FROM "_s + t.name + u" WHERE 1 = 0"_s);
        }
        // The count pins the schema description at 58 tables, so adding or removing a table means
        // changing this number as well.
        QCOMPARE(int(mx::schema::accountSetTables().size()), 58);
    }

    // The template and the list are never opened as an account set: changes made there
    // would reach every account set created afterwards.
    void reservedNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("template") << u"mxSale"_s;
        // Matching ignores letter case and outer blanks, so these variants must be refused too.
        QTest::newRow("template, other case, blanks") << u" MXSALE "_s;
        QTest::newRow("list") << u"MultiDB"_s;
        QTest::newRow("list, other case") << u"multidb"_s;
    }
    void reservedNamesAreRefused()
    {
        QFETCH(QString, name);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const QString templateFile = set.appPath() + u"data/mxSale.MDB"_s;
        // The template's bytes are taken before the attempt, so any write to it, even a change of
        // journal mode, shows up as a difference afterwards.
        const QByteArray before = [&] {
            QFile f(templateFile);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // The fixture's connection is closed first, leaving the new Tdm as the only one that could
        // open a file.
        set.db().close();
        set.params().CurDBName = name;
        mx::Tdm tdm(set.params(), u"reserved"_s);
        const mx::Outcome o = tdm.DataModuleCreate();
        QVERIFY(!o.ok);
        QCOMPARE(o.kind, mx::MessageKind::Error);
        // The message quotes the trimmed name, so ' MXSALE ' appears in it as MXSALE.
        QCOMPARE(o.text, u"“"_s + name.trimmed() + u"”是系统保留的名称，不能作为账套使用。"_s);
        // A refused name must leave the Tdm's connection closed.
        QVERIFY(!tdm.db().isOpen());
        QFile f(templateFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before); // not even switched to WAL
        QVERIFY(!QFile::exists(templateFile + u"-wal"_s));
    }

    // A text one character over its column's length is refused for its length (not for
    // any other reason) and nothing is stored; one that fits goes in whole.
    void overlongTextIsRefusedNotTruncated_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("fits");
        // Ten characters fit the UserCode column and eleven do not; the Chinese rows show that the
        // limit counts characters, not bytes.
        QTest::newRow("ten characters") << u"ABCDEFGHIJ"_s << true;
        QTest::newRow("eleven characters") << u"ABCDEFGHIJK"_s << false;
        QTest::newRow("ten Chinese characters") << u"一二三四五六七八九十"_s << true;
        QTest::newRow("eleven Chinese characters") << u"一二三四五六七八九十百"_s << false;
    }
    void overlongTextIsRefusedNotTruncated()
    {
        QFETCH(QString, code);
        QFETCH(bool, fits);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        QString refusal;
        try {
            // Only a refused insert throws, and the catch records the reason so it can be checked
            // against the expected length failure.
            set.db().exec(u"INSERT INTO ZlUserInfo (UserCode, UserName, UseState) VALUES (:c, 'x', 1)"_s,
                          {{u":c"_s, code}});
        } catch (const mx::DbError &e) {
            const bool server = set.edition() == mx::Edition::Server;
            // The server's "value too long", the file's length check.
            refusal = server ? e.sqlError().nativeErrorCode() : e.message();
            QVERIFY2(server ? refusal == u"22001"_s : refusal.contains(u"CHECK constraint failed"_s), qPrintable(refusal));
        }
        // An empty refusal means the insert went through, which must agree with the row's fits
        // flag.
        QCOMPARE(refusal.isEmpty(), fits);
        // A code that fits is read back whole, proving it was not truncated; a refused one leaves
        // no row, so the scalar gives an empty QString.
        QCOMPARE(set.db().scalar(u"SELECT UserCode FROM ZlUserInfo WHERE UserName = 'x'"_s).toString(),
                 fits ? code : QString());
    }

    void uniqueBillCodeIsEnforced()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // The second identical BillCode must be refused by a unique constraint.
        set.db().exec(u"INSERT INTO CKJH (BillCode, IsSH) VALUES ('JH.20240315-00001', FALSE)"_s);
        try {
            set.db().exec(u"INSERT INTO CKJH (BillCode, IsSH) VALUES ('JH.20240315-00001', FALSE)"_s);
            QFAIL("duplicate stored");
        } catch (const mx::DbError &e) {
            // The dialect decides whether the error is a unique violation, so each edition's own
            // error code is accepted.
            QVERIFY(set.db().dialect().isUniqueViolation(e.sqlError()));
        }
    }

    // A row that fails while it is fetched is an error, never the end of the data.
    void failedFetchIsAnErrorNotTheEnd()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // The third row fails: SQLite while stepping to it, PostgreSQL already in exec.
        const QString bad = set.edition() == mx::Edition::Access ? u"abs(-9223372036854775807 - 1)"_s
                                                                 : u"1 / (g - 3)"_s;
        // Both forms yield g = 1..5, and only g = 3 evaluates the failing expression, so rows 1
        // and 2 can be read before the error.
        const QString sql = set.edition() == mx::Edition::Access
            ? u"WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < 5) "
              "SELECT CASE WHEN g = 3 THEN "_s + bad + u" ELSE g END FROM s"_s
            : u"SELECT CASE WHEN g = 3 THEN "_s + bad + u" ELSE g END FROM generate_series(1, 5) g"_s;
        int read = 0;
        bool failed = false;
        try {
            QSqlQuery q = set.db().exec(sql);
            // Database::next must throw when a step fails instead of returning false as it does at
            // the end of the data; otherwise the loop would stop quietly at read = 2.
            while (mx::Database::next(q))
                ++read;
        } catch (const mx::DbError &) {
            failed = true;
        }
        QVERIFY(failed);
        // Whichever edition runs, read stays below 3: zero when exec itself fails, two when the
        // third step fails.
        QVERIFY(read < 3);
        // scalar() reads through the same path.
        QVERIFY_THROWS_EXCEPTION(mx::DbError, set.db().scalar(u"SELECT "_s + bad + u" FROM (SELECT 3 AS g) t"_s));
    }

    void transactionRollsBackUnlessCommitted()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        {
            // The Transaction begins on construction and, leaving scope without commit(), rolls
            // back, so afterwards no transaction is open and the row is gone.
            mx::Transaction tx(set.db());
            QVERIFY(set.db().inTransaction());
            set.db().exec(u"INSERT INTO ZlSpColor (SpColor) VALUES ('红')"_s);
        }
        QVERIFY(!set.db().inTransaction());
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlSpColor"_s).toInt(), 0);
        {
            mx::Transaction tx(set.db());
            set.db().exec(u"INSERT INTO ZlSpColor (SpColor) VALUES ('蓝')"_s);
            // Only an explicit commit() keeps the row, giving a count of 1.
            tx.commit();
        }
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlSpColor"_s).toInt(), 1);
    }

    // Another process keeps the stand-alone file's write lock longer than this
    // connection's busy timeout: the transaction still begins once the lock is free,
    // instead of failing with "database is locked".
    void transactionWaitsOutABusyFile()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        if (set.edition() == mx::Edition::Server)
            QSKIP("the server edition's BEGIN does not wait for other clients");
        // The short busy timeout lets the holder keep its lock longer than this connection will
        // wait on its own.
        set.db().exec(u"PRAGMA busy_timeout = 50"_s);
        // Marks when this connection's wait outlasts its busy timeout (50 ms).
        mx::test::LockWaitProbe probe(set.db(), 50);
        std::atomic<bool> locked{false}, outlasted{false};
        QString error;
        // The holder opens its own connection to the same file and inserts inside a transaction,
        // taking the write lock; it keeps that lock until the probe reports that this connection's
        // wait has passed 50 ms.
        std::thread holder([&] {
            // A connection belongs to the thread that opens it.
            mx::Database other(u"holder"_s);
            if (!other.openFile(set.tdm().accountSetFile(), &error))
                return void(locked = true);
            other.begin();
            other.exec(u"INSERT INTO ZlCKInfo (CKName) VALUES ('他人')"_s);
            locked = true;
            // The lock is let go only once this connection's wait has outlasted its timeout.
            outlasted = probe.waitUntilGivenUp();
            other.commit();
        });
        // Poll until the holder owns the lock, so the transaction below is sure to meet it.
        while (!locked)
            QThread::msleep(1);
        QString failure;
        try {
            // Beginning this transaction is what must wait beyond busy_timeout instead of
            // throwing.
            mx::Transaction tx(set.db());
            set.db().exec(u"INSERT INTO ZlCKInfo (CKName) VALUES ('本机')"_s);
            tx.commit();
        } catch (const mx::DbError &e) {
            failure = e.message();
        }
        // Join before checking, because error and outlasted are written by the holder thread.
        holder.join();
        QCOMPARE(error, QString());
        QVERIFY2(outlasted, "the transaction never waited beyond its busy timeout");
        QCOMPARE(failure, QString());
        // Both rows present shows that neither connection's write was lost.
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlCKInfo WHERE CKName IN ('他人', '本机')"_s).toInt(), 2);
    }

    void moneyAndDatesRoundTrip()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        set.db().exec(u"INSERT INTO CKJH (BillCode, dDate, BillMoney, IsSH) VALUES ('A', :d, :m, FALSE)"_s,
                      {{u":d"_s, QDate(2024, 3, 15)}, {u":m"_s, mx::Money::fromUnits(1234567).toVariant()}});
        // A range that starts and ends on the bill's own day must include it.
        QSqlQuery q = set.db().exec(u"SELECT BillMoney, dDate FROM CKJH WHERE "_s
                                    + set.db().dialect().dateRange(u"dDate"_s, QDate(2024, 3, 15), QDate(2024, 3, 15)));
        QVERIFY(q.next());
        QCOMPARE(mx::Money::fromVariant(q.value(0)).toString(4), u"123.4567"_s);
        QCOMPARE(mx::dateTimeFromSql(q.value(1)).date(), QDate(2024, 3, 15));
        // A range that starts the day after the bill's day must find nothing.
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM CKJH WHERE "_s
                                 + set.db().dialect().dateRange(u"dDate"_s, QDate(2024, 3, 16), QDate(2024, 3, 31))).toInt(), 0);
    }
};

// Failures of the stand-alone edition that need no server.
class TestDataModuleFailures : public QObject {
    Q_OBJECT
private slots:
    void missingAndDamagedFiles()
    {
        if (mx::test::testEdition() != mx::Edition::Access)
            QSKIP("stand-alone files only");
        QTemporaryDir dir;
        // A bare SysParams whose AppPath is a temporary folder, so no prepared account set exists
        // here.
        mx::SysParams p;
        p.AppPath = dir.path() + u'/';
        QDir().mkpath(p.AppPath + u"data"_s);
        p.CurDBName = u"nothere"_s;
        mx::Tdm tdm(p, u"fail1"_s);
        mx::Outcome o = tdm.DataModuleCreate();
        QVERIFY(!o.ok);
        // Only the start and the closing full stop are pinned, because more text follows the fixed
        // message.
        QVERIFY(o.text.startsWith(u"账套文件不存在，不能启动应用程序！请您与软件开发商联系 "_s));
        QVERIFY(o.text.endsWith(u"。"_s));
        QVERIFY(!QFile::exists(p.AppPath + u"data/nothere.MDB"_s)); // nothing created

        // Names with a parent step, a path separator or nothing at all must all be refused.
        for (const auto &name : {u"../x"_s, u"a/b"_s, u""_s}) {
            p.CurDBName = name;
            QVERIFY(!tdm.DataModuleCreate().ok);
        }

        QFile bad(p.AppPath + u"data/damaged.MDB"_s);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(4096, 'x'));
        bad.close();
        // The outer blanks are ignored, so this name reaches damaged.MDB.
        p.CurDBName = u" damaged "_s;
        o = tdm.DataModuleCreate();
        QVERIFY(!o.ok);
        // The fixed connection message is followed by CRLF and further text, so only its start is
        // compared.
        QVERIFY(o.text.startsWith(u"连接系统数据库发生错误，不能启动应用程序，请您重新启动！\r\n"_s));
        QCOMPARE(bad.size(), 4096); // left as it was
    }

    void unreachableServer()
    {
        QTemporaryDir dir;
        mx::SysParams p;
        p.AppPath = dir.path() + u'/';
        // With DBType 929, DataModuleCreate tries the server configured in Servercfg; the local
        // port written below is expected to refuse.
        p.DBType = 929;
        p.CurDBName = u"x"_s;
        mx::IniFile ini(mx::sysset::path(p.AppPath));
        ini.writeString(u"Servercfg"_s, u"ServerIP"_s, u"127.0.0.1"_s);
        ini.writeString(u"Servercfg"_s, u"ServerPort"_s, u"1"_s);
        QVERIFY(ini.save());
        mx::Tdm tdm(p, u"fail2"_s);
        bool serverFailed = false;
        const mx::Outcome o = tdm.DataModuleCreate(&serverFailed);
        QVERIFY(!o.ok);
        // serverFailed tells the caller that the failure came from the server connection rather
        // than from anything else.
        QVERIFY(serverFailed);
        QVERIFY(o.text.startsWith(u"连接到远程服务器失败，请正确配置服务器信息。\r\n"_s));
    }

    void startSwitches()
    {
        QTemporaryDir dir;
        const QString app = dir.path() + u'/';
        // readStartSwitches gives 326 for a switch when there is no settings file.
        QCOMPARE(mx::sysset::readStartSwitches(app).MultiDB, 326); // no file
        mx::IniFile ini(mx::sysset::path(app));
        // A DBType key under another section is ignored, so the default 326 still holds.
        ini.writeInteger(u"Other"_s, u"DBType"_s, 929);
        QVERIFY(ini.save());
        QCOMPARE(mx::sysset::readStartSwitches(app).DBType, 326); // no SysSet section
        // Section and key names match without regard to case, so this still counts as SysSet's
        // DBType.
        ini.writeInteger(u"sysset"_s, u"dbtype"_s, 929);
        ini.writeInteger(u"sysset"_s, u"MultiDB"_s, 326);
        QVERIFY(ini.save());
        const auto s = mx::sysset::readStartSwitches(app);
        QCOMPARE(s.DBType, 929);
        // A DBType of 929 sets MultiDB to 929 even though the file holds 326.
        QCOMPARE(s.MultiDB, 929); // forced by the network edition
    }

    void serverPasswordStaysOutOfSettings()
    {
        QTemporaryDir dir;
        const QString app = dir.path() + u'/';
        mx::ServerConfig c;
        c.host = u"db.example"_s;
        c.port = 6543;
        c.user = u"mx:user"_s;
        // The password holds a colon and a backslash, so a round trip that split or escaped them
        // would come back different.
        c.password = u"p@ss:w\\rd"_s;
        // writeServerConfig keeps the password out of SysSet.ini and stores it in a separate
        // credentials file that neither group nor others may read.
        QVERIFY(mx::sysset::writeServerConfig(app, 2, c));
        QFile ini(mx::sysset::path(app));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("p@ss"));
        QCOMPARE(QFile::permissions(mx::sysset::credentialsPath(app)) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // readServerConfig joins both files back into one ServerConfig with every field intact.
        mx::ServerConfig back;
        QVERIFY(mx::sysset::readServerConfig(app, u"any"_s, &back));
        QCOMPARE(back.host, c.host);
        QCOMPARE(back.port, 6543);
        QCOMPARE(back.user, c.user);
        QCOMPARE(back.password, c.password);
        // The link flag is the 2 given to writeServerConfig.
        QCOMPARE(mx::sysset::readLinkFlag(app), 2);
    }
};

// Runs both test classes in one process; OR-ing their results gives a nonzero exit code if either
// one fails.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rc = 0;
    TestDataModule a;
    rc |= QTest::qExec(&a, argc, argv);
    TestDataModuleFailures b;
    rc |= QTest::qExec(&b, argc, argv);
    return rc;
}
#include "test_datamodule.moc"
