// Packing units on both editions: the unit's checks, bar codes unique across goods and
// packs, a case scanned into a bill posts its pieces to stock in the base unit, the line
// keeps unit and count for view and print, a unit in use keeps its name and factor.
#include "billfixture.h"
#include "core/bills/billlookups.h"
#include "core/bills/billservice.h"
#include "core/data/entrynumber.h"
#include "core/masterdata/packs.h"
#include "core/masterdata/registers.h"
#include "core/masterdata/registerservice.h"
#include "core/reports/printdata.h"
#include "core/reports/reportdef.h"
#include "core/reports/reportquery.h"
#include "core/reports/stockview.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;
using mx::bills::BillService;
namespace md = mx::masterdata;

namespace {

const QString CaseSN = u"6901234567892"_s;

// Goods B1 sold by the bottle (瓶) and by the case of 24 (箱, its own bar code, 100 a case),
// one warehouse, and the bill service.
struct Fixture {
    mx::test::TestAccountSet set;
    int w = 0, caseId = 0;
    std::unique_ptr<BillService> service;

    bool ready()
    {
        if (!set.ok())
            return false;
        set.params().CurUserName = u"审核员"_s;
        w = addWarehouse(db(), u"一号仓"_s);
        db().exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState, SpPrice, SpOutPrice, SpSN) "
                  u"VALUES ('B1', '矿泉水', '550ml', '瓶', '启用', 3, 5, '6900000000017')"_s);
        addGoods(db(), u"G2"_s, u"杯子"_s);
        md::PackInput in{0, u"B1"_s, u"箱"_s, u"24"_s, CaseSN, u"100"_s, {}};
        const mx::Outcome o = md::savePack(db(), in, &caseId);
        if (!o)
            qWarning() << o.text;
        service = std::make_unique<BillService>(db(), set.params());
        return o.ok;
    }
    mx::Database &db() { return set.db(); }
};

#define FIXTURE(f)                                                                                                     \
    Fixture f;                                                                                                         \
    const bool f##Ready = f.ready();                                                                                   \
    MX_REQUIRE_ACCOUNT_SET(f.set);                                                                                     \
    QVERIFY(f##Ready)

// A line of `count` cases as the entry window makes it from the goods a scan found.
mx::bills::BillLine caseLine(const mx::bills::GoodsForLine &g, const QString &count)
{
    mx::Money packPrice;
    mx::bills::defaultLinePrice(g, u"JH"_s, &packPrice);
    mx::Money n, qty, price;
    mx::Money::parse(count, &n);
    md::packToBase(n, packPrice, g.PackRate, &qty, &price);
    mx::bills::BillLine l = goodsLine(g.SpCode, qty.toPlainString(), price.toPlainString(),
                                      (n * packPrice).toPlainString());
    l.SpName = g.SpName;
    l.SpDw = g.SpDw;
    l.PackDw = g.PackDw;
    l.PackQty = count;
    return l;
}

} // namespace

