// The stock blocks of SysSet on both editions: IfZeroStock keeps every stock row at zero
// or above, NoOutStock issues nothing from a row at zero or below; a refused audit or
// un-audit changes nothing.
#include "billfixture.h"
#include "core/bills/billservice.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;
using mx::bills::BillService;

namespace {

// The values are bit flags, with Both equal to IfZeroStock | NoOutStock, so the test sets each
// SysSet flag by masking the row's block with its bit.
enum Block { None = 0, IfZeroStock = 1, NoOutStock = 2, Both = 3 };

// "" for no stock row at all.
void putStock(mx::Database &db, int warehouse, const QString &count)
{
    // The old row is deleted first, so an empty count leaves no row at all rather than a stale
    // one. That lets the "without a stock row" cases start from a missing row.
    db.exec(u"DELETE FROM StockInfo WHERE StockID = :i AND SpCode = 'G1'"_s, {{u":i"_s, warehouse}});
    if (!count.isEmpty())
        setStock(db, warehouse, u"G1"_s, m(count.toLatin1().constData()), {}, {});
}

// Returns an empty string when no row exists and the count's plain text (for example "-2")
// otherwise. An empty after-value in the table therefore checks that the row is still absent, not
// that it holds zero.
QString stockText(mx::Database &db, int warehouse)
{
    const Stock s = stock(db, warehouse, u"G1"_s);
    return s.exists ? s.count.toPlainString() : QString();
}

} // namespace

