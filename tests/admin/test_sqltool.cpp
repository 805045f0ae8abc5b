// The SQL tool on both editions: a query shows its rows and can never write; update lines
// run after one question in one transaction, all or nothing.
#include "client/admin/tfrmsql.h"
#include "client/shell/tfrmmain.h"
#include "client/widgets/datagrid.h"
#include "core/admin/sqltool.h"
#include "tests/support/clientfixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::MessageKind;

namespace {

// Fixture extends ClientFixture, and its constructor sets OutIfTip to 1 and AutoBackup to 0 before
// any test body runs. Every slot builds its own instance, so no test sees another's rows.
struct Fixture : mx::test::ClientFixture {
    Fixture()
    {
        set.params().OutIfTip = 1;
        set.params().AutoBackup = 0;
    }
    // Counts every row in ZlCKInfo. Tests compare this count before and after a run to show that
    // nothing was added or removed.
    int warehouses() { return set.db().scalar(u"SELECT COUNT(*) FROM ZlCKInfo"_s).toInt(); }
    void addWarehouse(const QString &name)
    {
        // The name is bound through the :n placeholder instead of being pasted into the text, so a
        // quote inside a warehouse name cannot break the statement.
        set.db().exec(u"INSERT INTO ZlCKInfo (CKName) VALUES (:n)"_s, {{u":n"_s, name}});
    }
};

// Types a text into the tool, picks the mode ("" for neither) and presses 执行.
void run(mx::TfrmSQL &dlg, const QString &mode, const QString &text)
{
    // With an empty mode no radio button is touched, so whatever mode the dialog already has stays
    // in force.
    if (!mode.isEmpty())
        dlg.findChild<QRadioButton *>(mode)->setChecked(true);
    // setPlainText replaces the editor's whole text, so nothing from an earlier run is left
    // behind.
    dlg.findChild<QPlainTextEdit *>(u"mmSQL"_s)->setPlainText(text);
    // Tests read the sink straight after this call, so they rely on the button's handler having
    // finished inside click().
    dlg.findChild<QPushButton *>(u"BitBtn1"_s)->click();
}

// These are the object names of the two mode buttons: Query is the first radio button and Update
// the second.
const QString Query = u"RadioButton1"_s;
const QString Update = u"RadioButton2"_s;

// What a statement must not change in the session: its settings, locks and attachments.
QStringList sessionState(mx::Database &db)
{
    QStringList out;
    const QStringList probes = db.edition() == mx::Edition::Access
        ? QStringList{u"PRAGMA journal_mode"_s, u"PRAGMA synchronous"_s, u"PRAGMA query_only"_s,
                      u"PRAGMA foreign_keys"_s, u"PRAGMA user_version"_s,
                      u"SELECT group_concat(name) FROM pragma_database_list"_s}
        : QStringList{u"SHOW search_path"_s, u"SHOW transaction_read_only"_s, u"SELECT current_user"_s,
                      u"SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid()"_s,
                      u"SELECT COUNT(*) FROM pg_prepared_statements"_s,
                      u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()"_s};
    for (const QString &p : probes)
        out << p + u" = "_s + db.scalar(p).toString();
    return out;
}

} // namespace

class TestSqlTool : public QObject {
    Q_OBJECT
private slots:
    void queryShowsTheRows()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.addWarehouse(u"一号仓"_s);
        f.addWarehouse(u"二号仓"_s);
        mx::TfrmSQL dlg(f.ctx);
        QCOMPARE(dlg.windowTitle(), u"SQL脚本维护工具"_s);
        // The surrounding spaces and the trailing semicolon must be accepted. LIKE '%号仓' matches
        // both warehouses that were added.
        run(dlg, Query, u"  SELECT CKName FROM ZlCKInfo WHERE CKName LIKE '%号仓' ORDER BY ID;  "_s);
        QVERIFY2(f.sink.boxes.isEmpty(), qPrintable(f.sink.lastText()));
        auto *grid = dlg.findChild<mx::DataGrid *>(u"DBGrid1"_s);
        QCOMPARE(grid->rowCount(), 2);
        // Values are compared after trimming, so padding in the stored text does not affect the
        // result.
        QCOMPARE(grid->model()->index(0, 0).data().toString().trimmed(), u"一号仓"_s);
        // A statement that fails says why and leaves the tool usable.
        run(dlg, Query, u"SELECT * FROM NoSuchTable"_s);
        // Exactly one box is expected: the failure is reported once and nothing else is shown.
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes[0].kind, MessageKind::Warning);
        QCOMPARE(f.sink.boxes[0].caption, u"系统警告"_s);
        QVERIFY(f.sink.boxes[0].text.startsWith(u"查询失败："_s));
        // The sink is cleared so the next checks see only the boxes from the following run.
        f.sink.clear();
        run(dlg, Query, u"SELECT COUNT(*) FROM ZlCKInfo"_s);
        QVERIFY(f.sink.boxes.isEmpty());
        // COUNT(*) yields a single row, which shows the grid was refilled after the failed query.
        QCOMPARE(grid->rowCount(), 1);
        // A colon in the text is no parameter.
        run(dlg, Query, u"SELECT CKName || ':a' AS n FROM ZlCKInfo WHERE CKName <> ':b' ORDER BY ID"_s);
        QVERIFY2(f.sink.boxes.isEmpty(), qPrintable(f.sink.lastText()));
        // Row 1 is 二号仓 because of ORDER BY ID. The result only holds if ':a' stays a literal that
        // is concatenated, rather than being taken as a bind name.
        QCOMPARE(grid->model()->index(1, 0).data().toString().trimmed(), u"二号仓:a"_s);
    }

    // Whatever the text, query mode changes nothing; the connection writes again afterwards.
    void queryModeNeverWrites_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("delete") << u"DELETE FROM ZlCKInfo"_s;
        QTest::newRow("update") << u"UPDATE ZlCKInfo SET CKName = 'x'"_s;
        QTest::newRow("insert") << u"INSERT INTO ZlCKInfo (CKName) VALUES ('x')"_s;
        QTest::newRow("drop") << u"DROP TABLE ZlCKInfo"_s;
        QTest::newRow("a write behind a query") << u"SELECT 1; DELETE FROM ZlCKInfo"_s;
        // A COMMIT between the reads and the DELETE must not open a way for the write to go
        // through.
        QTest::newRow("a commit before a write") << u"SELECT 1; COMMIT; DELETE FROM ZlCKInfo; SELECT 1"_s;
        QTest::newRow("a commit alone") << u"COMMIT"_s;
        QTest::newRow("a transaction opened") << u"BEGIN"_s;
    }
    void queryModeNeverWrites()
    {
        QFETCH(QString, sql);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.addWarehouse(u"一号仓"_s);
        mx::TfrmSQL dlg(f.ctx);
        run(dlg, Query, sql);
        // Every row, including a bare COMMIT or BEGIN that writes nothing, must end in exactly one
        // warning.
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes[0].kind, MessageKind::Warning);
        QVERIFY2(f.sink.boxes[0].text.startsWith(u"查询失败："_s), qPrintable(f.sink.boxes[0].text));
        QCOMPARE(f.set.db().scalar(u"SELECT CKName FROM ZlCKInfo"_s).toString().trimmed(), u"一号仓"_s);
        QCOMPARE(f.warehouses(), 1);
        // A refused statement must not leave a transaction open on the connection.
        QVERIFY(!f.set.db().inTransaction());
        // Another client sees the same, and this connection writes normally again.
        auto other = f.set.openAnother(u"other"_s);
        QCOMPARE(other->scalar(u"SELECT COUNT(*) FROM ZlCKInfo"_s).toInt(), 1);
        f.addWarehouse(u"二号仓"_s);
        QCOMPARE(other->scalar(u"SELECT COUNT(*) FROM ZlCKInfo"_s).toInt(), 2);
    }

    // Query mode leaves the connection as it found it. On SQLite the engine must call the
    // statement read-only and the authorizer refuses ATTACH and pragmas that set anything;
    // on the server what a rolled-back READ ONLY transaction would not undo (session locks,
    // other sessions ended, session-level statements) is refused.
    void queryModeLeavesTheSessionAsItWas_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("journal off") << u"PRAGMA journal_mode=OFF"_s;
        QTest::newRow("journal of main") << u"PRAGMA main.journal_mode = DELETE"_s;
        QTest::newRow("query_only off") << u"PRAGMA query_only = OFF"_s;
        QTest::newRow("synchronous off") << u"PRAGMA synchronous = 0"_s;
        QTest::newRow("user version") << u"PRAGMA user_version = 7"_s;
        QTest::newRow("checkpoint") << u"PRAGMA wal_checkpoint(TRUNCATE)"_s;
        // The %1 is replaced in the test body with a path inside a temporary directory.
        QTest::newRow("attach") << u"ATTACH DATABASE '%1' AS x"_s;
        // Each row runs on whichever edition the fixture uses. A statement meant for the other
        // engine must still end in one warning there.
        QTest::newRow("temp table") << u"CREATE TEMP TABLE t (a)"_s;
        QTest::newRow("session setting") << u"SET search_path = pg_catalog"_s;
        QTest::newRow("advisory lock") << u"SELECT pg_advisory_lock(4242)"_s;
        QTest::newRow("advisory lock, quoted") << u"SELECT \"pg_catalog\".\"pg_advisory_lock\"(4242)"_s;
        QTest::newRow("ending other sessions")
            << u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid()"_s;
        // This writes the function name with a Unicode-escape identifier, so the statement text
        // never shows the plain name.
        QTest::newRow("unicode-escaped name") << u"SELECT U&\"pg_terminate_backend\"(0)"_s;
        QTest::newRow("prepared statement") << u"PREPARE p AS SELECT 1"_s;
    }
    void queryModeLeavesTheSessionAsItWas()
    {
        QFETCH(QString, sql);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.addWarehouse(u"一号仓"_s);
        QTemporaryDir dir;
        const QString attached = dir.filePath(u"elsewhere.db"_s);
        sql = sql.arg(attached);
        // The other session is opened before the snapshot, so the server's session count includes
        // it both before and after. Ending it would change the count.
        auto other = f.set.openAnother(u"other"_s);
        QVERIFY(other->scalar(u"SELECT COUNT(*) FROM ZlCKInfo"_s).toInt() == 1); // connected
        const QStringList before = sessionState(f.set.db());
        mx::TfrmSQL dlg(f.ctx);
        run(dlg, Query, sql);
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes[0].kind, MessageKind::Warning);
        QVERIFY2(f.sink.boxes[0].text.startsWith(u"查询失败："_s), qPrintable(f.sink.boxes[0].text));
        QCOMPARE(sessionState(f.set.db()), before);
        // On SQLite, ATTACH creates a missing database file, so a file left at this path would
        // mean the attach ran.
        QVERIFY(!QFile::exists(attached));
        // The other session lives on and sees the same file; this one writes as before.
        QCOMPARE(other->scalar(u"SELECT COUNT(*) FROM ZlCKInfo"_s).toInt(), 1);
        if (f.set.edition() == mx::Edition::Access)
            QCOMPARE(other->scalar(u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
        f.addWarehouse(u"二号仓"_s);
        QCOMPARE(other->scalar(u"SELECT COUNT(*) FROM ZlCKInfo"_s).toInt(), 2);
    }

    // What reads still runs: a query, a reading pragma on SQLite, SHOW on the server.
    void queryModeReads()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmSQL dlg(f.ctx);
        // Each edition gets three reads: a CTE query plus two statements specific to the engine.
        const bool lite = f.set.edition() == mx::Edition::Access;
        for (const QString &sql : {u"WITH x AS (SELECT CKName FROM ZlCKInfo) SELECT COUNT(*) FROM x"_s,
                                   lite ? u"PRAGMA table_info(ZlCKInfo)"_s : u"SHOW search_path"_s,
                                   lite ? u"SELECT name FROM pragma_table_info('ZlCKInfo')"_s : u"SELECT current_user"_s}) {
            // The sink is cleared on every pass so that a failure message names only the statement
            // that failed.
            f.sink.clear();
            run(dlg, Query, sql);
            QVERIFY2(f.sink.boxes.isEmpty(), qPrintable(sql + u" -> "_s + f.sink.lastText()));
            QVERIFY2(dlg.findChild<mx::DataGrid *>(u"DBGrid1"_s)->rowCount() >= 1, qPrintable(sql));
        }
    }

    // A session lock taken where no name shows it (inside a function) is let go after the
    // query, so another session can take it.
    void serverSessionLocksAreUndone()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // The test is skipped on the Access edition.
        if (f.set.edition() != mx::Edition::Server)
            QSKIP("session advisory locks exist on the server edition only");
        // The functions take advisory locks inside their bodies, where the query text never names
        // them. mx_take2 takes both the exclusive and the shared lock on the two-key pair (-7, 9).
        QVERIFY(mx::sqltool::runUpdates(f.set.db(), {u"CREATE FUNCTION mx_take() RETURNS int LANGUAGE sql AS "
                                                       u"'SELECT 1 FROM (SELECT pg_advisory_lock(4242)) l'"_s,
                                                   u"CREATE FUNCTION mx_take2() RETURNS int LANGUAGE sql AS "
                                                       u"'SELECT 1 FROM (SELECT pg_advisory_lock(-7, 9), "
                                                       u"pg_advisory_lock_shared(-7, 9)) l'"_s})
                    .ok);
        // A lock the session held before the query stays held.
        f.set.db().exec(u"SELECT pg_advisory_lock(99)"_s);
        mx::TfrmSQL dlg(f.ctx);
        // mx_take is called twice. PostgreSQL session advisory locks stack, so both acquisitions
        // of 4242 must be released for the other session to get it.
        run(dlg, Query, u"SELECT mx_take(), mx_take(), mx_take2()"_s);
        QVERIFY2(f.sink.boxes.isEmpty(), qPrintable(f.sink.lastText()));
        auto other = f.set.openAnother(u"other"_s);
        QVERIFY(other->scalar(u"SELECT pg_try_advisory_lock(4242)"_s).toBool());
        QVERIFY(other->scalar(u"SELECT pg_try_advisory_lock(-7, 9)"_s).toBool());
        QVERIFY(!other->scalar(u"SELECT pg_try_advisory_lock(99)"_s).toBool());
        // Lock 99 is released so it does not stay held past this test.
        f.set.db().exec(u"SELECT pg_advisory_unlock(99)"_s);
    }

    void updateLinesRunTogether()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmSQL dlg(f.ctx);
        // The sink answers Yes to the confirmation question.
        f.sink.answers = {true};
        // The blank and whitespace-only lines are skipped, and CRLF endings and a trailing
        // semicolon are tolerated, so exactly three statements are counted.
        run(dlg, Update,
            u"INSERT INTO ZlCKInfo (CKName) VALUES ('甲')\n\n   \nINSERT INTO ZlCKInfo (CKName) VALUES ('乙');\r\n"
            "UPDATE ZlCKInfo SET CKName = '丙' WHERE CKName = '乙'"_s);
        QCOMPARE(f.sink.boxes.size(), 2);
        QCOMPARE(f.sink.boxes[0].caption, u"系统询问"_s);
        QCOMPARE(f.sink.boxes[0].text, mx::sqltool::confirmText(3));
        QVERIFY(f.sink.boxes[0].text.contains(u" 3 条"_s));
        QCOMPARE(f.sink.boxes[1].kind, MessageKind::Info);
        QCOMPARE(f.sink.boxes[1].caption, u"友情提示"_s);
        QCOMPARE(f.sink.boxes[1].text, u"更新成功。"_s);
        // The UPDATE finds 乙 only because it sees the earlier INSERT, which gives 甲 and 丙 as the
        // two rows.
        QCOMPARE(f.set.db().scalar(u"SELECT COUNT(*) FROM ZlCKInfo WHERE CKName IN ('甲', '丙')"_s).toInt(), 2);
    }

    // An error on any line applies none of them; so does a line that would end the
    // transaction, and answering No.
    void updateIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("text");
        // The failing text becomes the third line. The message must name it by its 1-based number,
        // 第 3 条.
        QTest::newRow("an error on line 3")
            << u"INSERT INTO NoSuchTable VALUES (1)"_s << true << u"更新失败：第 3 条命令："_s;
        QTest::newRow("a commit on line 3") << u"COMMIT"_s << true << u"更新失败：第 3 条命令："_s;
        QTest::newRow("two statements on line 3")
            << u"DELETE FROM ZlCKInfo; COMMIT"_s << true << u"更新失败：第 3 条命令："_s;
        // Answering No gives an empty expected text, so only the confirmation box may appear.
        QTest::newRow("answered No") << u"DELETE FROM ZlCKInfo"_s << false << QString();
    }
    void updateIsAllOrNothing()
    {
        QFETCH(QString, failing);
        QFETCH(bool, answer);
        QFETCH(QString, text);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.addWarehouse(u"一号仓"_s);
        mx::TfrmSQL dlg(f.ctx);
        f.sink.answers = {answer};
        run(dlg, Update,
            u"INSERT INTO ZlCKInfo (CKName) VALUES ('甲')\nUPDATE ZlCKInfo SET CKName = '改' WHERE CKName = '一号仓'\n"_s
                + failing
                + u"\nINSERT INTO ZlCKInfo (CKName) VALUES ('乙')\nDELETE FROM ZlCKInfo WHERE CKName = '改'"_s);
        // The question still counts all five lines before any of them runs.
        QCOMPARE(f.sink.boxes[0].text, mx::sqltool::confirmText(5));
        if (text.isEmpty()) {
            QCOMPARE(f.sink.boxes.size(), 1);
        } else {
            QCOMPARE(f.sink.boxes.size(), 2);
            QCOMPARE(f.sink.boxes[1].kind, MessageKind::Warning);
            QVERIFY2(f.sink.boxes[1].text.startsWith(text), qPrintable(f.sink.boxes[1].text));
        }
        QCOMPARE(f.warehouses(), 1);
        QCOMPARE(f.set.db().scalar(u"SELECT CKName FROM ZlCKInfo"_s).toString().trimmed(), u"一号仓"_s);
        QVERIFY(!f.set.db().inTransaction());
    }

    void blankTextAndNoModeRunNothing()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmSQL dlg(f.ctx);
        // Text that is only whitespace is refused with a warning, and nothing is asked.
        run(dlg, Query, u"  \n "_s);
        QCOMPARE(f.sink.texts(), QStringList{u"SQL命令不能为空。"_s});
        QCOMPARE(f.sink.boxes[0].caption, u"系统警告"_s);
        f.sink.clear();
        // A new dialog is used so that no mode is checked from the earlier run. With no mode, the
        // click shows nothing at all.
        mx::TfrmSQL fresh(f.ctx);
        run(fresh, QString(), u"DELETE FROM ZlCKInfo"_s);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // A loaded file replaces the editor's text; 清空命令 empties it.
    void loadAndClear()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        QTemporaryDir dir;
        // A non-ASCII file name is used, and the content is written as UTF-8.
        QFile file(dir.filePath(u"修正.sql"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"UPDATE ZlCKInfo SET CKName = '总仓'\nDELETE FROM StockInfo\n"_s.toUtf8());
        file.close();
        mx::TfrmSQL dlg(f.ctx);
        auto *editor = dlg.findChild<QPlainTextEdit *>(u"mmSQL"_s);
        editor->setPlainText(u"SELECT 1"_s);
        dlg.loadFile(file.fileName());
        // The exact comparison, including the final newline, shows that the file replaced "SELECT
        // 1" rather than being appended to it.
        QCOMPARE(editor->toPlainText(), u"UPDATE ZlCKInfo SET CKName = '总仓'\nDELETE FROM StockInfo\n"_s);
        dlg.findChild<QPushButton *>(u"BitBtn4"_s)->click();
        QVERIFY(editor->toPlainText().isEmpty());
        // Clearing the editor asks nothing and shows nothing.
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // Another piece of work holding the connection's transaction keeps the tool out.
    void refusedWhileATransactionIsOpen()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // tx keeps a transaction open on the connection until the test ends. Both entry points
        // must refuse with the busy text, and the empty row callback is never expected to be used.
        mx::Transaction tx(f.set.db());
        const mx::Outcome q = mx::sqltool::runQuery(f.set.db(), u"SELECT 1"_s, [](mx::RowReader &) {});
        QVERIFY(!q.ok);
        QCOMPARE(q.text, u"系统正忙。。。请稍后再试。"_s);
        const mx::Outcome u = mx::sqltool::runUpdates(f.set.db(), {u"DELETE FROM ZlCKInfo"_s});
        QVERIFY(!u.ok);
        QCOMPARE(u.text, u"系统正忙。。。请稍后再试。"_s);
    }

    // The menu item opens the tool.
    void menuItemOpensTheTool()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        QString opened;
        // The timer fires from the event loop of the modal dialog. It records the dialog's object
        // name and closes it with BitBtn3, which lets chooseMenuItem return.
        QTimer::singleShot(0, [&opened] {
            QWidget *w = QApplication::activeModalWidget();
            if (w) {
                opened = w->objectName();
                w->findChild<QPushButton *>(u"BitBtn3"_s)->click();
            }
        });
        main.chooseMenuItem(u"mmSQL"_s);
        // If no modal dialog appeared, opened stays empty and this comparison fails.
        QCOMPARE(opened, u"frmSQL"_s);
    }
};

// QTEST_MAIN supplies the main function that runs every private slot of TestSqlTool.
QTEST_MAIN(TestSqlTool)
#include "test_sqltool.moc"