class TestPacks : public QObject {
    Q_OBJECT
private slots:
    void packChecks_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("no unit") << u"  "_s << u"10"_s << QString() << QString() << md::texts::PackUnitMissing
                                 << u"edtPackDw"_s;
        QTest::newRow("the base unit") << u"瓶"_s << u"10"_s << QString() << QString()
                                       << md::texts::PackUnitIsBase.arg(u"瓶"_s) << u"edtPackDw"_s;
        QTest::newRow("unit taken") << u" 箱 "_s << u"12"_s << QString() << QString()
                                    << md::texts::PackUnitTaken.arg(u"箱"_s) << u"edtPackDw"_s;
        for (const QString &bad : {u"0"_s, u"-6"_s, u"abc"_s, QString(), u"1.23456"_s})
            QTest::addRow("factor '%s'", qPrintable(bad))
                << u"包"_s << bad << QString() << QString() << md::texts::PackRateBad.arg(u"包"_s, u"瓶"_s)
                << u"edtPackRate"_s;
        QTest::newRow("the goods' bar code")
            << u"包"_s << u"6"_s << u"6900000000017"_s << QString()
            << md::texts::PackBarcodeOfGoods.arg(u"6900000000017"_s, u"B1"_s, u"矿泉水"_s) << u"edtPackSN"_s;
        QTest::newRow("another pack's bar code") << u"包"_s << u"6"_s << CaseSN << QString()
                                                 << md::texts::PackBarcodeOfPack.arg(CaseSN, u"B1"_s, u"箱"_s)
                                                 << u"edtPackSN"_s;
        QTest::newRow("price no number") << u"包"_s << u"6"_s << QString() << u"1o"_s
                                         << mx::entryFaultText(u"包装入库价"_s, mx::EntryFault::NotNumber)
                                         << u"edtPackPrice"_s;
    }

    void packChecks()
    {
        QFETCH(QString, unit);
        QFETCH(QString, rate);
        QFETCH(QString, barcode);
        QFETCH(QString, price);
        QFETCH(QString, text);
        QFETCH(QString, field);
        FIXTURE(f);
        const mx::Outcome o = md::savePack(f.db(), {0, u"B1"_s, unit, rate, barcode, price, {}});
        QVERIFY(!o.ok);
        QCOMPARE(o.text, text);
        QCOMPARE(o.field, field);
        QCOMPARE(md::packsOf(f.db(), u"B1"_s).size(), 1);
    }

    void packStoredExactly()
    {
        FIXTURE(f);
        int id = 0;
        const mx::Outcome o = md::savePack(f.db(), {0, u" B1 "_s, u" 包 "_s, u" 6.5 "_s, QString(), QString(), u"19.9"_s}, &id);
        QVERIFY2(o.ok, qPrintable(o.text));
        const QList<md::Pack> packs = md::packsOf(f.db(), u"B1"_s);
        QCOMPARE(packs.size(), 2);
        QCOMPARE(packs[0].PackDw, u"包"_s); // smallest factor first
        QCOMPARE(packs[0].ID, id);
        QCOMPARE(packs[0].PackRate, m("6.5"));
        QVERIFY(packs[0].PackSN.isEmpty());
        QVERIFY(!packs[0].PackPrice);
        QCOMPARE(packs[0].PackOutPrice, std::optional<mx::Money>(m("19.9")));
        QCOMPARE(packs[1].PackRate, m("24"));
        // Two packs without a bar code are no clash.
        QVERIFY(md::savePack(f.db(), {0, u"G2"_s, u"打"_s, u"12"_s, u""_s, {}, {}}).ok);
    }

    // The goods dialog refuses a bar code a pack holds.
    void goodsBarcodeOfAPackRefused()
    {
        FIXTURE(f);
        md::RegisterService svc(f.db(), md::registerDef(md::RegisterId::Goods));
        f.db().exec(u"INSERT INTO ZlSpClass (ParentID, ClassName) VALUES (0, '饮料')"_s);
        const int cls = f.db().scalar(u"SELECT MainID FROM ZlSpClass"_s).toInt();
        md::Record r{{u"SpCode"_s, u"C1"_s}, {u"SpName"_s, u"可乐"_s}, {u"ClassID"_s, mx::DisplayText(cls, u"饮料"_s)},
                     {u"SpState"_s, u"启用"_s}, {u"SpDw"_s, u"罐"_s}, {u"SpSN"_s, CaseSN}};
        const mx::Outcome o = svc.insert(r, u"op"_s);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, md::texts::PackBarcodeOfPack.arg(CaseSN, u"B1"_s, u"箱"_s));
        QCOMPARE(o.field, u"SpSN"_s);
    }

    // A case scanned into a purchase receipt: 2 cases post 48 bottles at the case price.
    void caseScanPostsPieces()
    {
        FIXTURE(f);
        mx::bills::GoodsForLine g;
        const mx::Outcome scan = mx::bills::goodsForScan(f.db(), u" "_s + CaseSN, &g);
        QVERIFY2(scan.ok, qPrintable(scan.text));
        QCOMPARE(g.SpCode, u"B1"_s);
        QCOMPARE(g.PackDw, u"箱"_s);
        QCOMPARE(g.PackRate, m("24"));
        // The pack's own price, else its content at the base price.
        mx::Money price;
        QVERIFY(mx::bills::defaultLinePrice(g, u"JH"_s, &price));
        QCOMPARE(price, m("100"));
        QVERIFY(mx::bills::defaultLinePrice(g, u"SX"_s, &price));
        QCOMPARE(price, m("120"));

        const auto &t = billType(u"CKJH"_s);
        mx::bills::BillDraft d = draft(t, f.w);
        d.lines = {caseLine(g, u"2"_s), goodsLine(u"B1"_s, u"5"_s, u"3"_s)};
        d.lines[1].SpName = g.SpName;
        d.lines[1].SpDw = g.SpDw;
        QCOMPARE(d.lines[0].SpQty, u"48"_s);
        QCOMPARE(d.lines[0].SpPrice, u"4.1667"_s);
        QCOMPARE(d.lines[0].SpMoney, u"200"_s);
        const mx::Outcome saved = f.service->saveNew(t, d);
        QVERIFY2(saved.ok, qPrintable(saved.text));
        const mx::Outcome audited = f.service->audit(t, d.BillCode);
        QVERIFY2(audited.ok, qPrintable(audited.text));
        // Stock in bottles, the amount as agreed per case.
        QCOMPARE(stock(f.db(), f.w, u"B1"_s), (Stock{true, m("53"), m("53"), m("215")}));
        QCOMPARE(f.db().scalar(u"SELECT SUM(SpQty) FROM CKJH_2"_s).toString().toDouble(), 53.0);

        mx::bills::BillDraft back;
        QVERIFY(f.service->load(t, d.BillCode, &back).ok);
        QCOMPARE(back.lines.size(), size_t(2));
        QCOMPARE(back.lines[0].PackDw, u"箱"_s);
        QCOMPARE(back.lines[0].PackQty, u"2"_s);
        QCOMPARE(back.lines[0].SpQty, u"48"_s);
        QVERIFY(back.lines[1].PackDw.isEmpty());
        QVERIFY(back.lines[1].PackQty.isEmpty());

        // The reports and the stock view agree with the base-unit figures; the view also
        // counts in cases where asked.
        mx::reports::ReportQuery rq;
        rq.from = rq.to = QDate(2024, 3, 15);
        mx::reports::ReportResult r;
        QVERIFY(mx::reports::runReport(f.db(), *mx::reports::findReport(u"货品采购汇总表"_s), rq, &r).ok);
        QCOMPARE(r.rowCount(), 1);
        QCOMPARE(mx::Money::fromVariant(r.rows[0][r.fields.indexOf(u"SpQty"_s)]), m("53"));
        QCOMPARE(mx::Money::fromVariant(r.rows[0][r.fields.indexOf(u"SpMoney"_s)]), m("215"));
        mx::reports::StockViewQuery sq;
        sq.packUnit = u"箱"_s;
        const mx::reports::StockView view = mx::reports::loadStockView(f.db(), sq);
        QCOMPARE(view.rows.size(), size_t(1));
        QCOMPARE(view.rows[0].SpCount, m("53"));
        QCOMPARE(view.rows[0].packText, u"2箱5瓶"_s);
        QCOMPARE(view.totalCount, m("53"));
        QCOMPARE(mx::reports::packUnitNames(f.db()), QStringList{u"箱"_s});
        sq.packUnit = u"托"_s; // a unit the goods lacks: nothing in it
        QVERIFY(mx::reports::loadStockView(f.db(), sq).rows[0].packText.isEmpty());

        // The printout's field.
        mx::RowSet master, detail;
        QVERIFY(mx::loadBillPrintData(f.db(), mx::TBillType::btCKJH, d.BillCode, &master, &detail).ok);
        QCOMPARE(detail.value(0, mx::PackQuantityField).toString(), u"2箱(48瓶)"_s);
        QCOMPARE(mx::Money::fromVariant(detail.value(1, mx::PackQuantityField)), m("5"));
    }

    void packsAndRest_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("cases and bottles") << u"52"_s << u"24"_s << u"2箱4瓶"_s;
        QTest::newRow("whole cases") << u"48"_s << u"24"_s << u"2箱"_s;
        QTest::newRow("less than a case") << u"4"_s << u"24"_s << u"4瓶"_s;
        QTest::newRow("nothing") << u"0"_s << u"24"_s << u"0瓶"_s;
        QTest::newRow("short") << u"-52"_s << u"24"_s << u"-2箱4瓶"_s;
        QTest::newRow("decimal factor") << u"14"_s << u"6.5"_s << u"2箱1瓶"_s;
        QTest::newRow("decimal rest") << u"25.5"_s << u"24"_s << u"1箱1.5瓶"_s;
    }
    void packsAndRest()
    {
        QFETCH(QString, qty);
        QFETCH(QString, rate);
        QFETCH(QString, text);
        mx::Money q, r;
        QVERIFY(mx::Money::parse(qty, &q) && mx::Money::parse(rate, &r));
        QCOMPARE(md::packsAndRest(q, r, u"箱"_s, u"瓶"_s), text);
    }

    // The stored factor decides the base quantity, not what a client sent; a unit the goods
    // does not have is refused, nothing stored.
    void serviceSettlesTheBaseQuantity()
    {
        FIXTURE(f);
        const auto &t = billType(u"SPCK"_s);
        mx::bills::BillDraft d = draft(t, f.w);
        mx::bills::BillLine l = goodsLine(u"B1"_s, u"1"_s, u"5"_s);
        l.PackDw = u"箱"_s;
        l.PackQty = u"3"_s;
        d.lines = {l};
        QVERIFY(f.service->saveNew(t, d).ok);
        QCOMPARE(mx::Money::fromVariant(f.db().scalar(u"SELECT SpQty FROM SPCK_2"_s)), m("72"));

        mx::bills::BillDraft bad = draft(t, f.w);
        l.PackDw = u"托"_s;
        bad.lines = {l};
        const mx::Outcome o = f.service->saveNew(t, bad);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, mx::bills::texts::SaveErrorPrefix + md::texts::LinePackUnknown.arg(1).arg(u"B1"_s, u"托"_s));
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM SPCK"_s).toInt(), 1);
    }

    // A stock-take counted in cases: the count in 箱 is kept with its unit beside the counted
    // bottles, the difference to the book is in bottles, and the audit brings the stock to
    // what was counted. The factor is the one stored, whatever the window computed.
    void stockTakeCountsInPacks()
    {
        FIXTURE(f);
        // One case scanned into a receipt posts 24 bottles; 5 loose ones come beside.
        mx::bills::GoodsForLine g;
        QVERIFY(mx::bills::goodsForScan(f.db(), CaseSN, &g).ok);
        const auto &in = billType(u"CKJH"_s);
        mx::bills::BillDraft r = draft(in, f.w);
        r.lines = {caseLine(g, u"1"_s), goodsLine(u"B1"_s, u"5"_s, u"3"_s)};
        r.lines[1].SpName = g.SpName;
        r.lines[1].SpDw = g.SpDw;
        QVERIFY(f.service->saveNew(in, r).ok);
        QVERIFY(f.service->audit(in, r.BillCode).ok);
        QCOMPARE(f.db().scalar(u"SELECT SpQty FROM CKJH_2 WHERE PackDw = '箱'"_s).toString().toDouble(), 24.0);
        QCOMPARE(stock(f.db(), f.w, u"B1"_s).count, m("29"));

        const auto &t = billType(u"KCPD"_s);
        mx::Money book;
        QVERIFY(f.service->bookQuantity(f.w, u"B1"_s, &book).ok);
        QCOMPARE(book, m("29"));
        mx::bills::BillDraft d = draft(t, f.w);
        mx::bills::BillLine l;
        l.SpCode = u"B1"_s;
        l.SpName = g.SpName;
        l.SpKg = u"550ml"_s;
        l.SpDw = g.SpDw;
        l.SpPDQty = u"50"_s; // not what 2 cases hold: the service settles it from the unit
        l.SpSysQty = book.toPlainString();
        l.SpQty = u"21"_s;
        l.PackDw = u"箱"_s;
        l.PackQty = u"2"_s;
        d.lines = {l};
        const mx::Outcome saved = f.service->saveNew(t, d);
        QVERIFY2(saved.ok, qPrintable(saved.text));
        QSqlQuery q = f.db().exec(u"SELECT SpPDQty, SpSysQty, SpQty, PackDw, PackQty FROM KCPD_2"_s);
        QVERIFY(mx::Database::next(q));
        QCOMPARE(mx::Money::fromVariant(q.value(0)), m("48"));
        QCOMPARE(mx::Money::fromVariant(q.value(1)), m("29"));
        QCOMPARE(mx::Money::fromVariant(q.value(2)), m("19"));
        QCOMPARE(q.value(3).toString(), u"箱"_s);
        QCOMPARE(mx::Money::fromVariant(q.value(4)), m("2"));

        mx::bills::BillDraft back;
        QVERIFY(f.service->load(t, d.BillCode, &back).ok);
        QCOMPARE(back.lines.size(), size_t(1));
        QCOMPARE(back.lines[0].PackDw, u"箱"_s);
        QCOMPARE(back.lines[0].PackQty, u"2"_s);
        QCOMPARE(back.lines[0].SpPDQty, u"48"_s);
        QCOMPARE(back.lines[0].SpQty, u"19"_s);
        mx::RowSet master, detail;
        QVERIFY(mx::loadBillPrintData(f.db(), mx::TBillType::btKCPD, d.BillCode, &master, &detail).ok);
        QCOMPARE(detail.value(0, mx::PackQuantityField).toString(), u"2箱(48瓶)"_s);

        const mx::Outcome audited = f.service->audit(t, d.BillCode);
        QVERIFY2(audited.ok, qPrintable(audited.text));
        QCOMPARE(stock(f.db(), f.w, u"B1"_s).count, m("48"));

        // A unit the goods lacks is refused, as in every bill.
        mx::bills::BillDraft bad = draft(t, f.w);
        l.PackDw = u"托"_s;
        bad.lines = {l};
        const mx::Outcome o = f.service->saveNew(t, bad);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, mx::bills::texts::SaveErrorPrefix + md::texts::LinePackUnknown.arg(1).arg(u"B1"_s, u"托"_s));
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM KCPD"_s).toInt(), 1);
    }

    // A unit on a stored bill keeps its name and factor and cannot be deleted; its bar code
    // and prices may change. Unused, it goes; a deleted goods takes its units along.
    void unitInUse()
    {
        FIXTURE(f);
        const auto &t = billType(u"SXCH"_s);
        mx::bills::BillDraft d = draft(t, f.w);
        mx::bills::GoodsForLine g;
        QVERIFY(mx::bills::goodsForScan(f.db(), CaseSN, &g).ok);
        d.lines = {caseLine(g, u"1"_s)};
        QVERIFY(f.service->saveNew(t, d).ok);

        const mx::Outcome del = md::deletePack(f.db(), f.caseId);
        QVERIFY(!del.ok);
        QCOMPARE(del.text, md::texts::PackInUseDelete.arg(u"箱"_s, d.BillCode));
        const mx::Outcome rate = md::savePack(f.db(), {f.caseId, u"B1"_s, u"箱"_s, u"12"_s, CaseSN, {}, {}});
        QVERIFY(!rate.ok);
        QCOMPARE(rate.text, md::texts::PackInUseChange.arg(u"箱"_s, d.BillCode));
        QCOMPARE(rate.field, u"edtPackRate"_s);
        const mx::Outcome rename = md::savePack(f.db(), {f.caseId, u"B1"_s, u"件"_s, u"24"_s, CaseSN, {}, {}});
        QVERIFY(!rename.ok);
        QCOMPARE(rename.field, u"edtPackDw"_s);
        const mx::Outcome sn = md::savePack(f.db(), {f.caseId, u"B1"_s, u"箱"_s, u"24"_s, u"12345670"_s, u"96"_s, {}});
        QVERIFY2(sn.ok, qPrintable(sn.text));
        QCOMPARE(md::packsOf(f.db(), u"B1"_s).value(0).PackSN, u"12345670"_s);

        QVERIFY(f.service->remove(t, d.BillCode).ok);
        QVERIFY2(md::deletePack(f.db(), f.caseId).ok, "unused now");
        QVERIFY(md::packsOf(f.db(), u"B1"_s).isEmpty());

        // Deleting goods deletes its packing units.
        QVERIFY(md::savePack(f.db(), {0, u"G2"_s, u"打"_s, u"12"_s, {}, {}, {}}).ok);
        md::RegisterService svc(f.db(), md::registerDef(md::RegisterId::Goods));
        const mx::Outcome gone = svc.remove(u"G2"_s);
        QVERIFY2(gone.ok, qPrintable(gone.text));
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM SpPack"_s).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPacks)
#include "test_packs.moc"
