#include "core/reports/overview.h"

#include "core/data/dataservices.h"

using namespace Qt::StringLiterals;

namespace mx::reports {

namespace {

// Adds the audited header totals of `table` to their months, with `sign`. Summed by the
// engine per month: reading every bill's date back costs more than the whole sum.
void addMonthly(Database &db, const QString &table, int sign, Overview &o, Money MonthFigures::*into)
{
    const Dialect &d = db.dialect();
    QSqlQuery q = db.exec(u"SELECT "_s + d.yearMonth(u"dDate"_s) + u" AS ym, SUM(BillMoney) FROM "_s + table
                              + u" WHERE IsSH = "_s + d.boolLiteral(true)
                              + u" AND dDate >= :from AND dDate < :until GROUP BY "_s + d.yearMonth(u"dDate"_s),
                          {{u":from"_s, o.from}, {u":until"_s, o.until}});
    while (Database::next(q)) {
        const QDate month = QDate::fromString(q.value(0).toString() + u"-01"_s, u"yyyy-MM-dd"_s);
        if (!month.isValid())
            throw DbError(table + u": month "_s + q.value(0).toString());
        const int i = (month.year() - o.from.year()) * 12 + month.month() - o.from.month();
        if (i < 0 || i >= int(o.months.size()))
            continue;
        const Money m = Money::fromVariant(q.value(1));
        o.months[size_t(i)].*into += sign > 0 ? m : -m;
    }
}

// The lines of the audited bills of a sales table in the period, signed. Each use binds
// its own names (:from1, :until1, ...): a name may stand once in a statement.
QString salesLines(const Dialect &d, const QString &table, const QString &sign, int n)
{
    const QString i = QString::number(n);
    return u"SELECT l.SpCode, l.SpName, "_s + sign + u"l.SpQty AS q, "_s + sign + u"l.SpMoney AS m FROM "_s + table
           + u"_2 l INNER JOIN "_s + table + u" h ON h.BillCode = l.BillCode WHERE h.IsSH = "_s + d.boolLiteral(true)
           + u" AND h.dDate >= :from"_s + i + u" AND h.dDate < :until"_s + i;
}

} // namespace

void loadMonths(Database &db, Overview &o)
{
    addMonthly(db, u"SXCH"_s, 1, o, &MonthFigures::sales);
    addMonthly(db, u"SXTH"_s, -1, o, &MonthFigures::sales);
    addMonthly(db, u"CKJH"_s, 1, o, &MonthFigures::purchases);
    addMonthly(db, u"CKTH"_s, -1, o, &MonthFigures::purchases);
}

// Each result in its own function: the server edition's connection serves the next
// statement only after the previous result is released.
void loadTopGoods(Database &db, Overview &o)
{
    const Dialect &d = db.dialect();
    QSqlQuery q = db.exec(
        u"SELECT SpCode, MAX(SpName), SUM(q), SUM(m) FROM ("_s + salesLines(d, u"SXCH"_s, {}, 1) + u" UNION ALL "_s
            + salesLines(d, u"SXTH"_s, u"-"_s, 2) + u") t GROUP BY SpCode ORDER BY SUM(m) DESC, SpCode LIMIT 10"_s,
        {{u":from1"_s, o.from}, {u":until1"_s, o.until}, {u":from2"_s, o.from}, {u":until2"_s, o.until}});
    while (Database::next(q))
        o.topGoods.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                              Money::fromVariant(q.value(2)), Money::fromVariant(q.value(3))});
}

void loadStockValue(Database &db, Overview &o)
{
    // Unrounded averages: ROUND costs SQLite more than the rest of the scan together;
    // the sum differs from the stock view's rounded rows by at most 0.00005 per unit
    // in stock.
    QSqlQuery q =
        db.exec(u"SELECT s.StockID, c.CKName, s.stockvalue FROM (SELECT StockID, SUM(CASE WHEN SpCosQty <> 0 "
                u"THEN SpCount * SpMoney / SpCosQty ELSE 0 END) AS stockvalue FROM StockInfo GROUP BY StockID) s "
                u"LEFT JOIN ZlCKInfo c ON c.ID = s.StockID ORDER BY s.StockID"_s);
    while (Database::next(q))
        o.stockValue.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), Money::fromVariant(q.value(2))});
}

void countWarnings(Database &db, Overview &o)
{
    // The rows the warning list shows, counted per goods. The goods lead the join (SQLite
    // takes a CROSS JOIN in its order): each goods' stock rows are then one range of the
    // SpCode index, instead of a lookup of the goods for every stock row.
    QSqlQuery q = db.exec(u"SELECT COUNT(*), SUM(n) FROM (SELECT a.SpCode, COUNT(*) AS n FROM ZlSpInfo a "
                          u"CROSS JOIN StockInfo b WHERE b.SpCode = a.SpCode AND "_s
                          + stockWarningCondition() + u" GROUP BY a.SpCode) w"_s);
    if (!Database::next(q))
        throw DbError(u"stock warnings: no count"_s);
    o.goodsOutsideLimits = q.value(0).toInt();
    o.warningRows = q.value(1).toInt();
}

Overview overviewPeriod(const QDate &today)
{
    Overview o;
    const QDate first(today.year(), today.month(), 1);
    o.from = first.addMonths(-11);
    o.until = first.addMonths(1);
    for (int i = 0; i < 12; ++i)
        o.months.push_back({o.from.addMonths(i), {}, {}});
    return o;
}

Overview loadOverview(Database &db, const QDate &today)
{
    Overview o = overviewPeriod(today);
    loadMonths(db, o);
    loadTopGoods(db, o);
    loadStockValue(db, o);
    countWarnings(db, o);
    return o;
}

} // namespace mx::reports
