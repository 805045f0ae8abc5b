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

struct Fixture : mx::test::ClientFixture {
    Fixture()
    {
        set.params().OutIfTip = 1;
        set.params().AutoBackup = 0;
    }
    int warehouses() { return set.db().scalar(u"SELECT COUNT(*) FROM ZlCKInfo"_s).toInt(); }
    void addWarehouse(const QString &name)
    {
        set.db().exec(u"INSERT INTO ZlCKInfo (CKName) VALUES (:n)"_s, {{u":n"_s, name}});
    }
};

// Types a text into the tool, picks the mode ("" for neither) and presses 执行.
void run(mx::TfrmSQL &dlg, const QString &mode, const QString &text)
{
    if (!mode.isEmpty())
        dlg.findChild<QRadioButton *>(mode)->setChecked(true);
    dlg.findChild<QPlainTextEdit *>(u"mmSQL"_s)->setPlainText(text);
    dlg.findChild<QPushButton *>(u"BitBtn1"_s)->click();
}

const QString Query = u"RadioButton1"_s;
const QString Update = u"RadioButton2"_s;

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
        run(dlg, Query, u"  SELECT CKName FROM ZlCKInfo WHERE CKName LIKE '%号仓' ORDER BY ID;  "_s);
        QVERIFY2(f.sink.boxes.isEmpty(), qPrintable(f.sink.lastText()));
        auto *grid = dlg.findChild<mx::DataGrid *>(u"DBGrid1"_s);
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->model()->index(0, 0).data().toString().trimmed(), u"一号仓"_s);
        // A statement that fails says why and leaves the tool usable.
        run(dlg, Query, u"SELECT * FROM NoSuchTable"_s);
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes[0].kind, MessageKind::Warning);
        QCOMPARE(f.sink.boxes[0].caption, u"系统警告"_s);
        QVERIFY(f.sink.boxes[0].text.startsWith(u"查询失败："_s));
        f.sink.clear();
        run(dlg, Query, u"SELECT COUNT(*) FROM ZlCKInfo"_s);
        QVERIFY(f.sink.boxes.isEmpty());
        QCOMPARE(grid->rowCount(), 1);
        // A colon in the text is no parameter.
        run(dlg, Query, u"SELECT CKName || ':a' AS n FROM ZlCKInfo WHERE CKName <> ':b' ORDER BY ID"_s);
        QVERIFY2(f.sink.boxes.isEmpty(), qPrintable(f.sink.lastText()));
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
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes[0].kind, MessageKind::Warning);
        QVERIFY2(f.sink.boxes[0].text.startsWith(u"查询失败："_s), qPrintable(f.sink.boxes[0].text));
        QCOMPARE(f.set.db().scalar(u"SELECT CKName FROM ZlCKInfo"_s).toString().trimmed(), u"一号仓"_s);
        QCOMPARE(f.warehouses(), 1);
        QVERIFY(!f.set.db().inTransaction());
        // Another client sees the same, and this connection writes normally again.
        auto other = f.set.openAnother(u"other"_s);
        QCOMPARE(other->scalar(u"SELECT COUNT(*) FROM ZlCKInfo"_s).toInt(), 1);
        f.addWarehouse(u"二号仓"_s);
        QCOMPARE(other->scalar(u"SELECT COUNT(*) FROM ZlCKInfo"_s).toInt(), 2);
    }

    void updateLinesRunTogether()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmSQL dlg(f.ctx);
        f.sink.answers = {true};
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
        QCOMPARE(f.set.db().scalar(u"SELECT COUNT(*) FROM ZlCKInfo WHERE CKName IN ('甲', '丙')"_s).toInt(), 2);
    }

    // An error on any line applies none of them; so does a line that would end the
    // transaction, and answering No.
    void updateIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("an error on line 3")
            << u"INSERT INTO NoSuchTable VALUES (1)"_s << true << u"更新失败：第 3 条命令："_s;
        QTest::newRow("a commit on line 3") << u"COMMIT"_s << true << u"更新失败：第 3 条命令："_s;
        QTest::newRow("two statements on line 3")
            << u"DELETE FROM ZlCKInfo; COMMIT"_s << true << u"更新失败：第 3 条命令："_s;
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
        run(dlg, Query, u"  \n "_s);
        QCOMPARE(f.sink.texts(), QStringList{u"SQL命令不能为空。"_s});
        QCOMPARE(f.sink.boxes[0].caption, u"系统警告"_s);
        f.sink.clear();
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
        QFile file(dir.filePath(u"修正.sql"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"UPDATE ZlCKInfo SET CKName = '总仓'\nDELETE FROM StockInfo\n"_s.toUtf8());
        file.close();
        mx::TfrmSQL dlg(f.ctx);
        auto *editor = dlg.findChild<QPlainTextEdit *>(u"mmSQL"_s);
        editor->setPlainText(u"SELECT 1"_s);
        dlg.loadFile(file.fileName());
        QCOMPARE(editor->toPlainText(), u"UPDATE ZlCKInfo SET CKName = '总仓'\nDELETE FROM StockInfo\n"_s);
        dlg.findChild<QPushButton *>(u"BitBtn4"_s)->click();
        QVERIFY(editor->toPlainText().isEmpty());
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // Another piece of work holding the connection's transaction keeps the tool out.
    void refusedWhileATransactionIsOpen()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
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
        QTimer::singleShot(0, [&opened] {
            QWidget *w = QApplication::activeModalWidget();
            if (w) {
                opened = w->objectName();
                w->findChild<QPushButton *>(u"BitBtn3"_s)->click();
            }
        });
        main.chooseMenuItem(u"mmSQL"_s);
        QCOMPARE(opened, u"frmSQL"_s);
    }
};

QTEST_MAIN(TestSqlTool)
#include "test_sqltool.moc"
