// The finance reports on both editions against a fixture stored through the bill service:
// the receipt, income and expense line reports, the bank movements and balances, and the
// partner statements with their running balance, checked row by row and in their sums by
// plain arithmetic over the fixture, and against the balances the audits posted.
#include "core/data/passwordhash.h"
#include "core/reports/bankreports.h"
#include "core/reports/partnerstatement.h"
#include "core/reports/reportquery.h"
#include "tests/reports/financereportfixture.h"
#include "tests/support/clirun.h"
#include "tests/support/sourcedir.h"

#include <QtTest>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace financetest;
using mx::Money;
using mx::reports::BillState;

namespace {

// 2024 is a leap year, so Feb29 is February's last day. Ever and Never bound every date the
// fixture uses.
const QDate Jan1(2024, 1, 1), Jan31(2024, 1, 31), Feb1(2024, 2, 1), Feb29(2024, 2, 29);
const QDate Ever(2000, 1, 1), Never(2030, 12, 31);

// A report row reduced to bill code and amount. Whole vectors of these are compared, so both order
// and values must match.
struct Row {
    QString code;
    Money amount;
    bool operator==(const Row &o) const { return code == o.code && amount == o.amount; }
};

// Renders rows as "code=amount" joined by commas, for failure messages.
QString describe(const std::vector<Row> &rows)
{
    QStringList s;
    for (const auto &r : rows)
        s << r.code + u'=' + r.amount.toPlainString();
    return s.join(u", "_s);
}

// All accepts every entry. Otherwise the entry's audited flag must match whether the state is
// Audited, so Unaudited picks only provisional entries.
bool inState(const Entry &e, BillState s)
{
    return s == BillState::All || e.audited == (s == BillState::Audited);
}

// Entries of `table` in the period and state, in the reports' order (date, then code).
std::vector<const Entry *> picked(const Fixture &f, const QString &table, const QDate &from, const QDate &to,
                                  BillState state)
{
    // Walks entries() and keeps those of the table within the period and state. f is used only to
    // map entry keys to the stored bill codes.
    std::vector<const Entry *> v;
    for (const auto &e : entries())
        if (e.table == table && inPeriod(e.when, from, to) && inState(e, state))
            v.push_back(&e);
    // Entries at the same time are ordered by stored bill code, which is the reports' tie order.
    std::stable_sort(v.begin(), v.end(), [&](const Entry *a, const Entry *b) {
        return a->when != b->when ? a->when < b->when : f.code.at(a->key) < f.code.at(b->key);
    });
    return v;
}

// Finds both columns by field name and reads them from every row, with the amount as Money.
std::vector<Row> columnRows(const mx::reports::ReportResult &r, const QString &codeField, const QString &amountField)
{
    const int c = int(r.fields.indexOf(codeField)), a = int(r.fields.indexOf(amountField));
    std::vector<Row> out;
    for (const auto &row : r.rows)
        out.push_back({row[c].toString(), row[a].value<Money>()});
    return out;
}

// An empty footer cell comes back as -1 units. A missing total therefore shows as a distinct
// non-zero value rather than passing as zero.
Money footer(const mx::reports::ReportResult &r, const QString &field)
{
    return r.footer[size_t(r.fields.indexOf(field))].value_or(Money::fromUnits(-1));
}

} // namespace

// Every case reads the one fixture built in initTestCase, except bankBalances and commandLine,
// which add and remove rows of their own.
class TestFinanceReports : public QObject {
    Q_OBJECT
    // The reports only read: every case runs on the one stored fixture.
    std::unique_ptr<Fixture> m_f;

private slots:
    void initTestCase()
    {
        m_f = std::make_unique<Fixture>();
        // build() signals failure through its return value. Its text in error is shown by the
        // QVERIFY2 below.
        const bool built = m_f->build();
        MX_REQUIRE_ACCOUNT_SET(m_f->set);
        QVERIFY2(built, qPrintable(m_f->error));
    }

