// Receipts, payments, income and expenses on both editions: the postings of their audits
// and un-audits, the refusals that keep balances sound, and the settled stock bills.
#include "financefixture.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;
using mx::bills::BillService;
using mx::bills::findBillType;

namespace {

// A partner S01, a bank account, and the service on the account set.
struct Fixture {
    mx::test::TestAccountSet set;
    int w = 0, bank = 0;
    // Built last in ready(), on the same database and parameters, so it sees the user name set
    // just before it.
    std::unique_ptr<BillService> service;

    // Returns false with nothing seeded when the account set did not open; otherwise it seeds one
    // warehouse, goods G1, partners S01 and S02 and one bank, and S02 exists only so tests can
    // name a bill of another partner.
    bool ready()
    {
        if (!set.ok())
            return false;
        set.params().CurUserName = u"审核员"_s;
        w = addWarehouse(set.db(), u"总仓"_s);
        addGoods(set.db(), u"G1"_s, u"螺丝"_s);
        addPartner(set.db(), u"S01"_s, u"东方公司"_s);
        addPartner(set.db(), u"S02"_s, u"西方公司"_s);
        bank = addBank(set.db(), u"工商银行"_s);
        service = std::make_unique<BillService>(set.db(), set.params());
        return true;
    }
    mx::Database &db() { return set.db(); }
    // Balance of the seeded bank account, read by its id; the tests expect 0 here before any
    // finance audit and after each un-audit.
    mx::Money bankMoney() { return moneyOf(db(), u"SELECT BankMoney FROM ZlBank WHERE iID = :i"_s, {{u":i"_s, bank}}); }
    mx::Money balance(const QString &col)
    {
        // col is spliced into the SQL as a column name, so it must be a ZlCustom column such as
        // YsMoney or YfMoney; only partner S01 is read.
        return moneyOf(db(), u"SELECT "_s + col + u" FROM ZlCustom WHERE CusCode = 'S01'"_s);
    }
};

// The result of ready() is not checked here; MX_REQUIRE_ACCOUNT_SET on the set decides whether the
// test goes on.
#define FIXTURE(f)                                                                                                     \
    Fixture f;                                                                                                         \
    f.ready();                                                                                                         \
    MX_REQUIRE_ACCOUNT_SET(f.set)

const mx::bills::BillType &type(const QString &code)
{
    // Precondition: code must be one that findBillType knows, since its result is dereferenced
    // without a check.
    return *findBillType(code);
}

} // namespace

class TestFinance : public QObject {
    Q_OBJECT
private slots:
    void typesAreRowsOfTheTable()
    {
        // The table holds exactly 15 bill types, and each of the four finance types must have a
        // bank sign and a bank-missing text.
        QCOMPARE(mx::bills::billTypes().size(), std::size_t(15));
        for (const char *code : {"SXSK", "JHFK", "SRDJ", "ZCDJ"}) {
            const auto *t = findBillType(QString::fromLatin1(code));
            QVERIFY2(t && t->isFinance() && t->bankSign != 0 && !t->msg.bankMissing.isEmpty(), code);
        }
        // findBillType also accepts a window class name, which here resolves to the payment type.
        QCOMPARE(findBillType(u"TfrmJHFKBill"_s)->rightsKey, u"mmCKFK"_s);
        // The kind of a settled bill is chosen from its code, and a code starting with ST. maps to
        // the return table SXTH.
        QCOMPARE(findBillType(u"SXSK"_s)->settledKind(u"ST.20240101-00001"_s)->table, u"SXTH"_s);
    }

