// The register list windows and the class windows as module pages: listing, the class
// filter, search, sort, add, modify, view and delete through the toolbar and the menu,
// rights, with the boxes the user sees and what the database holds afterwards.
#include "client/masterdata/inputs.h"
#include "client/masterdata/modal.h"
#include "client/masterdata/tfrmbaseinfoclass.h"
#include "client/masterdata/tfrmeditregister.h"
#include "client/masterdata/tfrmregisterlist.h"
#include "client/shell/moduleregistry.h"
#include "client/widgets/datagrid.h"
#include "tests/support/clientfixture.h"
#include "tests/support/masterdatarows.h"
#include "tests/support/modalstandin.h"
#include "tests/support/testaccountset.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace mx::masterdata;
using mx::test::addClass;

namespace {

// Adds two ways of getting a module page from the registry to the shared client fixture. create
// leaves the page hidden so that signal spies can attach before its first load, while page also
// shows it and makes it active.
struct Fixture : mx::test::ClientFixture {
    // The module page as the menu creates it, not yet shown.
    template <typename W>
    std::unique_ptr<W> create(const QString &windowClass)
    {
        // An unregistered window class gives an empty pointer, which the tests check with QVERIFY;
        // a page of another type also gives an empty pointer through qobject_cast.
        const mx::PageFactory *f = mx::findPage(windowClass);
        if (!f)
            return {};
        return std::unique_ptr<W>(qobject_cast<W *>((*f)(ctx)));
    }
    template <typename W>
    std::unique_ptr<W> page(const QString &windowClass)
    {
        std::unique_ptr<W> w = create<W>(windowClass);
        if (!w)
            return w;
        w->show();
        // shortcuts reach only the active window
        QApplication::setActiveWindow(w.get());
        return w;
    }
};

// Values come in the grid's current row order, unsorted, so comparisons check the order as well as
// the contents.
QStringList column(mx::DataGrid *g, const QString &field)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->value(r, field).toString();
    return out;
}

// Searches the whole tree for an exact text match and returns the first hit, or null when there is
// none.
QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Goods in a small class tree: 五金 (with 螺丝 below it) and 工具.
struct GoodsData {
    // Class ids returned by addClass, used below to file the goods and by the tests to fill the
    // class field.
    int hardware, screws, tools;
    explicit GoodsData(mx::Database &db)
    {
        hardware = addClass(db, u"ZlSpClass"_s, 0, u"五金"_s);
        tools = addClass(db, u"ZlSpClass"_s, 0, u"工具"_s);
        // 螺丝 is created under 五金, so filtering on 五金 must also include goods filed in 螺丝.
        screws = addClass(db, u"ZlSpClass"_s, hardware, u"螺丝"_s);
        RegisterService svc(db, registerDef(RegisterId::Goods));
        // The rows are chosen for the tests. G02's name has a quote for the search, and G04's has
        // lower-case abc for the case-insensitive search. The prices 2.5, 30, 12 and 8 sort
        // differently as numbers than as text.
        const struct {
            const char16_t *code, *name, *price;
            int cls;
        } rows[] = {{u"G01", u"六角螺丝", u"2.5", screws},
                    {u"G02", u"O'Brien扳手", u"30", tools},
                    {u"G03", u"铁丝", u"12", hardware},
                    {u"G04", u"abc钳", u"8", tools}};
        // ClassID is given as the class id, a closing parenthesis and a name, the same form typed
        // into the add dialog's class field in this file.
        for (const auto &r : rows)
            svc.insert({{u"SpCode"_s, QString::fromUtf16(r.code)},
                        {u"SpName"_s, QString::fromUtf16(r.name)},
                        {u"SpPrice"_s, QString::fromUtf16(r.price)},
                        {u"SpState"_s, u"启用"_s},
                        {u"ClassID"_s, QString(QString::number(r.cls) + u")x"_s)}},
                       u"op"_s);
    }
};

} // namespace

class TestLists : public QObject {
    Q_OBJECT
private slots:
    // Each list and class page must be found by its window class, and the group dialog among the
    // dialogs.
    void everyWindowIsRegistered()
    {
        for (const auto &name : {u"TfrmZlSp"_s, u"TfrmZlCustom"_s, u"TfrmZlEmployee"_s, u"TfrmZlCKInfo"_s,
                                 u"TfrmZlFeeClass"_s, u"TfrmZlBank"_s, u"TfrmZlSpInfoClass"_s,
                                 u"TfrmZlCustomClass"_s, u"TfrmZlEmployeeClass"_s})
            QVERIFY2(mx::findPage(name), qPrintable(name));
        QVERIFY(mx::findDialog(u"TfrmGroup"_s));
    }

