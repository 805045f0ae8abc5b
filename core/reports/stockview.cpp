/*
 * Turns the stock view's filters into one SQL join of warehouses, stock rows and goods, then reads
 * the result into rows carrying each row's average price, value, limit flags and packing-unit
 * text, summing quantity and value for the footer. Search captions map to a field and each field
 * to a column. A chosen packing unit adds a per-goods factor column that packShown formats. It
 * also lists packing-unit names, tests the typed red-marking threshold and reads the warning rows
 * that stockWarningSql selects.
 */
#include "core/reports/stockview.h"

#include "core/data/rowreader.h"

#include "core/data/dataservices.h"
#include "core/masterdata/packs.h"

using namespace Qt::StringLiterals;

namespace mx::reports {

std::optional<StockSearchField> stockSearchField(const QString &caption)
{
    // Captions are compared after trimming; an unknown caption gives no field, and the caller
    // decides what to do then.
    const QString c = caption.trimmed();
    if (c == u"商品编码"_s)
        return StockSearchField::Code;
    if (c == u"商品名称"_s)
        return StockSearchField::Name;
    if (c == u"规格型号"_s)
        return StockSearchField::Spec;
    if (c == u"计量单位"_s)
        return StockSearchField::Unit;
    return std::nullopt;
}

QStringList stockViewTitles()
{
    return {u"仓库名称"_s, u"品牌"_s,     u"库存下限"_s, u"库存上限"_s, u"条码"_s,   u"编码"_s,
            u"商品名称"_s, u"规格型号"_s, u"单位"_s,     u"库存数量"_s, u"平均价"_s, u"库存金额"_s,
            u"包装数量"_s};
}

QStringList packUnitNames(Database &db)
{
    QStringList out;
    // Each unit name comes once, in the database's order; the values are trimmed only after
    // reading.
    QSqlQuery q = db.exec(u"SELECT DISTINCT PackDw FROM SpPack ORDER BY PackDw"_s);
    while (Database::next(q))
        out << q.value(0).toString().trimmed();
    return out;
}

namespace {

QString searchColumn(StockSearchField f)
{
    switch (f) {
    case StockSearchField::Code:
        return u"b.SpCode"_s;
    case StockSearchField::Name:
        return u"b.SpName"_s;
    case StockSearchField::Spec:
        return u"b.SpKg"_s;
    case StockSearchField::Unit:
        return u"b.SpDw"_s;
    }
    // Reached only for a value outside the listed cases; it falls back to the code column.
    return u"b.SpCode"_s;
}

bool outsideLow(Money count, double low)
{
    // A limit of 0 means no limit and never marks. Otherwise the test is strict: a count of 5 with
    // a low limit of 5 is not below it.
    return low != 0 && count < Money::fromDouble(low);
}

bool outsideHigh(Money count, double high)
{
    return high != 0 && count > Money::fromDouble(high);
}

} // namespace

StockView loadStockView(Database &db, const StockViewQuery &query)
{
    QString with;
    // The two join conditions always come first, so the WHERE clause is never empty even when no
    // filter is set.
    QStringList where{u"c.ID = b.StockID"_s, u"a.SpCode = b.SpCode"_s};
    QVariantMap p;
    if (query.classId) {
        // The class and everything below it; UNION (not UNION ALL) ends on a cycle
        // too.
        with = u"WITH RECURSIVE cls(id) AS (SELECT CAST(:cls AS INTEGER) UNION "
               u"SELECT s.MainID FROM ZlSpClass s, cls "
               u"WHERE s.ParentID = cls.id) "_s;
        // The class id is bound, not spliced into the text; the CAST gives the seed row an integer
        // type for the recursive part.
        p.insert(u":cls"_s, *query.classId);
        where << u"a.ClassID IN (SELECT id FROM cls)"_s;
    }
    if (query.warehouse) {
        p.insert(u":wh"_s, *query.warehouse);
        where << u"b.StockID = :wh"_s;
    }
    // A key of only spaces adds no condition; the trimmed key is what gets bound.
    if (!query.key.trimmed().isEmpty()) {
        const QString col = searchColumn(query.field);
        if (query.exact) {
            p.insert(u":key"_s, query.key.trimmed());
            where << col + u" = :key"_s;
        } else {
            // For a contains search the dialect builds both the pattern from the key and the
            // condition on the chosen column.
            p.insert(u":key"_s, Dialect::containsPattern(query.key.trimmed()));
            where << db.dialect().containsCondition(col, u":key"_s);
        }
    }
    if (query.hideZero)
        where << u"b.SpCount <> 0"_s;
    // The chosen packing unit's factor per goods (NULL where the goods has no such unit).
    const bool packs = !query.packUnit.trimmed().isEmpty();
    if (packs)
        p.insert(u":pack"_s, query.packUnit.trimmed());
    // Without a packing unit, the fourteenth selected column is a literal NULL, so column index 13
    // always exists for the reader below.
    const QString rate = packs ? masterdata::packRateSql(u"b.SpCode"_s, u":pack"_s) : u"NULL"_s;
    const QString sql = with
                        + u"SELECT b.StockID, c.CKName, a.SpPinPai, a.SpLow, a.SpHi, a.SpSN, "
                          u"b.SpCode, b.SpName, b.SpKg, "
                          u"b.SpDw, b.SpCount, b.SpCosQty, b.SpMoney, "_s
                        + rate + u" FROM ZlCKInfo c, StockInfo b, ZlSpInfo a WHERE "_s + where.join(u" AND "_s)
                        + u" ORDER BY b.StockID, b.SpCode"_s;
    // Rows are streamed and read one at a time as the loop advances.
    RowReader q(db, sql, p, RowReader::Fetch::Streamed);
    StockView v;
    while (q.next()) {
        StockViewRow r;
        r.stockId = q.value(0).toInt();
        r.CKName = q.value(1).toString();
        r.SpPinPai = q.value(2).toString();
        r.SpLow = q.value(3).toDouble();
        r.SpHi = q.value(4).toDouble();
        r.SpSN = q.value(5).toString();
        r.SpCode = q.value(6).toString();
        r.SpName = q.value(7).toString();
        r.SpKg = q.value(8).toString();
        r.SpDw = q.value(9).toString();
        r.SpCount = Money::fromVariant(q.value(10));
        const Money cosQty = Money::fromVariant(q.value(11));
        // The average is SpMoney / SpCosQty rounded ties-to-even, so 10 over 3 gives 3.3333. A
        // zero cost quantity gives 0 instead of dividing.
        r.averagePrice = cosQty.isZero() ? Money() : Money::fromVariant(q.value(12)).divideBankers(cosQty);
        // The value uses the rounded average, so 3 units at 3.3333 give 9.9999, which can differ
        // from SpMoney.
        r.value = r.SpCount * r.averagePrice;
        r.belowLow = outsideLow(r.SpCount, r.SpLow);
        r.aboveHigh = outsideHigh(r.SpCount, r.SpHi);
        // packShown gets the raw factor column, which is NULL when no unit is chosen or the goods
        // has no such unit.
        r.packText = masterdata::packShown(r.SpCount, q.value(13), query.packUnit, r.SpDw);
        v.totalCount += r.SpCount;
        v.totalValue += r.value;
        v.rows.push_back(std::move(r));
    }
    return v;
}

bool belowThreshold(Money count, const QString &threshold)
{
    Money t;
    // A blank or unparsable threshold marks nothing rather than acting as 0.
    if (threshold.trimmed().isEmpty() || !Money::parse(threshold.trimmed(), &t))
        return false;
    // The test is strict: a count equal to the threshold is not marked.
    return t > count;
}

std::vector<StockWarningRow> stockWarnings(Database &db)
{
    // Values are read by position 0 to 10, so they follow the select order of stockWarningSql.
    QSqlQuery q = db.exec(stockWarningSql());
    std::vector<StockWarningRow> v;
    while (Database::next(q)) {
        StockWarningRow r;
        r.StockID = q.value(0).toInt();
        r.CKName = q.value(1).toString();
        r.SpCode = q.value(2).toString();
        r.SpName = q.value(3).toString();
        r.SpKg = q.value(4).toString();
        r.SpDW = q.value(5).toString();
        r.SpColor = q.value(6).toString();
        r.SpPinPai = q.value(7).toString();
        r.SpLow = q.value(8).toDouble();
        r.SpHi = q.value(9).toDouble();
        r.SpCount = Money::fromVariant(q.value(10));
        v.push_back(std::move(r));
    }
    return v;
}

} // namespace mx::reports