    // A delivery of 1000.00 with 300.00 settled and a return of -200.00: a receipt of
    // 700.00 and -200.00 totals 500.00 and posts, and its un-audit restores, each figure.
    void settlementPostsAndReverses_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("bankMoved");
        // Receipts move YsMoney and add 500 to the bank; payments move YfMoney and take 500 out,
        // so bankMoved carries the sign.
        QTest::newRow("receipt") << u"SXSK"_s << u"SXCH"_s << u"SXTH"_s << u"YsMoney"_s << u"500"_s;
        QTest::newRow("payment") << u"JHFK"_s << u"CKJH"_s << u"CKTH"_s << u"YfMoney"_s << u"-500"_s;
    }
    void settlementPostsAndReverses()
    {
        QFETCH(QString, code);
        QFETCH(QString, sale);
        QFETCH(QString, back);
        QFETCH(QString, balance);
        QFETCH(QString, bankMoved);
        FIXTURE(f);
        const auto &t = type(code);
        const QString delivery = auditedBill(*f.service, f.db(), sale, f.w, u"1000"_s, u"300"_s);
        const QString ret = auditedBill(*f.service, f.db(), back, f.w, u"200"_s);
        QVERIFY(!delivery.isEmpty() && !ret.isEmpty());
        // settles[0] and settles[1] give the kind texts for the sale and the return, in the same
        // order as sale and back above.
        mx::bills::BillDraft d = settleDraft(
            t, f.bank,
            {settleLine(delivery, t.settles[0].text, u"700"_s), settleLine(ret, t.settles[1].text, u"-200"_s)});
        mx::Outcome o = f.service->saveNew(t, d);
        QVERIFY2(o.ok, qPrintable(o.text));
        // The header total is the sum of the lines: 700 + (-200) = 500.
        QCOMPARE(f.service->state(t, d.BillCode).BillMoney, m("500"));

        o = f.service->audit(t, d.BillCode);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(o.text, u"单据审核已成功。"_s);
        // Delivery: 300 settled before plus 700 gives 1000, fully settled; return: 0 plus the 200
        // of its -200 line.
        QCOMPARE(settledOf(f.db(), sale, delivery), m("1000"));
        QCOMPARE(settledOf(f.db(), back, ret), m("200"));
        // Both rows expect the partner balance to end at -500, whichever of the two columns is
        // read.
        QCOMPARE(f.balance(balance), m("-500"));
        QCOMPARE(f.bankMoney(), m(bankMoved.toLatin1().constData()));

        o = f.service->unaudit(t, d.BillCode);
        QVERIFY2(o.ok, qPrintable(o.text));
        // Un-audit takes back exactly what the audit added: 300 and 0 again, with the balance and
        // the bank at 0.
        QCOMPARE(settledOf(f.db(), sale, delivery), m("300"));
        QCOMPARE(settledOf(f.db(), back, ret), m("0"));
        QCOMPARE(f.balance(balance), m("0"));
        QCOMPARE(f.bankMoney(), m("0"));
    }

    // A settled delivery keeps its audit while a receipt names it; once the receipt is
    // un-audited and deleted, the delivery can be un-audited.
    void settledDeliveryKeepsItsAudit()
    {
        FIXTURE(f);
        const auto &t = type(u"SXSK"_s);
        const QString delivery = auditedBill(*f.service, f.db(), u"SXCH"_s, f.w, u"1000"_s);
        mx::bills::BillDraft d = settleDraft(t, f.bank, {settleLine(delivery, u"销售出货单"_s, u"400"_s)});
        QVERIFY(f.service->saveNew(t, d).ok);
        QVERIFY(f.service->audit(t, d.BillCode).ok);
        // While an audited receipt names the delivery, un-auditing the delivery is refused with
        // this exact text.
        const mx::Outcome refused = f.service->unaudit(type(u"SXCH"_s), delivery);
        QVERIFY(!refused.ok);
        QCOMPARE(refused.text, u"单据去审失败，已有收款记录，不能去审。"_s);
        QVERIFY(!f.service->remove(t, d.BillCode).ok); // audited
        QVERIFY(f.service->unaudit(t, d.BillCode).ok);
        // An un-audited receipt still blocks it, because its stored lines name the delivery; only
        // removing the receipt frees it.
        QVERIFY(!f.service->unaudit(type(u"SXCH"_s), delivery).ok); // its lines still name it
        QVERIFY(f.service->remove(t, d.BillCode).ok);
        QVERIFY(f.service->unaudit(type(u"SXCH"_s), delivery).ok);
    }

    // Every refused audit changes nothing: the receipt stays provisional, the delivery,
    // the partner and the bank keep their figures.
    void refusedAuditChangesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        // Each row gives the fault to inject after the receipt is saved, and a text the audit's
        // refusal must contain.
        QTest::newRow("beyond the open amount") << u"over"_s << u"超过其未结金额"_s;
        QTest::newRow("missing bank") << u"bank"_s << u"银行帐户【"_s;
        QTest::newRow("missing partner") << u"partner"_s << u"往来单位【S01】不存在"_s;
        QTest::newRow("foreign bill") << u"foreign"_s << u"不属于往来单位【S01】"_s;
        QTest::newRow("unaudited bill") << u"unaudited"_s << u"尚未审核"_s;
        QTest::newRow("missing bill") << u"gone"_s << u"不存在"_s;
    }
    void refusedAuditChangesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, text);
        FIXTURE(f);
        const auto &t = type(u"SXSK"_s);
        const QString delivery = auditedBill(*f.service, f.db(), u"SXCH"_s, f.w, u"1000"_s, u"300"_s);
        mx::bills::BillDraft d = settleDraft(t, f.bank, {settleLine(delivery, u"销售出货单"_s, u"700"_s)});
        QVERIFY(f.service->saveNew(t, d).ok);
        const QVariantMap c{{u":c"_s, delivery}};
        if (fault == u"over"_s) {
            // A second draft over the same open amount, audited first.
            mx::bills::BillDraft first = settleDraft(t, f.bank, {settleLine(delivery, u"销售出货单"_s, u"700"_s)});
            QVERIFY(f.service->saveNew(t, first).ok);
            QVERIFY(f.service->audit(t, first.BillCode).ok);
        } else if (fault == u"bank"_s) {
            f.db().exec(u"DELETE FROM ZlBank"_s);
        } else if (fault == u"partner"_s) {
            f.db().exec(u"DELETE FROM ZlCustom WHERE CusCode = 'S01'"_s);
        } else if (fault == u"foreign"_s) {
            f.db().exec(u"UPDATE SXCH SET UnitCode = 'S02' WHERE BillCode = :c"_s, c);
        } else if (fault == u"unaudited"_s) {
            // The literal comes from the dialect so the same statement runs on either edition.
            f.db().exec(u"UPDATE SXCH SET IsSH = "_s + f.db().dialect().boolLiteral(false) + u" WHERE BillCode = :c"_s,
                        c);
        } else {
            f.db().exec(u"DELETE FROM SXCH WHERE BillCode = :c"_s, c);
        }
        // The figures are read after the fault is injected, so the comparison covers only what the
        // audit itself might change.
        const mx::Money settled = settledOf(f.db(), u"SXCH"_s, delivery);
        const mx::Money bank = f.bankMoney(), ys = f.balance(u"YsMoney"_s);
        const mx::Outcome o = f.service->audit(t, d.BillCode);
        QVERIFY(!o.ok);
        QVERIFY2(o.text.contains(text), qPrintable(o.text));
        QVERIFY(!f.service->state(t, d.BillCode).IsSH);
        QCOMPARE(settledOf(f.db(), u"SXCH"_s, delivery), settled);
        QCOMPARE(f.bankMoney(), bank);
        QCOMPARE(f.balance(u"YsMoney"_s), ys);
    }

    // Save refuses a business bill of another partner and one that does not exist.
    void saveChecksThePartnersBills()
    {
        FIXTURE(f);
        const auto &t = type(u"SXSK"_s);
        const QString delivery = auditedBill(*f.service, f.db(), u"SXCH"_s, f.w, u"1000"_s);
        mx::bills::BillDraft d = settleDraft(t, f.bank, {settleLine(delivery, u"销售出货单"_s, u"700"_s)});
        // The partner text carries the code before the ')', and the refusal names S02, the partner
        // the delivery does not belong to.
        d.partner = u"S02)西方公司"_s;
        mx::Outcome o = f.service->saveNew(t, d);
        QVERIFY(!o.ok);
        QVERIFY2(o.text.contains(u"不属于往来单位【S02】"_s), qPrintable(o.text));
        d = settleDraft(t, f.bank, {settleLine(u"SX.none"_s, u"销售出货单"_s, u"700"_s)});
        QVERIFY(!f.service->saveNew(t, d).ok);
        // With ThisGet emptied, the incomplete-line text is what comes back; the count below shows
        // none of the three saves left an SXSK row.
        d.settleLines[0].ThisGet.clear();
        QCOMPARE(f.service->saveNew(t, d).text, u"表格中的业务单据信息填写不完整。"_s);
        QCOMPARE(f.db().scalar(u"SELECT COUNT(*) FROM SXSK"_s).toInt(), 0);
    }

    // Income adds its total to the bank, expenses subtract it; un-audit restores.
    void feeBillsMoveTheBank_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("moved");
        QTest::newRow("income") << u"SRDJ"_s << u"300"_s;
        QTest::newRow("expense") << u"ZCDJ"_s << u"-300"_s;
    }
    void feeBillsMoveTheBank()
    {
        QFETCH(QString, code);
        QFETCH(QString, moved);
        FIXTURE(f);
        const auto &t = type(code);
        mx::bills::BillDraft d;
        d.BillCode = u"x"_s;
        d.person = u"张三"_s;
        d.bank = bankText(f.bank);
        // These lines sum to 500 - 600 = -100, which save refuses with the amount text; changing
        // -600 to -200 below makes a total of 300.
        d.feeLines = {{0, u"房租"_s, u"500"_s, {}}, {0, u"水电"_s, u"-600"_s, {}}};
        QCOMPARE(f.service->saveNew(t, d).text, u"本次发生的单据金额为0,请您认真填写好商品的单价或数量。"_s);
        d.bank.clear();
        d.feeLines[1].FeeMoney = u"-200"_s;
        // With the total valid, an empty bank field gives the type's own bankMissing text.
        QCOMPARE(f.service->saveNew(t, d).text, t.msg.bankMissing);
        d.bank = bankText(f.bank);
        QVERIFY(f.service->saveNew(t, d).ok);
        QCOMPARE(f.service->state(t, d.BillCode).BillMoney, m("300"));
        // Audited as from the entry window; the bank then moves by +300 for income or -300 for
        // expense.
        const mx::Outcome o = f.service->audit(t, d.BillCode, mx::bills::AuditOrigin::EntryWindow);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(f.bankMoney(), m(moved.toLatin1().constData()));
        QVERIFY(f.service->unaudit(t, d.BillCode).ok);
        QCOMPARE(f.bankMoney(), m("0"));
    }

    // An edit stores every line, also the ones added since the last save, and the header
    // total is the sum of what is stored.
    void editStoresEveryLine()
    {
        FIXTURE(f);
        const auto &t = type(u"SRDJ"_s);
        mx::bills::BillDraft d;
        d.BillCode = u"x"_s;
        d.person = u"张三"_s;
        d.bank = bankText(f.bank);
        d.feeLines = {{0, u"房租"_s, u"100"_s, {}}};
        QVERIFY(f.service->saveNew(t, d).ok);
        mx::bills::BillDraft loaded;
        QVERIFY(f.service->load(t, d.BillCode, &loaded).ok);
        QCOMPARE(loaded.bank, bankText(f.bank));
        QCOMPARE(int(loaded.feeLines.size()), 1);
        loaded.feeLines.push_back({0, u"水电"_s, u"50.5"_s, u"三月"_s});
        QVERIFY(f.service->saveEdit(t, loaded).ok);
        QVERIFY(f.service->load(t, d.BillCode, &loaded).ok);
        QCOMPARE(int(loaded.feeLines.size()), 2);
        QCOMPARE(loaded.feeLines[1].SH, 2);
        QCOMPARE(loaded.feeLines[1].FeeNote, u"三月"_s);
        // 100 + 50.5 = 150.5: the header total matches both stored lines, the new one included.
        QCOMPARE(f.service->state(t, d.BillCode).BillMoney, m("150.5"));
    }
};

// Runs each slot, data rows included, under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestFinance)
#include "test_finance.moc"
