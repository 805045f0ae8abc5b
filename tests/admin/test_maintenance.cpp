// Backup and restore of the stand-alone account set: the copy is consistent while other
// clients work, and a restore refuses anything but a sound account set, changing nothing.
#include "../bills/billfixture.h"
#include "core/admin/maintenance.h"
#include "core/bills/billservice.h"
#include "core/data/filewrite.h"
#include "tests/support/testaccountset.h"

#include <QCryptographicHash>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace billtest;

namespace {

// Hashes the whole file with SHA-256. A file that cannot be opened gives an empty array, so the
// before-and-after comparison in restoreRefuses still runs without a separate open check.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A fixed moment is passed to every restore, so the safety-copy names can be compared exactly.
// Because it is fixed, repeated restores in one test all fall in the same second.
const QDateTime When(QDate(2024, 3, 5), QTime(10, 20, 30));

// The other client: audits every bill given, one after the other, as fast as it can.
int runChild(const QStringList &args)
{
    // The arguments arrive as the executable path, the --audit-child flag, the account set file
    // and then the bill codes. That is why the file is taken from index 2 and the codes from index
    // 3 on. The child exits with 1 if the file will not open.
    mx::Database db(u"child"_s);
    QString err;
    if (!db.openFile(args.value(2), &err))
        return 1;
    QTextStream out(stdout);
    // The parent blocks on waitForReadyRead until this line arrives, so backups start only once
    // the child has its own connection open.
    out << "ready" << Qt::endl;
    mx::SysParams params;
    params.CurUserName = u"client"_s;
    mx::bills::BillService service(db, params);
    const mx::bills::BillType *type = mx::bills::findBillType(u"CKJH"_s);
    // Each audit's outcome is ignored here. The parent judges the run only by the exit code and by
    // whether every backup is consistent.
    for (const QString &code : args.mid(3))
        service.audit(*type, code);
    return 0;
}

} // namespace

// Each slot builds its own account set. The file backup and restore slots skip themselves unless
// the edition is the stand-alone one.
class TestMaintenance : public QObject {
    Q_OBJECT

