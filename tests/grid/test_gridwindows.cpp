// The windows around the list grid: column settings, export to .xls/.xlsx, and the base of
// the module pages (toolbar, menu following the buttons, layout kept across a close).
#include "client/base/tfrmbasemanager.h"
#include "client/shell/launcher.h"
#include "client/widgets/datagrid.h"
#include "client/widgets/gridexport.h"
#include "client/widgets/gridservices.h"
#include "client/widgets/tfrmsetcol.h"
#include "gridfixture.h"
#include "spreadsheet/sheetreader.h"
#include "spreadsheet/workbook.h"
#include "tests/support/progresswatch.h"
#include "tests/support/recordingsink.h"
#include "tests/support/testaccountset.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::DataGrid;

namespace {

// Answers the next modal file dialog with a name (and a file type), or cancels it.
void answerFileDialog(const QString &path, const QString &filter = {})
{
    // A zero-delay timer runs once the modal dialog's own event loop has started, because the call
    // that opens the dialog blocks until it closes.
    QTimer::singleShot(0, [path, filter] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY2(dlg, "no file dialog");
        // The file type is selected before the name, so its extension can decide the name written.
        if (!filter.isEmpty())
            dlg->selectNameFilter(filter);
        if (path.isEmpty()) {
            dlg->reject();
            return;
        }
        dlg->selectFile(path);
        static_cast<QDialog *>(dlg)->accept(); // as the save button does
    });
}

// A list window as the registers build it: grid, toolbar, menu.
class GoodsList : public mx::TfrmBaseManager {
public:
    // The object name is also the name of this window's layout file, as
    // managerKeepsLayoutAcrossClose shows.
    GoodsList(mx::ClientContext &ctx, const QString &sql) : TfrmBaseManager(ctx)
    {
        setObjectName(u"frmTestGoods"_s);
        setWindowTitle(u" 商品资料 "_s);
        DataGrid *g = createGrid();
        g->setColumns(mx::test::goodsColumns());
        g->open(ctx.db(), sql);
        // The handlers only count their calls, so a test can see whether a button, shortcut or
        // menu entry really ran.
        addButton(mx::ManagerButton::Add, [this] { ++adds; });
        addButton(mx::ManagerButton::Delete, [this] { ++deletes; });
        addButton(mx::ManagerButton::View, [this] { ++views; });
        addButton(mx::ManagerButton::Export);
        addButton(mx::ManagerButton::First);
        addButton(mx::ManagerButton::Prior);
        addButton(mx::ManagerButton::Next);
        addButton(mx::ManagerButton::Last);
        addButton(mx::ManagerButton::Close);
        addButton(mx::ManagerButton::Settings);
        // A menu entry is tied to a button by the button's object name and follows its enabled and
        // shown state.
        addMenuItem(u"N1"_s, u"新增记录"_s, u"btnAdd"_s, QKeySequence(Qt::CTRL | Qt::Key_A));
        addMenuItem(u"N3"_s, u"删除记录"_s, u"btnDel"_s, QKeySequence(Qt::CTRL | Qt::Key_D));
        addMenuItem(u"N4"_s, u"查看记录"_s, u"btnView"_s);
        resize(900, 500);
    }
    // Read by the tests after clicks, keys and menu triggers.
    int adds = 0, deletes = 0, views = 0;
};

} // namespace

class TestGridWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<DataGrid> goodsGrid(mx::Database &db)
    {
        auto grid = std::make_unique<DataGrid>();
        grid->setColumns(mx::test::goodsColumns());
        grid->open(db, mx::test::goodsSql());
        grid->resize(800, 300);
        return grid;
    }

