// "生成采购单" of the stock warning list: one draft purchase receipt per warehouse for the
// goods below their lower limit, filled up to the upper limit at the last purchase price,
// saved and never audited; the window opens each draft and keeps the purchase rights.
#include "client/bills/tfrmbasebillinput.h"
#include "client/reports/tfrmshowstockwarning.h"
#include "core/bills/billservice.h"
#include "core/reports/reorder.h"
#include "tests/bills/billfixture.h"
#include "tests/support/clientfixture.h"
#include "tests/support/modalstandin.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;

namespace {

// Per-test state: the client fixture and the ids of the two warehouses, which stay 0 until build()
// fills them.
struct Reorder {
    mx::test::ClientFixture f;
    int main = 0, branch = 0;
};

// Writes the lower limit, upper limit, own purchase price and state of one goods row. The price is
// passed as text and turned into money through m(), so it is not stored as a double.
void setLimits(mx::Database &db, const QString &code, double low, double high, const QString &price,
               const QString &state = u"启用"_s)
{
    db.exec(u"UPDATE ZlSpInfo SET SpLow = :l, SpHi = :h, SpPrice = :p, SpState = :s WHERE SpCode = :c"_s,
            {{u":l"_s, low},
             {u":h"_s, high},
             {u":p"_s, m(price.toLatin1().constData()).toVariant()},
             {u":s"_s, state},
             {u":c"_s, code}});
}

// Inserts a partner with a fixed address and contact. That address is the UnitAddr the expected
// drafts carry.
void addPartner(mx::Database &db, const QString &code, const QString &name)
{
    db.exec(u"INSERT INTO ZlCustom (CusCode, CusName, CusAddr, CusPhone, CusMan, CusState) "
            u"VALUES (:c, :n, '港口路1号', '0571-1234', '赵六', '启用')"_s,
            {{u":c"_s, code}, {u":n"_s, name}});
}

// A purchase receipt of one line, audited unless told otherwise.
void purchase(mx::test::TestAccountSet &set, int warehouse, const QString &partner, const QDate &day,
              const QString &code, const QString &price, bool audit = true)
{
    const auto &type = billType(u"CKJH"_s);
    mx::bills::BillService service(set.db(), set.params());
    mx::bills::BillDraft d = draft(type, warehouse);
    d.partner = partner;
    d.dDate = day;
    d.lines = {goodsLine(code, u"1"_s, price)};
    // A failed QVERIFY in this void helper returns only from the helper. The calling test goes on,
    // already marked failed.
    QVERIFY(service.saveNew(type, d).ok);
    if (audit)
        QVERIFY(service.audit(type, d.BillCode).ok);
}

// Goods A and E below their limits in the main warehouse, B in the branch; C is below but
// stopped, D only above its upper limit, A's branch row within its limits. A was bought
// from S1 and later from S2 (the last price); a provisional purchase at 9 does not count;
// E was never bought (its own purchase price).
void build(Reorder &r)
{
    mx::Database &db = r.f.set.db();
    r.main = addWarehouse(db, u"总仓"_s);
    r.branch = addWarehouse(db, u"分仓"_s);
    addPartner(db, u"S1"_s, u"东方公司"_s);
    addPartner(db, u"S2"_s, u"西方公司"_s);
    for (const auto &c : {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s})
        addGoods(db, c, u"货品"_s + c);
    // A: lower 10, upper 50. In the main warehouse 4 in stock gives 50 - 4 = 46 to order. The
    // branch's 20 lies within the limits.
    setLimits(db, u"A"_s, 10, 50, u"1"_s);
    // B has upper limit 0, so the draft fills only up to the lower limit. The branch's 2 gives 5 -
    // 2 = 3, while the main warehouse's 6 is not below 5.
    setLimits(db, u"B"_s, 5, 0, u"1"_s);
    // C is below its lower limit but stopped, so it must yield no line.
    setLimits(db, u"C"_s, 10, 30, u"1"_s, u"停用"_s);
    // D has lower limit 0, so its count of 20 is never below it; it is only over its upper limit
    // of 10.
    setLimits(db, u"D"_s, 0, 10, u"1"_s);
    // E is never purchased, so its own price 2.2 is used: 20 - 7.5 = 12.5 × 2.20 = 27.50. Added to
    // A's 161.00, the main draft totals 188.50.
    setLimits(db, u"E"_s, 8, 20, u"2.2"_s);
    // The partner is given as code, ')' and name. The expected drafts show code and name in
    // separate columns.
    purchase(r.f.set, r.main, u"S1)东方公司"_s, QDate(2026, 1, 5), u"A"_s, u"3.25"_s);
    purchase(r.f.set, r.branch, u"S2)西方公司"_s, QDate(2026, 2, 1), u"A"_s, u"3.5"_s);
    // A later purchase that is left unaudited. Its price of 9 must not become A's last price.
    purchase(r.f.set, r.main, u"S2)西方公司"_s, QDate(2026, 3, 1), u"A"_s, u"9"_s, false);
    // B was only bought for the main warehouse, yet the branch's B line uses this 1.10 and partner
    // S1.
    purchase(r.f.set, r.main, u"S1)东方公司"_s, QDate(2026, 1, 10), u"B"_s, u"1.1"_s);
    setStock(db, r.main, u"A"_s, m("4"), m("0"), m("0"));
    setStock(db, r.branch, u"A"_s, m("20"), m("0"), m("0"));
    setStock(db, r.main, u"B"_s, m("6"), m("0"), m("0"));
    setStock(db, r.branch, u"B"_s, m("2"), m("0"), m("0"));
    setStock(db, r.main, u"C"_s, m("1"), m("0"), m("0"));
    setStock(db, r.main, u"D"_s, m("20"), m("0"), m("0"));
    setStock(db, r.main, u"E"_s, m("7.5"), m("0"), m("0"));
}

// Joins each draft header with its lines, one string per line with the header repeated. Only bills
// noted '库存警报补货' are read, ordered by warehouse and then line order. IsSH is shown as 审 or 草 and
// money with two decimals.
QStringList draftRows(mx::Database &db)
{
    QStringList out;
    QSqlQuery q =
        db.exec(u"SELECT h.CKid, h.UnitCode, h.TheUnit, h.UnitAddr, h.JhMan, h.IsSH, h.BillMoney, l.SpCode, l.SpQty, "
                u"l.SpPrice, l.SpMoney FROM CKJH h INNER JOIN CKJH_2 l ON l.BillCode = h.BillCode "
                u"WHERE h.JhNote = '库存警报补货' ORDER BY h.CKid, l.SH"_s);
    while (mx::Database::next(q))
        out << u"%1 %2 %3 %4 %5 %6 %7 | %8 %9 %10 %11"_s
                   .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toBool() ? u"审"_s : u"草"_s,
                        mx::Money::fromVariant(q.value(6)).toString(2))
                   .arg(q.value(7).toString(), mx::Money::fromVariant(q.value(8)).toString(2),
                        mx::Money::fromVariant(q.value(9)).toString(2),
                        mx::Money::fromVariant(q.value(10)).toString(2));
    return out;
}