    // The three line reports are rows of the report table with their own texts.
    void lineReportsAreRows()
    {
        // Checks the registry entry of the receipts line report: caption, rights key, bill type to
        // view, empty and error texts, and that a state change refreshes at once.
        const auto *sk = mx::reports::findReport(u"TfrmSXSKDetail"_s);
        QVERIFY(sk);
        QCOMPARE(sk->caption, u"销售收款单明细"_s);
        QCOMPARE(sk->rightsKey(), u"mmSXSKDetail"_s);
        QCOMPARE(sk->viewBillType, u"SXSK"_s);
        QCOMPARE(sk->viewEmptyText, u"当前没有销售收款明细报表。"_s);
        QCOMPARE(sk->errorPrefix, u"生成销售收款明细报表出错,请重试："_s);
        QVERIFY(sk->stateRefreshesAtOnce);
        QCOMPARE(mx::reports::findReport(u"支出单据明细报表"_s)->viewEmptyText, u"当前支出单据明细报表。"_s);
        QCOMPARE(mx::reports::findReport(u"TfrmSRDJDetail"_s)->errorKind, mx::MessageKind::Error);
        // The expenses report still has a BankID column, but it is hidden.
        QVERIFY(mx::reports::findReport(u"TfrmZCDJDetail"_s)
                    ->columns[size_t(mx::reports::findReport(u"TfrmZCDJDetail"_s)->columnIndex(u"BankID"_s))]
                    .hidden);
    }

