// The 29 reports against a fixture of every bill type, checked row by row and
// in their footers against plain arithmetic over the fixture, on both editions.
#include "core/reports/reportquery.h"
#include "tests/reports/reportfixture.h"
#include "tests/support/testaccountset.h"

#include <QtTest>
#include <map>
#include <tuple>

using namespace Qt::StringLiterals;
using namespace reporttest;
using mx::Money;
using mx::reports::BillState;

namespace {

// What a row of the report stands for, as the test sees it.
struct Expected {
    QString key; // summary: the group key; detail: bill code and line
    // For summaries these are the group's sums; for details they are the line's own quantity and
    // amount.
    Money qty, amount;
    bool empty = false; // a header without lines (sums NULL)
};

// An empty key means no filter.
struct Filter {
    QString key, value;
};

// A half-open range from the start of from to the start of the day after to, so 23:59:59 on the
// last day counts. When from is later than to, no bill passes.
bool inPeriod(const FBill &b, const QDate &from, const QDate &to)
{
    return b.date >= from.startOfDay() && b.date < to.addDays(1).startOfDay();
}

// All passes every bill; Audited and Unaudited require the matching flag.
bool inState(const FBill &b, BillState s)
{
    return s == BillState::All || b.audited == (s == BillState::Audited);
}

// Partner and department values come as picked, "code)name", and only the part before ")" is
// compared; "S02)西山公司" compares "S02". Keys ending in Man compare the whole text. Any other key,
// such as SpCode, passes every header.
bool headerMatches(const FBill &b, const Filter &f)
{
    if (f.key == u"UnitCode"_s)
        return b.partner == f.value.left(f.value.indexOf(u')'));
    if (f.key == u"DeptID"_s)
        return QString::number(b.dept) == f.value.left(f.value.indexOf(u')'));
    if (f.key.endsWith(u"Man"_s))
        return b.man == f.value;
    return true;
}

// Only a SpCode filter narrows lines; every other key keeps them all.
bool lineMatches(const FLine &l, const Filter &f)
{
    return f.key != u"SpCode"_s || l.SpCode == f.value;
}

// kind: "partner", "dept", "goods" (summaries) or "left", "inner" (details).
std::vector<Expected> expected(const std::vector<FBill> &bills, const QString &table, const QString &kind,
                               const QDate &from, const QDate &to, BillState state, const Filter &filter)
{
    // Bills of this table in the period, in the state and matching the header filter.
    std::vector<const FBill *> picked;
    for (const auto &b : bills)
        if (b.type->code == table && inPeriod(b, from, to) && inState(b, state) && headerMatches(b, filter))
            picked.push_back(&b);
    std::vector<Expected> rows;
    if (kind == u"left"_s || kind == u"inner"_s) {
        // Details come in date order, then by bill code, which is the order the report must list
        // them in.
        std::sort(picked.begin(), picked.end(), [](const FBill *x, const FBill *y) {
            return x->date != y->date ? x->date < y->date : x->code < y->code;
        });
        for (const FBill *b : picked) {
            // A header without lines shows one empty row, keyed "code/", in left-joined details.
            // With a goods filter no absent line can match, so it is dropped; inner details never
            // show it.
            if (b->lines.empty()) {
                if (kind == u"left"_s && filter.key != u"SpCode"_s)
                    rows.push_back({b->code + u"/"_s, {}, {}, true});
                continue;
            }
            // Each matching line gives one row keyed "bill/goods", e.g. "JH1/G2".
            for (const auto &l : b->lines)
                if (lineMatches(l, filter))
                    rows.push_back({b->code + u'/' + l.SpCode, l.qty, l.amount});
        }
        return rows;
    }
    // The groups are kept in key order; summary rows are matched by key below in any case.
    std::map<QString, Expected> groups;
    for (const FBill *b : picked) {
        if (kind != u"goods"_s) {
            // A group starts empty, and any line of any of its bills clears that, so a partner
            // whose bills all lack lines keeps NULL sums.
            const QString key = kind == u"dept"_s ? QString::number(b->dept) : b->partner;
            Expected &e = groups.try_emplace(key, Expected{key, {}, {}, true}).first->second;
            for (const auto &l : b->lines) {
                e.qty += l.qty;
                e.amount += l.amount;
                e.empty = false;
            }
        } else if (b->lines.empty()) {
            // In goods summaries every bill without lines folds into one shared empty-key group,
            // which try_emplace creates only once.
            groups.try_emplace(QString(), Expected{QString(), {}, {}, true});
        } else {
            for (const auto &l : b->lines) {
                // Each line adds to the group of its goods code, so two bills with G1 give a
                // single G1 row.
                Expected &e = groups.try_emplace(l.SpCode, Expected{l.SpCode, {}, {}, false}).first->second;
                e.qty += l.qty;
                e.amount += l.amount;
            }
        }
    }
    for (auto &[k, e] : groups)
        rows.push_back(e);
    return rows;
}

// The field's plain text in that row, or an empty string when the report has no such column.
QString cell(const mx::reports::ReportResult &r, int row, const QString &field)
{
    const int i = r.fields.indexOf(field);
    return i < 0 ? QString() : mx::reports::plainText(r.rows[row].value(i));
}

// The field's Money value, or zero when the report has no such column.
Money number(const mx::reports::ReportResult &r, int row, const QString &field)
{
    const int i = r.fields.indexOf(field);
    return i < 0 ? Money() : r.rows[row].value(i).value<Money>();
}

} // namespace

