// The overview page "经营概况" over a small account set: every figure its charts and its
// warning line show is the plain arithmetic of the fixture's audited bills and stock rows;
// the picture is written as a PNG file.
#include "client/reports/tfrmoverview.h"
#include "client/shell/tfrmmain.h"
#include "client/shell/tfrmui.h"
#include "core/bills/billservice.h"
#include "tests/bills/billfixture.h"
#include "tests/support/clientfixture.h"
#include "tests/support/modalstandin.h"

#include <QFileDialog>
#include <cmath>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;

namespace {

const QDate Today = QDate::currentDate();
const QDate ThisMonth(Today.year(), Today.month(), 1);

// The axes the page's charts hold now (Qt Charts keeps them below each chart).
QList<QPointer<QObject>> chartAxes(QWidget *page)
{
    QList<QPointer<QObject>> axes;
    for (auto *view : page->findChildren<QGraphicsView *>())
        for (QGraphicsItem *item : view->scene()->items())
            if (QGraphicsObject *chart = item->toGraphicsObject(); chart && chart->inherits("QChart"))
                for (QObject *child : chart->findChildren<QObject *>())
                    if (child->inherits("QAbstractAxis"))
                        axes << child;
    return axes;
}

struct Fixture {
    mx::test::ClientFixture f;
    int main = 0, branch = 0;
};

// A bill of the type with the lines given ("code qty price"), audited unless told otherwise.
void bill(mx::test::TestAccountSet &set, const QString &code, int warehouse, const QDate &day, const QStringList &lines,
          bool audit = true)
{
    const auto &type = billType(code);
    mx::bills::BillService service(set.db(), set.params());
    mx::bills::BillDraft d = draft(type, warehouse);
    d.dDate = day;
    for (const auto &l : lines) {
        const QStringList p = l.split(u' ');
        d.lines.push_back(goodsLine(p[0], p[1], p[2]));
    }
    QVERIFY(service.saveNew(type, d).ok);
    if (audit)
        QVERIFY(service.audit(type, d.BillCode).ok);
}

// Sales this month: G1 10 x 5 + G2 4 x 2.5 = 60, less a return of G1 2 x 5 = 10; two months
// ago G3 3 x 20 = 60. A provisional delivery and one from thirteen months ago count for
// nothing. Purchases: this month G1 100 x 2 = 200; last month 50 x 1.5 = 75 less a return
// of 5 x 1.5.
void build(Fixture &x)
{
    mx::test::TestAccountSet &s = x.f.set;
    x.main = addWarehouse(s.db(), u"总仓"_s);
    x.branch = addWarehouse(s.db(), u"分仓"_s);
    for (const auto &c : {u"G1"_s, u"G2"_s, u"G3"_s})
        addGoods(s.db(), c, u"货品"_s + c);
    bill(s, u"CKJH"_s, x.main, ThisMonth, {u"G1 100 2"_s});
    bill(s, u"CKJH"_s, x.branch, ThisMonth.addMonths(-1), {u"G2 50 1.5"_s});
    bill(s, u"CKTH"_s, x.branch, ThisMonth.addMonths(-1), {u"G2 5 1.5"_s});
    bill(s, u"SXCH"_s, x.main, ThisMonth, {u"G1 10 5"_s, u"G2 4 2.5"_s});
    bill(s, u"SXTH"_s, x.main, ThisMonth, {u"G1 2 5"_s});
    bill(s, u"SXCH"_s, x.branch, ThisMonth.addMonths(-2), {u"G3 3 20"_s});
    bill(s, u"SXCH"_s, x.main, ThisMonth, {u"G3 100 100"_s}, false);
    bill(s, u"SXCH"_s, x.main, ThisMonth.addMonths(-13), {u"G2 100 100"_s});
    // Stock rows with their own averages: 40 x (100 / 50) + 3 x (10 / 4 = 2.5) in the main
    // warehouse, 7 x (9 / 3 = 3) in the branch; a row without cost basis is worth 0.
    mx::Database &db = s.db();
    db.exec(u"DELETE FROM StockInfo"_s);
    setStock(db, x.main, u"G1"_s, m("40"), m("50"), m("100"));
    setStock(db, x.main, u"G2"_s, m("3"), m("4"), m("10"));
    setStock(db, x.branch, u"G2"_s, m("7"), m("3"), m("9"));
    setStock(db, x.branch, u"G3"_s, m("5"), m("0"), m("0"));
    // G1 above its upper limit 30; G2 below its lower limit 5 in both warehouses.
    db.exec(u"UPDATE ZlSpInfo SET SpLow = 0, SpHi = 30 WHERE SpCode = 'G1'"_s);
    db.exec(u"UPDATE ZlSpInfo SET SpLow = 8, SpHi = 0 WHERE SpCode = 'G2'"_s);
}

} // namespace