class TestStockBlocks : public QObject {
    Q_OBJECT

private slots:
    // Each row saves one bill of G1 in 一号仓 (a transfer also touches 二号仓), sets the stock the
    // checked operation will see, and then audits or un-audits it. For example, in the "off" row
    // an issue of 5 from a stock of 3 is allowed and leaves -2. In the first IfZeroStock transfer
    // row, 3 leaves 一号仓 (3 → 0) and enters 二号仓 (1 → 4).
    void blocks_data()
    {
        QTest::addColumn<int>("block");
        QTest::addColumn<QString>("bill");    // bill type code
        QTest::addColumn<QString>("lines");   // quantities of G1, "+" between lines
        QTest::addColumn<bool>("unaudit");    // audited without blocks first, then un-audited
        QTest::addColumn<QString>("stockW1"); // G1 in 一号仓 at the moment of the operation
        QTest::addColumn<QString>("stockW2");
        QTest::addColumn<QString>("refusal"); // empty: allowed
        QTest::addColumn<QString>("afterW1");
        QTest::addColumn<QString>("afterW2");

        // These are fragments, because the refusal is only tested with contains. Rows that give
        // the whole message pin its full wording, and the other rows check only the core phrase.
        const QString negative = u"不允许负库存"_s;
        const QString atZero = u"库存小于等于零时不允许出库"_s;
        QTest::newRow("off: an issue may go below zero")
            << int(None) << u"LRCH"_s << u"5"_s << false << u"3"_s << u""_s << u""_s << u"-2"_s << u""_s;
        QTest::newRow("IfZeroStock: an issue down to zero")
            << int(IfZeroStock) << u"LRCH"_s << u"3"_s << false << u"3"_s << u""_s << u""_s << u"0"_s << u""_s;
        QTest::newRow("IfZeroStock: an issue below zero")
            << int(IfZeroStock) << u"SXCH"_s << u"5"_s << false << u"3"_s << u""_s
            << u"库存不足，不允许负库存：商品【G1 货品G1】在仓库【一号仓】的库存数量为 3，执行后将变为 -2，本次操作未执行。"_s
            << u"3"_s << u""_s;
        // Each line of 2 fits into a stock of 3, but the two together take 4 and would give -1.
        // The refusal shows that the check looks at the bill's total per warehouse.
        QTest::newRow("IfZeroStock: two lines that together go below zero")
            << int(IfZeroStock) << u"SPCK"_s << u"2+2"_s << false << u"3"_s << u""_s << negative << u"3"_s << u""_s;
        QTest::newRow("IfZeroStock: an issue without a stock row")
            << int(IfZeroStock) << u"SPCK"_s << u"1"_s << false << u""_s << u""_s << negative << u""_s << u""_s;
        QTest::newRow("IfZeroStock: a receipt into a row below zero")
            << int(IfZeroStock) << u"CKJH"_s << u"2"_s << false << u"-5"_s << u""_s << u""_s << u"-3"_s << u""_s;
        QTest::newRow("IfZeroStock: a transfer out of too little")
            << int(IfZeroStock) << u"CKDB"_s << u"5"_s << false << u"3"_s << u"1"_s << negative << u"3"_s << u"1"_s;
        QTest::newRow("IfZeroStock: a transfer out of enough")
            << int(IfZeroStock) << u"CKDB"_s << u"3"_s << false << u"3"_s << u"1"_s << u""_s << u"0"_s << u"4"_s;
        // The receipt of 5 was audited earlier, and the stock was then set to 2, as if goods had
        // gone out. Un-auditing would take 5 out again (2 → -3), so IfZeroStock refuses and the 2
        // stays.
        QTest::newRow("IfZeroStock: un-audit of a receipt whose goods went out")
            << int(IfZeroStock) << u"CKJH"_s << u"5"_s << true << u"2"_s << u""_s << negative << u"2"_s << u""_s;
        // Un-auditing an issue puts the 5 back (-5 → 0). A receipt is never blocked, even from
        // below zero.
        QTest::newRow("IfZeroStock: un-audit of an issue")
            << int(IfZeroStock) << u"SXCH"_s << u"5"_s << true << u"-5"_s << u""_s << u""_s << u"0"_s << u""_s;
        // Un-auditing a transfer of 4 takes the goods back out of 二号仓, which holds 1 (1 → -3). So
        // the message names 二号仓, not 一号仓.
        QTest::newRow("IfZeroStock: un-audit of a transfer whose goods went out")
            << int(IfZeroStock) << u"CKDB"_s << u"4"_s << true << u"0"_s << u"1"_s
            << u"在仓库【二号仓】的库存数量为 1，执行后将变为 -3"_s << u"0"_s << u"1"_s;
        QTest::newRow("NoOutStock: an issue at zero")
            << int(NoOutStock) << u"LRCH"_s << u"1"_s << false << u"0"_s << u""_s
            << u"商品【G1 货品G1】在仓库【一号仓】的库存数量为 0，库存小于等于零时不允许出库，本次操作未执行。"_s
            << u"0"_s << u""_s;
        QTest::newRow("NoOutStock: an issue below zero stock")
            << int(NoOutStock) << u"SXCH"_s << u"1"_s << false << u"-2"_s << u""_s << atZero << u"-2"_s << u""_s;
        QTest::newRow("NoOutStock: an issue without a stock row")
            << int(NoOutStock) << u"SXCH"_s << u"1"_s << false << u""_s << u""_s << atZero << u""_s << u""_s;
        // NoOutStock looks only at the stock before the issue. A stock of 3 is above zero, so the
        // issue of 5 is allowed even though it ends at -2.
        QTest::newRow("NoOutStock: an issue from stock above zero")
            << int(NoOutStock) << u"SXCH"_s << u"5"_s << false << u"3"_s << u""_s << u""_s << u"-2"_s << u""_s;
        QTest::newRow("NoOutStock: a transfer out of an empty warehouse")
            << int(NoOutStock) << u"CKDB"_s << u"1"_s << false << u"0"_s << u"1"_s << atZero << u"0"_s << u"1"_s;
        // Un-auditing a receipt removes goods, so NoOutStock treats it as an issue from a row at
        // zero.
        QTest::newRow("NoOutStock: un-audit of a receipt at zero")
            << int(NoOutStock) << u"CKJH"_s << u"5"_s << true << u"0"_s << u""_s << atZero << u"0"_s << u""_s;
        QTest::newRow("NoOutStock: a receipt at zero")
            << int(NoOutStock) << u"CKJH"_s << u"5"_s << false << u"0"_s << u""_s << u""_s << u"5"_s << u""_s;
        // With both flags set, the stock of 3 passes NoOutStock, so the refusal comes from
        // IfZeroStock because 3 - 5 would be -2.
        QTest::newRow("both: an issue from stock above zero that would go below")
            << int(Both) << u"SXCH"_s << u"5"_s << false << u"3"_s << u""_s << negative << u"3"_s << u""_s;
    }
    void blocks()
    {
        QFETCH(int, block);
        QFETCH(QString, bill);
        QFETCH(QString, lines);
        QFETCH(bool, unaudit);
        QFETCH(QString, stockW1);
        QFETCH(QString, stockW2);
        QFETCH(QString, refusal);
        QFETCH(QString, afterW1);
        QFETCH(QString, afterW2);

        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        set.params().CurUserName = u"审核员"_s;
        const int w1 = addWarehouse(set.db(), u"一号仓"_s);
        const int w2 = addWarehouse(set.db(), u"二号仓"_s);
        addGoods(set.db(), u"G1"_s, u"螺丝"_s);
        BillService service(set.db(), set.params());
        const mx::bills::BillType &type = billType(bill);
        // A transfer goes out of 一号仓 into 二号仓.
        mx::bills::BillDraft d = type.isTransfer() ? draft(type, w2, w1) : draft(type, w1);
        // Splitting on '+' gives one goods line per quantity, each with a price of 2, so "2+2"
        // makes two lines.
        for (const QString &qty : lines.split(u'+'))
            d.lines.push_back(goodsLine(u"G1"_s, qty, u"2"_s));
        QVERIFY(service.saveNew(type, d).ok);
        // The earlier audit runs before the block flags are assigned below, so that audit cannot
        // itself be refused by the block under test.
        if (unaudit)
            QVERIFY(service.audit(type, d.BillCode).ok);
        // Stock is written after the save and any earlier audit, which overwrites their movements.
        // The table's stock figures are therefore exactly what the checked operation sees.
        putStock(set.db(), w1, stockW1);
        putStock(set.db(), w2, stockW2);
        set.params().IfZeroStock = (block & IfZeroStock) ? 1 : 0;
        set.params().NoOutStock = (block & NoOutStock) ? 1 : 0;

        // Audit rows audit the saved draft. Un-audit rows reverse the audit done above.
        const mx::Outcome o = unaudit ? service.unaudit(type, d.BillCode) : service.audit(type, d.BillCode);
        if (refusal.isEmpty()) {
            QVERIFY2(o.ok, qPrintable(o.text));
        } else {
            QVERIFY(!o.ok);
            // A block refusal is reported as a warning, and every refusal has to name the goods as
            // "G1 货品G1".
            QCOMPARE(o.kind, mx::MessageKind::Warning);
            QVERIFY2(o.text.contains(refusal), qPrintable(o.text));
            QVERIFY2(o.text.contains(u"商品【G1 货品G1】"_s), qPrintable(o.text));
        }
        // The stock is compared whether the operation was refused or not. For a refusal the
        // expected values equal the starting ones, which proves that nothing was moved.
        QCOMPARE(stockText(set.db(), w1), afterW1);
        QCOMPARE(stockText(set.db(), w2), afterW2);
        // A refused operation leaves the bill as it was.
        QCOMPARE(service.state(type, d.BillCode).IsSH, unaudit != o.ok);
    }
};

QTEST_GUILESS_MAIN(TestStockBlocks)
#include "test_stockblocks.moc"