class TestReports : public QObject {
    Q_OBJECT
private slots:
    void everyReportAgainstTheFixture_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("filterKey");
        QTest::addColumn<QString>("filterValue");
        // Each row gives the window class, its bill table, the kind expected() understands, and
        // one header filter used by the filtered case.
        auto row = [](const char *cls, const char *table, const char *kind, const QString &key = {},
                      const QString &value = {}) {
            QTest::newRow(cls) << QString::fromLatin1(cls) << QString::fromLatin1(table) << QString::fromLatin1(kind)
                               << key << value;
        };
        // Partner and department values are written as a picker gives them, code, ")" and name.
        row("TfrmGYGHSum", "CKJH", "partner", u"UnitCode"_s, u"S02)西山公司"_s);
        row("TfrmGYTHSum", "CKTH", "partner", u"UnitCode"_s, u"S01)东方公司"_s);
        row("TfrmSPCKSum", "CKJH", "goods");
        row("TfrmSPCTSum", "CKTH", "goods");
        row("TfrmKHSXSum", "SXCH", "partner", u"UnitCode"_s, u"C02)南方商行"_s);
        row("TfrmKHSTSum", "SXTH", "partner", u"UnitCode"_s, u"C01)北方商行"_s);
        row("TfrmSPSXSum", "SXCH", "goods");
        row("TfrmSpSTSum", "SXTH", "goods");
        row("TfrmDeptSCSum", "SCRK", "dept");
        row("TfrmSpSCSum", "SCRK", "goods");
        row("TfrmLRRKSum", "LRTH", "dept");
        row("TfrmDeptLRCKSum", "LRCH", "dept");
        row("TfrmSpLRSum", "LRTH", "goods");
        row("TfrmSpLRCKSum", "LRCH", "goods");
        row("TfrmGYGHDetail", "CKJH", "left", u"UnitCode"_s, u"S01)东方公司"_s);
        row("TfrmGYTHDetail", "CKTH", "left", u"UnitCode"_s, u"S02)西山公司"_s);
        row("TfrmKHSXDetail", "SXCH", "left", u"UnitCode"_s, u"C01)北方商行"_s);
        row("TfrmKHSTDETAIL", "SXTH", "left", u"UnitCode"_s, u"C02)南方商行"_s);
        row("TfrmDeptSCDetail", "SCRK", "left", u"DeptID"_s, u"2)销售部"_s);
        row("TfrmLRRKDetail", "LRTH", "left", u"DeptID"_s, u"1)生产部"_s);
        row("TfrmDeptLRCKDetail", "LRCH", "left", u"DeptID"_s, u"2)销售部"_s);
        row("TfrmSpRKDetail", "SPRK", "inner", u"RKMan"_s, u"李四"_s);
        row("TfrmSPCKDetail", "SPCK", "inner", u"CKMan"_s, u"张三"_s);
        row("TfrmKCPDDetail", "KCPD", "inner", u"PDMan"_s, u"李四"_s);
        row("TfrmCKDBDetail", "CKDB", "inner", u"DBMan"_s, u"张三"_s);
        row("TfrmJHRKDetail", "JHRK", "inner", u"JhMan"_s, u"李四"_s);
        row("TfrmJHCHDetail", "JHCH", "inner", u"JhMan"_s, u"张三"_s);
        row("TfrmJRHCDetail", "JRHC", "inner", u"JhMan"_s, u"李四"_s);
        row("TfrmJCHRDetail", "JCRK", "inner", u"JhMan"_s, u"张三"_s);
    }

    void everyReportAgainstTheFixture()
    {
        QFETCH(QString, cls);
        QFETCH(QString, table);
        QFETCH(QString, kind);
        QFETCH(QString, filterKey);
        QFETCH(QString, filterValue);
        // The definition must exist, read the expected table and name a rights key.
        const mx::reports::ReportDef *def = mx::reports::findReport(cls);
        QVERIFY(def);
        QCOMPARE(def->billTable, table);
        QVERIFY(!def->rightsKey().isEmpty());

        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // Only bills of this report's table go into the database, while expected() is given the
        // whole fixture and filters it by table itself.
        const std::vector<FBill> bills = buildFixture(1, 2);
        for (const auto &b : bills)
            if (b.type->code == table)
                insertBill(set.db(), b);

        const bool detail = kind == u"left"_s || kind == u"inner"_s;
        struct Case {
            QDate from, to;
            BillState state;
            Filter filter;
        };
        // The cases are January audited, January unaudited, February in all states (29 days, as
        // 2024 is a leap year), both months with the row's filter, and a start after the end,
        // which must give no rows.
        std::vector<Case> cases{
            {QDate(2024, 1, 1), QDate(2024, 1, 31), BillState::Audited, {}},
            {QDate(2024, 1, 1), QDate(2024, 1, 31), BillState::Unaudited, {}},
            {QDate(2024, 2, 1), QDate(2024, 2, 29), BillState::All, {}},
            {QDate(2024, 1, 1), QDate(2024, 2, 29), BillState::All, {filterKey, filterValue}},
            {QDate(2024, 1, 15), QDate(2024, 1, 14), BillState::All, {}}, // start after end
        };
        // Details also get an audited run filtered to goods G2, which exercises line filtering and
        // the dropping of empty headers.
        if (detail)
            cases.push_back({QDate(2024, 1, 1), QDate(2024, 2, 29), BillState::Audited, {u"SpCode"_s, u"G2"_s}});
        for (const Case &c : cases) {
            mx::reports::ReportQuery q;
            q.from = c.from;
            q.to = c.to;
            q.state = c.state;
            // An empty filter key adds no filter to the query.
            if (!c.filter.key.isEmpty())
                q.filters.insert(c.filter.key, c.filter.value);
            mx::reports::ReportResult r;
            const mx::Outcome o = mx::reports::runReport(set.db(), *def, q, &r);
            QVERIFY2(o.ok, qPrintable(o.text));
            const auto want = expected(bills, table, kind, c.from, c.to, c.state, c.filter);
            // Failure messages carry the start date, the state's number and the filter key, which
            // tells the cases apart.
            const QString where =
                c.from.toString(Qt::ISODate) + u' ' + QString::number(int(c.state)) + u' ' + c.filter.key;
            QVERIFY2(r.rowCount() == int(want.size()), qPrintable(where + u": "_s + QString::number(r.rowCount())
                                                                  + u" rows, want "_s + QString::number(want.size())));
            Money qty, amount;
            const QString qtyField = u"SpQty"_s;
            const bool hasMoney = def->columnIndex(u"SpMoney"_s) >= 0;
            for (int i = 0; i < r.rowCount(); ++i) {
                // Summaries come in group key order; compare them by key.
                const Expected *e = nullptr;
                // Details are compared in order. Where the row shows no bill code, only the goods
                // part after "/" is checked.
                if (detail) {
                    e = &want[i];
                    const QString bill = cell(r, i, u"BillCode"_s);
                    if (!bill.isEmpty())
                        QCOMPARE(bill + u'/' + cell(r, i, u"SpCode"_s), e->key);
                    else
                        QCOMPARE(cell(r, i, u"SpCode"_s), e->key.mid(e->key.indexOf(u'/') + 1));
                } else {
                    // A summary row is matched by its first column, and a key the arithmetic did
                    // not produce fails the case.
                    const QString key = mx::reports::plainText(r.rows[i].value(0));
                    for (const auto &w : want)
                        if (w.key == key)
                            e = &w;
                    QVERIFY2(e, qPrintable(where + u": unexpected key "_s + key));
                }
                // A group with no lines must show NULL, an invalid value, rather than zero.
                if (e->empty) {
                    QVERIFY(!r.rows[i].value(def->columnIndex(qtyField)).isValid());
                    continue;
                }
                QCOMPARE(number(r, i, qtyField), e->qty);
                if (hasMoney)
                    QCOMPARE(number(r, i, u"SpMoney"_s), e->amount);
                // The running totals below check the footers.
                qty += e->qty;
                amount += e->amount;
            }
            // Footers: quantity and money where the window sums them, never a unit
            // price.
            const int qi = def->columnIndex(qtyField), mi = def->columnIndex(u"SpMoney"_s);
            const int pi = def->columnIndex(u"SpPrice"_s);
            if (pi >= 0)
                QVERIFY(!r.footer[pi]);
            if (r.footer[qi])
                QCOMPARE(*r.footer[qi], qty);
            QVERIFY(mi < 0 || r.footer[mi]);
            if (mi >= 0)
                QCOMPARE(*r.footer[mi], amount);
            // One title per defined column.
            QCOMPARE(r.titles.size(), int(def->columns.size()));
        }
    }

    // A few figures by hand, so the arithmetic above is anchored too: the
    // purchase receipts of January, audited, per supplier.
    void purchaseSummaryByHand()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        auto bill = [&](const QString &code, const QDateTime &when, bool audited, const QString &unit,
                        std::vector<FLine> lines) { insertReceipt(set.db(), code, when, audited, unit, lines); };
        // Line a is G1 at 2.5 × 4 = 10, and line b is G2 at 1 × 0.3333.
        const FLine a{1, u"G1"_s, u"甲"_s, u"K"_s, money(u"2.5"_s), money(u"4"_s), money(u"10"_s)};
        const FLine b{2, u"G2"_s, u"乙"_s, u"K"_s, money(u"1"_s), money(u"0.3333"_s), money(u"0.3333"_s)};
        // JH1 carries a and b, and JH2 at 23:59:59 on 31 January carries a. JH3 falls on 1
        // February and JH4 is unaudited, so the January audited run leaves both out.
        bill(u"JH1"_s, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), true, u"S01"_s, {a, b});
        bill(u"JH2"_s, QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)), true, u"S01"_s, {a});
        bill(u"JH3"_s, QDateTime(QDate(2024, 2, 1), QTime(0, 0)), true, u"S01"_s, {a});
        bill(u"JH4"_s, QDateTime(QDate(2024, 1, 10), QTime(0, 0)), false, u"S02"_s, {b});
        bill(u"JH5"_s, QDateTime(QDate(2024, 1, 11), QTime(0, 0)), true, u"S'%_"_s, {b});
        mx::reports::ReportQuery q;
        q.from = QDate(2024, 1, 1);
        q.to = QDate(2024, 1, 31);
        mx::reports::ReportResult r;
        QVERIFY(mx::reports::runReport(set.db(), *mx::reports::findReport(u"供应商供货汇总表"_s), q, &r).ok);
        QCOMPARE(r.titles, (QStringList{u"供应商编码"_s, u"供应商名称"_s, u"供货总数量"_s, u"供货总金额"_s}));
        // Two suppliers remain, and "S'%_" sorts before "S01" because the quote comes before the
        // digit.
        QCOMPARE(r.rowCount(), 2);
        QCOMPARE(cell(r, 0, u"UnitCode"_s), u"S'%_"_s);
        QCOMPARE(cell(r, 1, u"UnitCode"_s), u"S01"_s);
        // S01 sums to 2.5 + 1 + 2.5 = 6 in quantity and 10 + 0.3333 + 10 = 20.3333 in money.
        QCOMPARE(number(r, 1, u"SpQty"_s), money(u"6"_s));
        QCOMPARE(number(r, 1, u"SpMoney"_s), money(u"20.3333"_s));
        // The money footer is 20.3333 plus JH5's 0.3333, which makes 20.6666.
        QCOMPARE(*r.footer[3], money(u"20.6666"_s));
        // A partner code with a quote, % and _ matches itself only.
        q.filters.insert(u"UnitCode"_s, u"S'%_)x"_s);
        QVERIFY(mx::reports::runReport(set.db(), *mx::reports::findReport(u"TfrmGYGHSum"_s), q, &r).ok);
        QCOMPARE(r.rowCount(), 1);
        QCOMPARE(number(r, 0, u"SpQty"_s), money(u"1"_s));
        // A partner text without ")" (typed, not picked) matches no row, also not a bill
        // stored with an empty partner code.
        bill(u"JH6"_s, QDateTime(QDate(2024, 1, 12), QTime(0, 0)), true, QString(), {b});
        set.db().exec(u"UPDATE CKJH SET UnitCode = '' WHERE BillCode = 'JH6'"_s);
        for (const QString &typed : {u"S01"_s, u"东方公司"_s}) {
            q.filters.insert(u"UnitCode"_s, typed);
            QVERIFY(mx::reports::runReport(set.db(), *mx::reports::findReport(u"TfrmGYGHSum"_s), q, &r).ok);
            QCOMPARE(r.rowCount(), 0);
        }
    }

    void tableRows()
    {
        const auto &defs = mx::reports::reportDefs();
        // The definitions number 32, and the loop checks that each window class is unique, that
        // each has menu items and an error prefix, and that findReport gives back that very
        // definition.
        QCOMPARE(int(defs.size()), 32); // 29 over the stock bills, 3 over receipts, income, expenses
        int summaries = 0;
        QSet<QString> classes;
        for (const auto &d : defs) {
            summaries += d.kind == mx::reports::ReportKind::Summary;
            QVERIFY(!classes.contains(d.windowClass));
            classes << d.windowClass;
            QVERIFY2(!d.menuItems.isEmpty(), qPrintable(d.windowClass));
            QVERIFY(!d.errorPrefix.isEmpty());
            QCOMPARE(mx::reports::findReport(d.windowClass), &d);
            if (d.view == mx::reports::ViewAction::OpenBill)
                QVERIFY(mx::bills::findBillType(d.viewBillType));
        }
        QCOMPARE(summaries, 14);
        // Menu entries sharing a window open the same page; the first one holds the
        // right.
        const auto *d = mx::reports::findReport(u"货品采购明细表"_s);
        QVERIFY(d);
        QCOMPARE(d->windowClass, u"TfrmGYGHDetail"_s);
        QCOMPARE(d->menuItems, (QStringList{u"mmGYDetail"_s, u"mmSPDetail"_s}));
        // The exact windows, and their order, that refresh when a bill's state changes.
        QCOMPARE(mx::reports::windowsRefreshingOnStateChange(),
                 (QStringList{u"TfrmGYGHSum"_s, u"TfrmGYTHSum"_s, u"TfrmSpRKDetail"_s, u"TfrmSPCKDetail"_s,
                              u"TfrmKCPDDetail"_s, u"TfrmCKDBDetail"_s, u"TfrmJHRKDetail"_s, u"TfrmJHCHDetail"_s,
                              u"TfrmJRHCDetail"_s, u"TfrmJCHRDetail"_s, u"TfrmSXSKDetail"_s}));
        // Opened on 5 December, a report runs to the month's end.
        QCOMPARE(mx::reports::ReportQuery::opening(*mx::reports::findReport(u"TfrmKHSTSum"_s), QDate(2024, 12, 5)).to,
                 QDate(2024, 12, 31));
        // The detail report opens on the whole month of the date, audited only.
        const auto open = mx::reports::ReportQuery::opening(*d, QDate(2024, 12, 5));
        QCOMPARE(open.from, QDate(2024, 12, 1));
        QCOMPARE(open.to, QDate(2024, 12, 31));
        QCOMPARE(open.state, BillState::Audited);
    }

    // A packing unit chosen: every report keeps its base-unit figures row by row and in the
    // footers; the reports listing goods quantities add 包装数量, whose whole packs times the
    // factor plus the rest give the row's base quantity again.
    void packingUnitBesideBaseUnits_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<bool>("listsGoods");
        // Partners, departments and money have no unit to show.
        const QStringList without{u"TfrmGYGHSum"_s,    u"TfrmGYTHSum"_s,   u"TfrmKHSXSum"_s,     u"TfrmKHSTSum"_s,
                                  u"TfrmDeptSCSum"_s,  u"TfrmLRRKSum"_s,   u"TfrmDeptLRCKSum"_s, u"TfrmSXSKDetail"_s,
                                  u"TfrmSRDJDetail"_s, u"TfrmZCDJDetail"_s};
        // Every definition becomes one row. Only the listed partner, department and money reports
        // show no goods quantity.
        for (const auto &d : mx::reports::reportDefs())
            QTest::newRow(qPrintable(d.windowClass)) << d.windowClass << !without.contains(d.windowClass);
    }
    void packingUnitBesideBaseUnits()
    {
        QFETCH(QString, cls);
        QFETCH(bool, listsGoods);
        const mx::reports::ReportDef *def = mx::reports::findReport(cls);
        QVERIFY(def);
        QCOMPARE(mx::reports::listsGoodsQuantities(*def), listsGoods);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const mx::bills::BillType *type = mx::bills::findBillType(def->billTable);
        // Only stock bill types get fixture bills; finance reports run against tables without
        // fixture bills.
        if (type && !type->isFinance())
            for (const auto &b : buildFixture(1, 2))
                if (b.type->code == def->billTable)
                    insertBill(set.db(), b);
        // G1 comes by 4 in a 箱 and 2 in a 包, G2 by 2.5 in a 箱; G3 has no 箱.
        const std::map<QString, Money> rates{{u"G1"_s, money(u"4"_s)}, {u"G2"_s, money(u"2.5"_s)}};
        int id = 0;
        // Four pack rows with IDs 1 to 4. G1 has two units, so the report must choose the right
        // one by name.
        for (const auto &[code, unit, rate] :
             {std::tuple{u"G1"_s, u"箱"_s, u"4"_s}, std::tuple{u"G1"_s, u"包"_s, u"2"_s},
              std::tuple{u"G2"_s, u"箱"_s, u"2.5"_s}, std::tuple{u"G3"_s, u"包"_s, u"3"_s}})
            set.db().exec(u"INSERT INTO SpPack (ID, SpCode, PackDw, PackRate) VALUES (:i, :c, :u, :r)"_s,
                          {{u":i"_s, ++id}, {u":c"_s, code}, {u":u"_s, unit}, {u":r"_s, money(rate).toVariant()}});

        mx::reports::ReportQuery q;
        q.from = QDate(2024, 1, 1);
        q.to = QDate(2024, 2, 29);
        q.state = BillState::All;
        mx::reports::ReportResult base, packed;
        QVERIFY(mx::reports::runReport(set.db(), *def, q, &base).ok);
        // The spaces around 箱 must not stop the unit from being found, because at least one row
        // has to show whole packs.
        q.packUnit = u" 箱 "_s;
        const mx::Outcome o = mx::reports::runReport(set.db(), *def, q, &packed);
        QVERIFY2(o.ok, qPrintable(o.text));
        if (type && !type->isFinance())
            QVERIFY(base.rowCount() > 1);

        // The base columns, their rows and their footers stay exactly as in the run without a pack
        // unit.
        const int n = int(def->columns.size());
        QCOMPARE(packed.fields.mid(0, n), base.fields);
        QCOMPARE(packed.titles.mid(0, n), base.titles);
        QCOMPARE(packed.rowCount(), base.rowCount());
        for (int i = 0; i < base.rowCount(); ++i)
            QCOMPARE(packed.rows[i].mid(0, n), base.rows[i]);
        for (int c = 0; c < n; ++c)
            QCOMPARE(packed.footer[size_t(c)], base.footer[size_t(c)]);
        if (!listsGoods) {
            QCOMPARE(packed.fields.size(), n);
            return;
        }
        // One extra last column, PackField, titled 包装数量 and never summed.
        QCOMPARE(packed.fields.size(), n + 1);
        QCOMPARE(packed.fields.last(), mx::reports::PackField);
        QCOMPARE(packed.titles.last(), u"包装数量"_s);
        QVERIFY(!packed.footer.back());
        // The shapes are an optional minus, optional whole packs "N箱" and an optional rest "R个".
        // For example, "2箱2个" at rate 4 gives 2 × 4 + 2 = 10.
        const QRegularExpression shape(u"^(-?)(?:(\\d+)箱)?(?:([0-9.]+)个)?$"_s);
        int inPacks = 0;
        for (int i = 0; i < packed.rowCount(); ++i) {
            const QString code = cell(packed, i, u"SpCode"_s);
            const QString text = packed.rows[i].last().toString();
            const Money qty = number(packed, i, u"SpQty"_s);
            const auto rate = rates.find(code);
            // Goods without a 箱 rate, such as G3, show an empty cell.
            if (rate == rates.end()) {
                QVERIFY2(text.isEmpty(), qPrintable(code + u": "_s + text));
                continue;
            }
            const auto m = shape.match(text);
            QVERIFY2(m.hasMatch() && !text.isEmpty(), qPrintable(text));
            const Money packs = m.captured(2).isEmpty() ? Money() : money(m.captured(2));
            const Money rest = m.captured(3).isEmpty() ? Money() : money(m.captured(3));
            // The rest is always less than one pack, and packs × rate + rest, signed, gives back
            // the row's base quantity.
            QVERIFY2(rest < rate->second, qPrintable(text));
            const Money whole = packs * rate->second + rest;
            QCOMPARE(m.captured(1).isEmpty() ? whole : Money() - whole, qty);
            // Counts rows showing at least one whole pack; one must exist, so the column is not
            // always just a rest.
            inPacks += packs > Money();
        }
        QVERIFY(inPacks > 0);
    }

    void failureGivesTheWindowsText()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // Dropping CKTH_2 makes the purchase return detail query fail.
        set.db().exec(u"DROP TABLE CKTH_2"_s);
        mx::reports::ReportResult r;
        const auto *def = mx::reports::findReport(u"TfrmGYTHDetail"_s);
        const mx::Outcome o =
            mx::reports::runReport(set.db(), *def, mx::reports::ReportQuery::opening(*def, QDate::currentDate()), &r);
        QVERIFY(!o.ok);
        QCOMPARE(o.kind, mx::MessageKind::Error);
        // The text begins with the window's 13-character prefix, and the length check requires
        // some text after it.
        QVERIFY(o.text.startsWith(u"统计供应商退货明细表出错："_s));
        QVERIFY(o.text.size() > 15);
    }
};

QTEST_GUILESS_MAIN(TestReports)
#include "test_reports.moc"
