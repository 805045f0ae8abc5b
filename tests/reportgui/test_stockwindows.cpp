// The stock windows on both editions: the stock view (red marking on both sides of the
// threshold, ShowZero, filters, rebuilds), the in/out ledger and the stock warning list
// from the menu and at start-up.
#include "client/bills/refillcombobox.h"
#include "client/masterdata/modal.h"
#include "client/reports/tfrminoutdetail.h"
#include "client/reports/tfrmshowstockwarning.h"
#include "client/reports/tfrmviewstock.h"
#include "client/shell/tfrmmain.h"
#include "client/widgets/datagrid.h"
#include "reportguifixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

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
    f.set.db().exec(u"INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDw, SpCount, SpCosQty, SpMoney) "
                    u"VALUES (1, :c, :n, 'K', '个', :q, 4, 10)"_s,
                    {{u":c"_s, code}, {u":n"_s, QString(u"货"_s + code)}, {u":q"_s, QString::fromLatin1(count).toDouble()}});
}

void addWarehouse(Fixture &f)
{
    f.set.db().exec(u"INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '一号仓')"_s);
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
        addWarehouse(f);
        addStock(f, u"A"_s, "9.5");
        addStock(f, u"B"_s, "-3");
        addStock(f, u"C"_s, "10");
        addStock(f, u"D"_s, "12");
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
        w.button(u"ToolButton2"_s)->click();
        QCOMPARE(f.sink.texts().value(1), u"计算完成，请点击本窗口的刷新按钮查看最新库存状态。"_s);
        QCOMPARE(f.sink.boxes.value(1).caption, u"友情提示"_s);
        QCOMPARE(Money::fromVariant(f.set.db().scalar(u"SELECT SpCount FROM StockInfo"_s)), Money());
        f.sink.clear();
        f.sink.answers = {true};
        w.button(u"ToolButton1"_s)->click();
        QVERIFY(f.sink.texts().value(1).startsWith(u"成本计算完成。"_s));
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
