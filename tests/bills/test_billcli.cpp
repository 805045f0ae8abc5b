// mxstock-cli's bill commands as a script runs them: audit, unaudit and stock against a
// throwaway account set, on both editions.
#include "core/bills/billservice.h"
#include "core/data/passwordhash.h"
#include "financefixture.h"
#include "tests/support/clirun.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;

namespace {

using mx::test::runCli;
using Run = mx::test::CliRun;

} // namespace

// Each slot builds its own account set, so no bill, stock row or user carries over between cases.
class TestBillCli : public QObject {
    Q_OBJECT
private slots:
    void auditUnauditAndStock()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const int w = addWarehouse(set.db(), u"总仓"_s);
        const auto &type = *mx::bills::findBillType(u"CKJH"_s);
        mx::bills::BillService service(set.db(), set.params());
        mx::bills::BillDraft d = draft(type, w);
        // Two lines give two stock rows after the audit. G1's 10 × 2.5 = 25 is what the stock
        // listing checks below.
        d.lines = {goodsLine(u"G1"_s, u"10"_s, u"2.5"_s), goodsLine(u"G2"_s, u"1"_s, u"0.3333"_s)};
        QVERIFY(service.saveNew(type, d).ok);

        // Exit code 0 and the success text on standard output show the audit went through the same
        // bill service as the save above.
        Run r = runCli(set, {u"audit"_s, u"CKJH"_s, d.BillCode});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, u"单据审核成功。"_s);
        // The lowercase code still reaches the same bill type. The refusal is that the bill is
        // already audited, not an unknown type. Refusals use exit code 1 with the text on standard
        // error.
        r = runCli(set, {u"audit"_s, u"ckjh"_s, d.BillCode});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"单据已经处于审核状态，不需再执行此操作。"_s);
        // An unknown bill code is refused with a text on standard error; only that text is checked
        // here.
        QCOMPARE(runCli(set, {u"audit"_s, u"CKJH"_s, u"JH.none"_s}).err, u"当前没有采购入库单据。"_s);

        r = runCli(set, {u"stock"_s, u"--warehouse"_s, QString::number(w)});
        QCOMPARE(r.code, 0);
        const QStringList lines = r.out.split(u'\n');
        // A header plus one row per goods item in the warehouse gives exactly 3 lines. The output
        // has no trailing newline, or split would give a fourth, empty entry.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], u"StockID\tCKName\tSpCode\tSpName\tSpKg\tSpDw\tSpCount\tSpCosQty\tSpMoney\tCosPrice"_s);
        QCOMPARE(lines[1].split(u'\t').mid(0, 3), (QStringList{QString::number(w), u"总仓"_s, u"G1"_s}));
        // Columns 6 onward are SpCount, SpCosQty, SpMoney and CosPrice, printed to four decimals:
        // 10, 10, 10 × 2.5 = 25 and 25 / 10 = 2.5.
        QCOMPARE(lines[1].split(u'\t').mid(6), (QStringList{u"10.0000"_s, u"10.0000"_s, u"25.0000"_s, u"2.5000"_s}));
        r = runCli(set, {u"stock"_s, u"--goods"_s, u"G2"_s});
        // Filtering by goods leaves the header and G2's row only.
        QCOMPARE(r.out.split(u'\n').size(), 2);
        // A warehouse that is not a number gives 2. In these tests, 2 follows malformed arguments
        // and 1 follows refusals.
        QCOMPARE(runCli(set, {u"stock"_s, u"--warehouse"_s, u"x"_s}).code, 2);

        r = runCli(set, {u"unaudit"_s, u"CKJH"_s, d.BillCode});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, u"单据去审成功。"_s);
        // Un-auditing takes back exactly the quantity the audit posted, so G1's count returns to
        // 0.
        QCOMPARE(stock(set.db(), w, u"G1"_s).count, m("0"));
        QCOMPARE(runCli(set, {u"unaudit"_s, u"CKJH"_s, d.BillCode}).err, u"单据已经处于未审核状态，不需再执行此操作。"_s);

        // Only stock bill type codes name a table.
        QCOMPARE(runCli(set, {u"audit"_s, u"ZlSpInfo"_s, d.BillCode}).code, 2);
        // A form-style name is refused as an argument error, like a table name that is not a bill
        // type.
        QCOMPARE(runCli(set, {u"audit"_s, u"TfrmCKJH"_s, d.BillCode}).code, 2);
        // A missing bill code is also an argument error.
        QCOMPARE(runCli(set, {u"audit"_s, u"CKJH"_s}).code, 2);
    }

    // The stock block set with the settings command holds for the command's audits too.
    void stockBlockRefusesAnAudit()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const int w = addWarehouse(set.db(), u"总仓"_s);
        const auto &type = *mx::bills::findBillType(u"SXCH"_s);
        mx::bills::BillService service(set.db(), set.params());
        mx::bills::BillDraft d = draft(type, w);
        d.lines = {goodsLine(u"G1"_s, u"2"_s, u"1"_s)};
        QVERIFY(service.saveNew(type, d).ok);
        // The setting is written by a separate command run. The audit that follows must therefore
        // read it from the account set, not from this process's parameters.
        QCOMPARE(runCli(set, {u"settings"_s, u"set"_s, u"IfZeroStock"_s, u"1"_s}).code, 0);
        const Run r = runCli(set, {u"audit"_s, u"SXCH"_s, d.BillCode});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(u"库存不足，不允许负库存：商品【G1 货品G1】在仓库【总仓】"_s), qPrintable(r.err));
        // The refused audit leaves no stock row behind and the bill unaudited. Nothing from the
        // failed posting remains.
        QCOMPARE(stock(set.db(), w, u"G1"_s).exists, false);
        QVERIFY(!service.state(type, d.BillCode).IsSH);
    }

    // Receipts, payments, income and expenses go through the same command and services.
    void financeBills_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("bankAfter");
        // Money coming in raises the bank balance by 500; money going out (rows "payment" and
        // "expense") lowers it by 500.
        QTest::newRow("receipt") << u"SXSK"_s << u"500"_s;
        QTest::newRow("payment") << u"JHFK"_s << u"-500"_s;
        QTest::newRow("income") << u"SRDJ"_s << u"500"_s;
        QTest::newRow("expense") << u"ZCDJ"_s << u"-500"_s;
    }
    void financeBills()
    {
        QFETCH(QString, code);
        QFETCH(QString, bankAfter);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const int w = addWarehouse(set.db(), u"总仓"_s);
        addPartner(set.db(), u"S01"_s, u"东方公司"_s);
        const int bank = addBank(set.db(), u"工商银行"_s);
        mx::bills::BillService service(set.db(), set.params());
        const auto &type = *mx::bills::findBillType(code);
        mx::bills::BillDraft d = settleDraft(type, bank, {});
        // Settlement types pay 500 against an audited bill of their first settle kind with 800
        // open. The other types carry one fee line of 500 instead.
        if (type.lines == mx::bills::LineModel::Settlement) {
            const auto &kind = type.settles[0];
            d.settleLines = {settleLine(auditedBill(service, set.db(), kind.table, w, u"800"_s), kind.text, u"500"_s)};
        } else {
            d.feeLines = {{0, u"房租"_s, u"500"_s, {}}};
        }
        mx::Outcome o = service.saveNew(type, d);
        QVERIFY2(o.ok, qPrintable(o.text));
        // The lowercase code checks that case-insensitive lookup holds for the finance types too.
        Run r = runCli(set, {u"audit"_s, code.toLower(), d.BillCode});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // m takes a C string, hence the Latin-1 conversion of the fetched column.
        QCOMPARE(moneyOf(set.db(), u"SELECT BankMoney FROM ZlBank"_s), m(bankAfter.toLatin1().constData()));
        QCOMPARE(runCli(set, {u"audit"_s, code, d.BillCode}).code, 1);
        r = runCli(set, {u"unaudit"_s, code, d.BillCode});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Un-auditing restores the bank balance to its starting 0.
        QCOMPARE(moneyOf(set.db(), u"SELECT BankMoney FROM ZlBank"_s), m("0"));
    }

    void rightsApply()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const int w = addWarehouse(set.db(), u"总仓"_s);
        // The operator's password is stored hashed, so the command's login with "pw" must go
        // through the same hashing.
        set.db().exec(u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState) VALUES ('op', '操作员', :p, 1)"_s,
                      {{u":p"_s, mx::password::hash(u"pw"_s)}});
        // Every function module is copied to the operator with CanPop 1, so only the update below
        // removes a right.
        set.db().exec(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
                      "SELECT 'op', MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, 1 FROM ZlFunModule"_s);
        // The operator may open the purchase receipts but not audit them.
        set.db().exec(u"UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'op' AND ModuleEnName = 'btnSh' AND UpKey IN "
                      "(SELECT MainKey FROM ZlUserModule WHERE UserCode = 'op' AND ModuleEnName = 'mmCKJH')"_s);
        const auto &type = *mx::bills::findBillType(u"CKJH"_s);
        mx::bills::BillService service(set.db(), set.params());
        mx::bills::BillDraft d = draft(type, w);
        d.lines = {goodsLine(u"G1"_s, u"1"_s, u"1"_s)};
        QVERIFY(service.saveNew(type, d).ok);
        // Running as the operator, the audit is refused with exit 1 and the bill stays unaudited.
        const Run r = runCli(set, {u"audit"_s, u"CKJH"_s, d.BillCode}, u"op"_s, u"pw"_s);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"没有分配此权限。"_s);
        QVERIFY(!service.state(type, d.BillCode).IsSH);
        // The stock listing is not blocked by the audit right.
        QCOMPARE(runCli(set, {u"stock"_s}, u"op"_s, u"pw"_s).code, 0);
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestBillCli)
#include "test_billcli.moc"
