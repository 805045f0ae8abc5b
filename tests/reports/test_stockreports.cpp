// The stock view, the in/out ledger, the stock warnings and the two rebuilds,
// on both editions.
#include "core/bills/billservice.h"
#include "core/bills/stockposting.h"
#include "core/data/dataservices.h"
#include "core/reports/ledger.h"
#include "core/reports/rebuild.h"
#include "core/reports/stockview.h"
#include "tests/bills/billfixture.h"
#include "tests/reports/reportfixture.h"
#include "tests/support/lockwait.h"
#include "tests/support/testaccountset.h"

#include <QtTest>
#include <map>
#include <thread>

using namespace Qt::StringLiterals;
using mx::Money;
using reporttest::money;

namespace {

using StockMap = std::map<std::pair<int, QString>, std::tuple<Money, Money, Money>>;

StockMap allStock(mx::Database &db)
{
    StockMap m;
    QSqlQuery q = db.exec(u"SELECT StockID, SpCode, SpCount, SpCosQty, SpMoney FROM StockInfo"_s);
    while (mx::Database::next(q))
        m[{q.value(0).toInt(), q.value(1).toString()}] = {
            Money::fromVariant(q.value(2)), Money::fromVariant(q.value(3)), Money::fromVariant(q.value(4))};
    return m;
}

void addGoods(mx::Database &db, const QString &code, const QString &name, int cls, double low, double hi)
{
    db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, ClassID, SpLow, "
            u"SpHi, SpState) "
            u"VALUES (:c, :n, 'K', '个', :cls, :lo, :hi, '启用')"_s,
            {{u":c"_s, code}, {u":n"_s, name}, {u":cls"_s, cls}, {u":lo"_s, low}, {u":hi"_s, hi}});
}

void setStock(mx::Database &db, int wh, const QString &code, const char *count, const char *cosQty, const char *amount)
{
    billtest::setStock(db, wh, code, billtest::m(count), billtest::m(cosQty), billtest::m(amount));
}

// Saves and audits one bill of a type through the bill service: the postings a
// rebuild must reproduce.
QString audited(mx::bills::BillService &service, const mx::bills::BillType &t, int into, int from, const QString &code,
                const char *qty, const char *price)
{
    mx::bills::BillDraft d = billtest::draft(t, into, from);
    d.lines = {t.isStockTake() ? billtest::takeLine(code, QString::fromLatin1(qty), u"0"_s)
                               : billtest::goodsLine(code, QString::fromLatin1(qty), QString::fromLatin1(price))};
    if (!service.saveNew(t, d).ok || !service.audit(t, d.BillCode).ok)
        return {};
    return d.BillCode;
}

// One audited bill of every type over two warehouses and three goods, a
// provisional one that must not count, and a purchase return that lowers the
// cost basis.
void auditEveryType(mx::test::TestAccountSet &set, int w1, int w2)
{
    mx::bills::BillService service(set.db(), set.params());
    int n = 0;
    for (const auto &t : mx::bills::billTypes()) {
        ++n;
        const QString code = n % 3 == 0 ? u"G3"_s : (n % 2 ? u"G1"_s : u"G2"_s);
        const int into = n % 2 ? w1 : w2, from = n % 2 ? w2 : w1;
        QVERIFY2(!audited(service, t, into, from, code, n % 2 ? "3.5" : "2.25", "1.3").isEmpty(), qPrintable(t.code));
    }
    const auto &ckjh = *mx::bills::findBillType(u"CKJH"_s);
    mx::bills::BillDraft draft = billtest::draft(ckjh, w1);
    draft.lines = {billtest::goodsLine(u"G1"_s, u"100"_s, u"9"_s)};
    QVERIFY(service.saveNew(ckjh, draft).ok); // provisional
}

} // namespace