    // state travels as int because the column type is int. An empty filterKey means no filter.
    void lineReports_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("filterKey");
        QTest::addColumn<QString>("filterValue");
        const int audited = int(BillState::Audited), unaudited = int(BillState::Unaudited), all = int(BillState::All);
        QTest::newRow("receipts") << u"TfrmSXSKDetail"_s << audited << QString() << QString();
        QTest::newRow("receipts all") << u"TfrmSXSKDetail"_s << all << QString() << QString();
        QTest::newRow("receipts provisional") << u"TfrmSXSKDetail"_s << unaudited << QString() << QString();
        // A UnitCode filter value has the form "code)name". The next row's value has no ')' and is
        // expected to match no bill.
        QTest::newRow("receipts of C02") << u"TfrmSXSKDetail"_s << all << u"UnitCode"_s << u"C02)南方商行"_s;
        QTest::newRow("receipts of a name without code") << u"TfrmSXSKDetail"_s << all << u"UnitCode"_s << u"C02"_s;
        QTest::newRow("receipts by 李四") << u"TfrmSXSKDetail"_s << all << u"SKMan"_s << u"李四"_s;
        QTest::newRow("income") << u"TfrmSRDJDetail"_s << audited << QString() << QString();
        QTest::newRow("income all") << u"TfrmSRDJDetail"_s << all << QString() << QString();
        QTest::newRow("income of 利息") << u"TfrmSRDJDetail"_s << all << u"FeeName"_s << u"利息"_s;
        QTest::newRow("expenses") << u"TfrmZCDJDetail"_s << audited << QString() << QString();
        QTest::newRow("expenses by 李四") << u"TfrmZCDJDetail"_s << audited << u"ZCMan"_s << u"李四"_s;
        QTest::newRow("expenses of 房租") << u"TfrmZCDJDetail"_s << audited << u"FeeName"_s << u"房租"_s;
    }
    // January with its last second, not February's first: the lines by plain arithmetic.
    void lineReports()
    {
        QFETCH(QString, report);
        QFETCH(int, state);
        QFETCH(QString, filterKey);
        QFETCH(QString, filterValue);
        Fixture &f = *m_f;
        const auto &def = *mx::reports::findReport(report);
        // Period is January only, in the fetched state, and both trailing members are left empty.
        mx::reports::ReportQuery q{Jan1, Jan31, BillState(state), {}, {}};
        if (!filterKey.isEmpty())
            q.filters.insert(filterKey, filterValue);
        mx::reports::ReportResult r;
        const mx::Outcome o = mx::reports::runReport(f.db(), def, q, &r);
        QVERIFY2(o.ok, qPrintable(o.text));

        std::vector<Row> expected;
        Money sum;
        for (const Entry *e : picked(f, def.billTable, Jan1, Jan31, BillState(state))) {
            // Keeps an entry only when the value contains ')' and begins with the entry's partner
            // code, so "C02" alone expects an empty report.
            if (filterKey == u"UnitCode"_s && (!filterValue.contains(u')') || !filterValue.startsWith(e->partner)))
                continue;
            // Any key ending in "Man" filters on the handler.
            if (filterKey.endsWith(u"Man"_s) && e->man != filterValue)
                continue;
            if (filterKey == u"FeeName"_s && e->fee != filterValue)
                continue;
            // A bill without settlements gives one row with its own amount. A bill with
            // settlements gives one row per settlement, all under the bill's code.
            if (e->settles.empty()) {
                expected.push_back({f.code.at(e->key), m(e->amount)});
                sum += m(e->amount);
            }
            for (const auto &s : e->settles) {
                expected.push_back({f.code.at(e->key), m(s.amount)});
                sum += m(s.amount);
            }
        }
        // Receipts report their amount in ThisGet; income and expense reports in FeeMoney.
        const QString amount = def.billTable == u"SXSK"_s ? u"ThisGet"_s : u"FeeMoney"_s;
        const auto got = columnRows(r, u"BillCode"_s, amount);
        QVERIFY2(got == expected, qPrintable(describe(got) + u" / "_s + describe(expected)));
        // The footer must equal the sum of exactly the rows expected.
        QCOMPARE(footer(r, amount), sum);
    }

    void bankDetail_data()
    {
        QTest::addColumn<int>("bank"); // 0 all, 1, 2, -1 a text without a key
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("January, all accounts") << 0 << Jan1 << Jan31;
        QTest::newRow("January, account 1") << 1 << Jan1 << Jan31;
        QTest::newRow("January, account 2") << 2 << Jan1 << Jan31;
        QTest::newRow("February, all accounts") << 0 << Feb1 << Feb29;
        QTest::newRow("no key") << -1 << Jan1 << Jan31;
        QTest::newRow("start after end") << 0 << Jan31 << Jan1;
    }
    // Every audited income, expense, receipt and payment in the period, signed as its
    // audit moved the bank; provisional bills never.
    void bankDetail()
    {
        QFETCH(int, bank);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        Fixture &f = *m_f;
        // No account is set, so every account is reported.
        mx::reports::BankDetailQuery q{from, to, std::nullopt};
        // The account key is parsed from text in the form "id)bank)card". The negative case passes
        // text with no leading key, and for it the report is expected to be empty.
        if (bank > 0)
            q.bank = mx::reports::bankKeyOf(QString::number(f.bank[bank]) + u")工商银行)6222"_s);
        else if (bank < 0)
            q.bank = mx::reports::bankKeyOf(u"工商银行"_s);
        mx::reports::ReportResult r;
        const mx::Outcome o = mx::reports::runBankDetail(f.db(), q, &r);
        QVERIFY2(o.ok, qPrintable(o.text));

        // Maps each table to the kind text the report shows. The map iterates in table order, so
        // the moves are re-sorted below.
        static const std::map<QString, QString> kinds{{u"SRDJ"_s, u"日常收入"_s},
                                                      {u"ZCDJ"_s, u"日常支出"_s},
                                                      {u"SXSK"_s, u"销售收入"_s},
                                                      {u"JHFK"_s, u"采购支出"_s}};
        std::vector<const Entry *> moves;
        for (const auto &[table, kind] : kinds)
            for (const Entry *e : picked(f, table, from, to, BillState::Audited))
                if (bank == 0 || e->bank == bank)
                    moves.push_back(e);
        // A text without a key must select nothing, so no rows are expected.
        if (bank < 0)
            moves.clear();
        // Moves were gathered table by table, so they are re-sorted by time and then code to match
        // the report.
        std::stable_sort(moves.begin(), moves.end(), [&](const Entry *a, const Entry *b) {
            return a->when != b->when ? a->when < b->when : f.code.at(a->key) < f.code.at(b->key);
        });
        std::vector<Row> expected;
        Money sum;
        for (const Entry *e : moves) {
            // Each amount is signed by bankMoved, the way its audit moved the bank.
            expected.push_back({f.code.at(e->key), f.bankMoved(*e)});
            sum += f.bankMoved(*e);
        }
        const auto got = columnRows(r, u"BillCode"_s, u"Amount"_s);
        QVERIFY2(got == expected, qPrintable(describe(got) + u" / "_s + describe(expected)));
        QCOMPARE(footer(r, u"Amount"_s), sum);
        // Columns are code, date, kind and stored account id.
        for (const auto &row : r.rows) {
            const Entry *e = f.byCode(row[0].toString());
            // Dates repeat from row to row and change between them: each row has its own.
            QCOMPARE(row[1].toDateTime(), e->when);
            QCOMPARE(row[2].toString(), kinds.at(e->table));
            // The report shows the stored account id f.bank[...], not the fixture's index 1 or 2.
            QCOMPARE(row[3].toInt(), f.bank[e->bank]);
        }
    }

    // Each account's balance is its opening money plus what the audits moved, and the
    // whole history of the movement list adds up to the same.
    void bankBalances()
    {
        Fixture &f = *m_f;
        mx::reports::ReportResult balances;
        QVERIFY(mx::reports::runBankBalances(f.db(), &balances).ok);
        // Exactly the fixture's two accounts, in the order account 1, account 2.
        QCOMPARE(balances.rowCount(), 2);
        Money total;
        for (int b = 1; b <= 2; ++b) {
            Money moved;
            for (const auto &e : entries())
                if (e.audited && e.bank == b)
                    moved += f.bankMoved(e);
            // Account 1 opens with 1000 and account 2 with nothing.
            const Money init = b == 1 ? m("1000") : Money();
            const QVariantList &row = balances.rows[b - 1];
            QCOMPARE(row[0].toInt(), f.bank[b]);
            // BankMoney holds only what the audits moved; BMoney adds the opening money to it.
            QCOMPARE(row[balances.fields.indexOf(u"BankMoney"_s)].value<Money>(), moved);
            QCOMPARE(row[balances.fields.indexOf(u"BMoney"_s)].value<Money>(), init + moved);
            total += init + moved;

            mx::reports::ReportResult history;
            // The whole-history movement list of the account must total the same as its moved
            // balance.
            QVERIFY(mx::reports::runBankDetail(f.db(), {Ever, Never, f.bank[b]}, &history).ok);
            QCOMPARE(footer(history, u"Amount"_s), moved);
        }
        QCOMPARE(footer(balances, u"BMoney"_s), total);

        // An account without opening money still has its balance.
        f.db().exec(
            u"INSERT INTO ZlBank (BankName, BankCode, BankMoney, BankInitMoney) VALUES ('现金', '', 5, NULL)"_s);
        mx::reports::ReportResult more;
        QVERIFY(mx::reports::runBankBalances(f.db(), &more).ok);
        f.db().exec(u"DELETE FROM ZlBank WHERE BankName = '现金'"_s);
        QCOMPARE(more.rowCount(), 3);
        // The new account is the third row and its balance is just its 5.
        QCOMPARE(more.rows[2][more.fields.indexOf(u"BMoney"_s)].value<Money>(), m("5"));
        QCOMPARE(footer(more, u"BMoney"_s), total + m("5"));
    }

    void statement_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // Four window and partner pairs, each over January, February and all time: twelve rows.
        for (const auto &[w, p] : {std::pair{u"TfrmYSCount"_s, u"C01"_s}, std::pair{u"TfrmYSCount"_s, u"C02"_s},
                                   std::pair{u"TfrmYFCount"_s, u"S01"_s}, std::pair{u"TfrmYFCount"_s, u"S02"_s}}) {
            QTest::newRow(qPrintable(p + u" January"_s)) << w << p << Jan1 << Jan31;
            QTest::newRow(qPrintable(p + u" February"_s)) << w << p << Feb1 << Feb29;
            QTest::newRow(qPrintable(p + u" ever"_s)) << w << p << Ever << Never;
        }
    }
    // Opening balance from everything before the period, the period's audited bills and
    // settlements in date order (bills before the settlements of their day) each with the
    // balance after it, and the closing balance.
    void statement()
    {
        QFETCH(QString, window);
        QFETCH(QString, partner);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        Fixture &f = *m_f;
        const auto &def = *mx::reports::findStatement(window);
        mx::reports::StatementResult r;
        const mx::Outcome o =
            mx::reports::runStatement(f.db(), def, {from, to, partner + u')' + partnerName(partner)}, &r);
        QVERIFY2(o.ok, qPrintable(o.text));

        const bool sales = window == u"TfrmYSCount"_s;
        const QStringList bills = sales ? QStringList{u"SXCH"_s, u"SXTH"_s} : QStringList{u"CKJH"_s, u"CKTH"_s};
        const QString settle = sales ? u"SXSK"_s : u"JHFK"_s;
        // Debit minus credit of an entry of this partner, unset when it does not count.
        auto moved = [&](const Entry &e) -> std::optional<Money> {
            // Only audited entries of this partner count.
            if (e.partner != partner || !e.audited)
                return std::nullopt;
            // A sale counts positive and a return negative. A settlement counts minus the sum of
            // its settles, for example settles of 120 and 80 give -200.
            if (bills.contains(e.table))
                return e.table == bills[1] ? -m(e.amount) : m(e.amount);
            if (e.table == settle) {
                Money s;
                for (const auto &x : e.settles)
                    s += m(x.amount);
                return -s;
            }
            return std::nullopt;
        };
        Money opening;
        std::vector<const Entry *> in;
        // Entries before the period's first day build the opening balance. Entries after the
        // period are dropped.
        for (const auto &e : entries()) {
            const auto mv = moved(e);
            if (!mv)
                continue;
            if (e.when < from.startOfDay())
                opening += *mv;
            else if (inPeriod(e.when, from, to))
                in.push_back(&e);
        }
        // At equal times a bill goes before a settlement, and then codes decide.
        std::stable_sort(in.begin(), in.end(), [&](const Entry *a, const Entry *b) {
            if (a->when != b->when)
                return a->when < b->when;
            if ((a->table == settle) != (b->table == settle))
                return b->table == settle;
            return f.code.at(a->key) < f.code.at(b->key);
        });
        QCOMPARE(r.opening, opening);
        // One opening row, one per entry, then one closing row.
        QCOMPARE(r.rows.rowCount(), int(in.size()) + 2);
        const auto &rows = r.rows.rows;
        // Column 2 is the row type text and column 7 the running balance.
        QCOMPARE(rows.front()[2].toString(), u"期初余额"_s);
        QCOMPARE(rows.front()[7].value<Money>(), opening);
        Money balance = opening, debit, credit;
        for (size_t i = 0; i < in.size(); ++i) {
            const Entry &e = *in[i];
            const QVariantList &row = rows[int(i) + 1];
            QCOMPARE(row[0].toString(), f.code.at(e.key));
            const Money mv = *moved(e);
            balance += mv;
            (e.table == settle ? credit : debit) += e.table == settle ? -mv : mv;
            // A bill row fills column 5 and leaves column 6 empty; a settlement row the reverse.
            QCOMPARE(row[5].value<Money>(), e.table == settle ? Money() : mv);
            QCOMPARE(row[6].value<Money>(), e.table == settle ? -mv : Money());
            QCOMPARE(row[7].value<Money>(), balance);
            QCOMPARE(row[8].toString(), partner);
            QCOMPARE(row[9].toString(), partnerName(partner));
            // The row's type text maps back to the table of the entry it came from.
            QCOMPARE(mx::reports::statementBillTable(def, row[2].toString()), e.table);
        }
        QCOMPARE(rows.back()[2].toString(), u"期末余额"_s);
        QCOMPARE(r.closing, balance);
        QCOMPARE(rows.back()[7].value<Money>(), balance);
        // Both footers must equal the sums built above.
        QCOMPARE(footer(r.rows, u"Debit"_s), debit);
        QCOMPARE(footer(r.rows, u"Credit"_s), credit);
    }

    // Over the whole history the settlements' column is what the audits took off the
    // partner's balance, and the closing balance is what its audited bills still have open;
    // two adjacent periods chain.
    void statementMatchesThePostings_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("partner");
        QTest::newRow("C01") << u"TfrmYSCount"_s << u"C01"_s;
        QTest::newRow("C02") << u"TfrmYSCount"_s << u"C02"_s;
        QTest::newRow("S01") << u"TfrmYFCount"_s << u"S01"_s;
        QTest::newRow("S02") << u"TfrmYFCount"_s << u"S02"_s;
    }
    void statementMatchesThePostings()
    {
        QFETCH(QString, window);
        QFETCH(QString, partner);
        Fixture &f = *m_f;
        const auto &def = *mx::reports::findStatement(window);
        const bool sales = window == u"TfrmYSCount"_s;
        mx::reports::StatementResult ever, jan, feb;
        // Over all time, with the partner given as its plain code and no name.
        QVERIFY(mx::reports::runStatement(f.db(), def, {Ever, Never, partner}, &ever).ok);
        // The partner's posted balance column: YsMoney for sales, YfMoney for purchases.
        const Money balance = billtest::moneyOf(
            f.db(), u"SELECT "_s + (sales ? u"YsMoney"_s : u"YfMoney"_s) + u" FROM ZlCustom WHERE CusCode = :c"_s,
            {{u":c"_s, partner}});
        // All-time credit equals minus the posted balance. Closing = debit − credit then reads as
        // debit + balance below.
        QCOMPARE(footer(ever.rows, u"Credit"_s), -balance);
        Money open;
        for (const QString &t : sales ? QStringList{u"SXCH"_s, u"SXTH"_s} : QStringList{u"CKJH"_s, u"CKTH"_s}) {
            // Open amount per audited bill is BillMoney − GetedMoney, and returns subtract.
            const Money o =
                billtest::moneyOf(f.db(),
                                  u"SELECT SUM(BillMoney - GetedMoney) FROM "_s + t
                                      + u" WHERE UnitCode = :c AND IsSH = "_s + f.db().dialect().boolLiteral(true),
                                  {{u":c"_s, partner}});
            open += t.endsWith(u"TH"_s) ? -o : o;
        }
        QCOMPARE(ever.closing, open);
        QCOMPARE(ever.closing, footer(ever.rows, u"Debit"_s) + balance);
        QVERIFY(mx::reports::runStatement(f.db(), def, {Jan1, Jan31, partner}, &jan).ok);
        QVERIFY(mx::reports::runStatement(f.db(), def, {Feb1, Feb29, partner}, &feb).ok);
        // February's opening must equal January's closing.
        QCOMPARE(feb.opening, jan.closing);
    }

    void statementRefusals()
    {
        Fixture &f = *m_f;
        // Statements are found by caption here and by rights key on the next line, besides the
        // window class.
        const auto &def = *mx::reports::findStatement(u"应收客户账款对账单"_s);
        QCOMPARE(mx::reports::findStatement(u"mmYfCount"_s)->windowClass, u"TfrmYFCount"_s);
        mx::reports::StatementResult r;
        // A code of only spaces counts as no partner and is refused with a warning.
        mx::Outcome o = mx::reports::runStatement(f.db(), def, {Jan1, Jan31, u"  "_s}, &r);
        QVERIFY(!o.ok);
        QCOMPARE(o.kind, mx::MessageKind::Warning);
        QCOMPARE(o.text, u"请选择往来单位。"_s);
        // Only the code before ')' is looked up and named in the refusal.
        o = mx::reports::runStatement(f.db(), def, {Jan1, Jan31, u"X9)无名"_s}, &r);
        QCOMPARE(o.text, u"往来单位【X9】不存在。"_s);
        // A quote in a code is a value, never part of the statement.
        o = mx::reports::runStatement(f.db(), def, {Jan1, Jan31, u"C01' OR '1'='1"_s}, &r);
        QCOMPARE(o.text, u"往来单位【C01' OR '1'='1】不存在。"_s);
        // A start after the end still succeeds, but with no rows at all, not even opening and
        // closing.
        o = mx::reports::runStatement(f.db(), def, {Jan31, Jan1, u"C01"_s}, &r);
        QVERIFY(o.ok);
        QCOMPARE(r.rows.rowCount(), 0);
    }

    // mxstock-cli report runs the same statements: the statement, the movements of one
    // account, the balances; refusals and rights.
    void commandLine()
    {
        Fixture &f = *m_f;
        using mx::test::runCli;
        const QStringList jan{u"--from"_s, u"2024-01-01"_s, u"--to"_s, u"2024-01-31"_s};
        mx::test::CliRun r =
            runCli(f.set, QStringList{u"report"_s, u"TfrmYSCount"_s, u"--filter"_s, u"UnitCode=C01"_s} + jan);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QStringList lines = r.out.split(u'\n');
        QCOMPARE(lines.size(), 8); // titles, opening, 4 movements, closing, footer
        QCOMPARE(lines[0],
                 u"单据编号\t业务日期\t单据类型\t经手人\t备注\t应收金额\t收款金额\t余额\t往来单位编码\t往来单位名称"_s);
        // Trace: 400 opening, +500.25 → 900.25, −200 → 700.25, a 200 receipt → 500.25, +300 →
        // 800.25. So debit is 600.25 and credit 200.
        QCOMPARE(lines[1], u"\t2024-01-01\t期初余额\t\t\t\t\t400\tC01\t北方商行"_s);
        QVERIFY2(lines[2].startsWith(f.code.at(u"SX2"_s) + u"\t2024-01-10\t销售出货单\t张三\t"_s),
                 qPrintable(lines[2]));
        QVERIFY(lines[2].endsWith(u"\t500.25\t\t900.25\tC01\t北方商行"_s));
        QVERIFY(lines[4].startsWith(f.code.at(u"SK2"_s) + u"\t2024-01-20\t收款单\t"_s));
        QVERIFY(lines[4].endsWith(u"\t\t200\t500.25\tC01\t北方商行"_s));
        QCOMPARE(lines[6], u"\t2024-01-31\t期末余额\t\t\t\t\t800.25\tC01\t北方商行"_s);
        QCOMPARE(lines[7], u"合计\t\t\t\t\t600.25\t200"_s); // the output is trimmed

        r = runCli(f.set, QStringList{u"report"_s, u"银行帐户收支明细"_s, u"--filter"_s,
                                      u"BankID="_s + QString::number(f.bank[2])}
                              + jan);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        lines = r.out.split(u'\n');
        // Account 2 in January has two movements, SK2 and ZC2, plus the title and footer lines.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], u"单据编号\t业务日期\t收支类型\t帐户编号\t银行名称\t卡号\t收支金额"_s);
        QVERIFY(lines[1].startsWith(f.code.at(u"SK2"_s) + u"\t2024-01-20\t销售收入\t"_s));
        QVERIFY(lines[2].startsWith(f.code.at(u"ZC2"_s) + u"\t2024-01-31 23:59:59\t日常支出\t"_s));
        QCOMPARE(lines[3], u"合计\t\t\t\t\t\t119.25"_s);

        r = runCli(f.set, {u"report"_s, u"TfrmViewBankMoney"_s});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        lines = r.out.split(u'\n');
        QCOMPARE(lines.size(), 4);
        // Account 1 is 1769.5 and account 2 is 149.25; the total line is 1769.5 + 149.25 =
        // 1918.75.
        QVERIFY(lines[1].endsWith(u"\t1769.5"_s));
        QVERIFY(lines[2].endsWith(u"\t149.25"_s));
        QVERIFY(lines[3].endsWith(u"\t1918.75"_s));

        const QString pdf = QDir(f.set.appPath()).filePath(u"statement.pdf"_s);
        // The PDF export reads its template from the application path, so the source template is
        // copied there first. The output is then checked by its first four bytes.
        const QString tpl = mx::templatePath(f.set.appPath(), mx::TBillType::btFKCount);
        QDir().mkpath(QFileInfo(tpl).absolutePath());
        QVERIFY(QFile::copy(mx::test::sourceDir() + u"/resources/Reports/"_s + QFileInfo(tpl).fileName(), tpl));
        r = runCli(f.set, QStringList{u"report"_s, u"应付供应商账款对账单"_s, u"--filter"_s, u"UnitCode=S01"_s,
                                      u"--format"_s, u"pdf"_s, u"--out"_s, pdf}
                              + jan);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(4) == "%PDF");

        // Refused: no partner (the service's own text), then usage errors.
        r = runCli(f.set, QStringList{u"report"_s, u"TfrmYSCount"_s} + jan);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"请选择往来单位。"_s);
        // Each of these combinations must be refused as a usage error with exit 2: a state on a
        // statement, a bank filter on a statement, PDF for bank detail, and bank detail without a
        // period.
        for (const QStringList &bad :
             {QStringList{u"report"_s, u"TfrmYSCount"_s, u"--state"_s, u"all"_s, u"--filter"_s, u"UnitCode=C01"_s}
                  + jan,
              QStringList{u"report"_s, u"TfrmYSCount"_s, u"--filter"_s, u"BankID=1"_s} + jan,
              QStringList{u"report"_s, u"TfrmBankDetail"_s, u"--format"_s, u"pdf"_s, u"--out"_s, pdf} + jan,
              QStringList{u"report"_s, u"TfrmBankDetail"_s}}) {
            r = runCli(f.set, bad);
            QVERIFY2(r.code == 2, qPrintable(bad.join(u' ') + u" -> "_s + r.err));
        }
        // Rights of the menu item.
        f.db().exec(
            u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState) VALUES ('op', '操作员', :p, 1)"_s,
            {{u":p"_s, mx::password::hash(u"pw"_s)}});
        f.db().exec(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
                    u"SELECT 'op', MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, 1 FROM ZlFunModule"_s);
        f.db().exec(u"UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'op' AND ModuleEnName = 'mmYSCount'"_s);
        r = runCli(f.set, QStringList{u"report"_s, u"TfrmYSCount"_s, u"--filter"_s, u"UnitCode=C01"_s} + jan, u"op"_s,
                   u"pw"_s);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"没有分配此权限。"_s);
        r = runCli(f.set, QStringList{u"report"_s, u"TfrmYFCount"_s, u"--filter"_s, u"UnitCode=S01"_s} + jan, u"op"_s,
                   u"pw"_s);
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestFinanceReports)
#include "test_financereports.moc"
