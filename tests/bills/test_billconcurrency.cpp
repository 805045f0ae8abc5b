// Several client processes auditing at the same moment, on both editions. The test
// binary starts copies of itself as the other clients ("--audit-child").
#include "core/bills/billservice.h"
#include "financefixture.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;

namespace {

// The other client: opens the account set, says "ready", waits for the start signal
// (a file appearing), audits its bills and prints one line per bill.
int runChild(const QStringList &args)
{
    // --audit-child EDITION LOCATION GOFILE TABLE CODE...
    const bool server = args.value(2) == u"929"_s;
    mx::Database db(u"child"_s);
    QString err;
    const bool opened = server ? db.openServer(mx::test::pgConfig(), args.value(3), &err)
                               : db.openFile(args.value(3), &err);
    QTextStream out(stdout);
    if (!opened) {
        out << "error " << err << Qt::endl;
        return 1;
    }
    out << "ready" << Qt::endl;
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(args.value(4)) && !deadline.hasExpired())
        QThread::msleep(1);
    mx::SysParams params;
    params.CurUserName = u"client"_s + QString::number(QCoreApplication::applicationPid());
    params.IfZeroStock = qEnvironmentVariableIntValue("MX_CHILD_IFZEROSTOCK");
    params.NoOutStock = qEnvironmentVariableIntValue("MX_CHILD_NOOUTSTOCK");
    mx::bills::BillService service(db, params);
    const mx::bills::BillType *type = mx::bills::findBillType(args.value(5));
    for (const QString &code : args.mid(6)) {
        const mx::Outcome o = service.audit(*type, code);
        out << (o.ok ? "ok " : "refused ") << code << ' ' << o.text << Qt::endl;
    }
    return 0;
}

} // namespace

class TestBillConcurrency : public QObject {
    Q_OBJECT

    // Starts one child per list of bills, releases them together, returns their output.
    QStringList auditInParallel(mx::test::TestAccountSet &set, const QString &table,
                                const std::vector<QStringList> &bills,
                                const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QTemporaryDir dir;
        const QString go = dir.filePath(u"go"_s);
        const QString location = set.edition() == mx::Edition::Server ? set.params().CurDBName
                                                                       : set.tdm().accountSetFile();
        std::vector<std::unique_ptr<QProcess>> children;
        for (const QStringList &codes : bills) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->setProcessEnvironment(env);
            p->start(QCoreApplication::applicationFilePath(),
                     QStringList{u"--audit-child"_s, QString::number(int(set.edition())), location, go, table} + codes);
            children.push_back(std::move(p));
        }
        for (auto &p : children) {
            if (!p->waitForReadyRead(30000))
                return {u"child did not start"_s};
            const QString first = QString::fromUtf8(p->readLine()).trimmed();
            if (first != u"ready"_s)
                return {first};
        }
        QFile f(go);
        f.open(QIODevice::WriteOnly);
        f.close();
        QStringList lines;
        for (auto &p : children) {
            p->waitForFinished(60000);
            lines += QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        }
        return lines;
    }