// Snapshot of every stock row, with counts at four decimals. It is compared before and after to
// show that nothing was posted.
QStringList stockCounts(mx::Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec(u"SELECT StockID, SpCode, SpCount FROM StockInfo ORDER BY StockID, SpCode"_s);
    while (mx::Database::next(q))
        out << q.value(0).toString() + q.value(1).toString() + mx::Money::fromVariant(q.value(2)).toString(4);
    return out;
}

} // namespace

class TestReorder : public QObject {
    Q_OBJECT
private slots:
    void draftsPerWarehouse()
    {
        Reorder r;
        MX_REQUIRE_ACCOUNT_SET(r.f.set);
        build(r);
        mx::Database &db = r.f.set.db();
        const QStringList stockBefore = stockCounts(db);
        QStringList codes;
        // The call fills codes with the new bill codes; the success text lists them joined by '、'.
        const mx::Outcome o = mx::reports::createReorderBills(db, r.f.set.params(), &codes);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(codes.size(), 2);
        QCOMPARE(o.text, u"已生成 2 张采购入库单草稿：%1。请核对后保存并审核。"_s.arg(codes.join(u"、"_s)));
        const QString main = QString::number(r.main), branch = QString::number(r.branch);
        // A up to 50 at S2's 3.50; E up to 20 at its own 2.20; B has no upper limit: up to 5.
        QCOMPARE(draftRows(db), (QStringList{
                                    main + u" S2 西方公司 港口路1号 管理员 草 188.50 | A 46.00 3.50 161.00"_s,
                                    main + u" S2 西方公司 港口路1号 管理员 草 188.50 | E 12.50 2.20 27.50"_s,
                                    branch + u" S1 东方公司 港口路1号 管理员 草 3.30 | B 3.00 1.10 3.30"_s,
                                }));
        QCOMPARE(stockCounts(db), stockBefore); // drafts post nothing
    }