    void goodsListTreeFilterAndSort()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        GoodsData data(f.set.db());
        auto w = f.page<mx::TfrmRegisterList>(u"TfrmZlSp"_s);
        QVERIFY(w);
        QCOMPARE(w->objectName(), u"frmZlSp"_s);
        QCOMPARE(w->windowTitle(), u"商品资料管理"_s);
        mx::DataGrid *g = w->grid();
        // Opening the page lists every goods row in code order.
        QCOMPARE(column(g, u"SpCode"_s), (QStringList{u"G01"_s, u"G02"_s, u"G03"_s, u"G04"_s}));
        QCOMPARE(g->columnTitle(0), u"商品编码"_s);
        // ClassID is loaded for the filter but not shown.
        QVERIFY(!g->isColumnVisible(g->columnOfField(u"ClassID"_s)));
        // The padded text is compared exactly as the button carries it.
        QCOMPARE(w->button(u"btnAdd"_s)->text(), u"    新增    "_s);
        QVERIFY(w->button(u"btnRefresh"_s)->isHidden());
        // In the goods list btnPrint carries the text 导入 and opens the import window.
        QCOMPARE(w->button(u"btnPrint"_s)->text(), u"导入"_s);
        QVERIFY(w->button(u"btnPrint"_s)->isEnabled());
        // The tree's root 所有类别 is current when the window opens, which lists everything.
        QCOMPARE(w->tvClass->topLevelItem(0)->text(0), u"所有类别"_s);
        QCOMPARE(w->tvClass->currentItem(), w->tvClass->topLevelItem(0));

        // a class lists its goods and those of every class below it
        w->tvClass->setCurrentItem(findNode(w->tvClass, u"五金"_s));
        // G01 is filed in 螺丝 below 五金 and G03 in 五金 itself; G02 and G04 are in 工具.
        QCOMPARE(column(g, u"SpCode"_s), (QStringList{u"G01"_s, u"G03"_s}));
        w->tvClass->setCurrentItem(findNode(w->tvClass, u"工具"_s));
        QCOMPARE(column(g, u"SpCode"_s), (QStringList{u"G02"_s, u"G04"_s}));
        w->tvClass->setCurrentItem(w->tvClass->topLevelItem(0));
        QCOMPARE(g->rowCount(), 4);

