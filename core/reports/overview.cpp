#include "core/reports/overview.h"

#include "core/data/dataservices.h"

using namespace Qt::StringLiterals;

namespace mx::reports {

namespace {

// Adds the audited header totals of `table` to the month of each bill, with `sign`.
void addMonthly(Database &db, const QString &table, int sign, Overview &o, Money MonthFigures::*into)
{
    QSqlQuery q = db.exec(u"SELECT dDate, BillMoney FROM "_s + table + u" WHERE IsSH = "_s
                              + db.dialect().boolLiteral(true) + u" AND dDate >= :from AND dDate < :until"_s,
                          {{u":from"_s, o.from}, {u":until"_s, o.until}});
    while (Database::next(q)) {
        const QDate d = dateTimeFromSql(q.value(0)).date();
        const int i = (d.year() - o.from.year()) * 12 + d.month() - o.from.month();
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

Overview loadOverview(Database &db, const QDate &today)
{
    Overview o;
    const QDate first(today.year(), today.month(), 1);
    o.from = first.addMonths(-11);
    o.until = first.addMonths(1);
    for (int i = 0; i < 12; ++i)
        o.months.push_back({o.from.addMonths(i), {}, {}});
    addMonthly(db, u"SXCH"_s, 1, o, &MonthFigures::sales);
    addMonthly(db, u"SXTH"_s, -1, o, &MonthFigures::sales);
    addMonthly(db, u"CKJH"_s, 1, o, &MonthFigures::purchases);
    addMonthly(db, u"CKTH"_s, -1, o, &MonthFigures::purchases);

    // Each result in its own scope: the server edition's connection serves the next
    // statement only after the previous result is released.
    const Dialect &d = db.dialect();
    {
        QSqlQuery q = db.exec(
            u"SELECT SpCode, MAX(SpName), SUM(q), SUM(m) FROM ("_s + salesLines(d, u"SXCH"_s, {}, 1) + u" UNION ALL "_s
                + salesLines(d, u"SXTH"_s, u"-"_s, 2) + u") t GROUP BY SpCode ORDER BY SUM(m) DESC, SpCode LIMIT 10"_s,
            {{u":from1"_s, o.from}, {u":until1"_s, o.until}, {u":from2"_s, o.from}, {u":until2"_s, o.until}});
        while (Database::next(q))
            o.topGoods.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                                  Money::fromVariant(q.value(2)), Money::fromVariant(q.value(3))});
    }
    {
        // Unrounded averages: ROUND costs SQLite more than the rest of the scan together;
        // the sum differs from the stock view's rounded rows by at most 0.00005 per unit
        // in stock.
        QSqlQuery q =
            db.exec(u"SELECT s.StockID, c.CKName, s.stockvalue FROM (SELECT StockID, SUM(CASE WHEN SpCosQty <> 0 "
                    u"THEN SpCount * SpMoney / SpCosQty ELSE 0 END) AS stockvalue FROM StockInfo GROUP BY StockID) s "
                    u"LEFT JOIN ZlCKInfo c ON c.ID = s.StockID ORDER BY s.StockID"_s);
        while (Database::next(q))
            o.stockValue.push_back(
                {q.value(0).toInt(), q.value(1).toString().trimmed(), Money::fromVariant(q.value(2))});
    }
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
    return o;
}

} // namespace mx::reports