private slots:
    // Four clients audit five receipts each of the same goods into the same warehouse,
    // starting from no stock row at all: every quantity and amount counts.
    void differentBillsOfTheSameGoods()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        set.params().CurUserName = u"录入员"_s;
        const int w = addWarehouse(set.db(), u"总仓"_s);
        const auto &type = *mx::bills::findBillType(u"CKJH"_s);
        mx::bills::BillService service(set.db(), set.params());
        std::vector<QStringList> bills(4);
        Stock expected{true, {}, {}, {}};
        for (int i = 1; i <= 20; ++i) {
            mx::bills::BillDraft d = draft(type, w);
            const QString qty = QString::number(i) + u".1"_s;
            d.lines = {goodsLine(u"G1"_s, qty, u"1.3"_s), goodsLine(u"G2"_s, u"1"_s, u"1"_s)};
            QVERIFY(service.saveNew(type, d).ok);
            bills[i % 4] << d.BillCode;
            mx::Money q;
            mx::Money::parse(qty, &q);
            expected.count += q;
            expected.cosQty += q;
            expected.money += q * m("1.3");
        }
        const QStringList out = auditInParallel(set, u"CKJH"_s, bills);
        QCOMPARE(out.filter(QRegularExpression(u"^ok "_s)).size(), 20);
        QCOMPARE(stock(set.db(), w, u"G1"_s), expected);
        QCOMPARE(stock(set.db(), w, u"G2"_s), (Stock{true, m("20"), m("20"), m("20")}));
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM CKJH WHERE IsSH = TRUE"_s).toInt(), 20);
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM StockInfo"_s).toInt(), 2);
    }

    // Four clients audit the same bills in the same order at the same moment: each bill
    // is posted once, by exactly one of them.
    void sameBillPostedOnce()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const int w = addWarehouse(set.db(), u"总仓"_s);
        const auto &type = *mx::bills::findBillType(u"SXCH"_s);
        mx::bills::BillService service(set.db(), set.params());
        QStringList codes;
        for (int i = 0; i < 30; ++i) {
            mx::bills::BillDraft d = draft(type, w);
            d.lines = {goodsLine(u"G1"_s, u"7"_s, u"2"_s)};
            QVERIFY(service.saveNew(type, d).ok);
            codes << d.BillCode;
        }
        const QStringList out = auditInParallel(set, u"SXCH"_s, std::vector<QStringList>(4, codes));
        QCOMPARE(out.size(), 4 * 30);
        QCOMPARE(out.filter(QRegularExpression(u"^ok "_s)).size(), 30);
        QCOMPARE(out.filter(u"单据已经处于审核状态，不需执行此操作。"_s).size(), 3 * 30);
        for (const QString &code : codes)
            QCOMPARE(out.filter(u"ok "_s + code).size(), 1);
        QCOMPARE(stock(set.db(), w, u"G1"_s).count, m("-210"));
        QVERIFY(service.state(type, codes[0]).SHMan.startsWith(u"client"_s));
    }

    // Two clients issue the last units of one goods item at the same moment, under each
    // stock block: exactly as many issues pass as there are units, and stock ends at zero.
    void lastUnitsIssuedOnce_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("IfZeroStock") << u"MX_CHILD_IFZEROSTOCK"_s << u"不允许负库存"_s;
        QTest::newRow("NoOutStock") << u"MX_CHILD_NOOUTSTOCK"_s << u"不允许出库"_s;
    }
    void lastUnitsIssuedOnce()
    {
        QFETCH(QString, setting);
        QFETCH(QString, refusal);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const int w = addWarehouse(set.db(), u"总仓"_s);
        setStock(set.db(), w, u"G1"_s, m("5"), m("5"), m("10"));
        const auto &type = *mx::bills::findBillType(u"SXCH"_s);
        mx::bills::BillService service(set.db(), set.params());
        std::vector<QStringList> bills(2);
        for (int i = 0; i < 12; ++i) {
            mx::bills::BillDraft d = draft(type, w);
            d.lines = {goodsLine(u"G1"_s, u"1"_s, u"3"_s)};
            QVERIFY(service.saveNew(type, d).ok);
            bills[i % 2] << d.BillCode;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(setting, u"1"_s);
        const QStringList out = auditInParallel(set, u"SXCH"_s, bills, env);
        QCOMPARE(out.size(), 12);
        QCOMPARE(out.filter(QRegularExpression(u"^ok "_s)).size(), 5);
        QCOMPARE(out.filter(refusal).size(), 7);
        QCOMPARE(stock(set.db(), w, u"G1"_s).count, m("0"));
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM SXCH WHERE IsSH = TRUE"_s).toInt(), 5);
    }

    // Four clients audit the same two receipts, drafted over the same open amount of one
    // delivery: one of them posts once, the other is refused, the balances count it once.
    void sameReceiptPostedOnceAndNoOverSettlement()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const int w = addWarehouse(set.db(), u"总仓"_s);
        addPartner(set.db(), u"S01"_s, u"东方公司"_s);
        const int bank = addBank(set.db(), u"工商银行"_s);
        mx::bills::BillService service(set.db(), set.params());
        const auto &type = *mx::bills::findBillType(u"SXSK"_s);
        const QString delivery = auditedBill(service, set.db(), u"SXCH"_s, w, u"1000"_s);
        QStringList codes;
        for (int i = 0; i < 2; ++i) {
            mx::bills::BillDraft d = settleDraft(type, bank, {settleLine(delivery, u"销售出货单"_s, u"700"_s)});
            QVERIFY(service.saveNew(type, d).ok);
            codes << d.BillCode;
        }
        const QStringList out = auditInParallel(set, u"SXSK"_s, std::vector<QStringList>(4, codes));
        QCOMPARE(out.size(), 4 * 2);
        QCOMPARE(out.filter(QRegularExpression(u"^ok "_s)).size(), 1);
        QCOMPARE(out.filter(u"超过其未结金额"_s).size(), 4);
        QCOMPARE(settledOf(set.db(), u"SXCH"_s, delivery), m("700"));
        QCOMPARE(moneyOf(set.db(), u"SELECT BankMoney FROM ZlBank"_s), m("700"));
        QCOMPARE(moneyOf(set.db(), u"SELECT YsMoney FROM ZlCustom"_s), m("-700"));
    }

    // Four clients audit twenty receipts through one bank account at once: the bank and
    // the partner balance are the sums.
    void severalReceiptsOnOneBank()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const int w = addWarehouse(set.db(), u"总仓"_s);
        addPartner(set.db(), u"S01"_s, u"东方公司"_s);
        const int bank = addBank(set.db(), u"工商银行"_s);
        mx::bills::BillService service(set.db(), set.params());
        const auto &type = *mx::bills::findBillType(u"SXSK"_s);
        std::vector<QStringList> bills(4);
        QStringList deliveries;
        for (int i = 0; i < 20; ++i) {
            deliveries << auditedBill(service, set.db(), u"SXCH"_s, w, u"10.55"_s);
            mx::bills::BillDraft d =
                settleDraft(type, bank, {settleLine(deliveries.last(), u"销售出货单"_s, u"10.55"_s)});
            QVERIFY(service.saveNew(type, d).ok);
            bills[i % 4] << d.BillCode;
        }
        const QStringList out = auditInParallel(set, u"SXSK"_s, bills);
        QCOMPARE(out.filter(QRegularExpression(u"^ok "_s)).size(), 20);
        QCOMPARE(moneyOf(set.db(), u"SELECT BankMoney FROM ZlBank"_s), m("211"));
        QCOMPARE(moneyOf(set.db(), u"SELECT YsMoney FROM ZlCustom"_s), m("-211"));
        for (const QString &code : deliveries)
            QCOMPARE(settledOf(set.db(), u"SXCH"_s, code), m("10.55"));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == u"--audit-child"_s)
        return runChild(app.arguments());
    TestBillConcurrency t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_billconcurrency.moc"