private slots:
    void setColShowsColumnsAndTexts()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        auto grid = goodsGrid(set.db());
        // ClassID hidden and InputDate (column 4) moved to the front, so the dialog must list
        // columns in visual order with a cleared check on the hidden one.
        grid->setColumnVisible(grid->columnOfField(u"ClassID"_s), false);
        grid->horizontalHeader()->moveSection(4, 0);
        mx::TfrmSetCol dlg;
        QCOMPARE(dlg.windowTitle(), u"表格列设置"_s);
        QCOMPARE(dlg.btnSave->text(), u"保存设置(&S)"_s);
        QCOMPARE(dlg.btnCancel->text(), u"取消设置(&C)"_s);
        QCOMPARE(dlg.lView->horizontalHeaderItem(0)->text(), u"是否显示"_s);
        QCOMPARE(dlg.lView->horizontalHeaderItem(1)->text(), u"列名"_s);
        QCOMPARE(dlg.lView->columnWidth(0), 70);
        // fill lists one row per column in the grid's visual order.
        dlg.fill(grid.get());
        QStringList titles, checks;
        for (int r = 0; r < dlg.lView->rowCount(); ++r) {
            titles << dlg.lView->item(r, 1)->text();
            checks << (dlg.lView->item(r, 0)->checkState() == Qt::Checked ? u"1"_s : u"0"_s);
        }
        QCOMPARE(titles, (QStringList{u"录入时间"_s, u"编码"_s, u"名称"_s, u"类别"_s, u"单价"_s}));
        QCOMPARE(checks, (QStringList{u"1"_s, u"1"_s, u"1"_s, u"0"_s, u"1"_s}));
        // Without a grid the dialog is not shown at all.
        mx::TfrmSetCol empty;
        // With a null grid ShowMe returns without showing the dialog.
        empty.ShowMe(nullptr);
        QVERIFY(!empty.isVisible());
    }

    void setColSaveAndCancel()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        mx::test::RecordingSink sink;
        auto grid = goodsGrid(set.db());
        mx::TfrmSetCol dlg;
        dlg.fill(grid.get());
        dlg.show();
        for (int r = 0; r < dlg.lView->rowCount(); ++r)
            dlg.lView->item(r, 0)->setCheckState(Qt::Unchecked);

        // No: nothing changes and the dialog stays open.
        sink.answers = {false};
        dlg.btnSave->click();
        QCOMPARE(sink.boxes.size(), 1);
        QCOMPARE(sink.boxes[0].caption, u"系统询问"_s);
        QCOMPARE(sink.boxes[0].text, u"确定要设置当前的列参数吗？"_s);
        QVERIFY(dlg.isVisible());
        // All five columns are still shown after the refused save.
        QCOMPARE(grid->shownColumns().size(), 5);

        // Yes: every column hidden, confirmation, dialog closed.
        sink.answers = {true};
        dlg.btnSave->click();
        QCOMPARE(grid->shownColumns().size(), 0);
        QCOMPARE(sink.boxes.last().kind, mx::MessageKind::Info);
        QCOMPARE(sink.boxes.last().caption, u"友情提示"_s);
        QCOMPARE(sink.lastText(), u"设置成功。"_s);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        // Cancel changes nothing.
        mx::TfrmSetCol again;
        again.fill(grid.get());
        again.show();
        // A ticked box followed by cancel must not reach the grid.
        again.lView->item(0, 0)->setCheckState(Qt::Checked);
        again.btnCancel->click();
        QVERIFY(!again.isVisible());
        QCOMPARE(grid->shownColumns().size(), 0);
    }

    void setColSharedTitlesFollowTheLastRow()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        mx::test::RecordingSink sink;
        DataGrid grid;
        // Two columns share the title 名称, so one title stands for two dialog rows.
        grid.setColumns({{u"SpCode"_s, u"编码"_s}, {u"SpName"_s, u"名称"_s}, {u"SpKg"_s, u"名称"_s}});
        grid.open(set.db(), u"SELECT SpCode, SpName, SpKg FROM ZlSpInfo"_s);
        mx::TfrmSetCol dlg;
        dlg.fill(&grid);
        dlg.lView->item(1, 0)->setCheckState(Qt::Unchecked); // first 名称 off
        dlg.lView->item(2, 0)->setCheckState(Qt::Checked);   // last 名称 on
        sink.answers = {true};
        dlg.btnSave->click();
        // The last 名称 row was ticked, so both columns with that title end up shown.
        QVERIFY(grid.isColumnVisible(1));
        QVERIFY(grid.isColumnVisible(2));
    }

    void exportFileNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("xlsxType");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << u"report"_s << false << u"report.xls"_s;
        QTest::newRow("with .xls") << u"report.xls"_s << false << u"report.xls"_s;
        // Only a lowercase ".xls" counts as present, so ".xls" is appended to "REPORT.XLS".
        QTest::newRow("upper case") << u"REPORT.XLS"_s << false << u"REPORT.XLS.xls"_s;
        QTest::newRow(".xlsx kept") << u"a.xlsx"_s << false << u"a.xlsx"_s;
        // Choosing the xlsx file type adds ".xlsx" to a bare name.
        QTest::newRow("xlsx type") << u"b"_s << true << u"b.xlsx"_s;
    }
    void exportFileNames()
    {
        QFETCH(QString, typed);
        QFETCH(bool, xlsxType);
        QFETCH(QString, written);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        mx::test::RecordingSink sink;
        auto grid = goodsGrid(set.db());
        QTemporaryDir dir;
        answerFileDialog(dir.filePath(typed), xlsxType ? u"Excel 2007文件类型 (*.xlsx)"_s : QString());
        mx::exportGridInteractive(nullptr, nullptr, grid.get(), u"商品资料"_s);
        QCOMPARE(sink.texts(), QStringList{u"文件已经成功导出，是否现在打开该文件？"_s});
        QCOMPARE(sink.boxes[0].caption, u"系统询问"_s);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        // The content is the format the name says.
        QFile f(dir.filePath(written));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(4);
        // An .xlsx file starts with the "PK" zip signature; an .xls file must not.
        QCOMPARE(head.startsWith("PK"), mx::isXlsxName(written));
    }

    void exportWritesShownColumnsInOrder()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        auto grid = goodsGrid(set.db());
        QHeaderView *h = grid->horizontalHeader();
        // SpName hidden, price moved to the front and sorted descending, so the file must follow
        // the visual order and the sort.
        grid->setColumnVisible(grid->columnOfField(u"SpName"_s), false);
        h->moveSection(h->visualIndex(grid->columnOfField(u"SpPrice"_s)), 0);
        grid->titleClick(grid->columnOfField(u"SpPrice"_s));
        grid->titleClick(grid->columnOfField(u"SpPrice"_s)); // descending
        QTemporaryDir dir;
        const QString path = dir.filePath(u"goods.xls"_s);
        QString error;
        // Writes directly to the path, without the file dialog.
        QVERIFY2(mx::ExportGridToXls(grid.get(), u"商品资料"_s, path, &error), qPrintable(error));

        QList<mx::sheet::Sheet> sheets;
        QVERIFY2(mx::sheet::readXls(path, &sheets, &error), qPrintable(error));
        QCOMPARE(sheets.size(), 1);
        const mx::sheet::Sheet &s = sheets[0];
        QCOMPARE(s.name, u"商品资料"_s);
        // Only shown columns, in their visual order.
        QCOMPARE(s.header, (QStringList{u"单价"_s, u"编码"_s, u"类别"_s, u"录入时间"_s}));
        QCOMPARE(s.rows.size(), 4);
        QStringList codes;
        for (const QVariantList &row : s.rows)
            codes << row.value(1).toString();
        // Descending price: 10 (G03), 2.5 (G04), 0.2 (G02), 0.1 (G01).
        QCOMPARE(codes, (QStringList{u"G03"_s, u"G04"_s, u"G02"_s, u"G01"_s}));
        // Prices and class ids are written as numbers, not text.
        QCOMPARE(s.rows[0].value(0).toDouble(), 10.0);
        QCOMPARE(s.rows[3].value(0).toDouble(), 0.1);
        QCOMPARE(s.rows[0].value(2).toDouble(), 100.0);
        QVERIFY(s.rows[1].value(2).isNull()); // G04 has no class
    }

    void exportRefusals()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        mx::test::RecordingSink sink;
        QTemporaryDir dir;

        // Closed or empty: refused before any dialog.
        DataGrid closed;
        mx::exportGridInteractive(nullptr, nullptr, &closed, u"x"_s);
        DataGrid empty;
        // WHERE 1 = 0 opens the grid with its columns but no rows.
        empty.open(set.db(), u"SELECT SpCode FROM ZlSpInfo WHERE 1 = 0"_s);
        mx::exportGridInteractive(nullptr, nullptr, &empty, u"x"_s);
        // No file dialog was queued, so both refusals must come before any dialog opens.
        QCOMPARE(sink.texts(), (QStringList{u"没有数据可导出。"_s, u"没有数据可导出。"_s}));
        QCOMPARE(sink.boxes[0].caption, u"系统警告"_s);

        // An existing file is never replaced, also when the name is typed without ".xls".
        auto grid = goodsGrid(set.db());
        QFile keep(dir.filePath(u"report.xls"_s));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("keep");
        keep.close();
        // The typed name without ".xls" gets the extension and so lands on the same existing file.
        for (const QString &typed : {u"report.xls"_s, u"report"_s}) {
            sink.clear();
            answerFileDialog(dir.filePath(typed));
            mx::exportGridInteractive(nullptr, nullptr, grid.get(), u"x"_s);
            QCOMPARE(sink.texts(), QStringList{u"文件已经存在，请输入其它的文件名。"_s});
            QCOMPARE(sink.boxes[0].caption, u"系统警告"_s);
        }
        QVERIFY(keep.open(QIODevice::ReadOnly));
        QCOMPARE(keep.readAll(), QByteArray("keep"));

        // Cancelled: nothing said, nothing written.
        sink.clear();
        // An empty path makes the queued answer cancel the dialog.
        answerFileDialog(QString());
        mx::exportGridInteractive(nullptr, nullptr, grid.get(), u"x"_s);
        QVERIFY(sink.boxes.isEmpty());
        // Only the kept file remains in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }

    // The file is written beside the windows from the rows as the grid showed them at the
    // click: the grid sorted meanwhile changes nothing in it. "取消" halfway leaves no file,
    // not even a partial one, and says nothing.
    void exportBesideTheWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("xls") << u"n.xls"_s << false;
        QTest::newRow("xlsx") << u"n.xlsx"_s << false;
        QTest::newRow("xls cancelled") << u"n.xls"_s << true;
        QTest::newRow("xlsx cancelled") << u"n.xlsx"_s << true;
    }

    void exportBesideTheWindow()
    {
        QFETCH(QString, name);
        QFETCH(bool, cancel);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::RecordingSink sink;
        DataGrid grid;
        // A recursive query makes 1200 rows numbered 1 to 1200, enough for the export to report
        // steps.
        grid.open(set.db(), u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1200) "
                            "SELECT x AS n FROM c"_s);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QString title, shown;
        bool fileThere = true;
        // The hold fires at the first step with done above zero and runs the block with the
        // progress window while the export is underway.
        mx::test::StepHold hold([](const mx::WorkStep &step) { return step.done > 0; },
                                [&](QWidget *progress) {
                                    QVERIFY(progress);
                                    title = progress->windowTitle();
                                    shown = mx::test::shownStep(progress);
                                    fileThere = QFile::exists(path);
                                    // Sorting descending mid-export; the file checked below still
                                    // holds 1 to 1200 ascending, as at the click.
                                    grid.titleClick(0);
                                    grid.titleClick(0); // descending
                                    QCOMPARE(grid.value(0, u"n"_s).toInt(), 1200);
                                    if (cancel)
                                        mx::test::cancelButton(progress)->click();
                                });
        answerFileDialog(path);
        mx::exportGridInteractive(nullptr, nullptr, &grid, u"x"_s);
        QVERIFY(hold.reached);
        QCOMPARE(title, u"导出"_s);
        QCOMPARE(shown, u"正在导出数据，请稍候..."_s);
        QVERIFY(!fileThere); // written under another name until complete
        if (cancel) {
            QVERIFY(sink.boxes.isEmpty());
            // Hidden files are listed too, so a leftover temporary file would fail the check.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        QCOMPARE(sink.texts(), QStringList{u"文件已经成功导出，是否现在打开该文件？"_s});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QString error;
        // The workbook reader opens both formats, so one check serves the xls and xlsx rows.
        auto book = mx::sheet::openWorkbook(path, &error);
        QVERIFY2(book, qPrintable(error));
        mx::TextTable table;
        QVERIFY2(book->readSheet(0, &table, &error), qPrintable(error));
        QCOMPARE(table.rows.size(), 1200);
        for (int i = 0; i < 1200; ++i)
            QCOMPARE(table.rows.at(i).cells.value(0), QString::number(i + 1));
    }

    void xlsRowLimit()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::RecordingSink sink;
        DataGrid grid;
        // 65,536 rows and the title row do not fit the 65,536 rows of an .xls sheet.
        grid.open(set.db(), u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 65536) "
                            "SELECT x AS n FROM c"_s);
        QCOMPARE(grid.rowCount(), 65536);
        QTemporaryDir dir;
        answerFileDialog(dir.filePath(u"big"_s));
        mx::exportGridInteractive(nullptr, nullptr, &grid, u"x"_s);
        QCOMPARE(sink.boxes.size(), 1);
        QCOMPARE(sink.boxes[0].kind, mx::MessageKind::Warning);
        // The warning names how many data rows fit (65535) and points to .xlsx.
        QVERIFY(sink.lastText().contains(u"65535"_s));
        QVERIFY(sink.lastText().contains(u".xlsx"_s));
        // The export stops before writing any file.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void managerMenuFollowsButtons()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        mx::test::RecordingSink sink;
        mx::ClientContext ctx{set.tdm(), set.params()};
        GoodsList w(ctx, mx::test::goodsSql());
        w.show();
        // The window must be active for its shortcuts to fire.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QToolButton *add = w.button(u"btnAdd"_s);
        QCOMPARE(add->text(), u"    新增    "_s);
        QCOMPARE(add->toolTip(), u"打开新增记录窗体"_s);
        QCOMPARE(w.button(mx::ManagerButton::Export)->text(), u"导出"_s);
        QAction *n3 = w.findChild<QAction *>(u"N3"_s);

        w.grid()->setFocus();
        // Ctrl+D on the grid reaches the menu entry's shortcut and runs the delete handler.
        QTest::keyClick(w.grid(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(w.deletes, 1);
        // A right that disables the button disables its menu entry, shortcut included.
        w.button(u"btnDel"_s)->setEnabled(false);
        QVERIFY(!n3->isEnabled());
        QTest::keyClick(w.grid(), Qt::Key_D, Qt::ControlModifier);
        // Neither the shortcut nor a direct trigger runs the disabled entry.
        n3->trigger();
        QCOMPARE(w.deletes, 1);
        w.button(u"btnDel"_s)->setEnabled(true);
        QVERIFY(n3->isEnabled());
        // A hidden button's entry does nothing either.
        w.button(u"btnDel"_s)->hide();
        // The entry of a hidden button does nothing when triggered.
        n3->trigger();
        QCOMPARE(w.deletes, 1);

        // Double click views, unless viewing is not allowed.
        const QRect cell = w.grid()->visualRect(w.grid()->model()->index(1, 0));
        // A first click selects the row the double click then opens.
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(w.views, 1);
        w.button(u"btnView"_s)->setEnabled(false);
        QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(w.views, 1);

        // Navigation.
        w.button(u"btnLast"_s)->click();
        QCOMPARE(w.grid()->currentRow(), 3);
        // At the last row Next stays there.
        w.button(u"btnNext"_s)->click();
        QCOMPARE(w.grid()->currentRow(), 3);
        // btnUp is the Prior button's object name.
        w.button(u"btnUp"_s)->click();
        QCOMPARE(w.grid()->currentRow(), 2);
        w.button(u"btnFirst"_s)->click();
        QCOMPARE(w.grid()->currentRow(), 0);

        // A refresh under the waiting strip reloads the rows.
        set.db().exec(u"DELETE FROM ZlSpInfo WHERE SpCode = 'G04'"_s);
        // runBusy gives the grid's open a progress callback while the rows load.
        w.runBusy([&](const mx::GridLoadProgress &progress) {
            w.grid()->open(set.db(), mx::test::goodsSql(), {}, progress);
        });
        QCOMPARE(w.grid()->rowCount(), 3);
        // The busy cursor is removed once loading ends.
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // Escape does not close a module page.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QVERIFY(sink.boxes.isEmpty());
    }

    void managerAppliesRightsWhenShown()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        // Rights for u1: module 9001 with btnDel below it (CanPop 0) and btnAdd (CanPop 1).
        set.db().exec(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, IfForm, CanPop) VALUES "
                      "('u1', 9001, 0, 'mmTestGoods', 1, 1), ('u1', 9002, 9001, 'btnDel', 0, 0), "
                      "('u1', 9003, 9001, 'btnAdd', 0, 1)"_s);
        set.params().CurUserCode = u"u1"_s;
        mx::test::RecordingSink sink;
        mx::ClientContext ctx{set.tdm(), set.params()};
        GoodsList w(ctx, mx::test::goodsSql());
        // The module name links the window to its rights rows; they are applied when the window is
        // shown.
        w.setModuleName(u"mmTestGoods"_s);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(!w.button(u"btnDel"_s)->isEnabled());
        QVERIFY(w.button(u"btnAdd"_s)->isEnabled());
        QVERIFY(!w.findChild<QAction *>(u"N3"_s)->isEnabled());
        w.grid()->setFocus();
        QTest::keyClick(w.grid(), Qt::Key_D, Qt::ControlModifier);
        QTest::keyClick(w.grid(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(w.deletes, 0);
        QCOMPARE(w.adds, 1);
        // The refused shortcut says nothing.
        QVERIFY(sink.boxes.isEmpty());
    }

    void managerKeepsLayoutAcrossClose()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        // Without this folder the layout could not be saved at close.
        QVERIFY(QDir().mkpath(set.appPath() + u"GridDB"_s));
        mx::test::RecordingSink sink;
        mx::ClientContext ctx{set.tdm(), set.params()};
        {
            GoodsList w(ctx, mx::test::goodsSql());
            w.show();
            // Untick every column in the settings dialog, then leave through the exit button.
            QTimer::singleShot(0, [&] {
                auto *dlg = qobject_cast<mx::TfrmSetCol *>(QApplication::activeModalWidget());
                QVERIFY(dlg);
                for (int r = 0; r < dlg->lView->rowCount(); ++r)
                    dlg->lView->item(r, 0)->setCheckState(Qt::Unchecked);
                sink.answers = {true};
                dlg->btnSave->click();
            });
            // The click returns only after the queued block has saved and closed the dialog.
            w.button(u"btnSet"_s)->click();
            QCOMPARE(w.grid()->shownColumns().size(), 0);
            // Closing through the exit button saves the layout under the window's object name.
            w.button(u"btnClose"_s)->click();
            QVERIFY(!w.isVisible());
        }
        QVERIFY(QFile::exists(mx::gridLayoutFile(set.appPath(), u"frmTestGoods"_s)));
        GoodsList again(ctx, mx::test::goodsSql());
        again.show();
        // The new window loads that layout: no columns shown, all five still present.
        QCOMPARE(again.grid()->shownColumns().size(), 0);
        QCOMPARE(again.grid()->shownColumns(false).size(), 5);
    }

    // "是" opens the written file with the desktop's program; without one it says so.
    void exportOpensTheFileOrSaysWhy_data()
    {
        QTest::addColumn<bool>("program");
        QTest::newRow("a program") << true;
        QTest::newRow("no program") << false;
    }

    void exportOpensTheFileOrSaysWhy()
    {
        QFETCH(bool, program);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        mx::test::RecordingSink sink;
        // "Yes" to opening the written file.
        sink.answers = {true};
        QList<QUrl> opened;
        // The opener records each address and reports success only when a program is assumed.
        mx::setAddressOpener([&](const QUrl &url) {
            opened << url;
            return program;
        });
        auto grid = goodsGrid(set.db());
        QTemporaryDir dir;
        QWidget parent;
        answerFileDialog(dir.filePath(u"goods.xls"_s));
        mx::exportGridInteractive(&parent, nullptr, grid.get(), u"商品资料"_s);
        // Resetting the opener keeps later slots away from this recorder.
        mx::setAddressOpener(nullptr);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(dir.filePath(u"goods.xls"_s))});
        QStringList expected{u"文件已经成功导出，是否现在打开该文件？"_s};
        if (!program)
            expected << u"无法打开“"_s + dir.filePath(u"goods.xls"_s) + u"”：本机没有设置打开此类地址的程序。"_s;
        QCOMPARE(sink.texts(), expected);
    }

    void managerExportsTheGridUnderItsCaption()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        mx::test::RecordingSink sink;
        mx::ClientContext ctx{set.tdm(), set.params()};
        GoodsList w(ctx, mx::test::goodsSql());
        w.show();
        QTemporaryDir dir;
        // The dialog suggests the account set, the window's caption and the day.
        QString suggested;
        // Zero-delay timers fire in the order they were started, so this reads the suggested name
        // before the next one types over it.
        QTimer::singleShot(0, [&suggested] {
            if (auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                suggested = QFileInfo(dlg->selectedFiles().value(0)).fileName();
        });
        answerFileDialog(dir.filePath(u"list"_s));
        w.button(u"btnExcel"_s)->click();
        // The caption " 商品资料 " is used without its surrounding spaces, between the account set
        // name and the day.
        QCOMPARE(suggested,
                 set.params().CurDBName + u"_商品资料_"_s + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".xls"_s);
        QCOMPARE(w.saveDialog()->windowTitle(), u"Morvix软件数据导出程序 https://www.morvix.cn"_s);
        QCOMPARE(w.saveDialog()->objectName(), u"SaveDlg"_s);
        QList<mx::sheet::Sheet> sheets;
        QString error;
        // The typed "list" got ".xls" appended.
        QVERIFY2(mx::sheet::readXls(dir.filePath(u"list.xls"_s), &sheets, &error), qPrintable(error));
        QCOMPARE(sheets.value(0).name, u"商品资料"_s);

        GoodsList empty(ctx, u"SELECT SpCode, SpName FROM ZlSpInfo WHERE 1 = 0"_s);
        sink.clear();
        // A window whose grid has no rows refuses the export, as exportGridInteractive does.
        empty.button(u"btnExcel"_s)->click();
        QCOMPARE(sink.texts(), QStringList{u"没有数据可导出。"_s});
    }
};

QTEST_MAIN(TestGridWindows)
#include "test_gridwindows.moc"
