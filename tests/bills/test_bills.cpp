// Stock bills on both editions: saving, checks, audit postings of every type, refusals,
// un-audit of settled bills, failed audits, the list query.
#include "billfixture.h"
#include "core/bills/billquery.h"
#include "core/bills/billservice.h"
#include "core/data/dataservices.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;
using mx::bills::BillService;
using mx::bills::findBillType;

Q_DECLARE_METATYPE(const mx::bills::BillType *)

namespace {

// An account set with two warehouses and one goods item, and the service on it.
struct Fixture {
    mx::test::TestAccountSet set;
    int w1 = 0, w2 = 0;
    std::unique_ptr<BillService> service;

    bool ready()
    {
        if (!set.ok())
            return false;
        set.params().CurUserName = u"审核员"_s;
        w1 = addWarehouse(set.db(), u"一号仓"_s);
        w2 = addWarehouse(set.db(), u"二号仓"_s);
        addGoods(set.db(), u"G1"_s, u"螺丝"_s);
        service = std::make_unique<BillService>(set.db(), set.params());
        return true;
    }
    mx::Database &db() { return set.db(); }

    // Saves a one-line bill and returns its code.
    QString save(const mx::bills::BillType &t, const mx::bills::BillLine &line, int into, int from = 0)
    {
        mx::bills::BillDraft d = draft(t, into, from);
        d.lines = {line};
        const mx::Outcome o = service->saveNew(t, d);
        if (!o)
            qWarning() << o.text;
        return o ? d.BillCode : QString();
    }
};

#define FIXTURE(f)                                                                                                     \
    Fixture f;                                                                                                         \
    f.ready();                                                                                                         \
    MX_REQUIRE_ACCOUNT_SET(f.set)

const mx::bills::BillType &type(const char *code)
{
    return *findBillType(QString::fromLatin1(code));
}

} // namespace

class TestBills : public QObject {
    Q_OBJECT
private slots:
    void typeTableIsComplete()
    {
        QCOMPARE(int(mx::bills::billTypes().size()), 15);
        for (const auto &t : mx::bills::billTypes()) {
            QVERIFY2(t.grid.size() == 9, qPrintable(t.code));
            QVERIFY2(!t.msg.warehouseMissing.isEmpty() && !t.msg.linesIncomplete.isEmpty(), qPrintable(t.code));
            QVERIFY2(!t.msg.alreadyAudited.isEmpty() && !t.msg.alreadyUnaudited.isEmpty(), qPrintable(t.code));
            QVERIFY2(t.partner == mx::bills::PartnerKind::None || !t.msg.partnerMissing.isEmpty(), qPrintable(t.code));
            QVERIFY2(!t.searchFields.empty() && t.listColumns.size() > 8, qPrintable(t.code));
        }
        QCOMPARE(findBillType(u"TfrmCKJHBill"_s)->code, u"CKJH"_s);
        QCOMPARE(findBillType(u"frmLRTH"_s)->rightsKey, u"mmLRRK"_s);
        QCOMPARE(findBillType(u"SXCH"_s)->grid[6].title, u"售价"_s);
        QVERIFY(findBillType(u"SXSK"_s)->isFinance()); // finance bills are rows after the stock bills
    }