class TestOverview : public QObject {
    Q_OBJECT
private slots:
    void figuresAreTheFixturesArithmetic()
    {
        Fixture x;
        MX_REQUIRE_ACCOUNT_SET(x.f.set);
        build(x);
        mx::TfrmOverview page(x.f.ctx);
        QVERIFY2(page.refresh(), qPrintable(x.f.sink.lastText()));
        QCOMPARE(page.windowTitle(), u"经营概况"_s);
        QCOMPARE(page.lblPeriod->text(), u"统计期间：%1 至 %2（已审核单据）"_s.arg(
                                             ThisMonth.addMonths(-11).toString(u"yyyy-MM-dd"_s),
                                             ThisMonth.addMonths(1).addDays(-1).toString(u"yyyy-MM-dd"_s)));

        const auto months = mx::TfrmOverview::shown(page.chartMonths);
        QCOMPARE(months.sets, (QStringList{u"销售额"_s, u"采购额"_s}));
        QCOMPARE(months.categories.size(), 12);
        QCOMPARE(months.categories.first(), ThisMonth.addMonths(-11).toString(u"yyyy-MM"_s));
        QCOMPARE(months.categories.last(), ThisMonth.toString(u"yyyy-MM"_s));
        QList<double> sales(12, 0.0), purchases(12, 0.0);
        sales[11] = 10 * 5 + 4 * 2.5 - 2 * 5;
        sales[9] = 3 * 20;
        purchases[11] = 100 * 2;
        purchases[10] = 50 * 1.5 - 5 * 1.5;
        QCOMPARE(months.values, (QList<QList<double>>{sales, purchases}));

        // Net sales by goods, best first from the top of the axis (the axis lists it last).
        const auto goods = mx::TfrmOverview::shown(page.chartGoods);
        QCOMPARE(goods.categories, (QStringList{u"货品G2 G2"_s, u"货品G1 G1"_s, u"货品G3 G3"_s}));
        QCOMPARE(goods.values, (QList<QList<double>>{{10.0, 40.0, 60.0}}));

        const auto stock = mx::TfrmOverview::shown(page.chartStock);
        QCOMPARE(stock.categories, (QStringList{u"总仓"_s, u"分仓"_s}));
        QCOMPARE(stock.values, (QList<QList<double>>{{40 * 2.0 + 3 * 2.5, 7 * 3.0}}));

        QCOMPARE(page.lblWarning->text(),
                 u"超出库存上下限的商品：2 种（3 条库存记录）　<a href=\"warnings\">查看库存警报</a>"_s);

        // Refreshed on demand: a new audited delivery shows after "刷新".
        bill(x.f.set, u"SXCH"_s, x.main, Today, {u"G2 1 7"_s});
        QCOMPARE(mx::TfrmOverview::shown(page.chartMonths).values[0][11], sales[11]);
        const auto oldAxes = chartAxes(&page);
        QCOMPARE(oldAxes.size(), 3 * 2);
        QTest::mouseClick(page.btnRefresh, Qt::LeftButton);
        QCOMPARE(mx::TfrmOverview::shown(page.chartMonths).values[0][11], sales[11] + 7);
        // The axes replaced are gone, not left behind on every refresh.
        QCOMPARE(chartAxes(&page).size(), 3 * 2);
        for (const auto &axis : oldAxes)
            QVERIFY(axis.isNull());
        QVERIFY(x.f.sink.boxes.isEmpty());
    }

    // The ten best sellers' names all stand beside their bars on a 1024 x 768 screen, a long
    // one cut to twelve characters (Qt draws every one as "..." or hides those that touch).
    // An account set without bills: every chart says "暂无数据", and its value axis counts
    // in whole numbers, each tick a different one.
    void emptyChartsSaySo()
    {
        Fixture x;
        MX_REQUIRE_ACCOUNT_SET(x.f.set);
        mx::TfrmOverview page(x.f.ctx);
        QVERIFY(page.refresh());
        for (QChartView *view : {page.chartMonths, page.chartGoods, page.chartStock}) {
            const mx::TfrmOverview::Shown shown = mx::TfrmOverview::shown(view);
            QVERIFY2(shown.title.endsWith(u"\n暂无数据"_s), qPrintable(shown.title));
            QVERIFY(shown.ticks.size() >= 2);
            QStringList ticks;
            for (double v : shown.ticks) {
                QCOMPARE(v, std::round(v));
                ticks << QString::number(v, 'f', 0);
            }
            QCOMPARE(QSet<QString>(ticks.begin(), ticks.end()).size(), ticks.size());
        }
        // with figures the title is the plain one
        build(x);
        QVERIFY(page.refresh());
        QVERIFY(!mx::TfrmOverview::shown(page.chartMonths).title.contains(u"暂无数据"_s));
    }