class TestStockReports : public QObject {
    Q_OBJECT
private slots:
    void stockView()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        auto &db = set.db();
        // Classes 1 > 2 > 3, and 4 beside them.
        db.exec(u"INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (1, "
                u"0, '甲'), (2, 1, '乙'), (3, 2, '丙'), "
                u"(4, 0, '丁')"_s);
        const int w1 = billtest::addWarehouse(db, u"一号仓"_s), w2 = billtest::addWarehouse(db, u"二号仓"_s);
        addGoods(db, u"A1"_s, u"50%_off"_s, 1, 10, 100);
        addGoods(db, u"A2"_s, u"50xyoff"_s, 3, 10, 100);
        addGoods(db, u"B1"_s, u"O'Neil"_s, 4, 0, 0);
        setStock(db, w1, u"A1"_s, "9.5", "10", "33.3333"); // below the lower limit
        setStock(db, w2, u"A1"_s, "100", "4", "10");       // at the upper limit
        setStock(db, w1, u"A2"_s, "100.5", "0", "99");     // above; no cost basis
        setStock(db, w2, u"A2"_s, "0", "0", "0");
        setStock(db, w1, u"B1"_s, "-3", "2", "5");
        setStock(db, w2, u"GONE"_s, "7", "7", "7"); // goods deleted: not shown
        // The search looks at the stock rows' own names, which the postings copy
        // there.
        db.exec(u"UPDATE StockInfo SET SpName = (SELECT SpName FROM ZlSpInfo a WHERE a.SpCode = StockInfo.SpCode)"_s);

