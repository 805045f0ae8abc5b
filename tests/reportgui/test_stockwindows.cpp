// The stock windows on both editions: the stock view (red marking on both sides of the
// threshold, ShowZero, filters, rebuilds), the in/out ledger and the stock warning list
// from the menu and at start-up.
#include "client/bills/refillcombobox.h"
#include "client/masterdata/modal.h"
#include "client/reports/tfrminoutdetail.h"
#include "client/reports/tfrmreport.h"
#include "client/reports/tfrmshowstockwarning.h"
#include "client/reports/tfrmviewstock.h"
#include "client/shell/tfrmmain.h"
#include "client/widgets/datagrid.h"
#include "reportguifixture.h"
#include "tests/support/progresswatch.h"
#include "tests/support/sourcedir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using mx::Money;
using reportgui::Fixture;

namespace {

// Goods with limits 1 and 100 and their stock in warehouse 1.
void addStock(Fixture &f, const QString &code, const char *count, int low = 0, int high = 0)
{
    f.set.db().exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState, SpLow, SpHi) "
                    u"VALUES (:c, :n, 'K', '个', '启用', :l, :h)"_s,
                    {{u":c"_s, code}, {u":n"_s, QString(u"货"_s + code)}, {u":l"_s, low}, {u":h"_s, high}});
    f.set.db().exec(
        u"INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDw, SpCount, SpCosQty, SpMoney) "
        u"VALUES (1, :c, :n, 'K', '个', :q, 4, 10)"_s,
        {{u":c"_s, code}, {u":n"_s, QString(u"货"_s + code)}, {u":q"_s, QString::fromLatin1(count).toDouble()}});
}

void addWarehouse(Fixture &f)
{
    f.set.db().exec(u"INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '一号仓')"_s);
}

// Warehouse 1 holding A 9.5, B -3, C 10 and D 12: both sides of a threshold of 10.
void addFourStockRows(Fixture &f)
{
    addWarehouse(f);
    addStock(f, u"A"_s, "9.5");
    addStock(f, u"B"_s, "-3");
    addStock(f, u"C"_s, "10");
    addStock(f, u"D"_s, "12");
}

void addTwoWarehouses(Fixture &f)
{
    addWarehouse(f);
    f.set.db().exec(u"INSERT INTO ZlCKInfo (ID, CKName) VALUES (2, '二号仓')"_s);
}

// Goods of a class with a stock row in each of `warehouses`.
void addClassGoods(Fixture &f, const QString &code, int classId, const QList<int> &warehouses)
{
    f.set.db().exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState, ClassID) "
                    u"VALUES (:c, :c, 'K', '个', '启用', :cls)"_s,
                    {{u":c"_s, code}, {u":cls"_s, classId}});
    for (int w : warehouses)
        f.set.db().exec(u"INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDw, SpCount, SpCosQty, SpMoney) "
                        u"VALUES (:w, :c, :c, 'K', '个', 1, 1, 1)"_s,
                        {{u":w"_s, w}, {u":c"_s, code}});
}

// "warehouse/code" of every row in the order shown.
QStringList shownStock(mx::DataGrid *g)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->value(r, u"仓库名称"_s).toString() + u'/' + g->value(r, u"编码"_s).toString();
    return out;
}

void chooseWarehouse(QComboBox *combo, const QString &text)
{
    combo->showPopup();
    combo->hidePopup();
    const int i = combo->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

// Signed movements of the fixture's audited bills in the period, as the ledger lists them:
// a transfer adds on its receiving and takes on its issuing warehouse.
struct Movements {
    int rows = 0;
    Money sum;
};
Movements movements(const std::vector<reporttest::FBill> &bills, const QDate &from, const QDate &to,
                    const QString &spCode, int warehouse)
{
    Movements m;
    for (const auto &b : bills) {
        if (!b.audited || b.date.date() < from || b.date.date() > to)
            continue;
        QList<std::pair<int, int>> sides; // warehouse, sign
        if (b.type->isTransfer())
            sides = {{b.warehouse, 1}, {b.outWarehouse, -1}};
        else
            sides = {{b.warehouse, b.type->code == u"SXCH"_s ? -1 : 1}};
        for (const auto &l : b.lines)
            for (const auto &[wh, sign] : sides)
                if ((spCode.isEmpty() || l.SpCode == spCode) && (warehouse == 0 || wh == warehouse)) {
                    ++m.rows;
                    m.sum += sign < 0 ? -l.qty : l.qty;
                }
    }
    return m;
}

QStringList shownCodes(mx::DataGrid *g)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->value(r, u"编码"_s).toString();
    return out;
}

} // namespace

