/*
 * Checks stock postings against the two SysSet blocks and predicts shortfalls. Postings are first
 * netted per warehouse-and-goods row. checkStockBlocks then judges the lowered rows against the
 * counts the posting's upsert returned. stockShortfalls reads current stock itself in one query
 * and works out the after-values. draftDeltas builds the same postings lineDeltas makes for a
 * stored bill from an unsaved draft, so the warning can come before a save. Messages name the
 * goods and the warehouse, falling back to the warehouse ID when no name is found.
 */
#include "core/bills/stockguard.h"

#include "core/data/helpers.h"
#include "core/data/rowsparam.h"

#include <map>

using namespace Qt::StringLiterals;

namespace mx::bills {

namespace {

// A row's net count change, with the goods name of the last posting that touched it, for messages.
struct RowChange {
    Money change;
    QString SpName;
};

QString warehouseName(Database &db, int stockId)
{
    const QVariant wh = db.scalar(u"SELECT CKName FROM ZlCKInfo WHERE ID = :i"_s, {{u":i"_s, stockId}});
    return wh.isValid() ? wh.toString().trimmed() : QString::number(stockId);
}

QString goodsAndWarehouse(const QString &spCode, const QString &spName, const QString &warehouse)
{
    return u"商品【"_s + spCode.trimmed() + u' ' + spName.trimmed() + u"】在仓库【"_s + warehouse + u"】"_s;
}

QString goodsAndWarehouse(Database &db, int stockId, const QString &spCode, const QString &spName)
{
    return goodsAndWarehouse(spCode, spName, warehouseName(db, stockId));
}

// The net change of each row: a transfer within one warehouse, or two lines of the same
// goods that cancel out, lower nothing.
std::map<StockKey, RowChange> netChanges(const std::vector<StockDelta> &postings)
{
    std::map<StockKey, RowChange> rows;
    for (const StockDelta &d : postings) {
        // The first posting of a row creates its entry at zero. A transfer of 5 within warehouse 3
        // adds +5 and -5, so the row nets to 0 and is never checked.
        RowChange &r = rows[{d.stockId, d.SpCode}];
        r.change += d.count;
        r.SpName = d.SpName;
    }
    return rows;
}

} // namespace

StockBlocks stockBlocks(const SysParams &params)
{
    return {params.IfZeroStock != 0, params.NoOutStock != 0};
}

Outcome checkStockBlocks(Database &db, const StockBlocks &blocks, const std::vector<StockDelta> &postings,
                         const std::map<StockKey, Money> &afterPosting)
{
    // With both blocks off nothing is checked and the postings are not even netted.
    if (!blocks.noNegative && !blocks.noIssueAtZero)
        return {};
    for (const auto &[key, r] : netChanges(postings)) {
        if (r.change >= Money())
            continue;
        const auto found = afterPosting.find(key);
        // A lowered row that the posting did not return is a database failure, thrown, not a
        // warning.
        if (found == afterPosting.end())
            throw DbError(u"库存记录不存在："_s + key.second);
        const Money after = found->second;
        // Before is worked back from after: after -2 and change -5 give before 3. noIssueAtZero is
        // tested first, so a row that stood at 0 gets that message even when both blocks are on.
        const Money before = after - r.change;
        // The first offending row in key order ends the check, so a refusal names one row only.
        if (blocks.noIssueAtZero && before <= Money())
            return Outcome::warning(goodsAndWarehouse(db, key.first, key.second, r.SpName) + u"的库存数量为 "_s
                                    + before.toPlainString() + u"，库存小于等于零时不允许出库，本次操作未执行。"_s);
        if (blocks.noNegative && after < Money())
            return Outcome::warning(u"库存不足，不允许负库存："_s
                                    + goodsAndWarehouse(db, key.first, key.second, r.SpName) + u"的库存数量为 "_s
                                    + before.toPlainString() + u"，执行后将变为 "_s + after.toPlainString()
                                    + u"，本次操作未执行。"_s);
    }
    return {};
}

std::vector<StockDelta> draftDeltas(const BillType &type, const BillDraft &draft, bool reverse)
{
    std::vector<StockDelta> out;
    if (type.isFinance())
        return out;
    StoredWarehouses wh;
    wh.warehouse = KeyOfText(draft.warehouse);
    // For any other bill type the outgoing side is the same warehouse.
    wh.outWarehouse = type.isTransfer() ? KeyOfText(draft.outWarehouse) : wh.warehouse;
    for (const BillLine &l : draft.lines) {
        StoredLine line;
        line.SpCode = l.SpCode.trimmed();
        line.SpName = l.SpName.trimmed();
        // Lines without a goods code, or whose quantity does not parse, post nothing. Only the
        // code, the name and the quantity are copied, so the deltas carry counts but no amounts.
        if (line.SpCode.isEmpty() || !Money::parse(l.SpQty.trimmed(), &line.qty))
            continue;
        for (auto &d : lineDeltas(type, wh, line, reverse))
            out.push_back(std::move(d));
    }
    return out;
}

std::vector<StockShortfall> stockShortfalls(Database &db, const std::vector<StockDelta> &postings)
{
    const auto changes = netChanges(postings);
    RowsParam lowered;
    for (const auto &[key, r] : changes)
        if (r.change < Money())
            lowered.add({QString::number(key.first), key.second});
    std::vector<StockShortfall> out;
    if (lowered.isEmpty())
        return out;
    // Every lowered row's stock and warehouse name at once; a row never stocked stands at 0.
    QSqlQuery q = db.exec(u"SELECT k.id, k.code, s.SpCount, c.CKName, c.ID FROM (SELECT "_s + RowsParam::integer(0)
                              + u" AS id, "_s + RowsParam::field(1) + u" AS code FROM "_s
                              + db.dialect().rowsFrom(u":rows"_s)
                              + u") k LEFT JOIN StockInfo s ON s.StockID = k.id AND s.SpCode = k.code "
                                "LEFT JOIN ZlCKInfo c ON c.ID = k.id"_s,
                          {{u":rows"_s, lowered.text()}});
    std::map<StockKey, std::pair<Money, QString>> now;
    while (Database::next(q)) {
        const int id = q.value(0).toInt();
        // The warehouse's own ID is null when it has no ZlCKInfo row, and then its ID text stands
        // in for the name.
        now[{id, q.value(1).toString()}] = {Money::fromVariant(q.value(2)),
                                            q.value(4).isNull() ? QString::number(id) : q.value(3).toString().trimmed()};
    }
    for (const auto &[key, r] : changes) {
        if (r.change >= Money())
            continue;
        const auto found = now.find(key);
        // A row missing from the result counts from 0.
        const Money before = found != now.end() ? found->second.first : Money();
        const Money after = before + r.change;
        // Before 1 with a change of -5 gives -4, which is listed; before 6 gives 1, which is not.
        if (after < Money())
            out.push_back({key.second, r.SpName.trimmed(),
                           found != now.end() ? found->second.second : QString::number(key.first), before, after});
    }
    return out;
}

QString shortfallLines(const std::vector<StockShortfall> &rows)
{
    QStringList lines;
    for (const StockShortfall &r : rows)
        lines << goodsAndWarehouse(r.SpCode, r.SpName, r.warehouse) + u"：库存 "_s + r.before.toPlainString()
                     + u" → "_s + r.after.toPlainString();
    // No rows give an empty string.
    return lines.join(u'\n');
}

} // namespace mx::bills
