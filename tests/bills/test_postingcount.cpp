// What a bill costs in statements: saving, reading, checking, auditing and un-auditing a
// bill of one line sends as many statements (on the server: round trips, counted at the
// latency proxy) as one of a thousand lines; a receipt settling five hundred bills as many
// as one settling one.
#include "billfixture.h"
#include "financefixture.h"
#include "statementcount.h"
#include "core/bills/billservice.h"
#include "core/bills/stockguard.h"
#include "tests/support/testaccountset.h"

#include <QtTest>
#include <map>

using namespace Qt::StringLiterals;
using namespace billtest;
using mx::bills::BillService;

namespace {

// Two warehouses, the partner S01 and a bank are made once, then the bill service is built over
// the same database and parameters; each test reuses this one fixture for every bill size.
struct Fixture {
    mx::test::TestAccountSet set;
    int w1 = 0, w2 = 0, bank = 0;
    std::unique_ptr<BillService> service;

    bool ready()
    {
        if (!set.ok())
            return false;
        // The user name set here is stored as the auditor when the service audits.
        set.params().CurUserName = u"审核员"_s;
        w1 = addWarehouse(set.db(), u"一号仓"_s);
        w2 = addWarehouse(set.db(), u"二号仓"_s);
        // S01 is the unit code that the deliveries inserted in the receipt test name.
        addPartner(set.db(), u"S01"_s, u"东方公司"_s);
        bank = addBank(set.db(), u"工商银行"_s);
        service = std::make_unique<BillService>(set.db(), set.params());
        return true;
    }
    mx::Database &db() { return set.db(); }
};

// The result of ready() is not checked here; MX_REQUIRE_ACCOUNT_SET decides whether the test goes
// on.
#define FIXTURE(f)                                                                                                     \
    Fixture f;                                                                                                         \
    f.ready();                                                                                                         \
    MX_REQUIRE_ACCOUNT_SET(f.set)

using Counts = std::map<QString, int>; // operation -> statements

// Each operation on a bill of `lines` lines of the type, counted one by one; every one of
// them must succeed.
Counts stockBillCounts(Fixture &f, const mx::bills::BillType &type, int lines, int round)
{
    // An empty map means failure: it is returned when tracing is unavailable or any step fails,
    // and callers treat it as such.
    Counts c;
    StatementCount count(f.db());
    if (!count.works())
        return c;
    mx::bills::BillDraft d = draft(type, f.w1, f.w2);
    for (int i = 1; i <= lines; ++i) {
        const QString code = u"R%1G%2"_s.arg(round).arg(i, 5, 10, QChar(u'0'));
        d.lines.push_back(type.isStockTake() ? takeLine(code, u"3"_s, u"1.5"_s)
                                             : goodsLine(code, QString::number(i % 7 + 1) + u".5"_s, u"1.25"_s));
    }
    // count.take() returns the statements sent since the previous take, so each entry holds only
    // the operation that just ran.
    auto step = [&](const QString &name, const mx::Outcome &o) {
        c[name] = count.take();
        if (!o.ok)
            qWarning() << name << o.text;
        return o.ok;
    };
    // This first take throws away whatever was sent before the save, so it is not charged to the
    // save.
    count.take();
    if (!step(u"save"_s, f.service->saveNew(type, d)))
        return {};
    mx::bills::BillDraft loaded;
    if (!step(u"load"_s, f.service->load(type, d.BillCode, &loaded)))
        return {};
    // Changing the last line's note gives the edit something to store.
    d.lines.back().SpNote = u"改"_s;
    if (!step(u"edit"_s, f.service->saveEdit(type, d)))
        return {};
    // The shortfall check returns no Outcome, so only its statement count is recorded.
    const auto shortfalls = mx::bills::stockShortfalls(f.db(), mx::bills::draftDeltas(type, d));
    c[u"stock check"_s] = count.take();
    // The audit passes the version the edit left in d, so the version guard finds the bill
    // unchanged.
    if (!step(u"audit"_s, f.service->audit(type, d.BillCode, mx::bills::AuditOrigin::EntryWindow, d.version)))
        return {};
    if (!step(u"unaudit"_s, f.service->unaudit(type, d.BillCode)))
        return {};
    return c;
}

// One row per operation, taken from the first size's keys; each row lists size → count for every
// size. at() needs every map to hold the same keys.
QString table(const std::vector<std::pair<int, Counts>> &bySize)
{
    QString out;
    for (const auto &[op, n] : bySize.front().second) {
        out += u"\n  "_s + op.leftJustified(12);
        for (const auto &[size, counts] : bySize)
            out += u"  %1 → %2"_s.arg(size, 5).arg(counts.at(op), 4);
    }
    return out;
}

// Each operation's count at every size must equal its count at the first size, so the cost does
// not grow with the number of lines.
void sameForAllSizes(const QString &what, const std::vector<std::pair<int, Counts>> &bySize)
{
    qInfo().noquote() << what << "statements by size:" << table(bySize);
    const Counts &first = bySize.front().second;
    for (const auto &[size, counts] : bySize)
        for (const auto &[op, n] : first)
            QVERIFY2(counts.at(op) == n, qPrintable(u"%1 %2: %3 statements for %4, %5 for %6"_s.arg(
                                                        what, op, QString::number(n), QString::number(bySize.front().first),
                                                        QString::number(counts.at(op)), QString::number(size))));
}

} // namespace

