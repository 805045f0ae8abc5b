/*
 * Turns bill lines into signed stock postings and applies them to StockInfo. lineDeltas decides
 * the direction and which warehouse rows move. StockPosting::post merges the deltas per row and
 * writes them with one INSERT … ON CONFLICT statement per colour variant, handing back each row's
 * new count for the stock guards. stockRows reads the rows back for display. All rows go to the
 * SQL as one :rows parameter, read through RowsParam's column helpers.
 */
#include "core/bills/stockposting.h"

#include "core/data/rowsparam.h"
#include "core/masterdata/packs.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace mx::bills {

std::vector<StockDelta> lineDeltas(const BillType &type, const StoredWarehouses &wh, const StoredLine &line,
                                   bool reverse)
{
    // Reversal negates count, cost quantity and amount alike, so an un-audit cancels exactly what
    // the audit posted.
    const int dir = reverse ? -1 : 1;
    auto delta = [&](int stockId, Money count, Money cosQty, Money money) {
        StockDelta d;
        d.stockId = stockId;
        d.SpCode = line.SpCode;
        d.SpName = line.SpName;
        d.SpKg = line.SpKg;
        d.SpDw = line.SpDw;
        d.count = dir < 0 ? -count : count;
        d.cosQty = dir < 0 ? -cosQty : cosQty;
        d.money = dir < 0 ? -money : money;
        // The colour only travels on an un-audit of a type that copies it; otherwise SpColor stays
        // unset and post uses the plain upsert.
        if (reverse && type.unauditCopiesColor)
            d.SpColor = line.SpColor;
        return d;
    };
    if (type.isTransfer())
        return {delta(wh.warehouse, line.qty, line.qty, line.amount), delta(wh.outWarehouse, -line.qty, {}, {})};
    // An issuing type (stockSign < 0) turns a line of 5 into -5, and reversing it gives +5 again.
    const Money count = type.stockSign < 0 ? -line.qty : line.qty;
    if (type.costBasis) {
        const Money amount = type.stockSign < 0 ? -line.amount : line.amount;
        return {delta(wh.warehouse, count, count, amount)};
    }
    // Without a cost basis only the count moves; cost quantity and money stay zero.
    return {delta(wh.warehouse, count, {}, {})};
}

namespace {

// Sums are rounded to four decimals in the database too, so REAL columns of the
// stand-alone edition never drift from the exact value.
QString upsertSql(const Dialect &dialect, bool withColor)
{
    const QString cols = withColor ? u", SpColor"_s : QString();
    // The colour is the ninth field (index 8), after StockID, SpCode, the three name fields and
    // the three sums.
    const QString vals = withColor ? u", "_s + RowsParam::field(8) : QString();
    const QString set = withColor ? u", SpColor = excluded.SpColor"_s : QString();
    // "WHERE 1 = 1": SQLite reads ON CONFLICT after a bare FROM as a join's ON.
    return u"INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDw, SpCount, SpCosQty, SpMoney"_s + cols
           + u") SELECT "_s + RowsParam::integer(0) + u", "_s + RowsParam::field(1) + u", "_s + RowsParam::field(2)
           + u", "_s + RowsParam::field(3) + u", "_s + RowsParam::field(4) + u", "_s + RowsParam::money(dialect, 5)
           + u", "_s + RowsParam::money(dialect, 6) + u", "_s + RowsParam::money(dialect, 7) + vals + u" FROM "_s
           + dialect.rowsFrom(u":rows"_s)
           + u" WHERE 1 = 1 ORDER BY 1, 2 ON CONFLICT (StockID, SpCode) DO UPDATE SET SpName = excluded.SpName, "
             "SpKg = excluded.SpKg, SpDw = excluded.SpDw, "
             "SpCount = ROUND(COALESCE(StockInfo.SpCount, 0) + excluded.SpCount, 4), "
             "SpCosQty = ROUND(COALESCE(StockInfo.SpCosQty, 0) + excluded.SpCosQty, 4), "
             "SpMoney = ROUND(COALESCE(StockInfo.SpMoney, 0) + excluded.SpMoney, 4)"_s
           + set + u" RETURNING StockID, SpCode, SpCount"_s;
}

} // namespace

StockPosting::StockPosting(Database &db) : m_db(db) {}

