// The account-set dialog on both editions: entering, the demo warning, creating, deleting
// and re-passwording with hashed (and legacy clear) passwords, names that would leave data/.
#include "client/shell/tfrmadddb.h"
#include "client/shell/tfrmselectdb.h"
#include "core/data/accountsetlist.h"
#include "core/data/accountsetstore.h"
#include "core/data/passwordhash.h"
#include "tests/support/recordingsink.h"
#include "tests/support/testaccountset.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::test::RecordingSink;
using mx::test::TestAccountSet;

namespace {

const QString DefaultPwd = u"88888888"_s;

// The account-set list of the test's edition, open on its own connection.
struct ListFixture {
    // Declared first on purpose: members are built in declaration order, and ctx takes set.tdm()
    // and set.params(), so set must exist before ctx is built.
    TestAccountSet set;
    mx::ClientContext ctx{set.tdm(), set.params()};
    // Records every message box raised during the test; tests read its boxes and texts, and queue
    // answers for yes/no questions and inputs for text prompts, consumed in order.
    RecordingSink sink;
    bool isServer() const { return set.edition() == mx::Edition::Server; }
};

// The server's list database is shared by the whole test run: create it when missing and
// tolerate another test creating it at the same moment.
bool ensureServerList()
{
    // A fresh suffix keeps the two connection names unique when several tests, or repeated calls,
    // run this at the same moment.
    const QString suffix = QUuid::createUuid().toString(QUuid::Id128);
    {
        // The admin connection lives only in this block, so it is closed before the list database
        // is opened below.
        mx::Database admin(u"ensure-admin-"_s + suffix);
        QString err;
        if (!admin.openServer(mx::test::pgConfig(), u"postgres"_s, &err))
            return false;
        try {
            // Another test may create the database between this check and the CREATE, so a DbError
            // from either is swallowed; the open below still decides the result.
            if (!admin.scalar(u"SELECT 1 FROM pg_database WHERE datname = 'MutilDB'"_s).isValid())
                admin.exec(u"CREATE DATABASE \"MutilDB\" ENCODING 'UTF8' TEMPLATE template0"_s);
        } catch (const mx::DbError &) {
        }
    }
    mx::Database list(u"ensure-list-"_s + suffix);
    QString err;
    if (!list.openServer(mx::test::pgConfig(), u"MutilDB"_s, &err))
        return false;
    try {
        // A cheap probe: if the table is missing the query throws, and control falls through to
        // creating it.
        list.exec(u"SELECT COUNT(*) FROM MultiDBTable"_s);
        return true;
    } catch (const mx::DbError &) {
    }
    try {
        // Creation can also race with another test, so a failure here is ignored and true is
        // returned; a table that truly cannot be made shows up later as failing queries.
        mx::accountset::createListTable(list, {}, QString());
    } catch (const mx::DbError &) {
    }
    return true;
}

// Lists an account set in the edition's list database with a stored password value.
void listRow(mx::AccountSetList &list, const QString &name, const QString &storedPwd)
{
    // Deleting first makes the call replace any row of the same name, so repeated runs and earlier
    // tests leave no duplicate.
    list.db().exec(u"DELETE FROM MultiDBTable WHERE DBName = :n"_s, {{u":n"_s, name}});
    list.db().exec(u"INSERT INTO MultiDBTable (DBName, DBPwd, DBData, DBNote) VALUES (:n, :p, :d, '')"_s,
                   {{u":n"_s, name}, {u":p"_s, storedPwd}, {u":d"_s, QDateTime::currentDateTime()}});
}

// A second stand-alone account set, made the way the dialog makes one.
void copyTemplateAs(const QString &appPath, const QString &name)
{
    // QVERIFY in a void helper only returns from the helper; the calling test keeps running after
    // a failed copy.
    QVERIFY(QFile::copy(appPath + u"data/mxSale.MDB"_s, appPath + u"data/"_s + name + u".MDB"_s));
    // QFile::copy carries over the template's permissions, so the copy is made owner-writable to
    // allow the dialog to open and later delete it.
    QFile::setPermissions(appPath + u"data/"_s + name + u".MDB"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QPushButton *button(QWidget &w, const QString &name)
{
    // Returns null when no child has that object name; the callers dereference it directly.
    return w.findChild<QPushButton *>(name);
}

} // namespace

// Each private slot is one test. Each builds its own ListFixture, and most skip on the edition
// they do not cover.
class TestAccountSets : public QObject {
    Q_OBJECT
private slots:
    void enteringDefaultShowsDemoWarning()
    {
        ListFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.isServer())
            QSKIP("the default account set is a file of the stand-alone edition");
        f.set.params().MultiDB = 929;
        mx::TfrmSelectDB dlg(f.ctx);
        QVERIFY(!dlg.openFailed());
        QVERIFY(dlg.selectName(u"默认账套"_s));
        // Cleared after selection so the final compare proves btnInClick, not the fixture, wrote
        // the entered name.
        f.set.params().CurDBName.clear();
        dlg.btnInClick();
        // Exactly one box is expected, so entering the default set raises the demo warning and
        // nothing else.
        QCOMPARE(f.sink.texts(),
                 QStringList{u"当前账套为系统默认的演示账套，仅供学习演示使用，如要新开帐请新建一个公司账套。"_s});
        QCOMPARE(f.sink.boxes.first().caption, u"系统警告"_s);
        QVERIFY(dlg.CanLogin());
        QCOMPARE(f.set.params().CurDBName, u"默认账套"_s);
    }

    void enterRefusals()
    {
        ListFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.isServer())
            QSKIP("file checks of the stand-alone edition");
        {
            // Kept in a block so this list object is gone before the dialog reads the list and
            // finds the new row.
            mx::AccountSetList list(f.set.appPath(), mx::Edition::Access, u"prep"_s);
            QVERIFY(list.open());
            // The row names a set whose data/缺失.MDB file was never made, so entering must fail on
            // the missing file.
            listRow(list, u"缺失"_s, mx::password::hash(DefaultPwd));
        }
        mx::TfrmSelectDB dlg(f.ctx);
        QVERIFY(dlg.selectName(u"缺失"_s));
        dlg.btnInClick();
        QCOMPARE(f.sink.lastText(), u"当前选中的账套文件不存在。"_s);
        QCOMPARE(f.sink.boxes.last().caption, u"错误提示"_s);
        QVERIFY(!dlg.CanLogin());

        mx::AccountSetList list(f.set.appPath(), mx::Edition::Access, u"prep2"_s);
        QVERIFY(list.open());
        list.db().exec(u"DELETE FROM MultiDBTable"_s);
        // The dialog's rows change only when it reloads, so LoadMultiDB is needed before the empty
        // list is seen.
        dlg.LoadMultiDB();
        QCOMPARE(dlg.rowCount(), 0);
        dlg.btnInClick();
        QCOMPARE(f.sink.lastText(), u"当前没有账套信息，不能进入系统。"_s);
        // With no rows, deleting and re-passwording both refuse with the same short message and
        // ask for nothing.
        dlg.btnDelClick();
        QCOMPARE(f.sink.lastText(), u"当前没有账套信息。"_s);
        dlg.btnModClick();
        QCOMPARE(f.sink.lastText(), u"当前没有账套信息。"_s);
        QVERIFY(!dlg.CanLogin());
    }