        mx::reports::StockViewQuery q;
        auto codes = [&](const mx::reports::StockViewQuery &query) {
            QStringList v;
            for (const auto &r : mx::reports::loadStockView(db, query).rows)
                v << QString::number(r.stockId == w1 ? 1 : 2) + r.SpCode;
            return v;
        };
        const auto all = mx::reports::loadStockView(db, q);
        QCOMPARE(codes(q), (QStringList{u"1A1"_s, u"1A2"_s, u"1B1"_s, u"2A1"_s, u"2A2"_s}));
        // Average price and value per warehouse row: 33.3333 / 10, and 10 / 4.
        QCOMPARE(all.rows[0].averagePrice, money(u"3.3333"_s));
        QCOMPARE(all.rows[0].value, money(u"31.6664"_s)); // 9.5 x 3.3333 = 31.66635
        QCOMPARE(all.rows[3].averagePrice, money(u"2.5"_s));
        QCOMPARE(all.rows[1].averagePrice,
                 Money()); // SpCosQty 0: 0 whatever SpMoney holds
        QCOMPARE(all.rows[1].value, Money());
        QCOMPARE(all.totalCount, money(u"207"_s));
        QCOMPARE(all.totalValue, money(u"31.6664"_s) + money(u"250"_s) + money(u"-7.5"_s));
        // Limits, at both ends: equal to a limit is inside.
        QVERIFY(all.rows[0].belowLow && !all.rows[0].aboveHigh);
        QVERIFY(!all.rows[3].belowLow && !all.rows[3].aboveHigh);
        QVERIFY(all.rows[1].aboveHigh);
        QVERIFY(!all.rows[2].belowLow); // no limits
        // ShowZero: the zero row goes, the negative one stays.
        q.hideZero = true;
        QCOMPARE(codes(q), (QStringList{u"1A1"_s, u"1A2"_s, u"1B1"_s, u"2A1"_s}));
        q.hideZero = false;
        q.classId = 1; // with the classes below it
        QCOMPARE(codes(q), (QStringList{u"1A1"_s, u"1A2"_s, u"2A1"_s, u"2A2"_s}));
        q.classId = 2;
        q.warehouse = w1;
        QCOMPARE(codes(q), (QStringList{u"1A2"_s}));
        // Search: %, _ and quotes are plain characters.
        q = {};
        q.field = mx::reports::StockSearchField::Name;
        q.key = u"0%_"_s;
        QCOMPARE(codes(q), (QStringList{u"1A1"_s, u"2A1"_s}));
        q.key = u"O'N"_s;
        QCOMPARE(codes(q), (QStringList{u"1B1"_s}));
        q.exact = true;
        QCOMPARE(codes(q), QStringList());
        q.key = u"O'Neil"_s;
        QCOMPARE(codes(q), (QStringList{u"1B1"_s}));
    }

    void redMarking_data()
    {
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("red");
        QTest::newRow("below") << u"10"_s << u"9.5"_s << true;
        QTest::newRow("negative") << u"10"_s << u"-3"_s << true;
        QTest::newRow("equal") << u"10"_s << u"10"_s << false;
        QTest::newRow("above") << u"10"_s << u"12"_s << false;
        QTest::newRow("blank") << u""_s << u"-3"_s << false;
    }
    void redMarking()
    {
        QFETCH(QString, threshold);
        QFETCH(QString, count);
        QFETCH(bool, red);
        QCOMPARE(mx::reports::belowThreshold(money(count), threshold), red);
    }

    void warnings()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        auto &db = set.db();
        const int w1 = billtest::addWarehouse(db, u"一号仓"_s);
        addGoods(db, u"A1"_s, u"甲"_s, 1, 10, 100);
        addGoods(db, u"A2"_s, u"乙"_s, 1, 10, 100);
        addGoods(db, u"A3"_s, u"丙"_s, 1, 10, 100);
        setStock(db, w1, u"A1"_s, "9.99", "0", "0");
        setStock(db, w1, u"A2"_s, "10", "0", "0");
        setStock(db, w1, u"A3"_s, "100.01", "0", "0");
        QVERIFY(mx::IfShowStockWarning(db));
        const auto rows = mx::reports::stockWarnings(db);
        QCOMPARE(int(rows.size()), 2);
        QCOMPARE(rows[0].SpCode, u"A1"_s);
        QCOMPARE(rows[1].SpCode, u"A3"_s);
        QCOMPARE(rows[1].SpCount, money(u"100.01"_s));
    }

    void ledgerOfEveryType()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const std::vector<reporttest::FBill> bills = reporttest::buildFixture(1, 2);
        for (const auto &b : bills)
            reporttest::insertBill(set.db(), b);
        // The sign of each bill type in the ledger, written out.
        const QMap<QString, int> signs{{u"CKJH"_s, 1},  {u"JCRK"_s, 1},  {u"JHCH"_s, -1}, {u"JHRK"_s, 1},
                                       {u"JRHC"_s, -1}, {u"LRCH"_s, -1}, {u"LRTH"_s, 1},  {u"SCRK"_s, 1},
                                       {u"CKTH"_s, -1}, {u"SXCH"_s, -1}, {u"SXTH"_s, 1},  {u"SPRK"_s, 1},
                                       {u"SPCK"_s, -1}, {u"KCPD"_s, 1}};
        mx::reports::LedgerQuery q;
        q.from = QDate(2024, 1, 1);
        q.to = QDate(2024, 1, 31);
        q.SpCode = u"G1"_s;
        q.warehouse = 1;
        mx::reports::ReportResult r;
        QVERIFY(mx::reports::runLedger(set.db(), q, &r).ok);
        QCOMPARE(r.titles, (QStringList{u"仓库ID"_s, u"单据编号"_s, u"业务日期"_s, u"单据类型"_s, u"审核状态"_s,
                                        u"库存变动"_s, u"商品编码"_s, u"商品名称"_s, u"规格型号"_s, u"颜色"_s}));
        Money want;
        int rows = 0;
        for (const auto &b : bills) {
            if (!b.audited || b.date >= QDate(2024, 2, 1).startOfDay() || b.date < QDate(2024, 1, 1).startOfDay())
                continue;
            for (const auto &l : b.lines) {
                if (l.SpCode != u"G1"_s)
                    continue;
                if (b.type->isTransfer()) {
                    // In on InCK, out on OutCK: warehouse 1 sees one side.
                    want += b.warehouse == 1 ? l.qty : -l.qty;
                    ++rows;
                } else if (b.warehouse == 1) {
                    want += signs.value(b.type->code) < 0 ? -l.qty : l.qty;
                    ++rows;
                }
            }
        }
        QCOMPARE(r.rowCount(), rows);
        QCOMPARE(*r.footer[5], want);
        for (int i = 0; i < r.rowCount(); ++i)
            QCOMPARE(r.rows[i].value(4).toString(), u"已审核"_s);
        // Ordered by date, bill code and line.
        for (int i = 1; i < r.rowCount(); ++i)
            QVERIFY(r.rows[i - 1].value(2).toDateTime() <= r.rows[i].value(2).toDateTime());

        // A transfer shows twice and nets to 0 over both warehouses.
        q = {};
        q.from = QDate(2024, 1, 1);
        q.to = QDate(2024, 2, 29);
        q.state = mx::reports::BillState::All;
        QVERIFY(mx::reports::runLedger(set.db(), q, &r).ok);
        Money transfer;
        int transferRows = 0, transferLines = 0;
        for (const auto &row : r.rows)
            if (row.value(3).toString() == u"仓库调拨单"_s) {
                transfer += row.value(5).value<Money>();
                ++transferRows;
            }
        for (const auto &b : bills)
            if (b.type->isTransfer() && b.date < QDate(2024, 3, 1).startOfDay())
                transferLines += int(b.lines.size());
        QCOMPARE(transferRows, 2 * transferLines);
        QCOMPARE(transfer, Money());
        // Start after end: empty, no error.
        q.from = QDate(2024, 2, 1);
        q.to = QDate(2024, 1, 1);
        QVERIFY(mx::reports::runLedger(set.db(), q, &r).ok);
        QCOMPARE(r.rowCount(), 0);
    }

    void rebuildEqualsThePostings()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        auto &db = set.db();
        const int w1 = billtest::addWarehouse(db, u"一号仓"_s), w2 = billtest::addWarehouse(db, u"二号仓"_s);
        auditEveryType(set, w1, w2);
        const StockMap posted = allStock(db);
        QVERIFY(posted.size() >= 4);
        // Scramble: wrong values, a row lost, a stale row of goods that never
        // moved.
        db.exec(u"UPDATE StockInfo SET SpCount = 999, SpCosQty = 5, SpMoney = 77"_s);
        db.exec(u"DELETE FROM StockInfo WHERE StockID = :w AND SpCode = 'G1'"_s, {{u":w"_s, w1}});
        setStock(db, w2, u"STALE"_s, "12", "12", "24");
        // Figures lost (NULL) on a row that moved, and a row without a warehouse, which no
        // movement can match.
        const auto [lostWh, lostCode] = posted.rbegin()->first;
        db.exec(u"UPDATE StockInfo SET SpCount = NULL, SpCosQty = NULL, SpMoney = NULL "
                u"WHERE StockID = :w AND SpCode = :c"_s,
                {{u":w"_s, lostWh}, {u":c"_s, lostCode}});
        db.exec(u"INSERT INTO StockInfo (StockID, SpCode, SpCount, SpCosQty, SpMoney) VALUES (NULL, 'G1', 3, 3, 6)"_s);
        QVERIFY(mx::reports::rebuildStock(db).ok);
        const mx::Outcome cost = mx::reports::rebuildCost(db);
        QVERIFY2(cost.ok, qPrintable(cost.text));
        QCOMPARE(cost.text, u"成本计算完成。请在本窗口中点击刷新按钮查看最新库存状态。"_s);
        StockMap want = posted;
        want[{w2, u"STALE"_s}] = {};
        want[{0, u"G1"_s}] = {}; // the row without a warehouse
        QCOMPARE(allStock(db), want);
    }

    // Stopped at any statement (or just before the commit), a rebuild changes nothing and
    // says so.
    void stoppedRebuildChangesNothing_data()
    {
        QTest::addColumn<bool>("cost");
        QTest::addColumn<int>("stopAt");
        for (const bool cost : {false, true})
            for (const int at : {0, 1, -1}) // the first step, the second, the last (before the commit)
                QTest::addRow("%s at %d", cost ? "cost" : "stock", at) << cost << at;
    }
    void stoppedRebuildChangesNothing()
    {
        QFETCH(bool, cost);
        QFETCH(int, stopAt);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        auto &db = set.db();
        const int w1 = billtest::addWarehouse(db, u"一号仓"_s), w2 = billtest::addWarehouse(db, u"二号仓"_s);
        auditEveryType(set, w1, w2);
        db.exec(u"UPDATE StockInfo SET SpCount = 999, SpCosQty = 5, SpMoney = 77"_s);
        const StockMap before = allStock(db);
        QList<mx::WorkStep> steps;
        const mx::Outcome o = (cost ? mx::reports::rebuildCost : mx::reports::rebuildStock)(db, [&](const mx::WorkStep &s) {
            steps << s;
            return stopAt >= 0 ? int(steps.size()) <= stopAt : s.done < s.total;
        });
        QVERIFY(!o);
        QCOMPARE(o.text, u"已取消，库存未作任何改动。"_s);
        QCOMPARE(allStock(db), before);
        QVERIFY(!db.inTransaction());
        QVERIFY(steps.first().text.startsWith(cost ? u"正在计算平均成本"_s : u"正在计算库存"_s));
        QVERIFY(steps.first().total > 1);
        // The next rebuild runs as usual.
        QVERIFY((cost ? mx::reports::rebuildCost : mx::reports::rebuildStock)(db, {}).ok);
    }

    void costRebuildCountsPurchaseReturns()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        auto &db = set.db();
        const int w1 = billtest::addWarehouse(db, u"一号仓"_s);
        mx::bills::BillService service(db, set.params());
        QVERIFY(!audited(service, *mx::bills::findBillType(u"CKJH"_s), w1, 0, u"G1"_s, "10", "5").isEmpty());
        QVERIFY(!audited(service, *mx::bills::findBillType(u"CKTH"_s), w1, 0, u"G1"_s, "4", "5").isEmpty());
        db.exec(u"UPDATE StockInfo SET SpCosQty = 10, SpMoney = 50"_s);
        QVERIFY(mx::reports::rebuildCost(db).ok);
        QCOMPARE(billtest::stock(db, w1, u"G1"_s),
                 (billtest::Stock{true, money(u"6"_s), money(u"6"_s), money(u"30"_s)}));
    }

    // Bills changed by hand behind the program: the sale's lines gone, or lines that name
    // no goods or a bill that names no warehouse (they belong to no stock row and add none).
    // Each time the stock is what the purchase alone gives, and running the rebuilds again
    // changes nothing.
    void rebuildAfterHandEdits_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("lines deleted") << u"DELETE FROM SXCH_2 WHERE BillCode = :c"_s;
        QTest::newRow("no goods code") << u"UPDATE SXCH_2 SET SpCode = NULL WHERE BillCode = :c"_s;
        QTest::newRow("no warehouse") << u"UPDATE SXCH SET CKid = NULL WHERE BillCode = :c"_s;
    }
    void rebuildAfterHandEdits()
    {
        QFETCH(QString, damage);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        auto &db = set.db();
        const int w1 = billtest::addWarehouse(db, u"一号仓"_s);
        mx::bills::BillService service(db, set.params());
        QVERIFY(!audited(service, *mx::bills::findBillType(u"CKJH"_s), w1, 0, u"G1"_s, "10", "2").isEmpty());
        const QString sale = audited(service, *mx::bills::findBillType(u"SXCH"_s), w1, 0, u"G1"_s, "3", "4");
        QVERIFY(!sale.isEmpty());
        QCOMPARE(billtest::stock(db, w1, u"G1"_s).count, money(u"7"_s));
        db.exec(damage, {{u":c"_s, sale}});
        for (int run = 0; run < 3; ++run) {
            QVERIFY(mx::reports::rebuildStock(db).ok);
            QVERIFY(mx::reports::rebuildCost(db).ok);
            QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM StockInfo"_s).toInt(), 1);
            QCOMPARE(billtest::stock(db, w1, u"G1"_s).count, money(u"10"_s));
        }
    }

    void failedRebuildChangesNothing_data()
    {
        QTest::addColumn<bool>("cost");
        QTest::newRow("stock") << false;
        QTest::newRow("cost") << true;
    }
    void failedRebuildChangesNothing()
    {
        QFETCH(bool, cost);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        auto &db = set.db();
        const int w1 = billtest::addWarehouse(db, u"一号仓"_s);
        setStock(db, w1, u"G1"_s, "5", "5", "10");
        const StockMap before = allStock(db);
        db.exec(u"DROP TABLE SPRK_2"_s); // every rebuild reads it, after zeroing
                                         // the rows
        const mx::Outcome o = cost ? mx::reports::rebuildCost(db) : mx::reports::rebuildStock(db);
        QVERIFY(!o.ok);
        QVERIFY(o.text.startsWith(cost ? u"计算失败："_s : u"计算失败。"_s));
        QCOMPARE(allStock(db), before);
        QVERIFY(!db.inTransaction());
    }

    // Another client is in the middle of an audit when the rebuild starts: the rebuild
    // waits for it, and the stock ends equal to what the audits posted.
    void rebuildRacingAnAudit()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        auto &db = set.db();
        const int w1 = billtest::addWarehouse(db, u"一号仓"_s);
        mx::bills::BillService service(db, set.params());
        QVERIFY(!audited(service, *mx::bills::findBillType(u"CKJH"_s), w1, 0, u"G1"_s, "10", "2").isEmpty());
        const auto &sxch = *mx::bills::findBillType(u"SXCH"_s);
        mx::bills::BillDraft d = billtest::draft(sxch, w1);
        d.lines = {billtest::goodsLine(u"G1"_s, u"3"_s, u"4"_s)};
        QVERIFY(service.saveNew(sxch, d).ok);

        // The other client is in the middle of its audit: the bill is flipped and
        // its lines posted through the audit's own posting, but nothing is
        // committed yet.
        auto other = set.openAnother(u"other"_s);
        QVERIFY(other);
        auto tx = std::make_unique<mx::Transaction>(*other);
        other->exec(u"UPDATE SXCH SET IsSH = TRUE WHERE BillCode = :c"_s, {{u":c"_s, d.BillCode}});
        mx::bills::StockPosting posting(*other);
        mx::bills::StoredLine line;
        line.SpCode = u"G1"_s;
        line.qty = money(u"3"_s);
        line.amount = money(u"12"_s);
        posting.post(mx::bills::lineDeltas(sxch, {w1, w1}, line, false));

        mx::Outcome rebuilt = mx::Outcome::error(u"not run"_s);
        std::atomic<mx::test::LockWaitProbe *> probe{nullptr};
        std::atomic<bool> ready{false}, checked{false};
        std::thread worker([&] {
            auto mine = set.openAnother(u"rebuilder"_s);
            if (mine) {
                mx::test::LockWaitProbe waits(*mine);
                probe = &waits;
                ready = true;
                rebuilt = mx::reports::rebuildStock(*mine);
                while (!checked)
                    std::this_thread::yield();
                probe = nullptr;
                mine->close();
            }
            ready = true;
        });
        while (!ready)
            std::this_thread::yield();
        // The audit commits only once the rebuild waits for it.
        const bool waited = probe && probe.load()->waitUntilWaiting(set.db());
        checked = true;
        tx->commit();
        tx.reset();
        worker.join();
        QVERIFY2(waited, "the rebuild never waited for the audit in progress");
        QVERIFY2(rebuilt.ok, qPrintable(rebuilt.text));
        QCOMPARE(billtest::stock(db, w1, u"G1"_s).count, money(u"7"_s));
    }
};

QTEST_GUILESS_MAIN(TestStockReports)
#include "test_stockreports.moc"