class TestStockWindows : public QObject {
    Q_OBJECT

private slots:
    // Rows under the threshold are red (9.5 and -3), at or over it black (10 and 12); an
    // empty threshold or the box off marks nothing.
    void viewStockRedMarking()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addFourStockRows(f);
        mx::TfrmMain main(f.ctx);
        main.chooseMenuItem(u"mmViewStock"_s);
        auto *w = qobject_cast<mx::TfrmViewStock *>(main.openPage(u"TfrmViewStock"_s));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), u"查看商品库存"_s);
        QVERIFY(w->button(u"btnView"_s)->isHidden());
        mx::DataGrid *g = w->grid();
        QCOMPARE(shownCodes(g), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
        // Average 10 / 4 = 2.5 per row; the footer sums quantity and value, never the price.
        QCOMPARE(g->value(0, u"平均价"_s).value<Money>(), Money::fromUnits(25000));
        QCOMPARE(g->store().sum(g->store().fieldIndex(u"库存数量"_s)), Money::fromUnits(285000));
        QCOMPARE(g->footer(g->columnOfField(u"平均价"_s)), mx::FooterKind::None);
        QCOMPARE(g->footer(g->columnOfField(u"库存金额"_s)), mx::FooterKind::Sum);

        auto reds = [&] {
            QStringList out;
            for (int r = 0; r < g->rowCount(); ++r)
                if (g->rowColor(r) == QColor(Qt::red))
                    out << g->value(r, u"编码"_s).toString();
            return out;
        };
        QTest::keyClicks(w->edtCount, u"1a0"_s); // letters are refused
        QCOMPARE(w->edtCount->text(), u"10"_s);
        QCOMPARE(reds(), QStringList());
        w->btnCheckCount->click();
        QVERIFY(w->IsShowWarning);
        QCOMPARE(reds(), (QStringList{u"A"_s, u"B"_s}));
        QCOMPARE(g->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        w->edtCount->clear();
        QTest::keyClick(w->edtCount, Qt::Key_Backspace);
        QCOMPARE(reds(), QStringList());
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // ShowZero 1 leaves out the rows with quantity 0 and keeps negative ones; the search
    // and the warehouse filter.
    void viewStockShowZeroAndSearch()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addWarehouse(f);
        addStock(f, u"A"_s, "0");
        addStock(f, u"B'%"_s, "-3");
        addStock(f, u"C"_s, "5");
        {
            mx::TfrmViewStock w(f.ctx);
            QCOMPARE(shownCodes(w.grid()), (QStringList{u"A"_s, u"B'%"_s, u"C"_s}));
        }
        f.set.params().ShowZero = 1;
        mx::TfrmViewStock w(f.ctx);
        QCOMPARE(shownCodes(w.grid()), (QStringList{u"B'%"_s, u"C"_s}));
        w.cbbField->setCurrentIndex(w.cbbField->findText(u"商品编码"_s));
        w.edtKey->setText(u"'%"_s);
        w.btnSearch->click();
        QCOMPARE(shownCodes(w.grid()), QStringList{u"B'%"_s});
        w.edtKey->clear();
        w.cbbStock->showPopup();
        w.cbbStock->hidePopup();
        w.cbbStock->setCurrentIndex(w.cbbStock->findText(u"1)一号仓"_s));
        emit w.cbbStock->activated(w.cbbStock->currentIndex());
        QCOMPARE(shownCodes(w.grid()), (QStringList{u"B'%"_s, u"C"_s}));
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // "核算库存" asks first; it sets the stock from the audited bills and says so.
    void rebuildButtons()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addWarehouse(f);
        addStock(f, u"R1"_s, "999");
        mx::TfrmViewStock w(f.ctx);
        f.sink.answers = {false};
        w.button(u"ToolButton2"_s)->click();
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes.first().caption, u"系统询问"_s);
        QCOMPARE(Money::fromVariant(f.set.db().scalar(u"SELECT SpCount FROM StockInfo"_s)), Money::fromInt(999));
        f.sink.clear();
        f.sink.answers = {true};
        mx::test::ProgressWatch watch;
        w.button(u"ToolButton2"_s)->click();
        // It ran beside the window, which kept answering and showed the step.
        QVERIFY(watch.ticks > 0);
        QCOMPARE(watch.title, u"核算库存"_s);
        QVERIFY2(watch.steps.contains(u"正在计算库存，请稍后...因计算机环境因素影响，需少许时间。"_s),
                 qPrintable(watch.steps.join(u'|')));
        QCOMPARE(f.sink.texts().value(1), u"计算完成，请点击本窗口的刷新按钮查看最新库存状态。"_s);
        QCOMPARE(f.sink.boxes.value(1).caption, u"友情提示"_s);
        QCOMPARE(Money::fromVariant(f.set.db().scalar(u"SELECT SpCount FROM StockInfo"_s)), Money());
        f.sink.clear();
        f.sink.answers = {true};
        w.button(u"ToolButton1"_s)->click();
        QVERIFY(f.sink.texts().value(1).startsWith(u"成本计算完成。"_s));
    }

    // "取消" in the progress window of either rebuild stops it halfway: the stock stays as
    // it was and the window says so.
    void rebuildCancelled_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::newRow("stock") << u"ToolButton2"_s << u"核算库存"_s;
        QTest::newRow("cost") << u"ToolButton1"_s << u"核算成本"_s;
    }
    void rebuildCancelled()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addWarehouse(f);
        addStock(f, u"R1"_s, "999");
        mx::TfrmViewStock w(f.ctx);
        f.sink.answers = {true};
        QString shownTitle;
        mx::test::StepHold hold([](const mx::WorkStep &step) { return step.done == 1; },
                                [&](QWidget *progress) {
                                    QVERIFY(progress);
                                    shownTitle = progress->windowTitle();
                                    mx::test::cancelButton(progress)->click();
                                });
        w.button(button)->click();
        QVERIFY(hold.reached);
        QCOMPARE(shownTitle, title);
        QCOMPARE(f.sink.texts().value(1), u"已取消，库存未作任何改动。"_s);
        QCOMPARE(Money::fromVariant(f.set.db().scalar(u"SELECT SpCount FROM StockInfo"_s)), Money::fromInt(999));
    }

    // The ledger from its menu entry: a transfer shows twice and nets to 0.
    void ledgerFromTheMenu()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.insertBills(u"CKDB"_s);
        mx::TfrmMain main(f.ctx);
        main.chooseMenuItem(u"mmInOutDetail"_s);
        auto *w = qobject_cast<mx::TfrmInOutDetail *>(main.openPage(u"TfrmInOutDetail"_s));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), u"商品出入库明细报表"_s);
        mx::DataGrid *g = w->grid();
        int lines = 0;
        for (const auto &b : f.bills)
            if (b.audited && b.date.date() >= w->dDate1->date() && b.date.date() <= w->dDate2->date())
                lines += int(b.lines.size());
        QVERIFY(lines > 0);
        QCOMPARE(g->rowCount(), 2 * lines);
        QCOMPARE(g->columnTitle(g->columnOfField(u"Qty"_s)), u"库存变动"_s);
        QCOMPARE(g->store().sum(g->store().fieldIndex(u"Qty"_s)), Money());
        QCOMPARE(g->footer(g->columnOfField(u"Qty"_s)), mx::FooterKind::Sum);
        // The state options refresh at once.
        w->RadioButton2->click();
        int open = 0;
        for (const auto &b : f.bills)
            if (!b.audited && b.date.date() >= w->dDate1->date() && b.date.date() <= w->dDate2->date())
                open += int(b.lines.size());
        QCOMPARE(g->rowCount(), 2 * open);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // A class lists its own goods and those of every class below it, never another
    // class's; the root lists all. A chosen warehouse drops the class filter and stays
    // applied when a class is chosen afterwards.
    void viewStockClassTree()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addTwoWarehouses(f);
        // 电器 > 灯具 > 台灯, and 食品 beside 电器.
        for (const auto &[id, parent, name] : {std::tuple{1, 0, u"电器"_s}, std::tuple{2, 1, u"灯具"_s},
                                               std::tuple{3, 2, u"台灯"_s}, std::tuple{4, 0, u"食品"_s}})
            f.set.db().exec(u"INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (:i, :p, :n)"_s,
                            {{u":i"_s, id}, {u":p"_s, parent}, {u":n"_s, name}});
        addClassGoods(f, u"E1"_s, 1, {1});
        addClassGoods(f, u"L1"_s, 2, {2});
        addClassGoods(f, u"T1"_s, 3, {1, 2});
        addClassGoods(f, u"F1"_s, 4, {1, 2});
        mx::TfrmViewStock w(f.ctx);
        mx::DataGrid *g = w.grid();
        auto select = [&](const QString &name) {
            const auto items = w.tvSpClass->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
            QCOMPARE(items.size(), 1);
            w.tvSpClass->setCurrentItem(items.first());
        };
        const QStringList all{u"一号仓/E1"_s, u"一号仓/F1"_s, u"一号仓/T1"_s,
                              u"二号仓/F1"_s, u"二号仓/L1"_s, u"二号仓/T1"_s};
        QCOMPARE(shownStock(g), all);
        select(u"电器"_s);
        QCOMPARE(shownStock(g), (QStringList{u"一号仓/E1"_s, u"一号仓/T1"_s, u"二号仓/L1"_s, u"二号仓/T1"_s}));
        select(u"灯具"_s);
        QCOMPARE(shownStock(g), (QStringList{u"一号仓/T1"_s, u"二号仓/L1"_s, u"二号仓/T1"_s}));
        select(u"台灯"_s);
        QCOMPARE(shownStock(g), (QStringList{u"一号仓/T1"_s, u"二号仓/T1"_s}));
        select(u"食品"_s);
        QCOMPARE(shownStock(g), (QStringList{u"一号仓/F1"_s, u"二号仓/F1"_s}));
        select(u"所有类别"_s);
        QCOMPARE(shownStock(g), all);

        select(u"灯具"_s);
        chooseWarehouse(w.cbbStock, u"2)二号仓"_s);
        QCOMPARE(shownStock(g), (QStringList{u"二号仓/F1"_s, u"二号仓/L1"_s, u"二号仓/T1"_s}));
        select(u"电器"_s);
        QCOMPARE(shownStock(g), (QStringList{u"二号仓/L1"_s, u"二号仓/T1"_s}));
        select(u"所有类别"_s);
        QCOMPARE(shownStock(g), (QStringList{u"二号仓/F1"_s, u"二号仓/L1"_s, u"二号仓/T1"_s}));
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // Printing hands the stock over in the order the grid shows it, the current row as the
    // master row.
    void viewStockPrintInGridOrder()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addFourStockRows(f);
        const QString file = mx::templatePath(f.set.appPath(), mx::TBillType::btStockView);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QVERIFY(
            QFile::copy(mx::test::sourceDir() + u"/resources/Reports/"_s + QFileInfo(file).fileName(), file));
        mx::TfrmViewStock w(f.ctx);
        mx::DataGrid *g = w.grid();
        const int qtyCol = g->columnOfField(u"库存数量"_s);
        g->titleClick(qtyCol);
        g->titleClick(qtyCol); // descending
        g->setCurrentRow(1);
        QCOMPARE(shownCodes(g), (QStringList{u"D"_s, u"C"_s, u"A"_s, u"B"_s}));
        QStringList printed;
        int masterRow = -1;
        {
            mx::ModalRunnerScope modal([&](QDialog *d) {
                auto *report = qobject_cast<mx::TfrmReport *>(d);
                QVERIFY(report);
                const auto &b = report->bindings();
                const int code = int(b.detail->columns().indexOf(u"编码"_s));
                const int qty = int(b.detail->columns().indexOf(u"库存数量"_s));
                QVERIFY(code >= 0 && qty >= 0);
                for (int r = 0; r < b.detail->rowCount(); ++r)
                    printed << b.detail->value(r, code).toString() + u'/'
                                   + Money::fromVariant(b.detail->value(r, qty)).toString(1);
                masterRow = b.masterRow;
            });
            w.button(u"btnPrint"_s)->click();
        }
        QCOMPARE(printed, (QStringList{u"D/12.0"_s, u"C/10.0"_s, u"A/9.5"_s, u"B/-3.0"_s}));
        QCOMPARE(masterRow, 1);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // The ledger's goods and warehouse filters: only the chosen goods' lines, only the
    // movements of the chosen warehouse (a transfer on the side that warehouse takes).
    void ledgerFilters()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addTwoWarehouses(f);
        for (const QString &t : {u"CKJH"_s, u"SXCH"_s, u"CKDB"_s})
            f.insertBills(t);
        mx::TfrmInOutDetail w(f.ctx);
        mx::DataGrid *g = w.grid();
        auto check = [&](const QString &spCode, int warehouse) {
            const Movements m = movements(f.bills, w.dDate1->date(), w.dDate2->date(), spCode, warehouse);
            QVERIFY(m.rows > 0);
            QCOMPARE(g->rowCount(), m.rows);
            QCOMPARE(g->store().sum(g->store().fieldIndex(u"Qty"_s)), m.sum);
            for (int r = 0; r < g->rowCount(); ++r) {
                if (!spCode.isEmpty())
                    QCOMPARE(g->value(r, u"SpCode"_s).toString(), spCode);
                if (warehouse)
                    QCOMPARE(g->value(r, u"StockID"_s).toInt(), warehouse);
            }
        };
        check({}, 0);
        reportgui::pickFilter(&w, u"SpCode"_s, u"G2"_s);
        QCOMPARE(w.filterCombo(u"SpCode"_s)->currentText(), u"G2"_s);
        w.btnCount->click();
        check(u"G2"_s, 0);
        w.filterCheck(u"StockID"_s)->click();
        chooseWarehouse(w.filterCombo(u"StockID"_s), u"2)二号仓"_s);
        w.btnCount->click();
        check(u"G2"_s, 2);
        w.filterCheck(u"SpCode"_s)->click(); // off: the warehouse alone
        w.btnCount->click();
        check({}, 2);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // The warning list: at start-up when goods are outside their limits, from the menu, and
    // the menu's notice when none is.
    void stockWarningList()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addWarehouse(f);
        {
            mx::TfrmMain main(f.ctx);
            main.chooseMenuItem(u"mmStockWarning"_s);
            QCOMPARE(f.sink.texts(), QStringList{u"当前还没有货品库存上下限报警。"_s});
        }
        f.sink.clear();
        addStock(f, u"LOW"_s, "0.5", 1, 100);
        addStock(f, u"MID"_s, "1", 1, 100);
        addStock(f, u"HIGH"_s, "100.5", 1, 100);
        QStringList listed;
        int shownTimes = 0;
        mx::ModalRunnerScope modal([&](QDialog *d) {
            auto *list = qobject_cast<mx::TfrmShowStockWarning *>(d);
            QVERIFY(list);
            QCOMPARE(list->windowTitle(), u"库存警报"_s);
            ++shownTimes;
            listed.clear();
            for (int r = 0; r < list->DBGrid->rowCount(); ++r)
                listed << list->DBGrid->value(r, u"SpCode"_s).toString();
        });
        f.set.params().ShowStartWarning = 1;
        mx::TfrmMain main(f.ctx);
        main.show();
        QTRY_COMPARE(shownTimes, 1);
        QCOMPARE(listed, (QStringList{u"HIGH"_s, u"LOW"_s}));
        QCOMPARE(f.set.params().ShowStartWarning, 0);
        main.chooseMenuItem(u"mmStockWarning"_s);
        QCOMPARE(shownTimes, 2);
        QVERIFY(f.sink.boxes.isEmpty());
    }
};

QTEST_MAIN(TestStockWindows)
#include "test_stockwindows.moc"