    void nothingBelowMakesNoBill()
    {
        Reorder r;
        MX_REQUIRE_ACCOUNT_SET(r.f.set);
        build(r);
        mx::Database &db = r.f.set.db();
        // Every count becomes 100, above any lower limit set (the highest is 10), so no goods
        // qualifies.
        db.exec(u"UPDATE StockInfo SET SpCount = 100"_s);
        db.exec(u"UPDATE ZlSpInfo SET SpHi = 0"_s);
        // The count includes the four purchases made by build(), so an unchanged count means no
        // draft was added.
        const int before = db.scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt();
        const mx::Outcome o = mx::reports::createReorderBills(db, r.f.set.params(), nullptr);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, u"没有库存低于下限的商品，不需要生成采购单。"_s);
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), before);
    }

    // One refused draft keeps the others from being saved.
    void allOrNone()
    {
        Reorder r;
        MX_REQUIRE_ACCOUNT_SET(r.f.set);
        build(r);
        mx::Database &db = r.f.set.db();
        // B's price makes its line too large to compute with.
        db.exec(u"DELETE FROM CKJH_2 WHERE SpCode = 'B'"_s);
        db.exec(u"UPDATE ZlSpInfo SET SpPrice = 90000000000, SpHi = 1000 WHERE SpCode = 'B'"_s);
        const int before = db.scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt();
        const mx::Outcome o = mx::reports::createReorderBills(db, r.f.set.params(), nullptr);
        QVERIFY(!o.ok);
        QVERIFY2(o.text.contains(u"超出允许的范围"_s), qPrintable(o.text));
        // The main warehouse's draft for A and E was valid, yet it is not saved either.
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), before);
    }

    void windowOpensEachDraft()
    {
        Reorder r;
        MX_REQUIRE_ACCOUNT_SET(r.f.set);
        build(r);
        mx::TfrmShowStockWarning w(r.f.ctx);
        QVERIFY(w.load());
        QCOMPARE(w.btnReorder->text(), u"生成采购单"_s);
        QStringList opened;
        {
            mx::test::ModalStandIn standIn([&](QDialog *d) {
                auto *code = d->findChild<QLineEdit *>(u"edtCode"_s);
                opened << d->objectName() + u' ' + d->windowTitle() + u' ' + (code ? code->text() : QString());
            });
            QTest::mouseClick(w.btnReorder, Qt::LeftButton);
        }
        const QStringList codes =
            rowsOf(r.f.set.db(), u"SELECT BillCode FROM CKJH WHERE JhNote = '库存警报补货' ORDER BY CKid"_s);
        QCOMPARE(codes.size(), 2);
        const QString caption = billType(u"CKJH"_s).editCaption;
        QCOMPARE(opened, (QStringList{u"frmCKJHBill "_s + caption + u' ' + codes[0],
                                      u"frmCKJHBill "_s + caption + u' ' + codes[1]}));
        // The drafts open without any further message; only the single info box follows.
        QCOMPARE(r.f.sink.boxes.size(), 1);
        QCOMPARE(r.f.sink.boxes[0].kind, mx::MessageKind::Info);
        QVERIFY(r.f.sink.boxes[0].text.startsWith(u"已生成 2 张采购入库单草稿："_s));
    }

    // An operator who may not add purchase receipts finds the button closed.
    void purchaseRightsGovernTheButton_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::newRow("menu") << u"mmCKJH"_s;
        QTest::newRow("new") << u"btnAdd"_s;
        QTest::newRow("save") << u"btnSave"_s;
    }
    void purchaseRightsGovernTheButton()
    {
        QFETCH(QString, refused);
        Reorder r;
        MX_REQUIRE_ACCOUNT_SET(r.f.set);
        build(r);
        mx::Database &db = r.f.set.db();
        // Gives op1 every module with CanPop = 1 as the starting point, so that only the next
        // update refuses something.
        db.exec(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
                u"SELECT 'op1', MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, 1 FROM ZlFunModule"_s);
        const int purchaseKey = db.scalar(u"SELECT MainKey FROM ZlFunModule WHERE ModuleEnName = 'mmCKJH'"_s).toInt();
        // Refuses the one module named by the data row, and only if it is the purchase menu itself
        // or sits directly under it.
        db.exec(u"UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'op1' AND ModuleEnName = :n AND "
                u"(MainKey = :k OR UpKey = :k2)"_s,
                {{u":n"_s, refused}, {u":k"_s, purchaseKey}, {u":k2"_s, purchaseKey}});
        // Set before the window is made, so load() reads op1's rights.
        r.f.set.params().CurUserCode = u"op1"_s;
        mx::TfrmShowStockWarning w(r.f.ctx);
        QVERIFY(w.load());
        QVERIFY(!w.btnReorder->isEnabled());
        w.btnReorderClick(); // a path around the button meets the same gate
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM CKJH WHERE JhNote = '库存警报补货'"_s).toInt(), 0);
        // A refused call shows no message box at all.
        QVERIFY(r.f.sink.boxes.isEmpty());
    }

private:
    // First column of every row, as text.
    static QStringList rowsOf(mx::Database &db, const QString &sql)
    {
        QStringList out;
        QSqlQuery q = db.exec(sql);
        while (mx::Database::next(q))
            out << q.value(0).toString();
        return out;
    }
};

QTEST_MAIN(TestReorder)
#include "test_reorder.moc"
