#include "core/bills/stockguard.h"

#include <map>

using namespace Qt::StringLiterals;

namespace mx::bills {

namespace {

struct RowChange {
    Money change;
    QString SpName;
};

QString goodsAndWarehouse(Database &db, int stockId, const QString &spCode, const QString &spName)
{
    const QVariant wh = db.scalar(u"SELECT CKName FROM ZlCKInfo WHERE ID = :i"_s, {{u":i"_s, stockId}});
    const QString warehouse = wh.isValid() ? wh.toString().trimmed() : QString::number(stockId);
    return u"商品【"_s + spCode.trimmed() + u' ' + spName.trimmed() + u"】在仓库【"_s + warehouse + u"】"_s;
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
    // The net change of each row: a transfer within one warehouse, or two lines of the same
    // goods that cancel out, lower nothing.
    std::map<std::pair<int, QString>, RowChange> rows;
    for (const StockDelta &d : postings) {
        RowChange &r = rows[{d.stockId, d.SpCode}];
        r.change += d.count;
        r.SpName = d.SpName;
    }
    for (const auto &[key, r] : rows) {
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

} // namespace mx::bills