    bool standAlone() const { return mx::test::testEdition() == mx::Edition::Access; }

private slots:
    // The cases show where the extension is added. A name with no extension or an unrelated one
    // gains ".mdb". A name already ending in ".MDB" in any case, or containing ".mdb" before
    // another suffix, is written unchanged.
    void backupName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << u"/b/周一"_s << u"/b/周一.mdb"_s;
        QTest::newRow("upper case") << u"/b/周一.MDB"_s << u"/b/周一.MDB"_s;
        QTest::newRow("inside the name") << u"/b/a.mdb.old"_s << u"/b/a.mdb.old"_s;
        QTest::newRow("other extension") << u"/b/a.bak"_s << u"/b/a.bak.mdb"_s;
    }
    void backupName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(mx::maintenance::backupFileName(chosen), written);
    }

    // A backup taken while another process audits bills is an account set whose stock
    // agrees with its audited bills, and it restores to exactly that.
    void backupWhileAnotherClientAudits()
    {
        if (!standAlone())
            QSKIP("file backups are for the stand-alone edition");
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        set.params().CurUserName = u"录入员"_s;
        const int w = addWarehouse(set.db(), u"总仓"_s);
        const auto &type = *mx::bills::findBillType(u"CKJH"_s);
        mx::bills::BillService service(set.db(), set.params());
        QStringList codes;
        // Each of the 150 bills is saved unaudited with 1 of G1 and 3 of G2. Every audit should
        // therefore add exactly 1 and 3 to the stock.
        for (int i = 0; i < 150; ++i) {
            mx::bills::BillDraft d = draft(type, w);
            d.lines = {goodsLine(u"G1"_s, u"1"_s, u"2"_s), goodsLine(u"G2"_s, u"3"_s, u"1"_s)};
            QVERIFY(service.saveNew(type, d).ok);
            codes << d.BillCode;
        }
        // The child's stderr is forwarded to the test output, while its stdout stays readable for
        // the "ready" line.
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{u"--audit-child"_s, set.tdm().accountSetFile()} + codes);
        QVERIFY(child.waitForReadyRead(30000));
        QStringList backups;
        QTemporaryDir out;
        // Backups are taken back to back, up to 1000 of them. After each one, waitForFinished(1)
        // polls for one millisecond so the loop stops soon after the child has audited everything.
        for (int i = 0; i < 1000; ++i) {
            const QString file = out.filePath(QString::number(i) + u".mdb"_s);
            const mx::Outcome o = mx::maintenance::backupAccountSet(set.db(), set.tdm().accountSetFile(), file);
            QVERIFY2(o.ok, qPrintable(o.text));
            QCOMPARE(o.text, u"已成功备份当前账套。"_s);
            backups << file;
            if (child.waitForFinished(1))
                break;
        }
        // If the loop ran out of iterations first, the child gets up to a minute more before its
        // exit code is read.
        if (child.state() != QProcess::NotRunning)
            child.waitForFinished(60000);
        QCOMPARE(child.exitCode(), 0);
        int between = 0;
        for (const QString &file : backups) {
            mx::Database b(u"backup"_s);
            QString err;
            QVERIFY2(b.openFile(file, &err), qPrintable(err));
            // A consistent backup has stock equal to the audited bills times their quantities. For
            // example, 40 audited bills must leave 40 of G1 and 120 of G2. A copy caught halfway
            // through one audit would break this equality.
            const int audited = b.scalar(u"SELECT COUNT(*) FROM CKJH WHERE IsSH = TRUE"_s).toInt();
            QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), 150);
            const Stock g1 = stock(b, w, u"G1"_s), g2 = stock(b, w, u"G2"_s);
            QCOMPARE(g1.count, mx::Money::fromInt(audited));
            QCOMPARE(g2.count, mx::Money::fromInt(3 * audited));
            // Only backups taken strictly between the first and the last audit count as proof of
            // copying under load.
            if (audited > 0 && audited < 150)
                ++between;
        }
        // A single backup is accepted when the child finished before a second one could be taken,
        // since no mid-run copy was possible then.
        QVERIFY2(between > 0 || backups.size() == 1, "no backup was taken during the audits");

        // The last backup restores, and the account set then holds what it held.
        const QString last = backups.last();
        QString safety;
        // The restore writes the pre-restore safety copy into the Backup folder and reports its
        // path through the last argument.
        const mx::Outcome r = mx::maintenance::restoreAccountSet(set.db(), set.tdm().accountSetFile(), last,
                                                                 set.appPath() + u"Backup"_s, When, &safety);
        QVERIFY2(r.ok, qPrintable(r.text));
        QCOMPARE(r.text, u"数据恢复成功，请重新启动本软件。"_s);
        // The live connection must still be usable after the restore; the checks that follow query
        // through it.
        QVERIFY(set.db().isOpen());
        mx::Database b(u"backup"_s);
        QString err;
        QVERIFY(b.openFile(last, &err));
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM CKJH WHERE IsSH = TRUE"_s),
                 b.scalar(u"SELECT COUNT(*) FROM CKJH WHERE IsSH = TRUE"_s));
        QCOMPARE(stock(set.db(), w, u"G1"_s), stock(b, w, u"G1"_s));
        // The safety copy holds the account set as it was before the restore.
        QCOMPARE(QFileInfo(safety).fileName(), u"恢复前 2024-03-05 10_20_30.MDB"_s);
        mx::Database before(u"before"_s);
        QVERIFY(before.openFile(safety, &err));
        // The safety copy must show all 150 audited bills, because the child had audited every
        // bill before the restore ran.
        QCOMPARE(before.scalar(u"SELECT COUNT(*) FROM CKJH WHERE IsSH = TRUE"_s).toInt(), 150);
    }

    // The backup must fail rather than overwrite an existing file, and it must leave that file's
    // bytes exactly as they were.
    void backupRefusesAnExistingFile()
    {
        if (!standAlone())
            QSKIP("file backups are for the stand-alone edition");
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        QTemporaryDir out;
        const QString file = out.filePath(u"b.mdb"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        const mx::Outcome o = mx::maintenance::backupAccountSet(set.db(), set.tdm().accountSetFile(), file);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, u"数据备份失败，可能指定目录下已存在相同文件名的数据文件。"_s);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    }

    // The checked copy is on disk before it takes the live name, and the file flushed is
    // the very file that becomes the account set: a crash right after the rename cannot
    // leave a half-written account set behind.
    void restoreFlushesTheCopyBeforeTheRename()
    {
        if (!standAlone())
            QSKIP("file restores are for the stand-alone edition");
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        QTemporaryDir dir;
        const QString good = dir.filePath(u"good.mdb"_s);
        QVERIFY(mx::maintenance::backupAccountSet(set.db(), set.tdm().accountSetFile(), good).ok);
        const QString live = set.tdm().accountSetFile();
        // The lambda returns 0 when stat fails, so a non-zero recorded inode proves the observer
        // saw a file that really existed.
        auto inode = [](const QString &path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t before = inode(live);
        ino_t flushed = 0;
        bool liveUntouchedThen = false;
        // The observer runs for every file flushed to disk. Only a .tmp file in the live file's
        // folder is recorded, along with whether the live name still had its original inode at
        // that moment, meaning the rename had not yet happened.
        mx::files::setSyncObserver([&](const QString &path) {
            if (QFileInfo(path).absolutePath() == QFileInfo(live).absolutePath() && path.endsWith(u".tmp"_s)) {
                flushed = inode(path);
                liveUntouchedThen = inode(live) == before;
            }
        });
        const mx::Outcome o =
            mx::maintenance::restoreAccountSet(set.db(), live, good, set.appPath() + u"Backup"_s, When);
        mx::files::setSyncObserver({});
        QVERIFY2(o.ok, qPrintable(o.text));
        QVERIFY(flushed != 0);
        QVERIFY(liveUntouchedThen);
        // After the restore, the live name carries the inode of the flushed temporary. This shows
        // the file was renamed into place rather than copied again.
        QCOMPARE(inode(live), flushed);
        QCOMPARE(QDir(set.appPath() + u"data"_s).entryList({u"*.tmp"_s}, QDir::Files), QStringList());
    }

    // A second restore within the same second (a retry after a crash, a script) keeps the
    // first safety copy and takes the next free name instead of failing on it.
    void restoresInOneSecondKeepEverySafetyCopy()
    {
        if (!standAlone())
            QSKIP("file restores are for the stand-alone edition");
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        QTemporaryDir dir;
        const QString good = dir.filePath(u"good.mdb"_s);
        QVERIFY(mx::maintenance::backupAccountSet(set.db(), set.tdm().accountSetFile(), good).ok);
        const QString folder = set.appPath() + u"Backup"_s;
        QStringList copies;
        // All three restores pass the same fixed moment, so their safety copies collide on the
        // base name.
        for (int i = 0; i < 3; ++i) {
            QString safety;
            const mx::Outcome o =
                mx::maintenance::restoreAccountSet(set.db(), set.tdm().accountSetFile(), good, folder, When, &safety);
            QVERIFY2(o.ok, qPrintable(o.text));
            copies << QFileInfo(safety).fileName();
        }
        // The first copy keeps the plain name, and each later one takes the next number in
        // parentheses, here (2) and then (3).
        QCOMPARE(copies, (QStringList{u"恢复前 2024-03-05 10_20_30.MDB"_s, u"恢复前 2024-03-05 10_20_30 (2).MDB"_s,
                                      u"恢复前 2024-03-05 10_20_30 (3).MDB"_s}));
        for (const QString &copy : copies)
            QVERIFY2(mx::maintenance::verifyAccountSetFile(folder + u'/' + copy), qPrintable(copy));
    }

    // Anything but a sound account set is refused before the live file is touched.
    void restoreRefuses_data()
    {
        // The expected text is a prefix. Rows ending at the colon leave the detail open, because
        // it comes from the failure found in the file.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("text file") << u"text"_s << u"数据恢复失败，所选文件不是有效的账套文件："_s;
        QTest::newRow("foreign SQLite file")
            << u"foreign"_s << u"数据恢复失败，所选文件不是有效的账套文件：缺少数据表"_s;
        QTest::newRow("a column missing")
            << u"column"_s << u"数据恢复失败，所选文件不是有效的账套文件：数据表 ZlSpInfo 缺少字段 SpPinPai"_s;
        QTest::newRow("damaged account set") << u"damaged"_s << u"数据恢复失败，所选文件不是有效的账套文件："_s;
        // Crafted sets: code that would act at the next audit, a table made a view.
        QTest::newRow("a trigger")
            << u"trigger"_s << u"数据恢复失败，所选文件不是有效的账套文件：含有不属于账套的对象：触发器 mx_wipe"_s;
        QTest::newRow("a view in a table's place")
            << u"view"_s << u"数据恢复失败，所选文件不是有效的账套文件：含有不属于账套的对象：视图 ZlBank"_s;
        QTest::newRow("a table of its own")
            << u"extra"_s << u"数据恢复失败，所选文件不是有效的账套文件：含有不属于账套的对象：数据表 mx_extra"_s;
        QTest::newRow("the live file") << u"live"_s << u"数据恢复失败，所选文件就是当前正在使用的账套文件。"_s;
        QTest::newRow("missing file") << u"missing"_s << u"源文件不存在。"_s;
    }
    void restoreRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        if (!standAlone())
            QSKIP("file restores are for the stand-alone edition");
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addWarehouse(set.db(), u"总仓"_s);
        const QString live = set.tdm().accountSetFile();
        QTemporaryDir dir;
        QString source = dir.filePath(u"x.mdb"_s);
        if (kind == u"text"_s) {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A 500-line text file, large enough to be read as a database file and rejected.
            f.write(QByteArray("这不是账套\n").repeated(500));
        } else if (kind == u"foreign"_s || kind == u"column"_s || kind == u"damaged"_s || kind == u"trigger"_s
                   || kind == u"view"_s || kind == u"extra"_s) {
            // Every crafted kind starts from a genuine backup. It is then altered through a second
            // connection and closed before the restore sees it.
            QVERIFY(mx::maintenance::backupAccountSet(set.db(), live, source).ok);
            mx::Database other(u"other"_s);
            QString err;
            QVERIFY(other.openFile(source, &err));
            if (kind == u"foreign"_s) {
                other.exec(u"DROP TABLE CKJH_2"_s);
            } else if (kind == u"column"_s) {
                other.exec(u"ALTER TABLE ZlSpInfo DROP COLUMN SpPinPai"_s);
            } else if (kind == u"trigger"_s) {
                other.exec(u"CREATE TRIGGER mx_wipe AFTER UPDATE ON CKJH BEGIN DELETE FROM StockInfo; "
                           u"UPDATE ZlUserInfo SET UserPassWord = ''; END"_s);
            } else if (kind == u"view"_s) {
                // Same name, same columns: only the kind of object tells.
                other.exec(u"ALTER TABLE ZlBank RENAME TO mx_real"_s);
                other.exec(u"CREATE VIEW ZlBank AS SELECT * FROM mx_real"_s);
            } else if (kind == u"extra"_s) {
                other.exec(u"CREATE TABLE mx_extra (x)"_s);
            }
            other.close();
            if (kind == u"damaged"_s) {
                // Scribble over a page in the middle of the file.
                QFile f(source);
                QVERIFY(f.open(QIODevice::ReadWrite));
                // The file's midpoint is rounded down to a 4096-byte boundary. For example, a
                // 1,000,000-byte file gives 500,000, then 122 × 4096 = 499,712. From there 4096
                // bytes are overwritten.
                f.seek(f.size() / 2 / 4096 * 4096);
                f.write(QByteArray(4096, '\x5a'));
            }
        } else if (kind == u"live"_s) {
            // The source is the live file itself, which must be refused by name before any copy is
            // taken.
            source = live;
        } else {
            // This path is never created, which covers the missing-file case.
            source = dir.filePath(u"nothing.mdb"_s);
        }
        // Closing, reopening and a TRUNCATE checkpoint fold all committed changes into the main
        // file. The digest then reflects the whole account set rather than a stale main file plus
        // a log.
        set.db().close(); // the digest reads the file with its log folded in
        QString err;
        QVERIFY(set.db().reopen(&err));
        set.db().exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        const QByteArray before = digest(live);
        const mx::Outcome o =
            mx::maintenance::restoreAccountSet(set.db(), live, source, set.appPath() + u"Backup"_s, When);
        QVERIFY(!o.ok);
        QVERIFY2(o.text.startsWith(text), qPrintable(o.text));
        QVERIFY(set.db().isOpen());
        // The same checkpoint is taken after the refused restore, so any write it made would
        // change the digest.
        set.db().exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        QCOMPARE(digest(live), before);
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlCkInfo"_s).toInt(), 1);
        // A refused restore leaves neither a safety copy in Backup nor a temporary file beside the
        // live file.
        QCOMPARE(QDir(set.appPath() + u"Backup"_s).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(set.appPath() + u"data"_s).entryList({u"*.tmp"_s}, QDir::Files), QStringList());
    }

    // Another program holding the account set open keeps it: its log would otherwise be
    // applied to the restored file.
    void restoreRefusedWhileAnotherClientHasItOpen()
    {
        if (!standAlone())
            QSKIP("file restores are for the stand-alone edition");
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        QTemporaryDir dir;
        const QString good = dir.filePath(u"good.mdb"_s);
        QVERIFY(mx::maintenance::backupAccountSet(set.db(), set.tdm().accountSetFile(), good).ok);
        addWarehouse(set.db(), u"总仓"_s);
        // The query gives the second connection a real hold on the file. Opening it alone might
        // not touch the file.
        auto other = set.openAnother(u"other"_s);
        other->scalar(u"SELECT COUNT(*) FROM ZlCkInfo"_s);
        const mx::Outcome o = mx::maintenance::restoreAccountSet(set.db(), set.tdm().accountSetFile(), good,
                                                                 set.appPath() + u"Backup"_s, When);
        QVERIFY(!o.ok);
        // The live account set must be kept while the other connection holds it, and its warehouse
        // row must survive.
        QCOMPARE(o.text, u"数据恢复失败，可能数据文件已经被占用，请稍后再试。"_s);
        QVERIFY(set.db().isOpen());
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlCkInfo"_s).toInt(), 1);
    }
};

// The same executable serves as the auditing child when its first argument is --audit-child, and
// otherwise runs the test slots.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == u"--audit-child"_s)
        return runChild(app.arguments());
    TestMaintenance t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_maintenance.moc"
