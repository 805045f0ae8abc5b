// Backup, restore and compaction from the menu 【系统管理】 of the main window, on both
// editions: the boxes the user sees, the files on disk and the account set.
#include "client/shell/tfrmmain.h"
#include "core/admin/maintenance.h"
#include "core/admin/serverbackup.h"
#include "core/data/failure.h"
#include "tests/support/progresswatch.h"
#include "tests/support/recordingsink.h"
#include "tests/support/testaccountset.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTabWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::MessageKind;
using mx::test::ProgressWatch;
using mx::test::RecordingSink;
using mx::test::TestAccountSet;

namespace {

// Answers the next modal file dialog with a path, or cancels it when the path is empty;
// records the dialog's title.
void answerFileDialog(const QString &path, QString *title = nullptr)
{
    // The zero-delay timer runs the lambda only once the event loop turns inside the modal dialog
    // opened by the menu choice that follows, so it has to be queued before that choice; queued
    // afterwards, it would run only after the dialog had already closed.
    QTimer::singleShot(0, [path, title] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // A failing QVERIFY2 here leaves only the lambda, not the test slot; the failure is still
        // recorded against the running test.
        QVERIFY2(dlg, "no file dialog");
        if (title)
            *title = dlg->windowTitle();
        if (path.isEmpty()) {
            // An empty path stands for Cancel; the backup test expects no box and no new file
            // after it.
            dlg->reject();
            return;
        }
        dlg->selectFile(path);
        // The cast reaches accept() through QDialog's public slot, and virtual dispatch still runs
        // the file dialog's own accept, which takes the selected file.
        static_cast<QDialog *>(dlg)->accept();
    });
}

// Members are initialised in declaration order, so set must stay above ctx, whose initialiser
// reads set.tdm() and set.params().
struct Fixture {
    TestAccountSet set;
    mx::ClientContext ctx{set.tdm(), set.params()};
    // Boxes are stored in the order they open; tests index them by position and count them across
    // several menu choices in a row.
    RecordingSink sink;
    Fixture()
    {
        // These values are set for every test in this file, so each test starts from the same
        // operator and the same OutIfTip and AutoBackup values.
        set.params().CurUserCode = u"admin"_s;
        set.params().OutIfTip = 1;
        set.params().AutoBackup = 0;
    }
    // The row count of ZlCkInfo shows which copy of the data is live: tests add rows before and
    // after a backup and then check how many remain after a restore.
    int warehouses() { return set.db().scalar(u"SELECT COUNT(*) FROM ZlCkInfo"_s).toInt(); }
    void addWarehouse(const QString &name)
    {
        // The name goes in as a bound parameter, so the Chinese text reaches the table as a value
        // rather than being spliced into the SQL.
        set.db().exec(u"INSERT INTO ZlCkInfo (CKName) VALUES (:n)"_s, {{u":n"_s, name}});
    }
};

} // namespace