        // a title click sorts ascending first, then alternates; prices sort as numbers
        const int price = g->columnOfField(u"SpPrice"_s);
        // The first click sorts ascending by value: 2.5 G01, 8 G04, 12 G03, 30 G02. Compared as
        // text, the order would be 12, 2.5, 30, 8.
        g->titleClick(price);
        QCOMPARE(column(g, u"SpCode"_s), (QStringList{u"G01"_s, u"G04"_s, u"G03"_s, u"G02"_s}));
        // The second click reverses the order.
        g->titleClick(price);
        QCOMPARE(column(g, u"SpCode"_s), (QStringList{u"G02"_s, u"G03"_s, u"G04"_s, u"G01"_s}));
        // After the descending sort the top row is G02, whose price 30 shows with two decimals.
        QCOMPARE(g->text(0, price), u"30.00"_s);
    }

    void goodsSearch()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        GoodsData data(f.set.db());
        auto w = f.page<mx::TfrmRegisterList>(u"TfrmZlSp"_s);
        mx::DataGrid *g = w->grid();
        // no field is chosen when the window opens
        QVERIFY(w->cbbField->currentText().isEmpty());
        // With no field chosen the search only prompts, and the list keeps its four rows.
        w->btnSearch->click();
        QCOMPARE(f.sink.texts(), QStringList{u"请选择查询字段。"_s});
        QCOMPARE(f.sink.boxes.last().caption, u"友情提示"_s);
        QCOMPARE(g->rowCount(), 4);
        w->cbbField->hidePopup();
        f.sink.clear();
        // the field list offers the register's captions
        QStringList captions;
        for (int i = 0; i < w->cbbField->count(); ++i)
            captions << w->cbbField->itemText(i);
        // Order and texts are compared exactly, so index 1 below is 商品名称.
        QCOMPARE(captions, (QStringList{u"编码"_s, u"商品名称"_s, u"规格型号"_s, u"计量单位"_s, u"预设进价"_s,
                                        u"预设售价"_s, u"库存数量"_s, u"状态"_s}));
        w->cbbField->setCurrentIndex(1);
        w->edtKey->setText(u"ABC"_s); // contains, any case
        // Return in the key box runs the search just as the button does.
        QTest::keyClick(w->edtKey, Qt::Key_Return);
        QCOMPARE(column(g, u"SpCode"_s), QStringList{u"G04"_s});
        w->edtKey->setText(u"O'Brien"_s); // a quote is only a character
        w->btnSearchClick();
        QCOMPARE(column(g, u"SpCode"_s), QStringList{u"G02"_s});
        // This text must match nothing rather than every row, since the quote is matched as a
        // character.
        w->edtKey->setText(u"x' OR '1'='1"_s);
        w->btnSearchClick();
        QCOMPARE(g->rowCount(), 0);
        QVERIFY(f.sink.boxes.isEmpty()); // searches that find nothing say nothing
        // exact: the whole value only
        w->cbxLike->setChecked(true);
        // A checked cbxLike makes the search exact, so 铁 alone no longer finds 铁丝.
        w->edtKey->setText(u"铁"_s);
        w->btnSearchClick();
        QCOMPARE(g->rowCount(), 0);
        w->edtKey->setText(u"铁丝"_s);
        w->btnSearchClick();
        QCOMPARE(column(g, u"SpCode"_s), QStringList{u"G03"_s});
        // an empty key lists everything; a second search replaces the first
        w->edtKey->clear();
        w->btnSearchClick();
        QCOMPARE(g->rowCount(), 4);
        // Searches only filter the grid; the table still holds four rows.
        QCOMPARE(f.set.db().scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt(), 4);
    }

    // A click on the tree's root after a search lists every record again; each click
    // lists once.
    void rootListsAgainAfterSearch()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        GoodsData data(f.set.db());
        auto w = f.page<mx::TfrmRegisterList>(u"TfrmZlSp"_s);
        mx::DataGrid *g = w->grid();
        QTreeWidget *tree = w->tvClass;
        // A real mouse click at the item's centre is used because the root is already current
        // after the search, so setting the current item would signal no change.
        auto click = [&](QTreeWidgetItem *item) {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        };
        // The spy is attached after the page's opening load, so it counts only the loads caused
        // here.
        QSignalSpy loads(g, &mx::DataGrid::dataLoaded);
        w->cbbField->setCurrentIndex(w->cbbField->findText(u"商品名称"_s));
        w->edtKey->setText(u"abc"_s);
        w->btnSearch->click();
        QCOMPARE(column(g, u"SpCode"_s), QStringList{u"G04"_s});
        // The search leaves the root current, so the click below is on an item that is already
        // current.
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
        click(tree->topLevelItem(0));
        QCOMPARE(column(g, u"SpCode"_s), (QStringList{u"G01"_s, u"G02"_s, u"G03"_s, u"G04"_s}));
        // Two loads so far: the search and the root click.
        QCOMPARE(loads.count(), 2);
        click(tree->topLevelItem(0)); // already listed
        QCOMPARE(loads.count(), 2);
        click(findNode(tree, u"工具"_s));
        QCOMPARE(column(g, u"SpCode"_s), (QStringList{u"G02"_s, u"G04"_s}));
        // A different class lists once more, which makes three loads.
        QCOMPARE(loads.count(), 3);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // Opening a list window reads its records once; "刷新类别" reads the tree and lists
    // once more.
    void listsLoadOnce_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<bool>("classTree");
        // The first three windows have a class tree. The last three have none, and their tvClass
        // is then null.
        for (const char *w : {"TfrmZlSp", "TfrmZlCustom", "TfrmZlEmployee"})
            QTest::newRow(w) << QString::fromLatin1(w) << true;
        for (const char *w : {"TfrmZlCKInfo", "TfrmZlFeeClass", "TfrmZlBank"})
            QTest::newRow(w) << QString::fromLatin1(w) << false;
    }
    void listsLoadOnce()
    {
        QFETCH(QString, windowClass);
        QFETCH(bool, classTree);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        GoodsData data(f.set.db());
        // The page is created hidden so that the spy is in place before showing triggers the
        // opening load.
        auto w = f.create<mx::TfrmRegisterList>(windowClass);
        QVERIFY(w);
        QSignalSpy loads(w->grid(), &mx::DataGrid::dataLoaded);
        w->show();
        // Showing the page loads exactly once.
        QCOMPARE(loads.count(), 1);
        QCOMPARE(w->tvClass != nullptr, classTree);
        if (!classTree)
            return;
        // N16 is looked up among PopupMenu1's children and triggered directly.
        QAction *reload = w->PopupMenu1->findChild<QAction *>(u"N16"_s);
        QVERIFY(reload);
        reload->trigger();
        QCOMPARE(loads.count(), 2);
        // Reloading the tree puts the root back as current and lists once more, which gives two
        // loads in all.
        QCOMPARE(w->tvClass->currentItem(), w->tvClass->topLevelItem(0));
        QVERIFY(f.sink.boxes.isEmpty());
    }

    void employeeDateSearch()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const int dept = addClass(f.set.db(), u"ZlEmployeeClass"_s, 0, u"销售部"_s);
        RegisterService svc(f.set.db(), registerDef(RegisterId::Employees));
        // E1 and E2 joined on 2011-01-01 and 2011-01-02.
        for (const auto &[code, day] : {std::pair{u"E1"_s, 1}, std::pair{u"E2"_s, 2}})
            svc.insert({{u"EmpCode"_s, code}, {u"EmpName"_s, code}, {u"EmpSex"_s, u"男性"_s},
                        {u"ClassID"_s, QString(QString::number(dept) + u")x"_s)}, {u"EmpState"_s, u"在职"_s},
                        {u"EmpInDate"_s, QDate(2011, 1, day)}},
                       u"op"_s);
        auto w = f.page<mx::TfrmRegisterList>(u"TfrmZlEmployee"_s);
        mx::DataGrid *g = w->grid();
        QCOMPARE(g->rowCount(), 2);
        w->cbbField->setCurrentIndex(w->cbbField->findText(u"入职日期"_s));
        // February 30 does not exist, so the key is refused with the format hint and no search
        // runs.
        w->edtKey->setText(u"2011-02-30"_s);
        w->btnSearchClick();
        QCOMPARE(f.sink.lastText(), u"日期非法，请重新输入。格式如：2011-01-01"_s);
        QCOMPARE(f.sink.boxes.last().caption, u"系统警告"_s);
        QCOMPARE(g->rowCount(), 2); // list unchanged
        w->edtKey->setText(u"2011-01-02"_s);
        w->btnSearchClick();
        // An exact date finds only E2, which is shown in the same year-month-day form.
        QCOMPARE(column(g, u"EmpCode"_s), QStringList{u"E2"_s});
        QCOMPARE(g->text(0, g->columnOfField(u"EmpInDate"_s)), u"2011-01-02"_s);
    }

    void goodsAddModifyViewDelete()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        GoodsData data(f.set.db());
        auto w = f.page<mx::TfrmRegisterList>(u"TfrmZlSp"_s);
        mx::DataGrid *g = w->grid();

        // add: the dialog stays open for the next; the list shows the new goods
        {
            mx::test::ModalStandIn runner([&](QDialog *d) {
                QCOMPARE(d->windowTitle(), u"新增记录"_s);
                d->findChild<QLineEdit *>(u"edtCode"_s)->setText(u"G05"_s);
                d->findChild<QLineEdit *>(u"edtName"_s)->setText(u"新货"_s);
                // The class field takes the class id, a closing parenthesis and the class name.
                d->findChild<QLineEdit *>(u"edtClass"_s)->setText(QString::number(data.tools) + u")工具"_s);
                d->findChild<QPushButton *>(u"btnSave"_s)->click();
                // After a save the add dialog stays open for the next record, so btnClose is
                // clicked to end it.
                QCOMPARE(f.sink.lastText(), u"保存成功，可继续录入下笔记录。"_s);
                d->findChild<QPushButton *>(u"btnClose"_s)->click();
            });
            w->button(u"btnAdd"_s)->click();
        }
        // The list gains the new row and makes it current, so the modify below edits G05.
        QCOMPARE(g->rowCount(), 5);
        QCOMPARE(g->currentValue(u"SpCode"_s).toString(), u"G05"_s);

        // modify the current row; its code cannot change
        {
            mx::test::ModalStandIn runner([&](QDialog *d) {
                QCOMPARE(d->windowTitle(), u"修改记录"_s);
                QCOMPARE(d->findChild<QLineEdit *>(u"edtCode"_s)->text(), u"G05"_s);
                QVERIFY(!d->findChild<QLineEdit *>(u"edtCode"_s)->isEnabled());
                d->findChild<QLineEdit *>(u"edtName"_s)->setText(u"改名货"_s);
                d->findChild<QPushButton *>(u"btnSave"_s)->click();
                // A modify save closes the dialog, so no close click follows.
                QCOMPARE(f.sink.lastText(), u"保存成功，即将关闭该窗口。"_s);
            });
            w->button(u"btnMod"_s)->click();
        }
        QCOMPARE(g->currentValue(u"SpName"_s).toString(), u"改名货"_s);

        // view by a double click on the grid
        g->setCurrentRow(0);
        {
            mx::test::ModalStandIn runner([&](QDialog *d) {
                QCOMPARE(d->windowTitle(), u"查看记录"_s);
                QCOMPARE(d->findChild<QLineEdit *>(u"edtCode"_s)->text(), u"G01"_s);
                // The view dialog offers no save.
                QVERIFY(!d->findChild<QPushButton *>(u"btnSave"_s)->isEnabled());
            });
            // The double click is emitted directly on the grid's signal with the index of row 0.
            emit g->doubleClicked(g->model()->index(0, 0));
        }

        // delete: goods on a purchase receipt line are refused
        f.set.db().exec(u"INSERT INTO CKJH_2 (BillCode, SpCode) VALUES ('JH.1', 'G01')"_s);
        f.sink.clear();
        w->button(u"btnDel"_s)->click();
        QCOMPARE(f.sink.texts(), QStringList{u"该商品已经开始使用，不能删除，如不使用请修改为停用状态。"_s});
        QCOMPARE(f.sink.boxes.last().caption, u"系统警告"_s);
        // goods on no bill may go; No keeps them, Yes deletes
        g->setCurrentRow(1);
        f.sink.clear();
        // The answer No keeps the goods, and the row count stays at five.
        f.sink.answers = {false};
        w->button(u"btnDel"_s)->click();
        QCOMPARE(f.sink.texts(), QStringList{u"是否真的要删除当前选中的商品资料。"_s});
        QCOMPARE(f.sink.boxes.last().caption, u"系统询问"_s);
        QCOMPARE(g->rowCount(), 5);
        f.sink.answers = {true};
        // Ctrl+D reaches the menu's delete only in the active window with the grid focused, so
        // both are set first.
        QApplication::setActiveWindow(w.get());
        g->setFocus();
        QTest::keyClick(g, Qt::Key_D, Qt::ControlModifier); // the menu's shortcut
        QCOMPARE(f.sink.lastText(), u"删除成功。"_s);
        QCOMPARE(f.sink.boxes.last().caption, u"友情提示"_s);
        // Row 1 was G02, which is gone from both the grid and the table.
        QCOMPARE(g->rowCount(), 4);
        QVERIFY(!column(g, u"SpCode"_s).contains(u"G02"_s));
        QCOMPARE(f.set.db().scalar(u"SELECT COUNT(*) FROM ZlSpInfo WHERE SpCode = 'G02'"_s).toInt(), 0);
    }

    void partners()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // 华北 is under 客户, so the 客户 filter lists C1 and C2 but not S1.
        const int customers = addClass(f.set.db(), u"ZlCustomClass"_s, 0, u"客户"_s);
        const int north = addClass(f.set.db(), u"ZlCustomClass"_s, customers, u"华北"_s);
        const int suppliers = addClass(f.set.db(), u"ZlCustomClass"_s, 0, u"供应商"_s);
        RegisterService svc(f.set.db(), registerDef(RegisterId::Partners));
        const struct {
            const char16_t *code, *phone;
            int cls;
        } rows[] = {{u"C1", u"13800001111", north}, {u"C2", u"010-555", customers}, {u"S1", u"13899990000", suppliers}};
        // Each insert must succeed, so the service result's ok flag is checked.
        for (const auto &r : rows)
            QVERIFY(svc.insert({{u"CusCode"_s, QString::fromUtf16(r.code)}, {u"CusName"_s, QString::fromUtf16(r.code)},
                                {u"CusPhone"_s, QString::fromUtf16(r.phone)}, {u"CusState"_s, u"启用"_s},
                                {u"ClassID"_s, QString(QString::number(r.cls) + u")x"_s)}},
                               u"op"_s)
                        .ok);
        auto w = f.page<mx::TfrmRegisterList>(u"TfrmZlCustom"_s);
        QCOMPARE(w->windowTitle(), u"客户,供应商资料管理"_s);
        mx::DataGrid *g = w->grid();
        // the balances are hidden but titled, for the column settings
        const int ys = g->columnOfField(u"YsMoney"_s);
        QVERIFY(!g->isColumnVisible(ys));
        QCOMPARE(g->columnTitle(ys), u"应收金额"_s);
        w->tvClass->setCurrentItem(findNode(w->tvClass, u"客户"_s));
        QCOMPARE(column(g, u"CusCode"_s), (QStringList{u"C1"_s, u"C2"_s}));
        // a search runs across all classes
        w->cbbField->setCurrentIndex(w->cbbField->findText(u"联系电话"_s));
        w->edtKey->setText(u"138"_s);
        w->btnSearchClick();
        QCOMPARE(column(g, u"CusCode"_s), (QStringList{u"C1"_s, u"S1"_s}));
        // a partner on a sales delivery cannot be deleted
        f.set.db().exec(u"INSERT INTO SXCH (BillCode, UnitCode) VALUES ('SX.1', 'C1')"_s);
        g->setCurrentRow(0);
        w->DelRecord();
        QCOMPARE(f.sink.lastText(), u"该往来单位已经开始使用，不能删除，如不使用请修改为停用状态。"_s);
        // Row 1 of the search result (C1, S1) is S1, which is on no bill and is deleted after the
        // answer Yes.
        g->setCurrentRow(1);
        f.sink.answers = {true};
        w->DelRecord();
        // The last two boxes are the question and the success notice.
        QCOMPARE(f.sink.texts().mid(f.sink.texts().size() - 2),
                 (QStringList{u"是否真的要删除当前选中的往来单位信息。"_s, u"删除成功。"_s}));
        QCOMPARE(column(g, u"CusCode"_s), QStringList{u"C1"_s});
        // stopping a partner asks first; No stores nothing
        f.sink.answers = {false};
        {
            mx::test::ModalStandIn runner([&](QDialog *d) {
                // The state box is set through ChoiceBox's shown text, as if the user had chosen
                // 停用.
                static_cast<mx::ChoiceBox *>(d->findChild<QComboBox *>(u"cbbState"_s))->setShownText(u"停用"_s);
                d->findChild<QPushButton *>(u"btnSave"_s)->click();
                // The queued answer No to the stop question keeps the dialog open with nothing
                // stored, and the dialog is then rejected.
                QCOMPARE(f.sink.lastText(), u"是否要停用该往来单位信息？停用后在业务单据中将不能使用本信息，继续吗？"_s);
                QVERIFY(d->isVisible());
                d->reject();
            });
            // Row 0 is C1 again, so EditRecord opens C1.
            g->setCurrentRow(0);
            w->EditRecord();
        }
        QCOMPARE(f.set.db().scalar(u"SELECT CusState FROM ZlCustom WHERE CusCode = 'C1'"_s).toString(), u"启用"_s);
    }

    void emptyListWarnsAndNavigatesSilently()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // No rows are inserted, so the fee item list opens empty.
        auto w = f.page<mx::TfrmRegisterList>(u"TfrmZlFeeClass"_s);
        QVERIFY(w->button(u"btnMod"_s)->isHidden()); // fee items are not modified
        QVERIFY(!w->button(u"btnRefresh"_s)->isHidden());
        QVERIFY(!w->tvClass);
        // Moving through an empty list shows no box.
        for (const char *nav : {"btnFirst", "btnUp", "btnNext", "btnLast"})
            w->button(QString::fromLatin1(nav))->click();
        QVERIFY(f.sink.boxes.isEmpty());
        // Modify, view and delete each warn that there is no record instead of opening anything.
        w->EditRecord();
        QCOMPARE(f.sink.lastText(), u"当前没有费用项目记录。"_s);
        w->button(u"btnView"_s)->click();
        QCOMPARE(f.sink.lastText(), u"当前没有费用项目类别记录。"_s);
        w->button(u"btnDel"_s)->click();
        QCOMPARE(f.sink.lastText(), u"当前没有费用项目类别记录。"_s);
        QCOMPARE(f.sink.boxes.last().caption, u"系统警告"_s);
    }

    void warehouses()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        RegisterService svc(f.set.db(), registerDef(RegisterId::Warehouses));
        // insert hands the new row's id back through these variants.
        QVariant a, b;
        svc.insert({{u"CKName"_s, u"原料仓"_s}, {u"CKMan"_s, u"甲"_s}, {u"CKLinkMan"_s, u"乙"_s}}, u"op"_s, &a);
        svc.insert({{u"CKName"_s, u"成品仓"_s}, {u"CKMan"_s, u"甲"_s}, {u"CKLinkMan"_s, u"乙"_s}}, u"op"_s, &b);
        // A stock-take naming the first warehouse marks it as used.
        f.set.db().exec(u"INSERT INTO KCPD (BillCode, CKid) VALUES ('PD.1', :id)"_s, {{u":id"_s, a}});
        auto w = f.page<mx::TfrmRegisterList>(u"TfrmZlCKInfo"_s);
        QCOMPARE(w->windowTitle(), u"仓库位置管理"_s);
        mx::DataGrid *g = w->grid();
        // Warehouses are listed in insertion order, with the id column hidden.
        QCOMPARE(column(g, u"CKName"_s), (QStringList{u"原料仓"_s, u"成品仓"_s}));
        QVERIFY(!g->isColumnVisible(g->columnOfField(u"ID"_s)));
        QCOMPARE(g->columnTitle(g->columnOfField(u"CKAddr"_s)), u"所在地址"_s);
        // named on a stock-take: refused
        g->setCurrentRow(0);
        // Row 0 is 原料仓, the warehouse on the stock-take.
        w->DelRecord();
        QCOMPARE(f.sink.lastText(), u"该仓库已经开始在使用，不能删除，如不使用请修改为停用状态。"_s);
        // add through the dialog: required keeper
        {
            mx::test::ModalStandIn runner([&](QDialog *d) {
                d->findChild<QLineEdit *>(u"edtCode"_s)->setText(u"退货仓"_s);
                // Saving without a keeper is refused, and focus moves to the keeper field.
                d->findChild<QPushButton *>(u"btnSave"_s)->click();
                QCOMPARE(f.sink.lastText(), u"仓库管理员不能为空。"_s);
                QCOMPARE(d->focusWidget(), d->findChild<QWidget *>(u"edtCKMan"_s));
                d->findChild<QLineEdit *>(u"edtCKMan"_s)->setText(u"丙"_s);
                d->findChild<QLineEdit *>(u"edtLinkMan"_s)->setText(u"丁"_s);
                // A name that is already in the register is refused.
                d->findChild<QLineEdit *>(u"edtCode"_s)->setText(u"成品仓"_s);
                d->findChild<QPushButton *>(u"btnSave"_s)->click();
                QCOMPARE(f.sink.lastText(), u"系统已存在相同的仓库名称，请重新录入一个。"_s);
                d->findChild<QLineEdit *>(u"edtCode"_s)->setText(u"退货仓"_s);
                d->findChild<QPushButton *>(u"btnSave"_s)->click();
                QCOMPARE(f.sink.lastText(), u"保存成功，可继续录入下笔记录。"_s);
                d->reject();
            });
            w->AddRecord();
        }
        // The new warehouse is listed and current.
        QCOMPARE(g->rowCount(), 3);
        QCOMPARE(g->currentValue(u"CKName"_s).toString(), u"退货仓"_s);
        // the refresh button lists again what others stored meanwhile
        f.set.db().exec(u"DELETE FROM ZlCKInfo WHERE CKName = '退货仓'"_s);
        w->button(u"btnRefresh"_s)->click();
        QCOMPARE(g->rowCount(), 2);
    }

    void rightsDisableButtonAndShortcut()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        GoodsData data(f.set.db());
        f.set.params().CurUserCode = u"clerk"_s;
        // clerk may use the goods module, but its btnDel child has CanPop 0, which withholds the
        // delete right.
        f.set.db().exec(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, IfForm, CanPop) VALUES "
                        u"('clerk', 900, 0, 'mmSpInfo', 1, 1), ('clerk', 901, 900, 'btnDel', 0, 0)"_s);
        auto w = f.page<mx::TfrmRegisterList>(u"TfrmZlSp"_s);
        QVERIFY(!w->button(u"btnDel"_s)->isEnabled());
        QVERIFY(w->button(u"btnAdd"_s)->isEnabled());
        w->grid()->setFocus();
        // The Ctrl+D shortcut is withheld as well: no question, no box, and all four rows remain.
        QTest::keyClick(w->grid(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(f.sink.boxes.isEmpty());
        QCOMPARE(w->grid()->rowCount(), 4);
    }

    void classWindow()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        GoodsData data(f.set.db());
        auto w = f.page<mx::TfrmBaseInfoClass>(u"TfrmZlSpInfoClass"_s);
        QCOMPARE(w->windowTitle(), u"商品资料分类管理"_s);
        QCOMPARE(w->button(u"btnAdd"_s)->text(), u"新建同级"_s);
        QVERIFY(w->button(u"btnView"_s)->isHidden());
        QTreeWidget *tree = w->tvClass;
        // The root holds the two top-level classes 五金 and 工具; 螺丝 lies below 五金.
        QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
        // at the root: no sibling; a child is a top-level class
        w->button(u"btnAdd"_s)->click();
        QCOMPARE(f.sink.lastText(), u"当前选中的已是顶级分类。。。请新增下级分类"_s);
        // The queued input answers the name prompt that btnAddSub opens. The new class goes below
        // the root, which makes a third top-level class.
        f.sink.inputs = {u"配件"_s};
        w->button(u"btnAddSub"_s)->click();
        QCOMPARE(f.sink.lastText(), u"保存成功。"_s);
        QCOMPARE(tree->topLevelItem(0)->childCount(), 3);
        // deleting a class with sub-classes, or used by goods, is refused after the question
        tree->setCurrentItem(findNode(tree, u"五金"_s));
        // Each answer is queued before its click, since every delete asks first.
        f.sink.answers = {true};
        w->button(u"btnDel"_s)->click();
        // The last two boxes are the question answered Yes and the refusal, because 螺丝 lies below
        // 五金.
        QCOMPARE(f.sink.texts().mid(f.sink.texts().size() - 2),
                 (QStringList{u"是否真的要删除该类别？"_s, u"该类别下有子类，请删除子类再删除该类别。"_s}));
        tree->setCurrentItem(findNode(tree, u"螺丝"_s));
        f.sink.answers = {true};
        // 螺丝 has no sub-classes, but G01 is filed in it.
        w->button(u"btnDel"_s)->click();
        QCOMPARE(f.sink.lastText(), u"该类别已经被相关的资料表引用，请删除相关的资料。"_s);
        tree->setCurrentItem(findNode(tree, u"配件"_s));
        f.sink.answers = {true};
        // 配件 is new and unused, so it is deleted and leaves the tree.
        w->button(u"btnDel"_s)->click();
        QCOMPARE(f.sink.lastText(), u"删除成功。"_s);
        QVERIFY(!findNode(tree, u"配件"_s));
        // rename through the menu entry
        tree->setCurrentItem(findNode(tree, u"工具"_s));
        // The queued input is the new name for the rename prompt.
        f.sink.inputs = {u"工具类"_s};
        w->PopupMenu1->findChild<QAction *>(u"N3"_s);
        // The entry is found by object name among the menu's actions and triggered.
        for (QAction *a : w->PopupMenu1->actions())
            if (a->objectName() == u"N3"_s)
                a->trigger();
        QCOMPARE(f.sink.lastText(), u"修改成功"_s);
        QVERIFY(findNode(tree, u"工具类"_s));

        // The department class window is the same window class, with its own title and button
        // texts.
        auto dept = f.page<mx::TfrmBaseInfoClass>(u"TfrmZlEmployeeClass"_s);
        QCOMPARE(dept->windowTitle(), u"公司部门管理"_s);
        QCOMPARE(dept->button(u"btnAdd"_s)->text(), u"新建部门"_s);
        QCOMPARE(dept->button(u"btnAddSub"_s)->text(), u"下级部门"_s);
    }
};

QTEST_MAIN(TestLists)
#include "test_lists.moc"
