// Backup, restore and compaction of the stand-alone account set when the disk runs out,
// when there is too little room to start, and when the folder cannot be written; and an
// account set on a read-only medium, found at opening. What the user reads names the
// cause and the place; nothing is left half-written; the work succeeds once there is room.
#include "../bills/billfixture.h"
#include "core/admin/maintenance.h"
#include "core/bills/billservice.h"
#include "core/data/dataservices.h"
#include "core/data/failure.h"
#include "tests/support/clirun.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/readonlyfolder.h"
#include "tests/support/testaccountset.h"
#include "tests/support/wholeness.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;
using mx::test::TestAccountSet;

namespace {

const QDateTime When(QDate(2024, 3, 5), QTime(10, 20, 30));

// Every file of a folder, hidden ones too (a temporary file must not linger).
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool outOfRoom(const QString &text)
{
    return text.contains(u"文件超过了系统允许的大小：无法写入"_s) || text.contains(u"磁盘空间不足："_s);
}

// Free space as a test decides it, for as long as it lives.
struct FreeSpace {
    explicit FreeSpace(qint64 bytes)
    {
        mx::failure::setFreeSpaceSource([bytes](const QString &) { return bytes; });
    }
    ~FreeSpace() { mx::failure::setFreeSpaceSource({}); }
};

// An account set with some audited stock, so its file is a few hundred kilobytes.
struct Fixture {
    TestAccountSet set;
    int w = 0;

    bool ready()
    {
        if (!set.ok() || set.edition() != mx::Edition::Access)
            return false;
        set.params().CurUserName = u"审核员"_s;
        w = addWarehouse(set.db(), u"总仓"_s);
        const auto &t = billType(u"CKJH"_s);
        mx::bills::BillDraft d = draft(t, w);
        for (int i = 1; i <= 300; ++i) {
            addGoods(set.db(), u"G%1"_s.arg(i), u"货品%1"_s.arg(i) + QString(40, u'长'));
            d.lines.push_back(goodsLine(u"G%1"_s.arg(i), u"2"_s, u"1.5"_s));
        }
        mx::bills::BillService service(set.db(), set.params());
        return service.saveNew(t, d).ok && service.audit(t, d.BillCode).ok;
    }
    mx::Database &db() { return set.db(); }
    QString live() { return set.tdm().accountSetFile(); }
    QString backupDir() { return set.appPath() + u"Backup/"_s; }
    qint64 goods() { return db().scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toLongLong(); }
};

#define FIXTURE(f)                                                                                                     \
    Fixture f;                                                                                                         \
    if (mx::test::testEdition() != mx::Edition::Access)                                                                \
        QSKIP("the stand-alone account set's files");                                                                  \
    QVERIFY(f.ready());

} // namespace

