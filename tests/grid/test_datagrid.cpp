// The list grid on both editions: sorting by title clicks, exact footer sums, the saved
// column layout, find.
#include "client/widgets/datagrid.h"
#include "client/widgets/gridfind.h"
#include "client/widgets/gridservices.h"
#include "core/data/inifile.h"
#include "core/data/money.h"
#include "gridfixture.h"
#include "tests/support/recordingsink.h"
#include "tests/support/testaccountset.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::DataGrid;

// Each slot builds its own TestAccountSet and fixture rows, so no data or layout file carries over
// from one slot to the next.
class TestDataGrid : public QObject {
    Q_OBJECT

    // A grid over the fixture goods, shown so that clicks and layouts behave as on screen.
    std::unique_ptr<DataGrid> goodsGrid(mx::Database &db)
    {
        auto grid = std::make_unique<DataGrid>();
        grid->setColumns(mx::test::goodsColumns());
        grid->open(db, mx::test::goodsSql());
        grid->resize(800, 300);
        grid->show();
        return grid;
    }

private slots:
    // Each row gives a field and the codes in ascending order; the descending order is taken as
    // its reverse, which holds because no two fixture rows tie on any of these fields.
    void sortsByTitleClicks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("ascending");
        // 阿明 (G04), 李四 (G02), 王五 (G03), 张三 (G01): by pinyin, not by the code points of the
        // characters.
        QTest::newRow("text in pinyin order") << u"SpName"_s << QStringList{u"G04"_s, u"G02"_s, u"G03"_s, u"G01"_s};
        // NULL (G04), 9 (G02), 10 (G01), 100 (G03); a text sort would put 10 and 100 before 9.
        QTest::newRow("numbers, NULL first") << u"ClassID"_s << QStringList{u"G04"_s, u"G02"_s, u"G01"_s, u"G03"_s};
        // 0.1, 0.2, 2.5, 10; a text sort would put 10 before 2.5.
        QTest::newRow("money") << u"SpPrice"_s << QStringList{u"G01"_s, u"G02"_s, u"G04"_s, u"G03"_s};
        // 2023-12-31 (G03), 2024-01-20 (G02), then 2024-03-05 at 09:00 (G04) before 10:00 (G01),
        // so the time decides the last two.
        QTest::newRow("dates") << u"InputDate"_s << QStringList{u"G03"_s, u"G02"_s, u"G04"_s, u"G01"_s};
    }
    void sortsByTitleClicks()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, ascending);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        auto grid = goodsGrid(set.db());
        const int column = grid->columnOfField(field);
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());

        // A real click on the title: ascending first.
        QHeaderView *h = grid->horizontalHeader();
        // The middle of the title in viewport coordinates, which is why the grid has to be shown
        // and sized before the click.
        const QPoint title(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(mx::test::codesShown(*grid), ascending);
        QCOMPARE(h->sortIndicatorSection(), column);
        QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
        // A second click on the same title reverses the order and moves the indicator to
        // descending.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(mx::test::codesShown(*grid), descending);
        QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
        // titleClick does what a header click does: from descending it goes back to ascending.
        grid->titleClick(column);
        QCOMPARE(mx::test::codesShown(*grid), ascending);
        // Another title starts ascending again.
        grid->titleClick(grid->columnOfField(u"SpCode"_s));
        // SpCode ascending is the fixture's own code order.
        QCOMPARE(mx::test::codesShown(*grid), (QStringList{u"G01"_s, u"G02"_s, u"G03"_s, u"G04"_s}));
    }

    void sortKeepsTheCurrentRecordAndSurvivesReload()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        auto grid = goodsGrid(set.db());
        // Without a sort the rows are in SpCode order, so row 2 is G03.
        grid->setCurrentRow(2); // G03
        // By price the order becomes G01, G02, G04, G03, so G03 stays current but moves to row 3.
        grid->titleClick(grid->columnOfField(u"SpPrice"_s));
        QCOMPARE(grid->currentValue(u"SpCode"_s).toString(), u"G03"_s);
        QCOMPARE(grid->currentRow(), 3);
        // A refresh keeps the order the user chose.
        grid->open(set.db(), mx::test::goodsSql());
        QCOMPARE(mx::test::codesShown(*grid), (QStringList{u"G01"_s, u"G02"_s, u"G04"_s, u"G03"_s}));
    }

    void showsValuesInTheSettingsFormats()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        auto grid = goodsGrid(set.db());
        // The first format is the one the price column uses, so G01's 0.1 shows with three
        // decimals.
        grid->setNumberFormats(mx::GridNumberFormats{u"0.000"_s, u"0."_s, u"0.00"_s});
        const int price = grid->columnOfField(u"SpPrice"_s);
        QCOMPARE(grid->text(0, price), u"0.100"_s);
        QCOMPARE(grid->text(0, grid->columnOfField(u"InputDate"_s)), u"2024-03-05 10:00:00"_s);
        // Row 3 is G04, whose NULL class id shows as an empty text.
        QCOMPARE(grid->text(3, grid->columnOfField(u"ClassID"_s)), QString());
        QCOMPARE(grid->text(2, grid->columnOfField(u"ClassID"_s)), u"100"_s);
        // Number columns are right-aligned and vertically centred.
        QCOMPARE(grid->model()->data(grid->model()->index(0, price), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
    }

    // Money and dates go into the grid straight from the engine's text: every cell reads and
    // shows as it does through the driver's values, odd values included.
    void engineCellsMatchTheDriver()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        const bool server = set.edition() == mx::Edition::Server;
        // The statement is left open: each row's date SQL text is appended as it stands, so the
        // engine stores exactly that literal rather than a bound value.
        const QString insert = u"INSERT INTO ZlSpInfo (SpCode, SpName, SpPrice, InputDate) VALUES (:c, 'x', :p, "_s;
        struct Row {
            QString price;   // a Money text, or empty for NULL
            QString date;    // SQL text of the date value
        };
        QList<Row> rows{{u"0.1"_s, u"'2024-03-05 10:00:00'"_s},
                        {u"-1234567.8912"_s, u"'2024-03-05'"_s},
                        {u"99999999999.9999"_s, u"'1999-12-31 23:59:59'"_s},
                        {QString(), u"NULL"_s},
                        {u"0"_s, u"'2024-03-05 10:00:00.250'"_s}};
        if (!server) // a text column on the stand-alone edition holds anything
            rows << Row{u"3"_s, u"'not a date'"_s} << Row{u"4"_s, u"''"_s} << Row{u"5"_s, u"'2024-02-30 10:00:00'"_s};
        int n = 0;
        for (const Row &r : rows) {
            mx::Money m;
            QVERIFY(r.price.isEmpty() || mx::Money::parse(r.price, &m));
            // The closing parenthesis completes the VALUES list after the spliced date text.
            db.exec(insert + r.date + u')',
                    {{u":c"_s, u"E%1"_s.arg(++n)}, {u":p"_s, r.price.isEmpty() ? QVariant() : m.toVariant()}});
        }
        // InputDate is selected twice, the second time as Day, so the same value can be shown once
        // as a date-time and once as a date.
        const QString sql = u"SELECT SpCode, SpPrice, InputDate, InputDate AS Day FROM ZlSpInfo ORDER BY SpCode"_s;
        const QList<mx::GridColumn> columns{{u"SpCode"_s, u"编码"_s},
                                            {u"SpPrice"_s, u"单价"_s},
                                            {u"InputDate"_s, u"时间"_s, mx::GridFormat::DateTime},
                                            {u"Day"_s, u"日期"_s, mx::GridFormat::Date}};
        // engine reads through open(db, sql), driver through load of an already executed
        // QSqlQuery; every cell of the two must agree.
        DataGrid engine, driver;
        engine.setColumns(columns);
        driver.setColumns(columns);
        engine.open(db, sql);
        QSqlQuery q = db.exec(sql);
        driver.load(q);
        QCOMPARE(engine.rowCount(), rows.size());
        QCOMPARE(driver.rowCount(), rows.size());
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < columns.size(); ++c) {
                QCOMPARE(engine.text(r, c), driver.text(r, c));
                QCOMPARE(engine.value(r, columns[c].field), driver.value(r, columns[c].field));
            }
        // E2's -1234567.8912 shows with two decimals.
        QCOMPARE(engine.text(1, 1), u"-1234567.89"_s);
        QCOMPARE(engine.text(0, 2), u"2024-03-05 10:00:00"_s);
        // The Date column drops the time of E2's value.
        QCOMPARE(engine.text(1, 3), u"2024-03-05"_s);
        // E4 has a NULL price, shown as an empty text.
        QCOMPARE(engine.text(3, 1), QString());
    }

    void footerSumsAreExact_data()
    {
        QTest::addColumn<QStringList>("prices");
        QTest::addColumn<QString>("priceSet");
        QTest::addColumn<QString>("expected");
        // Exact decimal addition gives exactly 0.3, written with the eight decimals the price
        // format asks for.
        QTest::newRow("0.1 + 0.2") << QStringList{u"0.1"_s, u"0.2"_s} << u"0.00000000"_s << u"0.30000000"_s;
        // A double sum gives 1.00499999..., which rounds down.
        QTest::newRow("1 + 0.005 rounds up") << QStringList{u"1"_s, u"0.005"_s} << u"0.00"_s << u"1.01"_s;
        // -0.1 + 0.05 = -0.05, and the sign is kept in the footer.
        QTest::newRow("negative") << QStringList{u"-0.1"_s, u"0.05"_s} << u"0.00"_s << u"-0.05"_s;
    }
    void footerSumsAreExact()
    {
        QFETCH(QStringList, prices);
        QFETCH(QString, priceSet);
        QFETCH(QString, expected);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        int n = 0;
        for (const QString &p : prices) {
            mx::Money m;
            QVERIFY(mx::Money::parse(p, &m));
            set.db().exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpPrice) VALUES (:c, 'x', :p)"_s,
                          {{u":c"_s, u"P%1"_s.arg(++n)}, {u":p"_s, m.toVariant()}});
        }
        DataGrid grid;
        grid.setColumns({{u"SpCode"_s, u"编码"_s}, {u"SpName"_s, u"名称"_s}, {u"SpPrice"_s, u"单价"_s}});
        // priceSet goes first in the formats, so the price footer is written with it.
        grid.setNumberFormats(mx::GridNumberFormats{priceSet, u"0.00"_s, u"0.00"_s});
        grid.open(set.db(), u"SELECT SpCode, SpName, SpPrice FROM ZlSpInfo"_s);
        QCOMPARE(grid.footerText(2), QString()); // no footer until switched on
        // Columns are picked by title from a comma-separated list; the space before the comma must
        // not stop 名称 from matching.
        mx::DBGridEhSum(&grid, u"名称 ,单价"_s);
        QVERIFY(grid.footerVisible());
        // The first column carries the total label instead of a sum.
        QCOMPARE(grid.footerText(0), u"合计"_s);
        QCOMPARE(grid.footerText(2), expected);
        QCOMPARE(grid.footerText(1), QString()); // a text column has no sum
    }

    void footerFollowsTheShownColumnsAndRows()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        auto grid = goodsGrid(set.db());
        // Price and class are summed; the titles here are the fixture's column titles.
        mx::DBGridEhSum(grid.get(), u"单价,类别"_s);
        const int price = grid->columnOfField(u"SpPrice"_s);
        // 0.1 + 0.2 + 10 + 2.5 = 12.80.
        QCOMPARE(grid->footerText(price), u"12.80"_s);
        // 10 + 9 + 100 = 119, with G04's NULL class left out of the sum.
        QCOMPARE(grid->footerText(grid->columnOfField(u"ClassID"_s)), u"119"_s);
        // The total goes under whichever column is shown first.
        grid->setColumnVisible(0, false);
        QCOMPARE(grid->footerText(grid->columnOfField(u"SpName"_s)), u"合计"_s);
        // Moving the price to the front replaces its sum with the label.
        grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(price), 0);
        QCOMPARE(grid->footerText(price), u"合计"_s);
        // Moving the front section back to position 3 takes the price away from the front, so it
        // shows a sum again for the checks below.
        grid->horizontalHeader()->moveSection(0, 3);
        // Rows removed or added in memory change the sums.
        grid->removeRow(grid->rowCount() - 1); // G04, 2.5
        // 12.80 - 2.5 = 10.30.
        QCOMPARE(grid->footerText(price), u"10.30"_s);
        // Field keys match whatever their case ("spcode"), and a price given as text is summed as
        // money: 10.30 + 0.05 = 10.35.
        grid->appendRow({{u"spcode"_s, u"G05"_s}, {u"SpPrice"_s, u"0.05"_s}});
        QCOMPARE(grid->footerText(price), u"10.35"_s);
        // The appended row becomes the current one.
        QCOMPARE(grid->currentValue(u"SpCode"_s).toString(), u"G05"_s);
        // A reload keeps the footer columns.
        grid->open(set.db(), mx::test::goodsSql());
        // The reload brings back all four rows from the database, so the sum is 12.80 again.
        QCOMPARE(grid->footerText(price), u"12.80"_s);
    }

    void layoutRoundTrip()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        const QString app = set.appPath();
        // Saving needs this folder; the refusals test shows a save failing without it.
        QVERIFY(QDir().mkpath(app + u"GridDB"_s));
        {
            // The first grid lives only in this block, so the second grid below starts with no
            // layout of its own.
            auto grid = goodsGrid(set.db());
            QHeaderView *h = grid->horizontalHeader();
            h->resizeSection(grid->columnOfField(u"SpName"_s), 130);
            h->resizeSection(grid->columnOfField(u"SpCode"_s), 150);
            grid->setColumnVisible(grid->columnOfField(u"SpName"_s), false);
            h->moveSection(h->visualIndex(grid->columnOfField(u"SpPrice"_s)), 0);
            QVERIFY(mx::SaveDBGridCol(app, u"frmZlSp"_s, grid.get()));
        }
        mx::IniFile ini(mx::gridLayoutFile(app, u"frmZlSp"_s));
        ini.load();
        // One key per column, the hidden one included.
        QCOMPARE(ini.keys(u"DBGridParams"_s).size(), 5);

        auto grid = goodsGrid(set.db());
        // The saved widths, visibility and order are applied to a freshly opened grid.
        mx::GetDBGridCol(app, u"frmZlSp"_s, grid.get());
        QStringList order;
        // With false, hidden columns are listed too, in their visual order.
        for (int c : grid->shownColumns(false))
            order << grid->columnField(c).toLower();
        QCOMPARE(order, (QStringList{u"spprice"_s, u"spcode"_s, u"spname"_s, u"classid"_s, u"inputdate"_s}));
        const int name = grid->columnOfField(u"SpName"_s);
        QVERIFY(!grid->isColumnVisible(name));
        QCOMPARE(grid->horizontalHeader()->sectionSize(grid->columnOfField(u"SpCode"_s)), 150);
        grid->setColumnVisible(name, true);
        // A hidden column keeps its saved width and gets it back when shown.
        QCOMPARE(grid->horizontalHeader()->sectionSize(name), 130);

        // Saving again replaces the section instead of adding to it.
        QVERIFY(mx::SaveDBGridCol(app, u"frmZlSp"_s, grid.get()));
        ini.load();
        QCOMPARE(ini.keys(u"DBGridParams"_s).size(), 5);
        // The entry holds the width and a flag, here 130,1 for SpName once shown again.
        QCOMPARE(ini.readString(u"DBGridParams"_s, u"SpName"_s), u"130,1"_s);
    }

    void layoutDefaultsAndRefusals()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        const QString app = set.appPath();
        auto grid = goodsGrid(set.db());
        // Column 1 is made too narrow for its content, so the fit below can be seen.
        grid->horizontalHeader()->resizeSection(1, 40);
        // No layout file: every column fits its content again.
        mx::GetDBGridCol(app, u"frmNoFile"_s, grid.get());
        QVERIFY(grid->horizontalHeader()->sectionSize(1) > 40);
        for (int c = 0; c < grid->columnCount(); ++c)
            for (int r = 0; r < grid->rowCount(); ++r)
                QVERIFY(grid->horizontalHeader()->sectionSize(c) > grid->fontMetrics().horizontalAdvance(grid->text(r, c)));
        // The GridDB folder is not created by the program: nothing saved without it.
        QVERIFY(QDir(app + u"GridDB"_s).removeRecursively());
        QVERIFY(!mx::SaveDBGridCol(app, u"frmZlSp"_s, grid.get()));
        QVERIFY(QDir().mkpath(app + u"GridDB"_s));
        // A form name that climbs out of the folder is refused.
        QVERIFY(!mx::SaveDBGridCol(app, u"../escape"_s, grid.get()));
        DataGrid closed;
        // A grid that was never opened has nothing to save.
        QVERIFY(!mx::SaveDBGridCol(app, u"frmZlSp"_s, &closed));
        // None of the refused saves left a layout file behind.
        QVERIFY(!QFile::exists(mx::gridLayoutFile(app, u"frmZlSp"_s)));
    }

    // Columns start as wide as their content: codes, dates and amounts whole at any width;
    // a long name whole when there is room, else narrowed (never below its title) so the
    // columns fit the grid; a layout the user saved wins.
    void columnsFitTheirContent_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("saved");
        QTest::newRow("room for all") << 1400 << false;
        QTest::newRow("narrow window") << 640 << false;
        QTest::newRow("saved layout") << 640 << true;
    }

    void columnsFitTheirContent()
    {
        QFETCH(int, width);
        QFETCH(bool, saved);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const QString app = set.appPath();
        QWidget window;
        window.resize(width, 300);
        // The grid is a child of the window, so the fit happens once the window is exposed.
        auto *grid = new DataGrid(&window);
        grid->resize(width, 300);
        grid->setColumns({{u"BillCode"_s, u"单据编号"_s, mx::GridFormat::Text},
                          {u"dDate"_s, u"业务日期"_s, mx::GridFormat::Date},
                          {u"TheUnit"_s, u"往来单位名称"_s, mx::GridFormat::Text},
                          {u"NotGetMoney"_s, u"未收金额"_s, mx::GridFormat::Money},
                          {u"Note"_s, u"备注"_s, mx::GridFormat::Text}});
        const QString name = u"上海浦东新区远东国际商贸有限公司第一分公司采购部"_s;
        // Rows are loaded straight from values, with no query behind them.
        grid->loadRows({u"BillCode"_s, u"dDate"_s, u"TheUnit"_s, u"NotGetMoney"_s, u"Note"_s},
                       {{u"SX.20261213-00001"_s, QDate(2026, 12, 13), name, QVariant::fromValue(mx::Money::fromInt(1234567)), u"整箱"_s},
                        {u"SX.20261213-00012"_s, QDate(2026, 12, 13), u"东方公司"_s, QVariant::fromValue(mx::Money::fromInt(5)), QString()}});
        if (saved) {
            // A width narrower than the code's text; if the saved layout wins, this width survives
            // the fit.
            grid->horizontalHeader()->resizeSection(0, 55);
            QVERIFY(mx::SaveDBGridCol(app, u"frmSaved"_s, grid));
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // frmFresh has no layout file, so every column is fitted to its content.
        mx::GetDBGridCol(app, saved ? u"frmSaved"_s : u"frmFresh"_s, grid);
        auto *h = grid->horizontalHeader();
        if (saved) {
            QCOMPARE(h->sectionSize(0), 55);
            return;
        }
        const QFontMetrics fm = grid->fontMetrics();
        // True only if the column is strictly wider than every cell text in it.
        auto whole = [&](int column) {
            for (int r = 0; r < grid->rowCount(); ++r)
                if (h->sectionSize(column) <= fm.horizontalAdvance(grid->text(r, column)))
                    return false;
            return true;
        };
        // Code, date and amount columns are never cut.
        for (int c : {0, 1, 3})
            QVERIFY2(whole(c), qPrintable(grid->columnTitle(c)));
        for (int c = 0; c < grid->columnCount(); ++c)
            QVERIFY(h->sectionSize(c) > grid->horizontalHeader()->fontMetrics().horizontalAdvance(grid->columnTitle(c)));
        int total = 0;
        for (int c = 0; c < grid->columnCount(); ++c)
            total += h->sectionSize(c);
        // At 1400 pixels there is room for the long name whole.
        if (width > 1000) {
            QVERIFY(whole(2)); // the long name, with room to spare
        } else {
            // At 640 pixels the long name is cut so that the widths added up fit inside the
            // viewport.
            QVERIFY(!whole(2));
            QVERIFY2(total <= grid->viewport()->width(),
                     qPrintable(QString::number(total) + u" > "_s + QString::number(grid->viewport()->width())));
        }
    }

    void findsRows()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::insertGoods(set.db());
        mx::test::RecordingSink sink;
        auto grid = goodsGrid(set.db());
        // Focus on the grid so Ctrl+F reaches it.
        grid->setFocus();
        QTest::keyClick(grid.get(), Qt::Key_F, Qt::ControlModifier);
        mx::GridFindDialog *dlg = grid->findDialog();
        QVERIFY(dlg->isVisible());
        auto *text = dlg->findChild<QLineEdit *>(u"edtFind"_s);
        auto *scope = dlg->findChild<QComboBox *>(u"cbbColumn"_s);
        auto *next = dlg->findChild<QPushButton *>(u"btnFindNext"_s);
        QCOMPARE(scope->itemText(0), u"所有列"_s);
        // The first entry for all columns, then one per grid column: 1 + 5.
        QCOMPARE(scope->count(), 6);

        text->setText(u"王"_s);
        // Only G03's name contains 王.
        next->click();
        QCOMPARE(grid->currentValue(u"SpCode"_s).toString(), u"G03"_s);
        // Lowercase finds uppercase, and the search goes on after the current row, wrapping.
        text->setText(u"g0"_s);
        // From G03 the search starts at the next row: G04 matches "g0" regardless of case.
        next->click();
        QCOMPARE(grid->currentValue(u"SpCode"_s).toString(), u"G04"_s);
        // Past the last row the search wraps to the top, G01.
        next->click();
        QCOMPARE(grid->currentValue(u"SpCode"_s).toString(), u"G01"_s);
        // Limited to one column.
        scope->setCurrentIndex(scope->findText(u"名称"_s));
        // No name contains "g0", so the current row stays G01 and a notice is shown.
        next->click();
        QCOMPARE(grid->currentValue(u"SpCode"_s).toString(), u"G01"_s);
        QCOMPARE(sink.lastText(), u"没有找到“g0”。"_s);
        QCOMPARE(sink.boxes.last().caption, u"友情提示"_s);
    }

    void closedGridIsEmpty()
    {
        DataGrid grid;
        QVERIFY(!grid.isOpen());
        // Moving on a closed grid does nothing and raises no error.
        grid.First();
        grid.Last();
        // With no rows the grid is at both the start and the end.
        QVERIFY(grid.Bof() && grid.Eof());
        // A closed grid finds nothing.
        QCOMPARE(grid.findNext(u"x"_s, -1, 0), -1);
        QCOMPARE(grid.currentValue(u"SpCode"_s), QVariant());
    }
};

QTEST_MAIN(TestDataGrid)
#include "test_datagrid.moc"