    void missingListEndsTheStart()
    {
        ListFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.isServer())
            QSKIP("the list file of the stand-alone edition");
        // Without the list file the dialog's construction already fails; no button is pressed.
        QVERIFY(QFile::remove(mx::AccountSetList::listFile(f.set.appPath())));
        mx::TfrmSelectDB dlg(f.ctx);
        QVERIFY(dlg.openFailed());
        // Only the start is compared because the message continues after that prefix.
        QVERIFY(f.sink.lastText().startsWith(u"账套管理文件不存在，不能启动应用程序！请您与软件开发商联系 "_s));
        QCOMPARE(f.sink.boxes.last().caption, u"系统警告"_s);
    }

    void createDeleteAndRePassword()
    {
        ListFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.isServer())
            QSKIP("creating and deleting from the dialog is the stand-alone edition's");
        mx::TfrmSelectDB dlg(f.ctx);
        const QString file = f.set.appPath() + u"data/财务2024.MDB"_s;

        // Create with an empty password field: the default password is stored (hashed).
        {
            mx::TfrmAddDB add(f.ctx, &dlg);
            // Leading and trailing spaces are trimmed: createdName and the file name are "财务2024".
            add.findChild<QLineEdit *>(u"edtName"_s)->setText(u" 财务2024 "_s);
            add.findChild<QPlainTextEdit *>(u"mmNote"_s)->setPlainText(u"2024年度"_s);
            add.btnYesClick();
            QCOMPARE(f.sink.lastText(), u"建立账套成功。"_s);
            QCOMPARE(add.createdName(), u"财务2024"_s);
        }
        QVERIFY(QFile::exists(file));
        // The new row is selectable only after a reload.
        dlg.LoadMultiDB();
        QVERIFY(dlg.selectName(u"财务2024"_s));
        {
            mx::TfrmAddDB again(f.ctx, &dlg);
            // Shown so isVisible can prove a refused name leaves the dialog open.
            again.show();
            again.findChild<QLineEdit *>(u"edtName"_s)->setText(u"财务2024"_s);
            again.btnYesClick();
            QCOMPARE(f.sink.lastText(), u"该账套文件已存在，请重新输入。"_s);
            QVERIFY(again.isVisible());
        }

        // Delete: No keeps it; a wrong or cancelled password refuses.
        f.sink.answers = {false};
        // The queued "no" answers the delete confirmation, so nothing else is asked and the file
        // stays.
        dlg.btnDelClick();
        QCOMPARE(f.sink.boxes.last().text, u"是否真的要删除当前选中的账套文件：[ 财务2024 ]"_s);
        f.sink.answers = {true};
        f.sink.inputs = {u"wrong"_s};
        // Confirmed, then the queued "wrong" is entered at the password prompt and compared with
        // the stored hash.
        dlg.btnDelClick();
        QCOMPARE(f.sink.lastText(), u"您提供的账套密码不正确，不能删除。"_s);
        f.sink.answers = {true}; // the password box is cancelled: the empty text is compared
        dlg.btnDelClick();
        QCOMPARE(f.sink.lastText(), u"您提供的账套密码不正确，不能删除。"_s);
        // The second-to-last box is the password prompt, the last is the refusal, confirming the
        // prompt was shown before the empty text was compared.
        QCOMPARE(f.sink.boxes.at(f.sink.boxes.size() - 2).text, u"输入账套密码:(默认为 88888888)"_s);
        QVERIFY(QFile::exists(file));

        // Re-password: the two new ones must agree, the old one must match.
        f.sink.inputs = {DefaultPwd, u"n1"_s, u"n2"_s};
        dlg.btnModClick();
        QCOMPARE(f.sink.lastText(), u"两次输入的新密码不一致，请重新输入。"_s);
        f.sink.inputs = {u"bad"_s, u"n1"_s, u"n1"_s};
        dlg.btnModClick();
        QCOMPARE(f.sink.lastText(), u"输入的账套旧密码不正确，请重试。"_s);
        // Spaces around the old and the repeated password are trimmed, so " 88888888 " matches and
        // " n1 " agrees with "n1".
        f.sink.inputs = {u" 88888888 "_s, u"n1"_s, u" n1 "_s};
        dlg.btnModClick();
        QCOMPARE(f.sink.lastText(), u"该账套的新密码修改成功，请记住新密码。"_s);

        // The default no longer deletes it; the new password does.
        f.sink.answers = {true};
        // The stored value was replaced, so the default password now fails verification.
        f.sink.inputs = {DefaultPwd};
        dlg.btnDelClick();
        QCOMPARE(f.sink.lastText(), u"您提供的账套密码不正确，不能删除。"_s);
        f.sink.answers = {true};
        f.sink.inputs = {u"n1"_s};
        dlg.btnDelClick();
        QCOMPARE(f.sink.lastText(), u"该账套已删除。"_s);
        QVERIFY(!QFile::exists(file));
        // A successful delete also removes the row from the dialog, so it can no longer be
        // selected.
        QVERIFY(!dlg.selectName(u"财务2024"_s));
    }

    void legacyClearPasswordIsAcceptedAndHashed()
    {
        ListFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.isServer())
            QSKIP("stand-alone files");
        copyTemplateAs(f.set.appPath(), u"旧账套"_s);
        mx::AccountSetList list(f.set.appPath(), mx::Edition::Access, u"legacy"_s);
        QVERIFY(list.open());
        // "123456" is stored as clear text, as older lists held it, not as a hash.
        listRow(list, u"旧账套"_s, u"123456"_s);
        // The clear stored value is accepted as the old password; the new value is then written as
        // a hash, checked below with isHash and verify.
        QCOMPARE(list.changePassword(u"旧账套"_s, u"123456"_s, u"654321"_s, u"654321"_s).text,
                 u"该账套的新密码修改成功，请记住新密码。"_s);
        const QString stored = list.db().scalar(u"SELECT DBPwd FROM MultiDBTable WHERE DBName = '旧账套'"_s).toString();
        QVERIFY(mx::password::isHash(stored));
        QVERIFY(mx::password::verify(u"654321"_s, stored));
    }

    // The dialog shows the service's refusal and stays open; every refused name is a row of
    // the account-set service's own test.
    void unsafeNameIsRefused()
    {
        const QString name = u"../x"_s;
        const QString message = u"账套名称不合法，不能含有路径符号或“..”。"_s;
        ListFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.isServer())
            QSKIP("stand-alone files");
        // A listing taken before the attempt, compared afterwards to prove no file was added to
        // data/.
        const QStringList before = QDir(f.set.appPath() + u"data"_s).entryList(QDir::Files);
        mx::TfrmAddDB add(f.ctx);
        add.show();
        add.findChild<QLineEdit *>(u"edtName"_s)->setText(name);
        add.btnYesClick();
        QCOMPARE(f.sink.texts(), QStringList{message});
        QCOMPARE(f.sink.boxes.first().caption, u"系统警告"_s);
        QVERIFY(add.isVisible());
        QCOMPARE(QDir(f.set.appPath() + u"data"_s).entryList(QDir::Files), before);
        // appPath/x.MDB is where "../x" taken relative to data/ would land.
        QVERIFY(!QFile::exists(f.set.appPath() + u"x.MDB"_s));
    }

    void listedUnsafeNameIsNeverDeleted()
    {
        ListFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.isServer())
            QSKIP("stand-alone files");
        // A file outside data/ that a crafted list row would point at.
        QVERIFY(QFile::copy(f.set.appPath() + u"data/mxSale.MDB"_s, f.set.appPath() + u"x.MDB"_s));
        mx::AccountSetList list(f.set.appPath(), mx::Edition::Access, u"unsafe"_s);
        QVERIFY(list.open());
        // A listed name with "../" whose file would resolve to the copy made outside data/.
        listRow(list, u"../x"_s, mx::password::hash(DefaultPwd));
        mx::TfrmSelectDB dlg(f.ctx);
        QVERIFY(dlg.selectName(u"../x"_s));
        f.sink.answers = {true};
        f.sink.inputs = {DefaultPwd};
        // Even confirmed and with the right password, the name check refuses before any file is
        // touched.
        dlg.btnDelClick();
        QCOMPARE(f.sink.lastText(), u"账套名称不合法，不能含有路径符号或“..”。"_s);
        dlg.btnInClick();
        QCOMPARE(f.sink.lastText(), u"账套名称不合法，不能含有路径符号或“..”。"_s);
        // The file outside data/ survives both refused actions.
        QVERIFY(QFile::exists(f.set.appPath() + u"x.MDB"_s));
        QVERIFY(!dlg.CanLogin());
    }

    void networkEditionListsFromTheServer()
    {
        ListFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (!f.isServer())
            QSKIP("the network edition's list");
        QVERIFY(ensureServerList());
        const QString name = f.set.params().CurDBName;
        {
            // Connection names get the set name appended so they stay unique on the shared server
            // list.
            mx::AccountSetList list(f.set.appPath(), mx::Edition::Server, u"prep-"_s + name);
            QVERIFY(list.open());
            listRow(list, name, mx::password::hash(DefaultPwd));
        }
        f.set.params().DBType = 929;
        f.set.params().MultiDB = 929;
        mx::TfrmSelectDB dlg(f.ctx);
        QVERIFY(!dlg.openFailed());
        dlg.show();
        // In this edition only the enter button is shown; QVERIFY2 names whichever hidden button
        // is visible.
        QVERIFY(button(dlg, u"btnIn"_s)->isVisible());
        for (const QString &hidden : {u"btnNew"_s, u"btnDel"_s, u"btnMod"_s, u"btnClose"_s})
            QVERIFY2(!button(dlg, hidden)->isVisible(), qPrintable(hidden));
        QVERIFY(dlg.selectName(name));
        f.set.params().CurDBName.clear();
        dlg.btnInClick();
        // Entering on the server shows no box at all: no demo warning, no file check.
        QVERIFY(f.sink.boxes.isEmpty());
        QVERIFY(dlg.CanLogin());
        QCOMPARE(f.set.params().CurDBName, name);

        // The server list is shared by the whole run, so this test removes its own row.
        mx::AccountSetList list(f.set.appPath(), mx::Edition::Server, u"clean-"_s + name);
        QVERIFY(list.open());
        list.db().exec(u"DELETE FROM MultiDBTable WHERE DBName = :n"_s, {{u":n"_s, name}});
    }

    void networkEditionDeletesAndRePasswords()
    {
        ListFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (!f.isServer())
            QSKIP("server databases");
        QVERIFY(ensureServerList());
        // QUuid Id128 gives lowercase hex, so the unquoted CREATE DATABASE keeps the exact name
        // that the pg_database lookups below search for.
        const QString name = u"mxt_del_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
        {
            mx::Database admin(u"mkdb-"_s + name);
            QString err;
            QVERIFY(admin.openServer(mx::test::pgConfig(), u"postgres"_s, &err));
            admin.exec(u"CREATE DATABASE "_s + name);
        }
        mx::AccountSetList list(f.set.appPath(), mx::Edition::Server, u"list-"_s + name);
        QVERIFY(list.open());
        listRow(list, name, mx::password::hash(DefaultPwd));
        QCOMPARE(list.changePassword(name, DefaultPwd, u"s3"_s, u"s3"_s).text,
                 u"该账套的新密码修改成功，请记住新密码。"_s);
        // After the change to "s3" the default no longer deletes; " s3 " below is trimmed and
        // does.
        QCOMPARE(list.remove(name, DefaultPwd).text, u"您提供的账套密码不正确，不能删除。"_s);
        // The list database's own name is refused as reserved whatever password is given.
        QCOMPARE(list.remove(u"MutilDB"_s, DefaultPwd).text, u"“MutilDB”是系统保留的名称，不能作为账套使用。"_s);
        QCOMPARE(list.remove(name, u" s3 "_s).text, u"该账套已删除。"_s);
        mx::Database admin(u"chk-"_s + name);
        QString err;
        QVERIFY(admin.openServer(mx::test::pgConfig(), u"postgres"_s, &err));
        // Deletion drops the server database itself as well as its list row.
        QVERIFY(!admin.scalar(u"SELECT 1 FROM pg_database WHERE datname = :n"_s, {{u":n"_s, name}}).isValid());
        QVERIFY(!list.db().scalar(u"SELECT 1 FROM MultiDBTable WHERE DBName = :n"_s, {{u":n"_s, name}}).isValid());
    }

    // An account set another client has open is never pulled from under it: not by a
    // second connection of this process, not by another process.
    void accountSetInUseIsNotDeleted()
    {
        ListFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.isServer())
            QVERIFY(ensureServerList());
        const QString name = u"mxt_use_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // Only used in the stand-alone edition; the server edition keys on the database name.
        const QString file = f.set.appPath() + u"data/"_s + name + u".MDB"_s;
        if (f.isServer()) {
            mx::Database admin(u"mkdb-"_s + name);
            QString err;
            QVERIFY(admin.openServer(mx::test::pgConfig(), u"postgres"_s, &err));
            admin.exec(u"CREATE DATABASE "_s + name);
        } else {
            copyTemplateAs(f.set.appPath(), name);
        }
        mx::AccountSetList list(f.set.appPath(), f.set.edition(), u"list-"_s + name);
        QVERIFY(list.open());
        listRow(list, name, mx::password::hash(DefaultPwd));
        const QString inUse = u"该账套正在使用中，不能删除。请先退出使用该账套的程序。"_s;
        // Checks existence the edition's way: the file on disk, or a row in pg_database.
        const auto stillThere = [&] {
            if (!f.isServer())
                return QFile::exists(file);
            mx::Database admin(u"chk-"_s + name);
            QString err;
            return admin.openServer(mx::test::pgConfig(), u"postgres"_s, &err)
                   && admin.scalar(u"SELECT 1 FROM pg_database WHERE datname = :n"_s, {{u":n"_s, name}}).isValid();
        };
        {
            // Another client, idle after its first read.
            mx::Database other(u"other-"_s + name);
            QString err;
            QVERIFY2(f.isServer() ? other.openServer(mx::test::pgConfig(), name, &err) : other.openFile(file, &err),
                     qPrintable(err));
            // The refusal comes back as a Warning outcome, not an error, and leaves both the set
            // and its row.
            const mx::Outcome o = list.remove(name, DefaultPwd);
            QCOMPARE(o.text, inUse);
            QCOMPARE(o.kind, mx::MessageKind::Warning);
            QVERIFY(stillThere());
            QVERIFY(list.db().scalar(u"SELECT 1 FROM MultiDBTable WHERE DBName = :n"_s, {{u":n"_s, name}}).isValid());
            // The refused delete did not disturb the other client's open connection.
            QCOMPARE(other.scalar(u"SELECT 1"_s).toInt(), 1); // and it still works
        }
        if (!f.isServer()) {
            // Another process: the SQLite shell, as a client would open the file (WAL).
            QProcess shell;
            // Needs the sqlite3 shell on PATH; waitForStarted fails the test otherwise.
            shell.start(u"sqlite3"_s, {file});
            QVERIFY(shell.waitForStarted());
            // Its output to a pipe waits in a buffer; a file closed by ".output" tells it has read.
            const QString flag = f.set.appPath() + u"shell-ready.txt"_s;
            // The SELECT makes the shell actually read the file in WAL mode, so the set is held
            // open by another process before remove is tried.
            shell.write("PRAGMA journal_mode = WAL;\n.output " + flag.toUtf8()
                        + "\nSELECT 'ready' FROM ZlUserInfo LIMIT 1;\n.output stdout\n");
            // Polls for up to 10000 ms until the flag file has content.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(flag) && QFileInfo(flag).size() > 0, 10000);
            QCOMPARE(list.remove(name, DefaultPwd).text, inUse);
            QVERIFY(stillThere());
            // Closing stdin ends the shell, releasing the file before the final delete.
            shell.closeWriteChannel();
            QVERIFY(shell.waitForFinished());
        }
        // With no other client left the same call now succeeds.
        QCOMPARE(list.remove(name, DefaultPwd).text, u"该账套已删除。"_s);
        QVERIFY(!stillThere());
        if (!f.isServer()) {
            // Deleting also leaves no WAL or shared-memory side file behind.
            QVERIFY(!QFile::exists(file + u"-wal"_s));
            QVERIFY(!QFile::exists(file + u"-shm"_s));
        }
    }
};

// QTEST_MAIN supplies main and runs the private slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestAccountSets)
#include "test_accountsets.moc"