std::map<StockKey, Money> StockPosting::post(const std::vector<StockDelta> &deltas)
{
    // One merged delta per row; a row that takes a colour takes it from its last line.
    std::map<StockKey, StockDelta> merged;
    for (const StockDelta &d : deltas) {
        // The first delta of a row is copied whole; later ones add their sums and overwrite the
        // names.
        auto [it, fresh] = merged.try_emplace({d.stockId, d.SpCode}, d);
        if (fresh)
            continue;
        StockDelta &m = it->second;
        m.count += d.count;
        m.cosQty += d.cosQty;
        m.money += d.money;
        m.SpName = d.SpName;
        m.SpKg = d.SpKg;
        m.SpDw = d.SpDw;
        // A later delta without a colour leaves an earlier colour in place.
        if (d.SpColor)
            m.SpColor = d.SpColor;
    }
    RowsParam plain, colored;
    for (const auto &[key, d] : merged) {
        // A merged row's colour decides its statement, and the merge gives each key one row, so no
        // row goes to both.
        RowsParam &rows = d.SpColor ? colored : plain;
        if (d.SpColor)
            rows.add({QString::number(d.stockId), d.SpCode, d.SpName, d.SpKg, d.SpDw, d.count.toSqlText(),
                      d.cosQty.toSqlText(), d.money.toSqlText(), *d.SpColor});
        else
            rows.add({QString::number(d.stockId), d.SpCode, d.SpName, d.SpKg, d.SpDw, d.count.toSqlText(),
                      d.cosQty.toSqlText(), d.money.toSqlText()});
    }
    std::map<StockKey, Money> after;
    for (const auto &[rows, withColor] : {std::pair{&plain, false}, std::pair{&colored, true}}) {
        if (rows->isEmpty())
            continue;
        QSqlQuery q = m_db.exec(upsertSql(m_db.dialect(), withColor), {{u":rows"_s, rows->text()}});
        while (Database::next(q))
            after[{q.value(0).toInt(), q.value(1).toString()}] = Money::fromVariant(q.value(2));
    }
    // Three merged rows with only two returned throw, so the caller never gets a partial
    // after-map.
    if (after.size() != merged.size())
        throw DbError(u"库存记录未能全部更新。"_s);
    return after;
}

std::vector<StockRow> stockRows(Database &db, std::optional<int> warehouse, const QString &goodsCode,
                                const QString &packUnit)
{
    // A blank packing unit selects NULL in place of a pack rate, and no :pack parameter is bound.
    const bool packs = !packUnit.trimmed().isEmpty();
    QVariantMap p;
    if (packs)
        p.insert(u":pack"_s, packUnit.trimmed());
    QString sql = u"SELECT s.StockID, c.CKName, s.SpCode, s.SpName, s.SpKg, s.SpDw, s.SpCount, s.SpCosQty, "
                  "s.SpMoney, "_s
                  + (packs ? masterdata::packRateSql(u"s.SpCode"_s, u":pack"_s) : u"NULL"_s)
                  + u" FROM StockInfo s LEFT JOIN ZlCKInfo c ON c.ID = s.StockID WHERE 1 = 1"_s;
    if (warehouse) {
        sql += u" AND s.StockID = :id"_s;
        p.insert(u":id"_s, *warehouse);
    }
    // A blank goods code filters nothing, so every goods item of the chosen warehouses is listed.
    if (!goodsCode.trimmed().isEmpty()) {
        sql += u" AND s.SpCode = :code"_s;
        p.insert(u":code"_s, goodsCode.trimmed());
    }
    sql += u" ORDER BY s.StockID, s.SpCode"_s;
    QSqlQuery q = db.exec(sql, p);
    std::vector<StockRow> rows;
    while (Database::next(q)) {
        StockRow r;
        r.stockId = q.value(0).toInt();
        r.CKName = q.value(1).toString().trimmed();
        r.SpCode = q.value(2).toString();
        r.SpName = q.value(3).toString();
        r.SpKg = q.value(4).toString();
        r.SpDw = q.value(5).toString();
        r.SpCount = Money::fromVariant(q.value(6));
        r.SpCosQty = Money::fromVariant(q.value(7));
        r.SpMoney = Money::fromVariant(q.value(8));
        r.packText = masterdata::packShown(r.SpCount, q.value(9), packUnit, r.SpDw);
        rows.push_back(r);
    }
    return rows;
}

} // namespace mx::bills