// Every slot builds its own Fixture and main window and calls MX_REQUIRE_ACCOUNT_SET before
// touching the window, so no state passes from one test to the next.
class TestMaintenanceGui : public QObject {
    Q_OBJECT
private slots:
    // The backup dialog suggests a file named for the account set and the day.
    void backupSuggestsAName()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        main.show();
        QString suggested;
        // Instead of answering, the lambda reads the file name the dialog proposes and then
        // rejects, so no backup runs; that is why no box is expected at the end.
        QTimer::singleShot(0, [&suggested] {
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY2(dlg, "no file dialog");
            suggested = QFileInfo(dlg->selectedFiles().value(0)).fileName();
            dlg->reject();
        });
        main.chooseMenuItem(u"mmBackup"_s);
        // The extension follows the edition: Server gives ".dump", any other edition gives ".MDB".
        // For example, an account set X is expected as X_yyyyMMdd.MDB on the stand-alone edition,
        // with the current day filled in.
        const QString suffix = f.set.edition() == mx::Edition::Server ? u".dump"_s : u".MDB"_s;
        QCOMPARE(suggested, f.set.params().CurDBName + u'_' + QDate::currentDate().toString(u"yyyyMMdd"_s) + suffix);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // The network edition's compaction is the server's own business.
    void networkCompactionPointsToTheServer()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.set.edition() != mx::Edition::Server)
            QSKIP("network edition only");
        mx::TfrmMain main(f.ctx);
        // The window is never shown, yet the single warning must still arrive, and no compaction
        // step may follow it.
        main.chooseMenuItem(u"mmReBuildData"_s);
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes[0].kind, MessageKind::Warning);
        QCOMPARE(f.sink.boxes[0].caption, u"系统警告"_s);
        QCOMPARE(f.sink.boxes[0].text, u"提示：网络版请联系管理员在服务器端的账套管理程序中做账套优化。"_s);
    }

    // The network edition backs up with pg_dump and restores with pg_restore, from the same
    // menu items; the program ends after a restore.
    void networkBackupAndRestoreFromTheMenu()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.set.edition() != mx::Edition::Server)
            QSKIP("network edition only");
        // One warehouse exists when the dump is taken, so exactly one row must be left after the
        // restore.
        f.addWarehouse(u"总仓"_s);
        const QString dir = f.set.appPath() + u"Backup/"_s;
        mx::TfrmMain main(f.ctx);
        main.show();
        QString title;
        // The name is given without an extension; the dump check below looks for ".dump" appended
        // to it.
        answerFileDialog(dir + u"周一"_s, &title);
        // A separate watch for each operation keeps the backup's ticks, title and steps apart from
        // the restore's.
        ProgressWatch backup;
        main.chooseMenuItem(u"mmBackup"_s);
        QCOMPARE(title, u"备份当前账套"_s);
        // pg_dump ran beside the windows, which kept answering and showed its steps.
        QVERIFY(backup.ticks > 0);
        QCOMPARE(backup.title, u"备份当前账套"_s);
        QVERIFY2(backup.steps.contains(u"正在校验备份文件……"_s), qPrintable(backup.steps.join(u'|')));
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes[0].kind, MessageKind::Info);
        QCOMPARE(f.sink.boxes[0].text, u"已成功备份当前账套。"_s);
        QVERIFY(mx::maintenance::verifyServerDump(dir + u"周一.dump"_s));

        // This row is added after the dump, so a successful restore must drop it.
        f.addWarehouse(u"备份后的仓库"_s);
        answerFileDialog(dir + u"周一.dump"_s, &title);
        ProgressWatch restore;
        main.chooseMenuItem(u"mmRest"_s);
        QCOMPARE(title, u"恢复当前账套文件"_s);
        QVERIFY(restore.ticks > 0);
        QCOMPARE(restore.title, u"恢复当前账套文件"_s);
        QVERIFY2(restore.steps.contains(u"正在准备恢复……"_s), qPrintable(restore.steps.join(u'|')));
        // Boxes accumulate over both operations, so the restore's result box is at index 1.
        QCOMPARE(f.sink.boxes.size(), 2);
        QCOMPARE(f.sink.boxes[1].kind, MessageKind::Info);
        QVERIFY2(f.sink.boxes[1].text.startsWith(u"数据恢复成功，请重新启动本软件。\n恢复前的账套已备份到："_s),
                 qPrintable(f.sink.boxes[1].text));
        QVERIFY(!main.isVisible());
        QCOMPARE(f.warehouses(), 1);
        // Exactly one safety copy whose name starts with 恢复前 must be left beside the backups.
        QCOMPARE(QDir(dir).entryList({u"恢复前 *.dump"_s}, QDir::Files).size(), 1);
    }

    // The please-wait strip is gone before the box that tells the backup's result opens.
    void noStripOverTheResult()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.set.edition() != mx::Edition::Access)
            QSKIP("stand-alone edition only");
        // At each box, the override checks whether a visible top-level widget named frmProcess is
        // open and records the box's text if so. It then forwards to RecordingSink so the texts
        // are still collected.
        struct StripWatch : RecordingSink {
            QStringList covered;
            void show(MessageKind kind, const QString &caption, const QString &text, QWidget *parent) override
            {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->objectName() == u"frmProcess"_s && w->isVisible())
                        covered << text;
                RecordingSink::show(kind, caption, text, parent);
            }
        } watch;
        mx::TfrmMain main(f.ctx);
        main.show();
        answerFileDialog(f.set.appPath() + u"Backup/周二"_s);
        main.chooseMenuItem(u"mmBackup"_s);
        QCOMPARE(watch.texts(), QStringList{u"已成功备份当前账套。"_s});
        QVERIFY2(watch.covered.isEmpty(), qPrintable(watch.covered.join(u'|')));
    }

    void backupFromTheMenu()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.set.edition() != mx::Edition::Access)
            QSKIP("stand-alone edition only");
        f.addWarehouse(u"总仓"_s);
        mx::TfrmMain main(f.ctx);
        const QString dir = f.set.appPath() + u"Backup/"_s;
        QString title;
        answerFileDialog(dir + u"周一"_s, &title);
        main.chooseMenuItem(u"mmBackup"_s);
        QCOMPARE(title, u"备份当前账套"_s);
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes[0].kind, MessageKind::Info);
        QCOMPARE(f.sink.boxes[0].caption, u"友情提示"_s);
        QCOMPARE(f.sink.boxes[0].text, u"已成功备份当前账套。"_s);
        // The first backup must be a valid account-set file, and the live database must stay open
        // after it.
        QVERIFY(mx::maintenance::verifyAccountSetFile(dir + u"周一.mdb"_s).ok);
        QVERIFY(f.set.db().isOpen());

        // The same name again is refused and the first backup stays.
        const qint64 size = QFileInfo(dir + u"周一.mdb"_s).size();
        f.addWarehouse(u"二号仓"_s);
        answerFileDialog(dir + u"周一.mdb"_s);
        main.chooseMenuItem(u"mmBackup"_s);
        QCOMPARE(f.sink.boxes.size(), 2);
        QCOMPARE(f.sink.boxes[1].kind, MessageKind::Error);
        QCOMPARE(f.sink.boxes[1].text, u"数据备份失败，可能指定目录下已存在相同文件名的数据文件。"_s);
        QCOMPARE(QFileInfo(dir + u"周一.mdb"_s).size(), size);

        // Cancelling writes nothing and says nothing.
        answerFileDialog(QString());
        main.chooseMenuItem(u"mmBackup"_s);
        QCOMPARE(f.sink.boxes.size(), 2);
        // After Cancel, only the first backup remains in the folder.
        QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 1);
    }

    void restoreRefusesATextFileAndKeepsRunning()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.set.edition() != mx::Edition::Access)
            QSKIP("stand-alone edition only");
        f.addWarehouse(u"总仓"_s);
        // The text file carries the .mdb extension, so only its content can lead to its rejection.
        const QString text = f.set.appPath() + u"Backup/说明.mdb"_s;
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an account set\n");
        file.close();
        mx::TfrmMain main(f.ctx);
        main.show();
        QString title;
        answerFileDialog(text, &title);
        main.chooseMenuItem(u"mmRest"_s);
        QCOMPARE(title, u"恢复当前账套文件"_s);
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes[0].kind, MessageKind::Error);
        QVERIFY(f.sink.boxes[0].text.startsWith(u"数据恢复失败，所选文件不是有效的账套文件："_s));
        // After the refusal the window stays up, the data is untouched, and no safety copy is
        // made: the folder holds only the text file.
        QVERIFY(main.isVisible());
        QCOMPARE(f.warehouses(), 1);
        QCOMPARE(QDir(f.set.appPath() + u"Backup"_s).entryList(QDir::Files), QStringList{u"说明.mdb"_s});
    }

    // A good restore closes the pages, keeps a safety copy, says so and ends the program.
    void restoreReplacesTheAccountSetAndEnds()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.set.edition() != mx::Edition::Access)
            QSKIP("stand-alone edition only");
        const QString good = f.set.appPath() + u"Backup/good.mdb"_s;
        // The backup is made before the next row is added, so good.mdb holds no warehouse at all.
        QVERIFY(mx::maintenance::backupAccountSet(f.set.db(), f.set.tdm().accountSetFile(), good).ok);
        f.addWarehouse(u"备份后的仓库"_s);
        mx::TfrmMain main(f.ctx);
        main.show();
        // A page is opened first so that the restore has a page to close.
        main.ShowMPIForm(u"TfrmUI"_s);
        answerFileDialog(good);
        main.chooseMenuItem(u"mmRest"_s);
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes[0].kind, MessageKind::Info);
        QCOMPARE(f.sink.boxes[0].caption, u"友情提示"_s);
        QVERIFY2(f.sink.boxes[0].text.startsWith(u"数据恢复成功，请重新启动本软件。\n恢复前的账套已备份到："_s),
                 qPrintable(f.sink.boxes[0].text));
        QVERIFY(!main.isVisible());
        QCOMPARE(f.warehouses(), 0);
        const QStringList safety = QDir(f.set.appPath() + u"Backup"_s).entryList({u"恢复前 *.MDB"_s}, QDir::Files);
        QCOMPARE(safety.size(), 1);
        // A separate connection named "before" opens the safety copy. Its one warehouse is the row
        // added after the backup, which shows the copy was taken just before the data was
        // replaced.
        mx::Database before(u"before"_s);
        QString err;
        QVERIFY(before.openFile(f.set.appPath() + u"Backup/"_s + safety[0], &err));
        QCOMPARE(before.scalar(u"SELECT CKName FROM ZlCkInfo"_s).toString(), u"备份后的仓库"_s);
    }

    // Answering No to the compaction question makes a backup instead.
    void compactionOffersABackupFirst()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.set.edition() != mx::Edition::Access)
            QSKIP("stand-alone edition only");
        mx::TfrmMain main(f.ctx);
        // Answers are used in order; false answers No to the compaction question, which leads to a
        // backup instead of compaction.
        f.sink.answers = {false};
        answerFileDialog(f.set.appPath() + u"Backup/先备份"_s);
        main.chooseMenuItem(u"mmReBuildData"_s);
        // Two boxes are expected: the question and the backup's result.
        QCOMPARE(f.sink.boxes.size(), 2);
        QCOMPARE(f.sink.boxes[0].caption, u"系统询问"_s);
        QCOMPARE(f.sink.boxes[0].text, u"警告！在执行账套数据维护前，为了保证您的数据安全，推荐先备份一次数据后再执行此"
                                       u"操作，点击【否】按钮执行数据备份，\n"
                                       u"点击【是】按钮放弃备份数据立即执行账套数据维护。"_s);
        QCOMPARE(f.sink.boxes[1].text, u"已成功备份当前账套。"_s);
        QVERIFY(QFile::exists(f.set.appPath() + u"Backup/先备份.mdb"_s));

        // Yes now leads straight to compaction, which adds the question at index 2 and the result
        // at index 3.
        f.sink.answers = {true};
        main.chooseMenuItem(u"mmReBuildData"_s);
        QCOMPARE(f.sink.boxes.size(), 4);
        QCOMPARE(f.sink.boxes[3].kind, MessageKind::Info);
        QCOMPARE(f.sink.boxes[3].text, u"系统维护成功，请重新启动本软件。"_s);
        QVERIFY(f.set.db().isOpen());
    }

    // Too little room: the boxes name the folder and both figures, and nothing is written.
    void tooLittleRoomFromTheMenu()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.set.edition() != mx::Edition::Access)
            QSKIP("stand-alone edition only");
        mx::TfrmMain main(f.ctx);
        // Every folder reports 1024 * 1024 bytes free, which shows up as "1.0 MB", so both backup
        // and compaction fail for lack of space. The source is reset before the checks so that a
        // failing QCOMPARE, which leaves the slot early, cannot leave it in place for later tests.
        mx::failure::setFreeSpaceSource([](const QString &) { return qint64(1024 * 1024); });
        const QString dir = f.set.appPath() + u"Backup"_s;
        answerFileDialog(dir + u"/周一"_s);
        main.chooseMenuItem(u"mmBackup"_s);
        f.sink.answers = {true};
        main.chooseMenuItem(u"mmReBuildData"_s);
        mx::failure::setFreeSpaceSource({});
        // The three boxes are the backup error, the compaction question and the compaction
        // warning; the warning names the data folder under AppPath.
        QCOMPARE(f.sink.boxes.size(), 3);
        QCOMPARE(f.sink.boxes[0].kind, MessageKind::Error);
        QVERIFY2(f.sink.boxes[0].text.startsWith(u"数据备份失败。磁盘空间不足：文件夹“"_s + dir
                                                 + u"”所在磁盘剩余 1.0 MB，这项操作约需 "_s),
                 qPrintable(f.sink.boxes[0].text));
        QCOMPARE(f.sink.boxes[2].kind, MessageKind::Warning);
        QVERIFY2(f.sink.boxes[2].text.startsWith(u"失败：磁盘空间不足：文件夹“"_s + f.set.appPath() + u"data”所在磁盘剩余 1.0 MB"_s),
                 qPrintable(f.sink.boxes[2].text));
        // Neither failed operation leaves a file in the backup folder.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList());
        QVERIFY(f.set.db().isOpen());
    }
};

// QTEST_MAIN builds a QApplication, which the widgets and modal dialogs in these tests need.
QTEST_MAIN(TestMaintenanceGui)
#include "test_maintenancegui.moc"