    void goodsNamesAreReadable()
    {
        Fixture x;
        MX_REQUIRE_ACCOUNT_SET(x.f.set);
        build(x);
        // Ten best sellers: G1-G3 of the fixture, G4 with a long name, G5-G10.
        const QString longName = u"特长名称的不锈钢内六角圆柱头螺钉"_s;
        QStringList expected{u"特长名称的不锈钢内六角… G4"_s, u"货品G1 G1"_s, u"货品G2 G2"_s, u"货品G3 G3"_s};
        {
            const auto &type = billType(u"SXCH"_s);
            mx::bills::BillService service(x.f.set.db(), x.f.set.params());
            mx::bills::BillDraft d = draft(type, x.main);
            d.dDate = ThisMonth;
            for (int i = 4; i <= 10; ++i) {
                const QString code = u"G%1"_s.arg(i);
                addGoods(x.f.set.db(), code, i == 4 ? longName : u"货品"_s + code);
                d.lines.push_back(goodsLine(code, u"1"_s, QString::number(i)));
                if (i == 4)
                    d.lines.back().SpName = longName;
                else
                    expected << u"货品%1 %1"_s.arg(code);
            }
            QVERIFY(service.saveNew(type, d).ok);
            QVERIFY(service.audit(type, d.BillCode).ok);
        }
        mx::TfrmOverview page(x.f.ctx);
        page.resize(1000, 620); // its tab in the main window on a 1024 x 768 screen
        page.show();
        QVERIFY(page.refresh());
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QStringList drawn;
        for (auto *view : page.findChildren<QGraphicsView *>()) {
            view->grab(); // lays the chart out as it is painted
            for (QGraphicsItem *item : view->scene()->items())
                if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
                    drawn << text->toPlainText();
        }
        QCOMPARE(expected.size(), 10);
        for (const auto &label : expected)
            QVERIFY2(drawn.contains(label), qPrintable(drawn.join(u" | "_s)));
        QVERIFY2(!drawn.contains(u"..."_s), qPrintable(drawn.join(u" | "_s)));
    }

    void exportsAPicture()
    {
        Fixture x;
        MX_REQUIRE_ACCOUNT_SET(x.f.set);
        build(x);
        mx::TfrmOverview page(x.f.ctx);
        page.resize(1000, 760);
        page.show();
        QVERIFY(page.refresh());
        QTemporaryDir dir;
        const QString file = dir.filePath(u"概况.png"_s);
        {
            mx::test::ModalStandIn standIn([&](QDialog *d) {
                auto *dlg = qobject_cast<QFileDialog *>(d);
                QVERIFY(dlg);
                QCOMPARE(dlg->objectName(), u"SaveDlg"_s);
                dlg->selectFile(file);
                d->done(QDialog::Accepted);
            });
            QTest::mouseClick(page.btnExport, Qt::LeftButton);
        }
        QCOMPARE(x.f.sink.texts(), QStringList{u"图片已导出。"_s});
        QImage image(file, "PNG");
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 600 && image.height() > 400);
        // The picture taken right after the refresh carries the chart titles: dark text in
        // the band where the months chart puts its title (its bars and legend are coloured).
        int dark = 0;
        for (int y = 0; y < image.height() / 8; ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 110;
        QVERIFY2(dark > 100, qPrintable(QString::number(dark)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"概况.png"_s}); // no temporary left
        // A folder that cannot be written to: an error box, no file.
        QVERIFY(!page.exportPng(dir.filePath(u"无此目录/x.png"_s)));
        QCOMPARE(x.f.sink.boxes.last().kind, mx::MessageKind::Error);
    }

    // The menu 【报表中心】 and the home page both open the page as a module tab.
    void reachableFromMenuAndHomePage()
    {
        Fixture x;
        MX_REQUIRE_ACCOUNT_SET(x.f.set);
        x.f.set.params().OutIfTip = 1;
        x.f.set.params().AutoBackup = 0;
        mx::TfrmMain main(x.f.ctx);
        QAction *item = main.menuItem(u"mmOverview"_s);
        QVERIFY(item);
        QCOMPARE(item->text(), u"经营概况"_s);
        QCOMPARE(item->parent()->objectName(), u"N8"_s);
        item->trigger();
        auto *page = qobject_cast<mx::TfrmOverview *>(main.openPage(u"TfrmOverview"_s));
        QVERIFY(page);
        QCOMPARE(main.mainPage()->currentWidget(), page);
        QCOMPARE(main.mainPage()->tabText(main.mainPage()->currentIndex()), u"经营概况"_s);
        main.CloseMPISheet(page);
        QVERIFY(!main.openPage(u"TfrmOverview"_s));

        main.ShowMPIForm(u"TfrmUI"_s);
        QVERIFY(main.homePage()->UIWebBeforeNavigate2(QUrl(u"$overview$"_s)));
        QVERIFY(main.openPage(u"TfrmOverview"_s));
        QCOMPARE(main.mainPage()->currentWidget(), main.openPage(u"TfrmOverview"_s));
        QVERIFY(x.f.sink.boxes.isEmpty());
    }
};

QTEST_MAIN(TestOverview)
#include "test_overview.moc"
