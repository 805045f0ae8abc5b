// The numbers of bill lines on both editions: what the grid shows, what is
// stored and what the audit posts. Stock-take differences are exact whatever
// the count format shows; typed numbers beyond the input limit, and amounts or
// totals they would give, are refused with the line and column named, and
// nothing wraps around.
#include "billfixture.h"
#include "core/bills/billservice.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;
using mx::bills::BillService;

namespace {

struct Fixture {
    mx::test::TestAccountSet set;
    int w = 0;
    std::unique_ptr<BillService> service;

    bool ready()
    {
        if (!set.ok())
            return false;
        w = addWarehouse(set.db(), u"总仓"_s);
        service = std::make_unique<BillService>(set.db(), set.params());
        return true;
    }
    mx::Database &db() { return set.db(); }
};

#define FIXTURE(f)                                                                                                     \
    Fixture f;                                                                                                         \
    f.ready();                                                                                                         \
    MX_REQUIRE_ACCOUNT_SET(f.set)

} // namespace

class TestBillNumbers : public QObject {
    Q_OBJECT
private slots:
    // The grid shows the difference through the count format; the bill stores and
    // posts the exact counted - book, and un-audit takes exactly that back.
    void stockTakeDifferenceIsExact_data()
    {
        QTest::addColumn<QString>("countFormat");
        QTest::addColumn<QString>("counted");
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("after"); // stock count after the audit (before: the book)
        QTest::newRow("first-run format") << u"0."_s << u"10"_s << u"10.5"_s << u"-1"_s << u"-0.5"_s << u"10"_s;
        QTest::newRow("two decimals") << u"0.00"_s << u"10"_s << u"10.5"_s << u"-0.50"_s << u"-0.5"_s << u"10"_s;
        QTest::newRow("surplus, one decimal") << u"0.0"_s << u"7.25"_s << u"3"_s << u"4.3"_s << u"4.25"_s << u"7.25"_s;
        QTest::newRow("four decimals") << u"0."_s << u"0.0001"_s << u"0"_s << u"0"_s << u"0.0001"_s << u"0.0001"_s;
    }
    void stockTakeDifferenceIsExact()
    {
        QFETCH(QString, countFormat);
        QFETCH(QString, counted);
        QFETCH(QString, book);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(QString, after);
        FIXTURE(f);
        const auto &t = billType(u"KCPD"_s);
        setStock(f.db(), f.w, u"G1"_s, m(qPrintable(book)), m("20"), m("40"));
        mx::bills::BillDraft d = draft(t, f.w);
        mx::bills::BillLine l = takeLine(u"G1"_s, counted, book);
        l.SpQty.clear(); // as the grid holds it: computed for display
        d.lines = {l};
        QVERIFY(BillService::computeAmounts(t, d, u"0.00"_s, countFormat));
        QCOMPARE(d.lines[0].SpQty, shown);
        QVERIFY(f.service->saveNew(t, d).ok);
        QCOMPARE(mx::Money::fromVariant(f.db().scalar(u"SELECT SpQty FROM KCPD_2"_s)), m(qPrintable(stored)));

        QVERIFY(f.service->audit(t, d.BillCode).ok);
        QCOMPARE(stock(f.db(), f.w, u"G1"_s), (Stock{true, m(qPrintable(after)), m("20"), m("40")}));
        QVERIFY(f.service->unaudit(t, d.BillCode).ok);
        QCOMPARE(stock(f.db(), f.w, u"G1"_s), (Stock{true, m(qPrintable(book)), m("20"), m("40")}));

        // An edit saved again keeps the exact difference too.
        mx::bills::BillDraft back;
        QVERIFY(f.service->load(t, d.BillCode, &back).ok);
        QCOMPARE(back.lines[0].SpQty, m(qPrintable(stored)).toPlainString());
        back.lines[0].SpQty = shown;
        QVERIFY(f.service->saveEdit(t, back).ok);
        QCOMPARE(mx::Money::fromVariant(f.db().scalar(u"SELECT SpQty FROM KCPD_2"_s)), m(qPrintable(stored)));
    }

