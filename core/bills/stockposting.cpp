#include "core/bills/stockposting.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace mx::bills {

std::vector<StockDelta> lineDeltas(const BillType &type, const StoredWarehouses &wh, const StoredLine &line,
                                   bool reverse)
{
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
        if (reverse && type.unauditCopiesColor)
            d.SpColor = line.SpColor;
        return d;
    };
    if (type.isTransfer())
        return {delta(wh.warehouse, line.qty, line.qty, line.amount), delta(wh.outWarehouse, -line.qty, {}, {})};
    const Money count = type.stockSign < 0 ? -line.qty : line.qty;
    if (type.costBasis) {
        const Money amount = type.stockSign < 0 ? -line.amount : line.amount;
        return {delta(wh.warehouse, count, count, amount)};
    }
    return {delta(wh.warehouse, count, {}, {})};
}

namespace {

// Sums are rounded to four decimals in the database too, so REAL columns of the
// stand-alone edition never drift from the exact value.
QString upsertSql(bool withColor)
{
    const QString cols = withColor ? u", SpColor"_s : QString();
    const QString vals = withColor ? u", :color"_s : QString();
    const QString set = withColor ? u", SpColor = excluded.SpColor"_s : QString();
    return u"INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDw, SpCount, SpCosQty, SpMoney"_s + cols
           + u") VALUES (:id, :code, :name, :kg, :dw, :cnt, :cq, :cm"_s + vals
           + u") ON CONFLICT (StockID, SpCode) DO UPDATE SET SpName = excluded.SpName, SpKg = excluded.SpKg, "
             "SpDw = excluded.SpDw, "
             "SpCount = ROUND(COALESCE(StockInfo.SpCount, 0) + excluded.SpCount, 4), "
             "SpCosQty = ROUND(COALESCE(StockInfo.SpCosQty, 0) + excluded.SpCosQty, 4), "
             "SpMoney = ROUND(COALESCE(StockInfo.SpMoney, 0) + excluded.SpMoney, 4)"_s
           + set;
}

} // namespace

StockPosting::StockPosting(Database &db) : m_db(db) {}

void StockPosting::post(const StockDelta &d)
{
    std::optional<QSqlQuery> &q = d.SpColor ? m_withColor : m_plain;
    if (!q)
        q = m_db.prepare(upsertSql(d.SpColor.has_value()));
    // Bound one by one: a posting runs once per bill line, and a map of the values would be
    // built and walked for every one of them. (By name: Qt formats a name for every
    // positional bind.)
    q->bindValue(u":id"_s, d.stockId);
    q->bindValue(u":code"_s, d.SpCode);
    q->bindValue(u":name"_s, d.SpName);
    q->bindValue(u":kg"_s, d.SpKg);
    q->bindValue(u":dw"_s, d.SpDw);
    q->bindValue(u":cnt"_s, m_db.toSql(d.count.toVariant()));
    q->bindValue(u":cq"_s, m_db.toSql(d.cosQty.toVariant()));
    q->bindValue(u":cm"_s, m_db.toSql(d.money.toVariant()));
    if (d.SpColor)
        q->bindValue(u":color"_s, *d.SpColor);
    if (!q->exec())
        throw m_db.error(q->lastError());
}

std::vector<StockRow> stockRows(Database &db, std::optional<int> warehouse, const QString &goodsCode)
{
    QString sql = u"SELECT s.StockID, c.CKName, s.SpCode, s.SpName, s.SpKg, s.SpDw, s.SpCount, s.SpCosQty, "
                  "s.SpMoney FROM StockInfo s LEFT JOIN ZlCKInfo c ON c.ID = s.StockID WHERE 1 = 1"_s;
    QVariantMap p;
    if (warehouse) {
        sql += u" AND s.StockID = :id"_s;
        p.insert(u":id"_s, *warehouse);
    }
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
        rows.push_back(r);
    }
    return rows;
}

} // namespace mx::bills