class TestFullFolders : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(u"mxstock.failure.warning=false"_s); }

    // The disk fills up at different points of the copy: each time the user is told so,
    // not that a file of that name exists, and nothing stands under the backup's name.
    void backupIntoAFullDisk()
    {
        FIXTURE(f);
        const QString target = f.backupDir() + u"周一.mdb"_s;
        for (const rlim_t limit : {rlim_t(4 * 1024), rlim_t(64 * 1024), rlim_t(256 * 1024)}) {
            mx::Outcome o;
            {
                mx::test::FileSizeLimit fsize(limit);
                o = mx::maintenance::backupAccountSet(f.db(), f.live(), target);
            }
            QVERIFY(!o.ok);
            QVERIFY2(o.text.startsWith(u"数据备份失败。"_s) && outOfRoom(o.text), qPrintable(o.text));
            QVERIFY2(o.text.contains(QDir::toNativeSeparators(QFileInfo(target).absolutePath())), qPrintable(o.text));
            QCOMPARE(filesIn(f.backupDir()), QStringList());
            QCOMPARE(mx::test::wholenessProblems(f.db()), QStringList());
        }
        const mx::Outcome o = mx::maintenance::backupAccountSet(f.db(), f.live(), target);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(filesIn(f.backupDir()), QStringList{u"周一.mdb"_s});
        // The program's own text stays where its cause is the true one.
        QCOMPARE(mx::maintenance::backupAccountSet(f.db(), f.live(), target).text,
                 u"数据备份失败，可能指定目录下已存在相同文件名的数据文件。"_s);
    }

    // Too little room is found before anything is written, and the figures are named.
    void tooLittleRoomIsRefusedAtOnce()
    {
        FIXTURE(f);
        const QString target = f.backupDir() + u"周二.mdb"_s;
        QVERIFY(mx::maintenance::backupAccountSet(f.db(), f.live(), f.set.appPath() + u"good.mdb"_s).ok);
        const QByteArray before = [&] {
            QFile live(f.live());
            return live.open(QIODevice::ReadOnly) ? live.readAll() : QByteArray();
        }();
        const FreeSpace free(1024 * 1024);
        const QString shortage = u"磁盘空间不足：文件夹“%1”所在磁盘剩余 1.0 MB，这项操作约需 "_s;

        const mx::Outcome b = mx::maintenance::backupAccountSet(f.db(), f.live(), target);
        QVERIFY2(b.text.startsWith(u"数据备份失败。"_s + shortage.arg(QFileInfo(target).absolutePath())),
                 qPrintable(b.text));
        QVERIFY(b.text.endsWith(u" MB，请清理后重试。"_s));
        QCOMPARE(filesIn(f.backupDir()), QStringList());

        const mx::Outcome r = mx::maintenance::restoreAccountSet(f.db(), f.live(), f.set.appPath() + u"good.mdb"_s,
                                                                 f.backupDir(), When);
        QVERIFY2(r.text.startsWith(u"数据恢复失败。"_s + shortage.arg(QFileInfo(f.live()).absolutePath())),
                 qPrintable(r.text));
        const mx::Outcome c = mx::CompressDB(f.db(), f.live());
        QVERIFY2(c.text.startsWith(shortage.arg(QFileInfo(f.live()).absolutePath())), qPrintable(c.text));
        QVERIFY(f.db().isOpen());
        QCOMPARE(filesIn(f.backupDir()), QStringList());
        QFile live(f.live());
        QVERIFY(live.open(QIODevice::ReadOnly));
        QCOMPARE(live.readAll(), before);
    }

    // The copy of the chosen file fills the disk: the live account set stays, whole and
    // open, no temporary copy lingers, and the restore succeeds once there is room.
    void restoreIntoAFullDisk()
    {
        FIXTURE(f);
        const QString source = f.set.appPath() + u"source.mdb"_s;
        QVERIFY(mx::maintenance::backupAccountSet(f.db(), f.live(), source).ok);
        f.db().exec(u"DELETE FROM ZlSpInfo WHERE SpCode = 'G1'"_s);
        const qint64 goods = f.goods();
        const QStringList dataFiles = filesIn(QFileInfo(f.live()).absolutePath());
        mx::Outcome o;
        {
            mx::test::FileSizeLimit fsize(QFileInfo(source).size() / 2);
            o = mx::maintenance::restoreAccountSet(f.db(), f.live(), source, f.backupDir(), When);
        }
        QVERIFY(!o.ok);
        QVERIFY2(o.text.startsWith(u"数据恢复失败。"_s) && outOfRoom(o.text), qPrintable(o.text));
        QVERIFY(f.db().isOpen());
        QCOMPARE(f.goods(), goods);
        QCOMPARE(mx::test::wholenessProblems(f.db()), QStringList());
        QCOMPARE(filesIn(QFileInfo(f.live()).absolutePath()), dataFiles);
        QCOMPARE(filesIn(f.backupDir()), QStringList());

        const mx::Outcome again = mx::maintenance::restoreAccountSet(f.db(), f.live(), source, f.backupDir(), When);
        QVERIFY2(again.ok, qPrintable(again.text));
        QCOMPARE(f.goods(), goods + 1);
    }

    void compactionIntoAFullDisk()
    {
        FIXTURE(f);
        f.db().exec(u"DELETE FROM CKJH_2"_s);
        f.db().exec(u"DELETE FROM CKJH"_s);
        f.db().exec(u"DELETE FROM StockInfo"_s);
        const qint64 goods = f.goods();
        mx::Outcome o;
        {
            // Room for the log's shared memory (32 KB) on reopening, not for the copy.
            mx::test::FileSizeLimit fsize(40 * 1024);
            o = mx::CompressDB(f.db(), f.live());
        }
        QVERIFY(!o.ok);
        QVERIFY2(outOfRoom(o.text), qPrintable(o.text));
        QVERIFY(f.db().isOpen());
        QCOMPARE(f.goods(), goods);
        QCOMPARE(mx::test::wholenessProblems(f.db()), QStringList());
        const mx::Outcome again = mx::CompressDB(f.db(), f.live());
        QVERIFY2(again.ok, qPrintable(again.text));
        QVERIFY(f.db().isOpen());
        QCOMPARE(f.goods(), goods);
        QCOMPARE(mx::test::wholenessProblems(f.db()), QStringList());
    }

    // The command-line companion says the same and ends non-zero.
    void cliBackupIntoAFullOrReadOnlyFolder()
    {
        FIXTURE(f);
        const QString target = f.backupDir() + u"脚本.mdb"_s;
        f.db().close();
        mx::test::CliRun r;
        {
            mx::test::FileSizeLimit fsize(64 * 1024);
            r = mx::test::runCli(f.set, {u"backup"_s, target});
        }
        QCOMPARE(r.code, 1);
        // (The lines before it are the log: the engine's own words.)
        QVERIFY2(r.err.section(u'\n', -1).startsWith(u"数据备份失败。"_s) && outOfRoom(r.err), qPrintable(r.err));
        QCOMPARE(filesIn(f.backupDir()), QStringList());

        mx::test::ReadOnlyFolder readOnly(f.backupDir());
        if (!readOnly.ok())
            QSKIP("cannot make a read-only folder here");
        r = mx::test::runCli(f.set, {u"backup"_s, target});
        QCOMPARE(r.code, 1);
        const QString folder = QDir::toNativeSeparators(QDir::cleanPath(f.backupDir()));
        QVERIFY2(r.err.section(u'\n', -1) == u"数据备份失败。文件夹“"_s + folder + u"”是只读的，不能写入：请取消写保护或改用可以写入的位置后重试。"_s
                     || r.err.section(u'\n', -1) == u"数据备份失败。没有写入文件夹“"_s + folder + u"”的权限：请检查文件和文件夹的权限，或改用有权限的位置后重试。"_s,
                 qPrintable(r.err));
    }

    // An account set on a medium that cannot be written is found when it opens: refused
    // unless the user takes it for viewing; then it reads, and a save says why it cannot.
    void readOnlyAccountSetIsFoundAtOpening()
    {
        FIXTURE(f);
        const QString code = f.db().scalar(u"SELECT BillCode FROM CKJH"_s).toString();
        f.db().close();
        const QString data = QFileInfo(f.live()).absolutePath();
        mx::test::ReadOnlyFolder readOnly(data);
        if (!readOnly.ok())
            QSKIP("cannot make a read-only folder here");

        mx::Tdm refused(f.set.params(), u"refused"_s);
        const mx::Outcome no = refused.DataModuleCreate();
        QVERIFY(!no.ok);
        QVERIFY2(no.text.startsWith(u"不能打开账套“"_s + f.set.params().CurDBName + u"”："_s)
                     && no.text.contains(QDir::toNativeSeparators(data)),
                 qPrintable(no.text));
        QVERIFY(!refused.db().isOpen());

        mx::Tdm viewer(f.set.params(), u"viewer"_s);
        QString asked;
        viewer.setReadOnlyQuestion([&](const QString &why) {
            asked = mx::readOnlyQuestionText(why);
            return true;
        });
        const mx::Outcome yes = viewer.DataModuleCreate();
        QVERIFY2(yes.ok, qPrintable(yes.text));
        QVERIFY(asked.endsWith(u"是否以只读方式打开账套？只读时只能查看数据，不能保存任何修改。"_s));
        QVERIFY(viewer.db().readOnly());
        QCOMPARE(stock(viewer.db(), f.w, u"G5"_s).count, m("2"));
        mx::bills::BillService service(viewer.db(), f.set.params());
        const mx::Outcome un = service.unaudit(billType(u"CKJH"_s), code);
        QVERIFY(!un.ok);
        QVERIFY2(un.text.startsWith(u"单据去审失败。文件“"_s + QDir::toNativeSeparators(f.live()) + u"”是只读的"_s),
                 qPrintable(un.text));
        viewer.db().close();

        // The command-line companion views and says so; a command that writes fails with
        // the reason and a non-zero exit.
        const mx::test::CliRun s = mx::test::runCli(f.set, {u"stock"_s, u"--goods"_s, u"G5"_s});
        QCOMPARE(s.code, 0);
        QVERIFY2(s.err.contains(u"账套以只读方式打开，只能查看数据。"_s), qPrintable(s.err));
        QVERIFY(s.out.contains(u"G5"_s));
        const mx::test::CliRun a = mx::test::runCli(f.set, {u"unaudit"_s, u"CKJH"_s, code});
        QCOMPARE(a.code, 1);
        QVERIFY2(a.err.contains(u"单据去审失败。文件“"_s) && a.err.contains(u"”是只读的"_s), qPrintable(a.err));
    }

    // A server that only reads (a standby, a database set read-only) is found at opening
    // as well; a save then names the server and the reason.
    void readOnlyServerIsFoundAtOpening()
    {
        if (mx::test::testEdition() != mx::Edition::Server)
            QSKIP("the network edition's server");
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const QString name = set.params().CurDBName;
        const int w = addWarehouse(set.db(), u"总仓"_s);
        addGoods(set.db(), u"G1"_s, u"螺丝"_s);
        set.db().exec(u"ALTER DATABASE "_s + name + u" SET default_transaction_read_only = on"_s);
        const QString server = mx::test::pgConfig().host + u':' + QString::number(mx::test::pgConfig().port);
        const QString why = u"数据库服务器 "_s + server + u" 上的账套 "_s + name + u" 当前只允许读取，不能写入：请服务器管理员检查后重试。"_s;

        mx::Tdm refused(set.params(), u"refused"_s);
        const mx::Outcome no = refused.DataModuleCreate();
        QCOMPARE(no.text, u"不能打开账套“"_s + name + u"”："_s + why);
        QVERIFY(!refused.db().isOpen());

        mx::Tdm viewer(set.params(), u"viewer"_s);
        viewer.setReadOnlyQuestion([](const QString &) { return true; });
        const mx::Outcome yes = viewer.DataModuleCreate();
        QVERIFY2(yes.ok, qPrintable(yes.text));
        QVERIFY(viewer.db().readOnly());
        QCOMPARE(viewer.db().scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt(), 1);
        mx::bills::BillService service(viewer.db(), set.params());
        const auto &t = billType(u"CKJH"_s);
        mx::bills::BillDraft d = draft(t, w);
        d.lines = {goodsLine(u"G1"_s, u"1"_s, u"2"_s)};
        QCOMPARE(service.saveNew(t, d).text, u"提示："_s + why);
        viewer.db().close();
    }
};

QTEST_GUILESS_MAIN(TestFullFolders)
#include "test_fullfolders.moc"
