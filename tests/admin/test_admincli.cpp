// mxstock-cli's backup and restore as a user runs them: the built program against a
// throwaway application folder.
#include "core/admin/maintenance.h"
#include "tests/support/clirun.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using mx::test::runCli;
using Run = mx::test::CliRun;

} // namespace

class TestAdminCli : public QObject {
    Q_OBJECT
private slots:
    // The network edition backs up through pg_dump; a restore waits for the other clients
    // (here the test's own connection) to leave the account set.
    void networkEditionUsesTheServerTools()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        if (set.edition() != mx::Edition::Server)
            QSKIP("network edition only");
        QTemporaryDir dir;
        const Run b = runCli(set, {u"backup"_s, dir.filePath(u"b"_s)});
        QCOMPARE(b.code, 0);
        QCOMPARE(b.out, u"已成功备份当前账套。"_s);
        const Run r = runCli(set, {u"restore"_s, dir.filePath(u"b.dump"_s)});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"数据恢复失败，可能数据文件已经被占用，请稍后再试。"_s);
        QCOMPARE(QDir(set.appPath() + u"Backup"_s).entryList(QDir::Files), QStringList());
    }

    void backupVerifyAndRestore()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        if (set.edition() != mx::Edition::Access)
            QSKIP("stand-alone edition only");
        QTemporaryDir dir;
        set.db().exec(u"INSERT INTO ZlCkInfo (CKName) VALUES ('总仓')"_s);
        const Run b = runCli(set, {u"backup"_s, dir.filePath(u"周一"_s)});
        QCOMPARE(b.code, 0);
        QCOMPARE(b.out, u"已成功备份当前账套。"_s);
        const Run v = runCli(set, {u"backup"_s, dir.filePath(u"周一.mdb"_s), u"--verify"_s});
        QCOMPARE(v.code, 0);
        QCOMPARE(v.out, u"备份文件校验通过。"_s);

        // A text file is refused by both, and the account set stays as it was.
        const QString text = dir.filePath(u"notes.mdb"_s);
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("hello\n");
        f.close();
        QCOMPARE(runCli(set, {u"backup"_s, text, u"--verify"_s}).code, 1);
        set.db().exec(u"INSERT INTO ZlCkInfo (CKName) VALUES ('二号仓')"_s);
        const Run bad = runCli(set, {u"restore"_s, text});
        QCOMPARE(bad.code, 1);
        QVERIFY2(bad.err.startsWith(u"数据恢复失败，所选文件不是有效的账套文件："_s), qPrintable(bad.err));
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlCkInfo"_s).toInt(), 2);

        // The backup restores once this client lets go of the file.
        set.db().close();
        const Run good = runCli(set, {u"restore"_s, dir.filePath(u"周一.mdb"_s)});
        QVERIFY2(good.code == 0, qPrintable(good.err));
        QVERIFY(good.out.startsWith(u"当前账套已先备份到："_s + set.appPath() + u"Backup/恢复前 "_s));
        QVERIFY(good.out.endsWith(u"数据恢复成功，请重新启动本软件。"_s));
        QString err;
        QVERIFY(set.db().reopen(&err));
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlCkInfo"_s).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAdminCli)
#include "test_admincli.moc"