class TestPostingCount : public QObject {
    Q_OBJECT
private slots:
    void stockBills_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("purchase receipt") << u"CKJH"_s;
        QTest::newRow("sales delivery") << u"SXCH"_s;
        QTest::newRow("transfer") << u"CKDB"_s;
        QTest::newRow("stock-take") << u"KCPD"_s;
    }
    void stockBills()
    {
        QFETCH(QString, code);
        FIXTURE(f);
        const auto &type = billType(code);
        std::vector<std::pair<int, Counts>> bySize;
        int round = 0;
        // round goes 1, 2, 3, one value per size, so the goods codes of different sizes never
        // repeat.
        for (int lines : {1, 100, 1000}) {
            const Counts c = stockBillCounts(f, type, lines, ++round);
            // Both failure causes give an empty map, so this one message covers both.
            QVERIFY2(!c.empty(), "a step failed or the connection cannot be traced");
            bySize.emplace_back(lines, c);
        }
        sameForAllSizes(type.name, bySize);
    }

    // A receipt settling one delivery and one settling five hundred.
    void receipt()
    {
        FIXTURE(f);
        const auto &receipt = billType(u"SXSK"_s);
        // The true literal comes from the dialect, so the same insert works on both editions.
        const QString t = f.db().dialect().boolLiteral(true);
        std::vector<std::pair<int, Counts>> bySize;
        int round = 0;
        for (int bills : {1, 500}) {
            ++round;
            std::vector<mx::bills::SettleLine> lines;
            for (int i = 1; i <= bills; ++i) {
                // Codes look like SX.20240001-00003 for round 1, bill 3, so the 500 deliveries of
                // round 2 never collide with round 1's.
                const QString code = u"SX.2024%1-%2"_s.arg(round, 4, 10, QChar(u'0')).arg(i, 5, 10, QChar(u'0'));
                // Each delivery is inserted audited with 10 still owed, before the counter exists,
                // so none of these inserts is counted.
                f.db().exec(u"INSERT INTO SXCH (BillCode, dDate, UnitCode, TheUnit, CKid, BillMoney, GetedMoney, "
                            "NotGetMoney, IsSH) VALUES (:c, '2024-03-01', 'S01', '东方公司', :w, 10, 0, 10, "_s
                                + t + u')',
                            {{u":c"_s, code}, {u":w"_s, f.w1}});
                lines.push_back(settleLine(code, u"销售出货单"_s, u"2.5"_s));
            }
            mx::bills::BillDraft d = settleDraft(receipt, f.bank, lines);
            StatementCount count(f.db());
            QVERIFY(count.works());
            Counts c;
            auto step = [&](const QString &name, const mx::Outcome &o) {
                c[name] = count.take();
                QVERIFY2(o.ok, qPrintable(name + u": "_s + o.text));
            };
            count.take();
            step(u"save"_s, f.service->saveNew(receipt, d));
            mx::bills::BillDraft loaded;
            step(u"load"_s, f.service->load(receipt, d.BillCode, &loaded));
            d.settleLines.back().GetNote = u"改"_s;
            step(u"edit"_s, f.service->saveEdit(receipt, d));
            step(u"audit"_s, f.service->audit(receipt, d.BillCode, mx::bills::AuditOrigin::EntryWindow, d.version));
            // The audit settles 2.5 on the last delivery, and the unaudit below takes it back to
            // 0.
            QCOMPARE(settledOf(f.db(), u"SXCH"_s, lines.back().BusBillCode), m("2.5"));
            step(u"unaudit"_s, f.service->unaudit(receipt, d.BillCode));
            QCOMPARE(settledOf(f.db(), u"SXCH"_s, lines.back().BusBillCode), m("0"));
            bySize.emplace_back(bills, c);
        }
        sameForAllSizes(receipt.name, bySize);
    }
};

QTEST_GUILESS_MAIN(TestPostingCount)
#include "test_postingcount.moc"