    // Numbers beyond 100,000,000,000 (typed, or what a line or the bill computes
    // from them) are refused naming the line and column; no bill is stored.
    void numbersBeyondTheLimitRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("first");  // quantity, price, amount (stock-take: counted, book)
        QTest::addColumn<QStringList>("second"); // a second line, or empty
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        const QString limit = u"（绝对值不能超过100,000,000,000）："_s;
        QTest::newRow("barcode in quantity")
            << u"CKJH"_s << QStringList{u"6901234567890"_s, u"5.5"_s, u"37956790123395"_s} << QStringList{}
            << u"提示：第1行的“数量”超出允许的范围"_s + limit + u"6901234567890"_s << u"strGrid"_s;
        QTest::newRow("barcode times a price that wraps")
            << u"SXCH"_s << QStringList{u"6901234567890"_s, u"100000"_s, u"1"_s} << QStringList{}
            << u"提示：第1行的“数量”超出允许的范围"_s + limit + u"6901234567890"_s << u"strGrid"_s;
        QTest::newRow("too large to read")
            << u"CKJH"_s << QStringList{u"1"_s, u"12345678901234567890"_s, u"1"_s} << QStringList{}
            << u"提示：第1行的“单价”超出允许的范围"_s + limit + u"12345678901234567890"_s << u"strGrid"_s;
        QTest::newRow("price just beyond")
            << u"CKJH"_s << QStringList{u"1"_s, u"-100000000000.0001"_s, u"1"_s} << QStringList{}
            << u"提示：第1行的“单价”超出允许的范围"_s + limit + u"-100000000000.0001"_s << u"strGrid"_s;
        QTest::newRow("amount typed beyond")
            << u"SPRK"_s << QStringList{u"1"_s, u"1"_s, u"200000000000"_s} << QStringList{}
            << u"提示：第1行的“金额”超出允许的范围"_s + limit + u"200000000000"_s << u"strGrid"_s;
        QTest::newRow("product beyond") << u"CKJH"_s << QStringList{u"100000"_s, u"10000000"_s, u"1"_s} << QStringList{}
                                        << u"提示：第1行的“金额”超出允许的范围"_s + limit + u"100000 × 10000000"_s
                                        << u"strGrid"_s;
        QTest::newRow("product overflows")
            << u"CKJH"_s << QStringList{u"100000000000"_s, u"100000000000"_s, u"1"_s} << QStringList{}
            << u"提示：第1行的“金额”超出允许的范围"_s + limit + u"100000000000 × 100000000000"_s << u"strGrid"_s;
        QTest::newRow("second line") << u"CKJH"_s << QStringList{u"1"_s, u"1"_s, u"1"_s}
                                     << QStringList{u"1"_s, u"1"_s, u"9e9"_s}
                                     << u"提示：第2行的“金额”不是有效的数字：9e9"_s << u"strGrid"_s;
        QTest::newRow("total beyond") << u"CKJH"_s << QStringList{u"1"_s, u"60000000000"_s, u"60000000000"_s}
                                      << QStringList{u"1"_s, u"60000000000"_s, u"60000000000"_s}
                                      << u"提示：合计金额超出允许的范围（绝对值不能超过100,000,000,000）。"_s
                                      << u"edtMoney"_s;
        QTest::newRow("counted beyond") << u"KCPD"_s << QStringList{u"100000000001"_s, u"5"_s} << QStringList{}
                                        << u"提示：第1行的“实际库存”超出允许的范围"_s + limit + u"100000000001"_s
                                        << u"strGrid"_s;
        QTest::newRow("difference beyond")
            << u"KCPD"_s << QStringList{u"100000000000"_s, u"-100000000000"_s} << QStringList{}
            << u"提示：第1行的“损溢数量”超出允许的范围"_s + limit + u"200000000000"_s << u"strGrid"_s;
    }
    void numbersBeyondTheLimitRefused()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, text);
        QFETCH(QString, field);
        FIXTURE(f);
        const auto &t = billType(code);
        auto line = [&](const QString &goods, const QStringList &n) {
            if (t.isStockTake()) {
                mx::bills::BillLine l;
                l.SpCode = goods;
                l.SpName = goods;
                l.SpPDQty = n[0];
                l.SpSysQty = n[1];
                l.SpQty = u"0"_s;
                return l;
            }
            return goodsLine(goods, n[0], n[1], n[2]);
        };
        mx::bills::BillDraft d = draft(t, f.w);
        d.lines = {line(u"G1"_s, first)};
        if (!second.isEmpty())
            d.lines.push_back(line(u"G2"_s, second));
        const mx::Outcome o = f.service->saveNew(t, d);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, text);
        QCOMPARE(o.field, field);
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM "_s + t.code).toInt(), 0);
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM "_s + t.linesTable()).toInt(), 0);

        // The same refusal for an edit of a stored bill, which keeps its lines.
        mx::bills::BillDraft good = draft(t, f.w);
        good.lines = {
            line(u"G1"_s, t.isStockTake() ? QStringList{u"1"_s, u"2"_s} : QStringList{u"1"_s, u"2"_s, u"2"_s})};
        QVERIFY(f.service->saveNew(t, good).ok);
        d.BillCode = good.BillCode;
        const mx::Outcome e = f.service->saveEdit(t, d);
        QCOMPARE(e.text, text);
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM "_s + t.linesTable()).toInt(), 1);
        QCOMPARE(f.db().scalar(u"SELECT SpCode FROM "_s + t.linesTable()).toString(), u"G1"_s);
    }

    // The limit itself is accepted and stored exactly.
    void theLimitItselfIsStored()
    {
        FIXTURE(f);
        const auto &t = billType(u"CKJH"_s);
        mx::bills::BillDraft d = draft(t, f.w);
        d.lines = {goodsLine(u"G1"_s, u"1"_s, u"100000000000"_s), goodsLine(u"G2"_s, u"-0.0001"_s, u"1"_s)};
        QVERIFY(BillService::computeAmounts(t, d, u"0.00"_s, u"0.00"_s));
        const mx::Outcome o = f.service->saveNew(t, d);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(f.service->state(t, d.BillCode).BillMoney, m("100000000000"));
        QVERIFY(f.service->audit(t, d.BillCode).ok);
        QCOMPARE(stock(f.db(), f.w, u"G1"_s), (Stock{true, m("1"), m("1"), m("100000000000")}));
    }

    // The grid's live arithmetic shows no wrapped amount or total: a product that
    // does not fit leaves the amount empty, a sum that does not fit gives no
    // total.
    void liveArithmeticNeverWraps()
    {
        const auto &t = billType(u"CKJH"_s);
        mx::bills::BillDraft d;
        d.lines = {goodsLine(u"G1"_s, u"6901234567890"_s, u"100000000"_s, u"7"_s),
                   goodsLine(u"G2"_s, u"2"_s, u"3"_s, u"1"_s)};
        const std::optional<mx::Money> total = BillService::computeAmounts(t, d, u"0.00"_s, u"0."_s);
        QCOMPARE(d.lines[0].SpMoney, QString());
        QCOMPARE(d.lines[1].SpMoney, u"6.00"_s);
        QVERIFY(total);
        QCOMPARE(*total, m("6"));

        // Amounts each held exactly, whose sum is beyond what can be held.
        d.lines = {goodsLine(u"G1"_s, u"900000000000000"_s, u"1"_s, u"0"_s),
                   goodsLine(u"G2"_s, u"900000000000000"_s, u"1"_s, u"0"_s)};
        QVERIFY(!BillService::computeAmounts(t, d, u"0.00"_s, u"0."_s));
        QCOMPARE(d.lines[0].SpMoney, u"900000000000000.00"_s);

        // A quantity too long to read at all gives no amount either.
        d.lines = {goodsLine(u"G1"_s, u"12345678901234567890"_s, u"1"_s, u"5"_s)};
        QCOMPARE(BillService::computeAmounts(t, d, u"0.00"_s, u"0."_s), std::optional<mx::Money>(mx::Money()));
        QCOMPARE(d.lines[0].SpMoney, QString());

        const auto &take = billType(u"KCPD"_s);
        d.lines = {takeLine(u"G1"_s, u"1"_s, u"1"_s)};
        d.lines[0].SpPDQty = u"99999999999999999999"_s;
        QVERIFY(BillService::computeAmounts(take, d, u"0.00"_s, u"0."_s));
        QCOMPARE(d.lines[0].SpQty, QString());
    }
};

QTEST_GUILESS_MAIN(TestBillNumbers)
#include "test_billnumbers.moc"
