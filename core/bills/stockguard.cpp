#include "core/bills/stockguard.h"

#include "core/data/helpers.h"

#include <map>

using namespace Qt::StringLiterals;

namespace mx::bills {

namespace {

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
std::map<std::pair<int, QString>, RowChange> netChanges(const std::vector<StockDelta> &postings)
{
    std::map<std::pair<int, QString>, RowChange> rows;
    for (const StockDelta &d : postings) {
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

Outcome checkStockBlocks(Database &db, const StockBlocks &blocks, const std::vector<StockDelta> &postings)
{
    if (!blocks.noNegative && !blocks.noIssueAtZero)
        return {};
    for (const auto &[key, r] : netChanges(postings)) {
        if (r.change >= Money())
            continue;
        const QVariant v = db.scalar(u"SELECT SpCount FROM StockInfo WHERE StockID = :i AND SpCode = :c"_s,
                                     {{u":i"_s, key.first}, {u":c"_s, key.second}});
        if (!v.isValid())
            throw DbError(u"库存记录不存在："_s + key.second);
        const Money after = Money::fromVariant(v);
        const Money before = after - r.change;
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
    wh.outWarehouse = type.isTransfer() ? KeyOfText(draft.outWarehouse) : wh.warehouse;
    for (const BillLine &l : draft.lines) {
        StoredLine line;
        line.SpCode = l.SpCode.trimmed();
        line.SpName = l.SpName.trimmed();
        if (line.SpCode.isEmpty() || !Money::parse(l.SpQty.trimmed(), &line.qty))
            continue;
        for (auto &d : lineDeltas(type, wh, line, reverse))
            out.push_back(std::move(d));
    }
    return out;
}

std::vector<StockShortfall> stockShortfalls(Database &db, const std::vector<StockDelta> &postings)
{
    std::vector<StockShortfall> out;
    for (const auto &[key, r] : netChanges(postings)) {
        if (r.change >= Money())
            continue;
        const QVariant v = db.scalar(u"SELECT SpCount FROM StockInfo WHERE StockID = :i AND SpCode = :c"_s,
                                     {{u":i"_s, key.first}, {u":c"_s, key.second}});
        const Money before = v.isValid() ? Money::fromVariant(v) : Money();
        const Money after = before + r.change;
        if (after < Money())
            out.push_back({key.second, r.SpName.trimmed(), warehouseName(db, key.first), before, after});
    }
    return out;
}

QString shortfallLines(const std::vector<StockShortfall> &rows)
{
    QStringList lines;
    for (const StockShortfall &r : rows)
        lines << goodsAndWarehouse(r.SpCode, r.SpName, r.warehouse) + u"：库存 "_s + r.before.toPlainString()
                     + u" → "_s + r.after.toPlainString();
    return lines.join(u'\n');
}

} // namespace mx::bills
