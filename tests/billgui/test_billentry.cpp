// The bill entry window on both editions: goods by picker and by scanner, amounts as the
// user types, the lines grid and its menu, the save-before-audit order, the transfer's
// warehouse check and the stock-take's book quantity.
#include "billguifixture.h"
#include "client/bills/billgrid.h"
#include "client/bills/tfrmbasebillinput.h"
#include "core/bills/billlookups.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;
using billgui::Fixture;
using mx::TfrmBaseBillInput;

namespace {

std::unique_ptr<TfrmBaseBillInput> newBill(Fixture &f, const QString &code)
{
    std::unique_ptr<TfrmBaseBillInput> w(mx::createBillInput(f.ctx, *mx::bills::findBillType(code)));
    w->prepareAdd();
    w->show();
    return w;
}

QStringList column(mx::BillGrid *g, int col, int lines)
{
    QStringList out;
    for (int l = 1; l <= lines; ++l)
        out << g->cell(l, col);
    return out;
}

} // namespace

class TestBillEntry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::clipboard()->clear(); }

    // Goods go in by picker, the quantity is typed (numbers only), the total follows.
    void pickTypeSaveAudit()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto w = newBill(f, u"CKJH"_s);
        QCOMPARE(w->objectName(), u"frmCKJHBill"_s);
        QCOMPARE(w->windowTitle(), u"新建采购入库单"_s);
        QVERIFY(w->edtCode->text().startsWith(u"JH."_s + QDate::currentDate().toString(u"yyyyMMdd"_s)));
        QVERIFY(!w->btnAdd->isEnabled());

        // Goods before the warehouse: refused, nothing picked.
        f.goods = {u"G01"_s};
        w->strGrid->setCurrentLine(1, 1);
        w->btnSelectSP->click();
        QCOMPARE(f.sink.texts(), QStringList{u"请选择货品入库仓。"_s});
        QCOMPARE(f.goods.size(), 1);
        f.sink.clear();

        billgui::choose(w->cbbInStock, f.whAText);
        w->btnSelectSP->click();
        QCOMPARE(f.goodsFamilies, QStringList{u"JH"_s});
        QCOMPARE(f.goodsWarehouses, QList<int>{f.whA});
        QCOMPARE(w->strGrid->cell(1, 1), u"G01"_s);
        QCOMPARE(w->strGrid->cell(1, 2), u"复印纸"_s);
        QCOMPARE(w->strGrid->cell(1, 5), u"1"_s);
        QCOMPARE(w->strGrid->cell(1, 6), u"2.50"_s); // the price decimals
        QCOMPARE(w->strGrid->cell(1, 8), u"整箱"_s);
        QCOMPARE(w->edtMoney->text(), u"2.50"_s);
        // The picker moved on to the quantity with its editor open.
        QCOMPARE(w->strGrid->currentColumn(), 5);
        QLineEdit *editor = billgui::cellEditor(w->strGrid);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, u"1x0"_s); // letters never reach a number cell
        QCOMPARE(editor->text(), u"10"_s);
        QCOMPARE(w->strGrid->cell(1, 7), u"25.00"_s);
        QCOMPARE(w->edtMoney->text(), u"25.00"_s);

        // The same goods a second time: refused, the grid as it was.
        f.goods = {u"G01"_s};
        w->strGrid->setCurrentLine(2, 1);
        w->btnSelectSP->click();
        QCOMPARE(f.sink.texts(), QStringList{u"表格中已存在相同编码的货品信息，请重新选择。"_s});
        QVERIFY(w->strGrid->isLineEmpty(2));
        f.sink.clear();

        // Audit refuses before the save; the save checks the person and partner first.
        w->btnSh->click();
        QCOMPARE(f.sink.texts(), QStringList{u"单据未保存，不能执行审核过程。"_s});
        f.sink.clear();
        f.employee.clear();
        w->btnSave->click();
        QCOMPARE(f.sink.texts(), QStringList{u"请选择经手人。"_s});
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH"_s), 0);
        f.sink.clear();
        f.employee = u"张三"_s;
        w->btnSelectEmp->click();
        w->btnSelectCustom->click();
        QCOMPARE(w->edtCustomName->text(), u"S01)东方公司"_s);
        QCOMPARE(w->FCusAddr, u"东大街1号"_s);

        w->btnSave->click();
        QCOMPARE(f.sink.texts(), QStringList{u"已成功保存为草稿单据，需【审核】后单据才能生效入账。"_s});
        QCOMPARE(f.sink.boxes.first().caption, u"友情提示"_s);
        QVERIFY(w->Fifsave);
        QVERIFY(!w->btnSave->isEnabled());
        QVERIFY(w->btnAdd->isEnabled());
        const QString code = w->edtCode->text();
        QCOMPARE(f.set.db().scalar(u"SELECT UnitAddr FROM CKJH WHERE BillCode = :c"_s, {{u":c"_s, code}}).toString(),
                 u"东大街1号"_s);
        QCOMPARE(mx::Money::fromVariant(f.set.db().scalar(u"SELECT BillMoney FROM CKJH WHERE BillCode = :c"_s,
                                                         {{u":c"_s, code}})),
                 mx::Money::fromInt(25));
        f.sink.clear();

        w->btnSh->click();
        QCOMPARE(f.sink.texts(), QStringList{u"本单审核入账成功！"_s});
        QVERIFY(!w->btnSh->isEnabled());
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(10));
    }

    // A change typed after the save is stored before the audit posts the bill.
    void changeAfterSaveMustBeSaved()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto w = newBill(f, u"CKJH"_s);
        billgui::choose(w->cbbInStock, f.whAText);
        w->btnSelectEmp->click();
        w->btnSelectCustom->click();
        billgui::scan(w.get(), u"G01"_s);
        w->btnSave->click();
        const QString code = w->edtCode->text();
        f.sink.clear();

        w->strGrid->item(0, 5)->setText(u"4"_s); // typed into the quantity
        QVERIFY(!w->Fifsave);
        QVERIFY(w->btnSave->isEnabled());
        w->btnSh->click();
        QCOMPARE(f.sink.texts(), QStringList{u"单据未保存，不能执行审核过程。"_s});
        w->btnSave->click(); // stored again as the same bill
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH"_s), 1);
        QCOMPARE(w->edtCode->text(), code);
        w->btnSh->click();
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(4));
    }

    // Every stock bill window stores and posts a scanned line in its own way.
    void everyWindowSavesAndAudits_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("countA"); // stock of G01 in warehouse A afterwards (was 10)
        QTest::addColumn<int>("countB"); // in warehouse B (was 10)
        // One scanned unit: inbound bills add it, outbound bills take it.
        QTest::newRow("CKJH purchase receipt") << u"CKJH"_s << 11 << 10;
        QTest::newRow("CKTH purchase return") << u"CKTH"_s << 9 << 10;
        QTest::newRow("SXCH sales delivery") << u"SXCH"_s << 9 << 10;
        QTest::newRow("SXTH sales return") << u"SXTH"_s << 11 << 10;
        QTest::newRow("SCRK production receipt") << u"SCRK"_s << 11 << 10;
        QTest::newRow("LRCH requisition issue") << u"LRCH"_s << 9 << 10;
        QTest::newRow("LRTH requisition return") << u"LRTH"_s << 11 << 10;
        QTest::newRow("JHRK borrowed in") << u"JHRK"_s << 11 << 10;
        QTest::newRow("JHCH lent out") << u"JHCH"_s << 9 << 10;
        QTest::newRow("JCRK lent goods back") << u"JCRK"_s << 11 << 10;
        QTest::newRow("JRHC borrowed goods back") << u"JRHC"_s << 9 << 10;
        QTest::newRow("SPRK other receipt") << u"SPRK"_s << 11 << 10;
        QTest::newRow("SPCK other issue") << u"SPCK"_s << 9 << 10;
        QTest::newRow("CKDB transfer from B into A") << u"CKDB"_s << 11 << 9;
        QTest::newRow("KCPD stock-take: counted 1 of a book 10") << u"KCPD"_s << 1 << 10;
    }
    void everyWindowSavesAndAudits()
    {
        QFETCH(QString, type);
        QFETCH(int, countA);
        QFETCH(int, countB);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::Database &db = f.set.db();
        for (int wh : {f.whA, f.whB})
            db.exec(u"INSERT INTO StockInfo (StockID, SpCode, SpName, SpCount, SpCosQty, SpMoney) "
                    u"VALUES (:i, 'G01', '复印纸', 10, 10, 25)"_s,
                    {{u":i"_s, wh}});
        db.exec(u"INSERT INTO ZlEmployeeClass (ParentID, ClassName) VALUES (0, '生产部')"_s);
        const mx::bills::BillType &t = *mx::bills::findBillType(type);
        auto w = newBill(f, type);
        QCOMPARE(w->objectName(), t.entryObject);
        QCOMPARE(w->windowTitle(), t.newCaption);
        QCOMPARE(w->edtMoney != nullptr, t.hasMoney);
        w->btnSelectEmp->click();
        if (w->btnSelectCustom)
            w->btnSelectCustom->click();
        if (w->cbbDept) {
            w->cbbDept->showPopup();
            w->cbbDept->hidePopup();
            QCOMPARE(w->cbbDept->count(), 1);
            billgui::choose(w->cbbDept, w->cbbDept->itemText(0));
        }
        billgui::choose(w->cbbInStock, f.whAText);
        if (w->cbbOutCK)
            billgui::choose(w->cbbOutCK, f.whBText);
        billgui::scan(w.get(), u"G01"_s);
        QVERIFY(f.sink.boxes.isEmpty());
        w->btnSave->click();
        QCOMPARE(f.sink.texts(), QStringList{u"已成功保存为草稿单据，需【审核】后单据才能生效入账。"_s});
        f.sink.clear();
        w->btnSh->click();
        QCOMPARE(f.sink.texts(), QStringList{u"本单审核入账成功！"_s});
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(countA));
        QCOMPARE(f.stockCount(f.whB, u"G01"_s), mx::Money::fromInt(countB));
        QVERIFY(!w->edtScan->isEnabled());
        // The next bill in the same window starts empty with a new code.
        const QString code = w->edtCode->text();
        w->btnAdd->click();
        QVERIFY(w->edtCode->text() != code);
        QVERIFY(w->strGrid->isLineEmpty(1));
        QVERIFY(w->btnSh->isEnabled());
    }

    // The scan box: barcode or code plus Enter; a second scan raises the quantity.
    void scanBox_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("price"); // grid column 6 of a new line
        QTest::addColumn<QString>("total");
        QTest::newRow("purchase receipt: purchase price") << u"CKJH"_s << u"2.50"_s << u"5.00"_s;
        QTest::newRow("sales delivery: sale price") << u"SXCH"_s << u"4.00"_s << u"8.00"_s;
        QTest::newRow("other issue: sale price") << u"SPCK"_s << u"4.00"_s << QString();
        QTest::newRow("requisition return: purchase price") << u"LRTH"_s << u"2.50"_s << u"5.00"_s;
    }
    void scanBox()
    {
        QFETCH(QString, type);
        QFETCH(QString, price);
        QFETCH(QString, total);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto w = newBill(f, type);
        billgui::choose(w->cbbInStock, f.whAText);
        billgui::scan(w.get(), u"6901234567890"_s);
        billgui::scan(w.get(), u" G01 "_s);
        QVERIFY(f.sink.boxes.isEmpty());
        QCOMPARE(w->strGrid->cell(1, 1), u"G01"_s);
        QCOMPARE(w->strGrid->cell(1, 5), u"2"_s);
        QCOMPARE(w->strGrid->cell(1, 6), price);
        QVERIFY(w->strGrid->isLineEmpty(2));
        QVERIFY(w->edtScan->text().isEmpty());
        QCOMPARE(w->focusWidget(), w->edtScan);
        if (w->edtMoney)
            QCOMPARE(w->edtMoney->text(), total);
        // Another goods item takes the next empty line.
        billgui::scan(w.get(), u"G03"_s);
        QCOMPARE(w->strGrid->cell(2, 1), u"G03"_s);
        QCOMPARE(w->strGrid->cell(2, 5), u"1"_s);
    }

    void scanRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warehouse");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown") << u"NOPE-1"_s << true
                                 << u"没有找到条码或编码为“NOPE-1”的商品，请检查后重新扫描。"_s;
        QTest::newRow("stopped by barcode") << u"6900000000002"_s << true << u"商品“G02 旧墨盒”已停用，不能录入单据。"_s;
        QTest::newRow("stopped by code") << u"G02"_s << true << u"商品“G02 旧墨盒”已停用，不能录入单据。"_s;
        QTest::newRow("no warehouse yet") << u"G01"_s << false << u"请选择货品入库仓。"_s;
        QTest::newRow("barcode of several goods")
            << u"6922222222222"_s << true << u"条码“6922222222222”对应多个商品，请改用商品编码录入。"_s;
    }
    void scanRefusals()
    {
        QFETCH(QString, text);
        QFETCH(bool, warehouse);
        QFETCH(QString, message);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        for (const QString &code : {u"G05"_s, u"G06"_s})
            f.addGoods(code, u"6922222222222"_s);
        auto w = newBill(f, u"CKJH"_s);
        if (warehouse)
            billgui::choose(w->cbbInStock, f.whAText);
        billgui::scan(w.get(), u"G03"_s);
        if (!warehouse)
            f.sink.clear(); // the first scan was refused as well
        const QString before = w->strGrid->copyText();
        const QString money = w->edtMoney->text();
        billgui::scan(w.get(), text);
        QCOMPARE(f.sink.texts(), QStringList{message});
        QCOMPARE(f.sink.boxes.first().caption, u"系统警告"_s);
        QCOMPARE(w->strGrid->copyText(), before);
        QCOMPARE(w->edtMoney->text(), money);
        QCOMPARE(w->focusWidget(), w->edtScan);
        QCOMPARE(w->edtScan->selectedText(), text); // the next scan replaces it
    }

    // A goods code beats a barcode: goods whose barcode is another goods' code, scanned by
    // that code, give the goods of the code.
    void scanCodeBeatsBarcode()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.addGoods(u"G07"_s, u"G03"_s);
        f.addGoods(u"6901234567890"_s, QString()); // a code equal to G01's barcode
        auto w = newBill(f, u"CKJH"_s);
        billgui::choose(w->cbbInStock, f.whAText);
        billgui::scan(w.get(), u"G03"_s);
        billgui::scan(w.get(), u"6901234567890"_s);
        QVERIFY(f.sink.boxes.isEmpty());
        QCOMPARE(w->strGrid->cell(1, 1), u"G03"_s);
        QCOMPARE(w->strGrid->cell(1, 2), u"订书机"_s);
        QCOMPARE(w->strGrid->cell(2, 1), u"6901234567890"_s);
        QVERIFY(w->strGrid->isLineEmpty(3));
    }

    // Enter walks the type's columns and saves on the last line; Enter in column 1 picks.
    void keyboardPath()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto w = newBill(f, u"CKJH"_s);
        billgui::choose(w->cbbInStock, f.whAText);
        f.goods = {u"G03"_s};
        w->strGrid->goTo(1, 1);
        QTest::keyClick(w->strGrid, Qt::Key_Return);
        QCOMPARE(w->strGrid->cell(1, 1), u"G03"_s);
        QCOMPARE(w->strGrid->currentColumn(), 5);
        QList<int> seen;
        for (int i = 0; i < 3; ++i) {
            QLineEdit *editor = billgui::cellEditor(w->strGrid);
            QVERIFY(editor);
            QTest::keyClick(editor, Qt::Key_Return);
            seen << w->strGrid->currentLine() * 10 + w->strGrid->currentColumn();
        }
        QCOMPARE(seen, (QList<int>{16, 18, 21}));
        // Enter in an open warehouse list chooses the item (the list is not skipped).
        w->cbbInStock->showPopup();
        QAbstractItemView *popup = w->cbbInStock->view();
        popup->setCurrentIndex(popup->model()->index(w->cbbInStock->findText(f.whBText), 0));
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(w->cbbInStock->choice(), f.whBText);
        // Enter on the last column of the last line runs the save (here its first check).
        w->strGrid->goTo(w->strGrid->lines(), 8);
        QTest::keyClick(billgui::cellEditor(w->strGrid), Qt::Key_Return);
        QCOMPARE(f.sink.texts(), QStringList{u"请选择经手人。"_s});
    }

    // Deleting line 3 of 5 keeps the numbers; copying puts the titles first.
    void deleteLineKeepsNumbersAndCopy()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto w = newBill(f, u"SPRK"_s);
        billgui::choose(w->cbbInStock, f.whAText);
        for (int line = 1; line <= 5; ++line) {
            w->strGrid->setCell(line, 1, u"X"_s + QString::number(line));
            w->strGrid->setCell(line, 2, u"名"_s);
        }
        w->strGrid->setCurrentLine(3, 2);
        f.sink.answers = {true};
        w->mmDel->trigger();
        QCOMPARE(f.sink.texts(), QStringList{u"是否真的要删除选中的信息行？删除后不能恢复。"_s});
        QCOMPARE(column(w->strGrid, 0, 6), (QStringList{u"1"_s, u"2"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s}));
        QCOMPARE(w->strGrid->lines(), 48);
        w->mmAddRow->trigger();
        QCOMPARE(w->strGrid->lineNumber(49), 50);

        w->N2->trigger();
        const QStringList copied = QApplication::clipboard()->text().split(u'\n');
        QCOMPARE(copied.value(0), u"商品编码\t商品名称\t规格型号\t单位\t数量\t单价\t金额\t备注\t"_s);
        QCOMPARE(copied.value(1), u"X1\t名\t\t\t\t\t\t\t"_s);
        QCOMPARE(copied.size(), 6); // titles, four lines, the end

        f.sink.answers = {true};
        w->mmClean->trigger();
        QVERIFY(w->strGrid->isLineEmpty(1));
        QCOMPARE(w->strGrid->lineNumber(4), 4);
    }

    // The transfer refuses the same warehouse on both sides before anything is stored.
    void transferSameWarehouse()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto w = newBill(f, u"CKDB"_s);
        QCOMPARE(w->cbbInStock->objectName(), u"cbbInCK"_s);
        QVERIFY(w->cbbOutCK);
        billgui::choose(w->cbbOutCK, f.whAText);
        billgui::choose(w->cbbInStock, f.whAText);
        w->btnSelectEmp->click();
        billgui::scan(w.get(), u"G01"_s);
        QCOMPARE(w->strGrid->cell(1, 6), u"2.50"_s);
        f.sink.clear();
        w->btnSave->click();
        QCOMPARE(f.sink.texts(), QStringList{u"调出与调入仓库相同，不能执行操作，请重新选择。"_s});
        QCOMPARE(f.sink.boxes.first().caption, u"系统警告"_s);
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKDB"_s), 0);
        QVERIFY(!w->Fifsave);

        // Different warehouses: stored, and the audit moves the goods from B to A.
        billgui::choose(w->cbbOutCK, f.whBText);
        f.sink.clear();
        f.sink.answers = {true, true}; // B has nothing: the save and the audit ask first
        w->btnSave->click();
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKDB"_s), 1);
        w->btnSh->click();
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(1));
        QCOMPARE(f.stockCount(f.whB, u"G01"_s), mx::Money::fromInt(-1));
    }

    // The stock-take shows the book quantity and computes the difference.
    void stockTake()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.storeBill(u"CKJH"_s, QDate::currentDate(), true, u"10"_s);
        auto w = newBill(f, u"KCPD"_s);
        QCOMPARE(w->windowTitle(), u"新建商品盘点单"_s);
        billgui::choose(w->cbbInStock, f.whAText);
        f.goods = {u"G03"_s};
        w->strGrid->setCurrentLine(1, 1);
        w->btnSelectSP->click();
        QCOMPARE(f.sink.texts(), QStringList{u"该仓库下没有此商品存在。"_s});
        QVERIFY(w->strGrid->isLineEmpty(1));
        f.sink.clear();

        billgui::scan(w.get(), u"G01"_s);
        QCOMPARE(w->strGrid->cell(1, 6), u"10"_s);
        QCOMPARE(w->strGrid->cell(1, 5), u"1"_s);
        w->strGrid->item(0, 5)->setText(u"8"_s);
        QCOMPARE(w->strGrid->cell(1, 7), mx::Money::fromInt(-2).format(f.set.params().CountSet));
        w->btnSelectEmp->click();
        w->btnSave->click();
        w->btnSh->click();
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(8));
    }

    // The modes: view shows the stored bill read-only; print needs a stored bill.
    void viewModeAndPrint()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const QString code = f.storeBill(u"CKJH"_s, QDate(2024, 3, 15), false, u"3"_s);
        std::unique_ptr<TfrmBaseBillInput> w(mx::createBillInput(f.ctx, *mx::bills::findBillType(u"CKJH"_s)));
        QVERIFY(w->prepareView(code));
        w->show();
        QCOMPARE(w->windowTitle(), u"查看采购入库单"_s);
        QVERIFY(w->btnSave->isHidden());
        QVERIFY(w->btnSh->isHidden());
        QVERIFY(!w->btnSelectEmp->isEnabled());
        QVERIFY(!w->mmAddSp->isEnabled());
        QVERIFY(!w->edtScan->isEnabled());
        QCOMPARE(w->edtCode->text(), code);
        QCOMPARE(w->dDate->date(), QDate(2024, 3, 15));
        QCOMPARE(w->cbbInStock->choice(), f.whAText);
        QCOMPARE(w->strGrid->cell(1, 5), mx::Money::fromInt(3).format(f.set.params().CountSet));
        QCOMPARE(w->strGrid->cell(1, 7), u"6.00"_s);
        QCOMPARE(w->strGrid->lineNumber(2), 2);
        QCOMPARE(w->edtMoney->text(), u"6.00"_s);

        auto fresh = newBill(f, u"CKJH"_s);
        fresh->btnPrint->click();
        QCOMPARE(f.sink.texts(), QStringList{u"不能执行打印，系统找不到该单据，请保存本单据再执行打印。"_s});
        f.sink.clear();
        w->btnPrint->click(); // a stored bill goes to the print dialog (no template here)
        QCOMPARE(f.sink.texts(), QStringList{u"报表文件不存在，请联系软件开发商。"_s});
    }

    // Editing keeps stored decimals that the display formats would round away.
    void editKeepsDecimals()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.set.params().CountSet = u"0."_s;
        const QString code = f.storeBill(u"CKJH"_s, QDate::currentDate(), false, u"2.5"_s);
        std::unique_ptr<TfrmBaseBillInput> w(mx::createBillInput(f.ctx, *mx::bills::findBillType(u"CKJH"_s)));
        QVERIFY(w->prepareEdit(code));
        w->show();
        QCOMPARE(w->windowTitle(), u"编辑采购入库单"_s);
        QVERIFY(!w->mmClean->isEnabled());
        QCOMPARE(w->strGrid->cell(1, 5), u"2.5"_s);
        QCOMPARE(w->strGrid->cell(1, 7), u"5.00"_s);
        w->btnSave->click();
        QCOMPARE(f.sink.texts(), QStringList{u"已成功保存为草稿单据，需【审核】后单据才能生效入账。"_s});
        QCOMPARE(mx::Money::fromVariant(f.set.db().scalar(u"SELECT SpQty FROM CKJH_2"_s)).toString(1), u"2.5"_s);
    }

    // A button the operator's rights refuse stays disabled through the window's own steps.
    void rightsStayApplied()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.set.db().exec(u"UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'admin' AND ModuleEnName IN ('btnSh', 'btnSave') "
                        u"AND UpKey = (SELECT MainKey FROM ZlUserModule WHERE UserCode = 'admin' AND ModuleEnName = 'mmSXCH')"_s);
        auto w = newBill(f, u"SXCH"_s);
        QVERIFY(!w->btnSh->isEnabled());
        QVERIFY(!w->btnSave->isEnabled());
        w->btnAddClick();
        QVERIFY(!w->btnSh->isEnabled());
        QVERIFY(!w->btnSave->isEnabled());
        QVERIFY(w->btnPrint->isEnabled());
    }
};

QTEST_MAIN(TestBillEntry)
#include "test_billentry.moc"