    // Every type: audit moves the warehouse rows by its signs, un-audit restores them
    // exactly. Quantities and amounts with decimals that a binary float cannot hold.
    void postingOfEveryType_data()
    {
        QTest::addColumn<QString>("code");
        // Changes of warehouse 1 and 2: count, cost quantity, cost amount.
        QTest::addColumn<QStringList>("w1");
        QTest::addColumn<QStringList>("w2");
        const QStringList none{u"0"_s, u"0"_s, u"0"_s};
        const QStringList inCost{u"3.3"_s, u"3.3"_s, u"5.61"_s}, outCost{u"-3.3"_s, u"-3.3"_s, u"-5.61"_s};
        const QStringList in{u"3.3"_s, u"0"_s, u"0"_s}, out{u"-3.3"_s, u"0"_s, u"0"_s};
        QTest::newRow("CKJH") << u"CKJH"_s << inCost << none;
        QTest::newRow("CKTH") << u"CKTH"_s << outCost << none;
        QTest::newRow("SXCH") << u"SXCH"_s << out << none;
        QTest::newRow("SXTH") << u"SXTH"_s << in << none;
        QTest::newRow("SCRK") << u"SCRK"_s << inCost << none;
        QTest::newRow("LRCH") << u"LRCH"_s << out << none;
        QTest::newRow("LRTH") << u"LRTH"_s << inCost << none;
        QTest::newRow("JHRK") << u"JHRK"_s << inCost << none;
        QTest::newRow("JHCH") << u"JHCH"_s << out << none;
        QTest::newRow("JCRK") << u"JCRK"_s << inCost << none;
        QTest::newRow("JRHC") << u"JRHC"_s << out << none;
        QTest::newRow("SPRK") << u"SPRK"_s << inCost << none;
        QTest::newRow("SPCK") << u"SPCK"_s << out << none;
        // Transfer from warehouse 1 into warehouse 2: the destination gains the cost basis.
        QTest::newRow("CKDB") << u"CKDB"_s << out << inCost;
        // Stock-take of warehouse 1: counted 98, book 100.1, difference -2.1.
        QTest::newRow("KCPD") << u"KCPD"_s << QStringList{u"-2.1"_s, u"0"_s, u"0"_s} << none;
    }
    void postingOfEveryType()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, w1);
        QFETCH(QStringList, w2);
        FIXTURE(f);
        const auto &t = *findBillType(code);
        const Stock before1{true, m("100.1"), m("100.1"), m("250.37")};
        const Stock before2{true, m("7.7"), m("7.7"), m("15.4")};
        setStock(f.db(), f.w1, u"G1"_s, before1.count, before1.cosQty, before1.money);
        setStock(f.db(), f.w2, u"G1"_s, before2.count, before2.cosQty, before2.money);
        const mx::bills::BillLine line = t.isStockTake() ? takeLine(u"G1"_s, u"98"_s, u"100.1"_s)
                                                         : goodsLine(u"G1"_s, u"3.3"_s, u"1.7"_s);
        const QString bill = t.isTransfer() ? f.save(t, line, f.w2, f.w1) : f.save(t, line, f.w1);
        QVERIFY(!bill.isEmpty());
        QVERIFY(bill.startsWith(t.prefix + QDate::currentDate().toString(u"yyyyMMdd"_s) + u'-'));

        const mx::Outcome a = f.service->audit(t, bill);
        QVERIFY2(a.ok, qPrintable(a.text));
        QCOMPARE(a.text, u"单据审核成功。"_s);
        auto moved = [](const Stock &s, const QStringList &d) {
            return Stock{true, s.count + m(d[0].toLatin1()), s.cosQty + m(d[1].toLatin1()), s.money + m(d[2].toLatin1())};
        };
        QCOMPARE(stock(f.db(), f.w1, u"G1"_s), moved(before1, w1));
        QCOMPARE(stock(f.db(), f.w2, u"G1"_s), moved(before2, w2));
        const mx::bills::BillState st = f.service->state(t, bill);
        QVERIFY(st.IsSH);
        QCOMPARE(st.SHMan, u"审核员"_s);

        f.set.params().CurUserName = u"去审员"_s;
        const mx::Outcome u = f.service->unaudit(t, bill);
        QVERIFY2(u.ok, qPrintable(u.text));
        QCOMPARE(u.text, t.msg.unauditDone);
        QCOMPARE(stock(f.db(), f.w1, u"G1"_s), before1);
        QCOMPARE(stock(f.db(), f.w2, u"G1"_s), before2);
        QVERIFY(!f.service->state(t, bill).IsSH);
        QCOMPARE(f.service->state(t, bill).SHMan, u"去审员"_s);
    }

    void headerColumnsOfEachGroup()
    {
        FIXTURE(f);
        mx::bills::BillDraft d = draft(type("CKJH"), f.w1);
        d.partnerAddr = u"北京"_s;
        d.originalCode = u"PO-7"_s;
        d.lines = {goodsLine(u"G1"_s, u"2"_s, u"2.5"_s), goodsLine(u"G2"_s, u"1"_s, u"0.25"_s)};
        QVERIFY(f.service->saveNew(type("CKJH"), d).ok);
        QSqlQuery q = f.db().exec(u"SELECT JhMan, UnitCode, TheUnit, UnitAddr, CKid, DBillCode, BillMoney, GetedMoney, "
                                  "NotGetMoney, JhNote, OperMan, IsSH, dDate FROM CKJH WHERE BillCode = :c"_s,
                                  {{u":c"_s, d.BillCode}});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"张三"_s);
        QCOMPARE(q.value(1).toString(), u"S01"_s);
        QCOMPARE(q.value(2).toString(), u"东方公司"_s);
        QCOMPARE(q.value(3).toString(), u"北京"_s);
        QCOMPARE(q.value(4).toInt(), f.w1);
        QCOMPARE(q.value(5).toString(), u"PO-7"_s);
        QCOMPARE(mx::Money::fromVariant(q.value(6)), m("5.25"));
        QCOMPARE(mx::Money::fromVariant(q.value(7)), m("0"));
        QCOMPARE(mx::Money::fromVariant(q.value(8)), m("5.25"));
        QCOMPARE(q.value(9).toString(), u"说明"_s);
        QCOMPARE(q.value(10).toString(), u"审核员"_s);
        QVERIFY(!q.value(11).toBool());
        QCOMPARE(mx::dateTimeFromSql(q.value(12)).date(), QDate(2024, 3, 15));

        mx::bills::BillDraft dept = draft(type("LRCH"), f.w1);
        dept.lines = {goodsLine(u"G1"_s, u"1"_s, u"1"_s)};
        QVERIFY(f.service->saveNew(type("LRCH"), dept).ok);
        q = f.db().exec(u"SELECT DeptID, DeptName FROM LRCH WHERE BillCode = :c"_s, {{u":c"_s, dept.BillCode}});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 7);
        QCOMPARE(q.value(1).toString(), u"生产部"_s);

        mx::bills::BillDraft tr = draft(type("CKDB"), f.w2, f.w1);
        tr.lines = {goodsLine(u"G1"_s, u"1"_s, u"1"_s)};
        QVERIFY(f.service->saveNew(type("CKDB"), tr).ok);
        q = f.db().exec(u"SELECT InCK, InCKName, OutCK, OutCKName FROM CKDB WHERE BillCode = :c"_s, {{u":c"_s, tr.BillCode}});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), f.w2);
        QCOMPARE(q.value(1).toString(), u"仓库"_s);
        QCOMPARE(q.value(2).toInt(), f.w1);
        QCOMPARE(q.value(3).toString(), u"源仓"_s);

        // Load gives back what was saved.
        mx::bills::BillDraft back;
        QVERIFY(f.service->load(type("CKJH"), d.BillCode, &back).ok);
        QCOMPARE(back.partner, u"S01)东方公司"_s);
        QCOMPARE(back.warehouse, mx::DisplayText(f.w1, u"一号仓"_s));
        QCOMPARE(int(back.lines.size()), 2);
        QCOMPARE(back.lines[1].SpQty, u"1"_s);
        QCOMPARE(back.lines[1].SpPrice, u"0.25"_s);
        QCOMPARE(back.lines[0].SH, 1);
        QCOMPARE(back.lines[1].SH, 2);
    }

    void costPriceOfTwoReceipts()
    {
        FIXTURE(f);
        const auto &t = type("CKJH");
        QVERIFY(f.service->audit(t, f.save(t, goodsLine(u"G1"_s, u"10"_s, u"2.00"_s), f.w1)).ok);
        QVERIFY(f.service->audit(t, f.save(t, goodsLine(u"G1"_s, u"10"_s, u"4.00"_s), f.w1)).ok);
        const Stock s = stock(f.db(), f.w1, u"G1"_s);
        QCOMPARE(s, (Stock{true, m("20"), m("20"), m("60")}));
        QCOMPARE(mx::GetCosPrice(f.db(), u"G1"_s), m("3.00"));
    }

    void outboundMayGoNegative()
    {
        FIXTURE(f);
        setStock(f.db(), f.w1, u"G1"_s, m("3"), m("3"), m("6"));
        const auto &t = type("LRCH");
        QVERIFY(f.service->audit(t, f.save(t, goodsLine(u"G1"_s, u"5"_s, u"1"_s), f.w1)).ok);
        QCOMPARE(stock(f.db(), f.w1, u"G1"_s), (Stock{true, m("-2"), m("3"), m("6")}));
        // No stock row at all: the outbound posting creates it with the negative quantity.
        QVERIFY(f.service->audit(t, f.save(t, goodsLine(u"G1"_s, u"4"_s, u"1"_s), f.w2)).ok);
        QCOMPARE(stock(f.db(), f.w2, u"G1"_s), (Stock{true, m("-4"), m("0"), m("0")}));
    }

    void transferToTheSameWarehouseRefused()
    {
        FIXTURE(f);
        const auto &t = type("CKDB");
        mx::bills::BillDraft d = draft(t, f.w1, f.w1);
        d.lines = {goodsLine(u"G1"_s, u"1"_s, u"1"_s)};
        const mx::Outcome o = f.service->saveNew(t, d);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, u"调出与调入仓库相同，不能执行操作，请重新选择。"_s);
        QCOMPARE(o.field, u"cbbOutCK"_s);
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM CKDB"_s).toInt(), 0);
    }

    void stockTakeAddsTheRecordedDifference()
    {
        FIXTURE(f);
        setStock(f.db(), f.w1, u"G1"_s, m("10"), m("10"), m("20"));
        mx::Money book;
        QVERIFY(f.service->bookQuantity(f.w1, u"G1"_s, &book).ok);
        QCOMPARE(book, m("10"));
        const mx::Outcome none = f.service->bookQuantity(f.w2, u"G1"_s, &book);
        QCOMPARE(none.text, u"该仓库下没有此商品存在。"_s);

        const auto &t = type("KCPD");
        mx::bills::BillDraft d = draft(t, f.w1);
        mx::bills::BillLine l = takeLine(u"G1"_s, u"8"_s, u"10"_s);
        l.SpQty.clear(); // the grid computes it
        d.lines = {l};
        BillService::computeAmounts(t, d, u"0.00"_s, u"0.00"_s);
        QCOMPARE(d.lines[0].SpQty, u"-2.00"_s);
        QVERIFY(f.service->saveNew(t, d).ok);
        // Two more arrive before the count is audited: they stay in stock.
        const auto &in = type("CKJH");
        QVERIFY(f.service->audit(in, f.save(in, goodsLine(u"G1"_s, u"2"_s, u"1"_s), f.w1)).ok);
        QVERIFY(f.service->audit(t, d.BillCode).ok);
        QCOMPARE(stock(f.db(), f.w1, u"G1"_s).count, m("10"));
        QCOMPARE(stock(f.db(), f.w1, u"G1"_s).cosQty, m("12"));
    }

    void lendingBillsShareTheirPrefix()
    {
        FIXTURE(f);
        const auto &out = type("JHCH"), &back = type("JCRK");
        QCOMPARE(f.service->newCode(out), f.service->newCode(back));
        const QString a = f.save(out, goodsLine(u"G1"_s, u"1"_s, u"1"_s), f.w1);
        const QString b = f.save(back, goodsLine(u"G1"_s, u"1"_s, u"1"_s), f.w1);
        QCOMPARE(a, u"JC."_s + QDate::currentDate().toString(u"yyyyMMdd"_s) + u"-00001"_s);
        QCOMPARE(b, a);
        QCOMPARE(f.service->newCode(out).right(5), u"00002"_s);
    }

    void checksRunInOrder_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("blank");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("code") << u"CKJH"_s << u"code"_s << u"单据编号不能为空。"_s << u"edtCode"_s;
        QTest::newRow("person") << u"CKJH"_s << u"person"_s << u"请选择经手人。"_s << u"edtEmp"_s;
        QTest::newRow("supplier") << u"CKJH"_s << u"partner"_s << u"请选择供应商。"_s << u"edtCustomName"_s;
        QTest::newRow("warehouse") << u"CKJH"_s << u"warehouse"_s << u"请选择进货仓。"_s << u"cbbInStock"_s;
        QTest::newRow("no lines") << u"CKJH"_s << u"lines"_s << u"表格中的商品资料填写不完整。如，数量，单价等"_s << u"strGrid"_s;
        QTest::newRow("no amount") << u"CKJH"_s << u"amount"_s << u"表格中的商品资料填写不完整。如，数量，单价等"_s << u"strGrid"_s;
        QTest::newRow("return price") << u"CKTH"_s << u"price"_s << u"表格中的商品资料填写不完整。"_s << u"strGrid"_s;
        QTest::newRow("department") << u"SCRK"_s << u"partner"_s << u"请选择生产部门。"_s << u"cbbDept"_s;
        QTest::newRow("customer") << u"SXTH"_s << u"partner"_s << u"请选择销退的客户名称。"_s << u"edtCustomName"_s;
        QTest::newRow("other warehouse") << u"SPCK"_s << u"warehouse"_s << u"请选择出库的仓库。"_s << u"cbbInStock"_s;
        QTest::newRow("transfer in") << u"CKDB"_s << u"warehouse"_s << u"请选择调入的仓库。"_s << u"cbbInCK"_s;
        QTest::newRow("transfer out") << u"CKDB"_s << u"out"_s << u"请选择调出的仓库。"_s << u"cbbOutCK"_s;
        QTest::newRow("take book") << u"KCPD"_s << u"book"_s << u"表格中的商品资料填写不完整。"_s << u"strGrid"_s;
        QTest::newRow("bad number") << u"CKJH"_s << u"number"_s << u"提示：第1行的“数量”不是有效的数字：1.2.3"_s
                                    << u"strGrid"_s;
    }
    void checksRunInOrder()
    {
        QFETCH(QString, code);
        QFETCH(QString, blank);
        QFETCH(QString, text);
        QFETCH(QString, field);
        FIXTURE(f);
        const auto &t = *findBillType(code);
        mx::bills::BillDraft d = draft(t, f.w1, f.w2);
        d.lines = {t.isStockTake() ? takeLine(u"G1"_s, u"1"_s, u"2"_s) : goodsLine(u"G1"_s, u"1"_s, u"2"_s)};
        if (blank == u"code"_s)
            d.BillCode = u"  "_s;
        else if (blank == u"person"_s)
            d.person.clear();
        else if (blank == u"partner"_s)
            d.partner.clear();
        else if (blank == u"warehouse"_s)
            d.warehouse.clear();
        else if (blank == u"out"_s)
            d.outWarehouse.clear();
        else if (blank == u"lines"_s)
            d.lines[0].SpCode = u" "_s;
        else if (blank == u"amount"_s)
            d.lines[0].SpMoney.clear();
        else if (blank == u"price"_s)
            d.lines[0].SpPrice.clear();
        else if (blank == u"book"_s)
            d.lines[0].SpSysQty.clear();
        else if (blank == u"number"_s)
            d.lines[0].SpQty = u"1.2.3"_s;
        const mx::Outcome o = f.service->saveNew(t, d);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, text);
        QCOMPARE(o.field, field);
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM "_s + t.code).toInt(), 0);
    }

    void editRewritesHeaderAndLines()
    {
        FIXTURE(f);
        const auto &t = type("CKJH");
        mx::bills::BillDraft d = draft(t, f.w1);
        d.lines = {goodsLine(u"G1"_s, u"1"_s, u"1"_s), goodsLine(u"G2"_s, u"2"_s, u"1"_s), goodsLine(u"G3"_s, u"3"_s, u"1"_s)};
        QVERIFY(f.service->saveNew(t, d).ok);
        d.lines = {goodsLine(u"G4"_s, u"5"_s, u"2"_s)};
        d.lines[0].SH = 4;
        d.person = u"李四"_s;
        const mx::Outcome o = f.service->saveEdit(t, d);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(o.text, u"已成功保存为草稿单据，需【审核】后单据才能生效入账。"_s);
        QSqlQuery q = f.db().exec(u"SELECT SH, SpCode, SpQty FROM CKJH_2 WHERE BillCode = :c"_s, {{u":c"_s, d.BillCode}});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 4);
        QCOMPARE(q.value(1).toString(), u"G4"_s);
        QVERIFY(!q.next());
        const mx::bills::BillState st = f.service->state(t, d.BillCode);
        QCOMPARE(st.BillMoney, m("10"));
        QCOMPARE(st.NotGetMoney, m("6")); // the first save's total stays
        QCOMPARE(f.db().scalar(u"SELECT JhMan FROM CKJH WHERE BillCode = :c"_s, {{u":c"_s, d.BillCode}}).toString(),
                 u"李四"_s);
    }

    void longBillsKeepEveryLine_data()
    {
        QTest::addColumn<QString>("typeCode");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("edited");
        QTest::newRow("receipt: 250 lines, then 101") << u"CKJH"_s << 250 << 101;
        QTest::newRow("receipt: 100 lines, then 1") << u"CKJH"_s << 100 << 1;
        QTest::newRow("stock-take: 101 lines, then 200") << u"KCPD"_s << 101 << 200;
    }
    // Lines are stored in one statement from one parameter: every line comes back in its
    // place with its own values (quotes, backslashes and placeholder-like texts too), on a
    // first save and on an edit.
    void longBillsKeepEveryLine()
    {
        QFETCH(QString, typeCode);
        QFETCH(int, first);
        QFETCH(int, edited);
        FIXTURE(f);
        const auto &t = *findBillType(typeCode);
        auto linesOf = [&](int count, int salt) {
            std::vector<mx::bills::BillLine> lines;
            for (int i = 1; i <= count; ++i) {
                const QString qty = QString::number(i * salt) + u".25"_s;
                mx::bills::BillLine l = t.isStockTake() ? takeLine(u"G1"_s, qty, QString::number(i))
                                                        : goodsLine(u"G1"_s, qty, QString::number(salt) + u".5"_s);
                l.SpNote = u"第%1行 it's \\ :c0 \"q\""_s.arg(i * salt);
                lines.push_back(l);
            }
            return lines;
        };
        auto stored = [&](const QString &code) {
            QStringList rows;
            const QString qty = t.isStockTake() ? u"SpPDQty, SpSysQty, SpQty"_s : u"SpQty, SpPrice, SpMoney"_s;
            QSqlQuery q = f.db().exec(u"SELECT SH, SpCode, "_s + qty + u", SpNote FROM "_s + t.linesTable()
                                          + u" WHERE BillCode = :c ORDER BY SH"_s,
                                      {{u":c"_s, code}});
            while (q.next()) {
                QStringList cells{q.value(0).toString(), q.value(1).toString()};
                for (int c = 2; c < 5; ++c)
                    cells << mx::Money::fromVariant(q.value(c)).toPlainString();
                rows << (cells << q.value(5).toString()).join(u'|');
            }
            return rows;
        };
        auto expected = [&](const std::vector<mx::bills::BillLine> &lines) {
            QStringList rows;
            for (size_t i = 0; i < lines.size(); ++i) {
                const auto &l = lines[i];
                const QStringList amounts = t.isStockTake() ? QStringList{l.SpPDQty, l.SpSysQty, l.SpQty}
                                                            : QStringList{l.SpQty, l.SpPrice, l.SpMoney};
                QStringList cells{QString::number(i + 1), l.SpCode};
                for (const QString &a : amounts)
                    cells << m(qPrintable(a)).toPlainString();
                rows << (cells << l.SpNote).join(u'|');
            }
            return rows;
        };
        mx::bills::BillDraft d = draft(t, f.w1);
        d.lines = linesOf(first, 1);
        mx::Outcome o = f.service->saveNew(t, d);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(stored(d.BillCode), expected(d.lines));
        d.lines = linesOf(edited, 3);
        o = f.service->saveEdit(t, d);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(stored(d.BillCode), expected(d.lines));
    }

    void auditedBillsRefuseEditAndDelete_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("remove");
        // The stock row after the audit, from 10 / 10 / 25 before: count, cost quantity, money.
        QTest::addColumn<QStringList>("posted");
        QTest::newRow("CKJH") << u"CKJH"_s << u"已审核单据不能修改，请去审后再修改。"_s
                              << u"已审核的单据不能删除，请去审后再删除。"_s << QStringList{u"11"_s, u"11"_s, u"27"_s};
        QTest::newRow("SXCH") << u"SXCH"_s << u"已审核的单据不能修改，请去审后再修改。"_s
                              << u"单据已审核不能删除，请去审后再删除。"_s << QStringList{u"9"_s, u"10"_s, u"25"_s};
        QTest::newRow("SXTH") << u"SXTH"_s << u"已审核单据不能修改，请去审后再修改。。。"_s
                              << u"已审核的单据不能删除，请去审后再删除。"_s << QStringList{u"11"_s, u"10"_s, u"25"_s};
        QTest::newRow("KCPD") << u"KCPD"_s << u"已审核的单据不能修改，请去审后再修改。"_s
                              << u"已审核的单据不能删除，请去审后再删除。"_s << QStringList{u"9"_s, u"10"_s, u"25"_s};
    }
    void auditedBillsRefuseEditAndDelete()
    {
        QFETCH(QString, code);
        QFETCH(QString, edit);
        QFETCH(QString, remove);
        QFETCH(QStringList, posted);
        FIXTURE(f);
        const auto &t = *findBillType(code);
        setStock(f.db(), f.w1, u"G1"_s, m("10"), m("10"), m("25"));
        mx::bills::BillDraft d = draft(t, f.w1);
        d.lines = {t.isStockTake() ? takeLine(u"G1"_s, u"1"_s, u"2"_s) : goodsLine(u"G1"_s, u"1"_s, u"2"_s)};
        QVERIFY(f.service->saveNew(t, d).ok);
        QVERIFY(f.service->audit(t, d.BillCode).ok);
        const Stock postedStock{true, m(qPrintable(posted[0])), m(qPrintable(posted[1])), m(qPrintable(posted[2]))};
        QCOMPARE(stock(f.db(), f.w1, u"G1"_s), postedStock);

        QCOMPARE(f.service->canEdit(t, d.BillCode).text, edit);
        d.lines[0].SpNote = u"changed"_s;
        const mx::Outcome e = f.service->saveEdit(t, d);
        QVERIFY(!e.ok);
        QCOMPARE(e.text, edit);
        QCOMPARE(f.service->canDelete(t, d.BillCode).text, remove);
        const mx::Outcome r = f.service->remove(t, d.BillCode);
        QVERIFY(!r.ok);
        QCOMPARE(r.text, remove);

        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM "_s + t.linesTable() + u" WHERE SpNote = 'changed'"_s).toInt(), 0);
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM "_s + t.linesTable()).toInt(), 1);
        QVERIFY(f.service->state(t, d.BillCode).IsSH);
        QCOMPARE(stock(f.db(), f.w1, u"G1"_s), postedStock);
        // Un-audit still restores exactly: the lines are those that were posted, and the
        // bill's money columns are those of the save.
        QVERIFY(f.service->unaudit(t, d.BillCode).ok);
        QCOMPARE(stock(f.db(), f.w1, u"G1"_s), (Stock{true, m("10"), m("10"), m("25")}));
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM StockInfo"_s).toInt(), 1);
        const mx::bills::BillState st = f.service->state(t, d.BillCode);
        if (t.hasMoney) {
            QCOMPARE(st.BillMoney, m("2"));
            QCOMPARE(st.GetedMoney, m("0"));
        }
        if (t.group == mx::bills::BillGroup::Trading) {
            QCOMPARE(st.NotGetMoney, m("2"));
            QCOMPARE(f.db()
                         .scalar(u"SELECT IsOver FROM "_s + t.code + u" WHERE BillCode = :c"_s, {{u":c"_s, d.BillCode}})
                         .toBool(),
                     false);
        }
        QVERIFY(f.service->canEdit(t, d.BillCode).ok);
    }

    void deleteTakesTheLinesAlong()
    {
        FIXTURE(f);
        const auto &t = type("SPRK");
        const QString first = f.save(t, goodsLine(u"G1"_s, u"1"_s, u"1"_s), f.w1);
        const mx::Outcome o = f.service->remove(t, first);
        QVERIFY(o.ok);
        QCOMPARE(o.text, u"已成功删除本张单据信息。"_s);
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM SPRK_2"_s).toInt(), 0);
        // The next bill draws the same code and must not inherit lines.
        const QString again = f.save(t, goodsLine(u"G2"_s, u"2"_s, u"1"_s), f.w1);
        QCOMPARE(again, first);
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM SPRK_2 WHERE BillCode = :c"_s, {{u":c"_s, again}}).toInt(), 1);
        QCOMPARE(f.service->remove(t, u"RK.nothing"_s).text, u"当前没有商品入库单记录。"_s);
    }

    void auditStateRefusals()
    {
        FIXTURE(f);
        const auto &t = type("SPCK");
        const QString bill = f.save(t, goodsLine(u"G1"_s, u"1"_s, u"1"_s), f.w1);
        QCOMPARE(f.service->unaudit(t, bill).text, u"单据已经处于未审核状态。不需执行此操作。。。"_s);
        QCOMPARE(f.service->audit(t, u"CK.missing"_s).text, u"当前没有商品出库单据。"_s);
        QCOMPARE(f.service->audit(t, u"CK.missing"_s, mx::bills::AuditOrigin::EntryWindow).text,
                 u"本单据尚未保存，不能执行审核操作。"_s);
        {
            mx::Transaction busy(f.db());
            const mx::Outcome list = f.service->audit(t, bill);
            QCOMPARE(list.text, u"系统正在忙...请稍后再试。"_s);
            QCOMPARE(f.service->audit(t, bill, mx::bills::AuditOrigin::EntryWindow).text, u"系统正忙...请稍后再试。"_s);
        }
        const mx::Outcome entry = f.service->audit(t, bill, mx::bills::AuditOrigin::EntryWindow);
        QCOMPARE(entry.text, u"本单审核入账成功！"_s);
        QCOMPARE(f.service->audit(t, bill).text, u"单据已经处于审核状态。。。不需要执行此操作。"_s);
        QCOMPARE(stock(f.db(), f.w1, u"G1"_s).count, m("-1"));
    }

    void settledBillsKeepTheirAudit_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("settleTable");
        QTest::addColumn<QString>("text");
        QTest::newRow("CKJH paid") << u"CKJH"_s << u"JHFK_2"_s << u"单据去审失败，已发生付款记录，此单据不能去审。"_s;
        QTest::newRow("CKTH paid") << u"CKTH"_s << u"JHFK_2"_s << u"单据去审失败，已有付款记录，不能去审。"_s;
        QTest::newRow("SXCH received") << u"SXCH"_s << u"SXSK_2"_s << u"单据去审失败，已有收款记录，不能去审。"_s;
        QTest::newRow("SXTH received") << u"SXTH"_s << u"SXSK_2"_s << u"单据去审失败，已有收款记录，不能去审。"_s;
        // A receipt line naming a purchase receipt is not a payment: no refusal.
        QTest::newRow("CKJH other table") << u"CKJH"_s << u"SXSK_2"_s << QString();
        QTest::newRow("SCRK never checks") << u"SCRK"_s << u"JHFK_2"_s << QString();
    }
    void settledBillsKeepTheirAudit()
    {
        QFETCH(QString, code);
        QFETCH(QString, settleTable);
        QFETCH(QString, text);
        FIXTURE(f);
        const auto &t = *findBillType(code);
        const QString bill = f.save(t, goodsLine(u"G1"_s, u"4"_s, u"2.5"_s), f.w1);
        QVERIFY(f.service->audit(t, bill).ok);
        const Stock posted = stock(f.db(), f.w1, u"G1"_s);
        f.db().exec(u"INSERT INTO "_s + settleTable + u" (BillCode, SH, BusBillCode, ThisGet) VALUES ('FK.1', 1, :c, 5)"_s,
                    {{u":c"_s, bill}});
        const mx::Outcome o = f.service->unaudit(t, bill);
        if (text.isEmpty()) {
            QVERIFY2(o.ok, qPrintable(o.text));
            return;
        }
        QVERIFY(!o.ok);
        QCOMPARE(o.text, text);
        QVERIFY(f.service->state(t, bill).IsSH);
        QCOMPARE(stock(f.db(), f.w1, u"G1"_s), posted);
    }

    // A database error in the middle of the posting leaves everything as it was: header,
    // lines and the stock rows the earlier lines had already changed.
    void failedAuditChangesNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("receipt") << u"CKJH"_s;
        QTest::newRow("transfer") << u"CKDB"_s;
    }
    void failedAuditChangesNothing()
    {
        QFETCH(QString, code);
        FIXTURE(f);
        const auto &t = *findBillType(code);
        setStock(f.db(), f.w1, u"G1"_s, m("5"), m("5"), m("10"));
        setStock(f.db(), f.w2, u"G1"_s, m("1"), m("1"), m("2"));
        mx::bills::BillDraft d = draft(t, f.w2, f.w1);
        // The goods code fits the lines table (255) but not the stock table (50).
        d.lines = {goodsLine(u"G1"_s, u"2"_s, u"3"_s), goodsLine(QString(60, u'X'), u"1"_s, u"1"_s)};
        QVERIFY(f.service->saveNew(t, d).ok);
        const Stock w1 = stock(f.db(), f.w1, u"G1"_s), w2 = stock(f.db(), f.w2, u"G1"_s);

        const mx::Outcome o = f.service->audit(t, d.BillCode);
        QVERIFY(!o.ok);
        QVERIFY2(o.text.startsWith(u"单据审核失败。"_s) && o.text.size() > 7, qPrintable(o.text));
        QCOMPARE(o.kind, mx::MessageKind::Error);
        const mx::Outcome e = f.service->audit(t, d.BillCode, mx::bills::AuditOrigin::EntryWindow);
        QVERIFY(e.text.startsWith(t.msg.auditErrorPrefix));
        QCOMPARE(e.kind, t.msg.auditErrorKind);

        QVERIFY(!f.service->state(t, d.BillCode).IsSH);
        QCOMPARE(stock(f.db(), f.w1, u"G1"_s), w1);
        QCOMPARE(stock(f.db(), f.w2, u"G1"_s), w2);
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM StockInfo"_s).toInt(), 2);
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM "_s + t.linesTable()).toInt(), 2);
        QVERIFY(!f.db().inTransaction());
        // The connection is usable again afterwards.
        QVERIFY(f.service->remove(t, d.BillCode).ok);
    }

    // A line that cannot be read fails the audit; it never posts the lines read before it.
    void unreadableLineFailsTheAudit()
    {
        FIXTURE(f);
        const auto &t = type("CKJH");
        mx::bills::BillDraft d = draft(t, f.w1);
        d.lines = {goodsLine(u"G1"_s, u"2"_s, u"3"_s), goodsLine(u"G1"_s, u"1"_s, u"1"_s)};
        QVERIFY(f.service->saveNew(t, d).ok);
        // The lines table is put behind a view whose second row fails while it is read. The
        // rows stream in line order (SQLite through an index, PostgreSQL evaluating the
        // volatile expression after its sort), so the first line arrives before the error.
        const QString bad = f.set.edition() == mx::Edition::Access ? u"abs(-9223372036854775807 - 1)"_s
                                                                   : u"SpQty / (SH - 2 + 0 * random())"_s;
        f.db().exec(u"ALTER TABLE CKJH_2 RENAME TO CKJH_2_stored"_s);
        f.db().exec(u"CREATE INDEX CKJH_2_stored_line ON CKJH_2_stored (BillCode, SH)"_s);
        f.db().exec(u"CREATE VIEW CKJH_2 AS SELECT BillCode, SH, SpCode, SpName, SpKg, SpDw, SpColor, SpMoney, "
                    "CASE WHEN SH = 2 THEN "_s + bad + u" ELSE SpQty END AS SpQty FROM CKJH_2_stored"_s);

        const mx::Outcome o = f.service->audit(t, d.BillCode);
        QVERIFY(!o.ok);
        QCOMPARE(o.kind, mx::MessageKind::Error);
        QVERIFY(!f.service->state(t, d.BillCode).IsSH);
        QVERIFY(!stock(f.db(), f.w1, u"G1"_s).exists);
        QVERIFY(!f.db().inTransaction());
    }

    void listQuery()
    {
        FIXTURE(f);
        const auto &t = type("CKJH");
        auto saveOn = [&](const QDate &day, const QString &person, const QString &qty) {
            mx::bills::BillDraft d = draft(t, f.w1);
            d.dDate = day;
            d.person = person;
            d.lines = {goodsLine(u"G1"_s, qty, u"1.1"_s)};
            return f.service->saveNew(t, d).ok ? d.BillCode : QString();
        };
        saveOn(QDate(2024, 2, 29), u"王_五"_s, u"1"_s);
        const QString march = saveOn(QDate(2024, 3, 1), u"王五"_s, u"2"_s);
        saveOn(QDate(2024, 3, 31), u"赵六"_s, u"3"_s);
        QVERIFY(!march.isEmpty());
        QVERIFY(f.service->audit(t, march).ok);

        mx::bills::BillSearch s;
        std::tie(s.begin, s.end) = mx::bills::monthPeriod(u"2月份"_s, QDate(2024, 1, 1));
        QCOMPARE(s.end, QDate(2024, 2, 29));
        mx::bills::BillList list;
        QVERIFY(mx::bills::searchBills(f.db(), t, s, &list).ok);
        QCOMPARE(int(list.rows.size()), 1);
        QCOMPARE(list.rows[0][1].toDate(), QDate(2024, 2, 29));

        std::tie(s.begin, s.end) = mx::bills::monthPeriod(u"上半年"_s, s.begin);
        QVERIFY(mx::bills::searchBills(f.db(), t, s, &list).ok);
        QCOMPARE(int(list.rows.size()), 3);
        QCOMPARE(list.totalMoney, m("6.6"));
        s.state = mx::bills::AuditFilter::Audited;
        QVERIFY(mx::bills::searchBills(f.db(), t, s, &list).ok);
        QCOMPARE(int(list.rows.size()), 1);
        QCOMPARE(list.rows[0][0].toString(), march);
        s.state = mx::bills::AuditFilter::Unaudited;
        QVERIFY(mx::bills::searchBills(f.db(), t, s, &list).ok);
        QCOMPARE(int(list.rows.size()), 2);

        // A wildcard typed by the user is searched for as itself.
        s.state = mx::bills::AuditFilter::All;
        s.field = u"经手人"_s;
        s.value = u"_"_s;
        QVERIFY(mx::bills::searchBills(f.db(), t, s, &list).ok);
        QCOMPARE(int(list.rows.size()), 1);
        s.value = u"王"_s;
        QVERIFY(mx::bills::searchBills(f.db(), t, s, &list).ok);
        QCOMPARE(int(list.rows.size()), 2);
        s.like = false;
        QVERIFY(mx::bills::searchBills(f.db(), t, s, &list).ok);
        QCOMPARE(int(list.rows.size()), 0);
        s.value = u"王五"_s;
        QVERIFY(mx::bills::searchBills(f.db(), t, s, &list).ok);
        QCOMPARE(int(list.rows.size()), 1);
        // Only the type's own search columns are accepted.
        s.field = u"1=1; DROP TABLE CKJH"_s;
        QCOMPARE(mx::bills::searchBills(f.db(), t, s, &list).text, u"请选择查询字段。"_s);
    }

    void periods()
    {
        const QDate today(2025, 6, 10);
        QCOMPARE(mx::bills::yearPeriod(u"今年"_s, QDate(2020, 3, 1), today),
                 std::pair(QDate(2025, 1, 1), QDate(2025, 12, 31)));
        QCOMPARE(mx::bills::yearPeriod(u"前年"_s, QDate(2020, 3, 1), today).first, QDate(2023, 1, 1));
        QCOMPARE(mx::bills::yearPeriod(u"上一年"_s, QDate(2020, 3, 1), today).first, QDate(2019, 1, 1));
        QCOMPARE(mx::bills::yearPeriod(u"下一年"_s, QDate(2020, 3, 1), today).second, QDate(2021, 12, 31));
        QCOMPARE(mx::bills::monthPeriod(u"下半年"_s, QDate(2023, 3, 1)),
                 std::pair(QDate(2023, 7, 1), QDate(2023, 12, 31)));
        const mx::bills::BillSearch s = mx::bills::BillSearch::currentMonth(QDate(2023, 2, 14));
        QCOMPARE(s.begin, QDate(2023, 2, 1));
        QCOMPARE(s.end, QDate(2023, 2, 28));
        QVERIFY(!s.like);
        QCOMPARE(s.state, mx::bills::AuditFilter::All);
    }
};

QTEST_GUILESS_MAIN(TestBills)
#include "test_bills.moc"
