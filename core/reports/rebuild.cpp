#include "core/reports/rebuild.h"

#include "core/reports/postingbranches.h"

using namespace Qt::StringLiterals;

namespace mx::reports {

QString rebuildStockQuestion()
{
    return u"由于用户修改或删除了部份的进销存业务单据后，造成的数据冗余\r\n\r或意"
           u"外情况造成的进销存数据不准确等问题，"
           u"因此须使用“核算库存”\r\n\r功能来重新核算和整理库存。是否继续？"_s;
}

QString rebuildCostQuestion()
{
    return u"用户修改或删除了部份的进销存业务单据后，会造成数据冗余\r\n\r和部份商"
           u"品的库存成本没有及时得到更新，"
           u"因此须使用“核算成本”\r\n\r功能来重新核算商品库存的成本。是否继续？"_s;
}

namespace {

QString signedSum(const QString &column, int sign)
{
    return (sign < 0 ? u"0 - SUM("_s : u"SUM("_s) + column + u')';
}

// Sums of both editions' column types rounded to the four decimals StockInfo
// keeps.
QString rounded(const QString &expr)
{
    return u"ROUND(CAST("_s + expr + u" AS NUMERIC), 4)"_s;
}

} // namespace

QString movementsSql(const Dialect &dialect, bool cost)
{
    QStringList branches;
    for (const auto &b : postingBranches()) {
        const int sign = cost ? b.costSign : b.countSign;
        if (sign == 0)
            continue;
        const QString t = b.type->code;
        QString sel = u"SELECT a."_s + b.warehouseColumn
                      + u" AS StockID, b.SpCode AS SpCode, MAX(b.SpName) AS SpName, "
                        u"MAX(b.SpKg) AS SpKg, MAX(b.SpDw) AS SpDw, "_s
                      + signedSum(u"b.SpQty"_s, sign) + u" AS Qty"_s;
        if (cost)
            sel += u", "_s + signedSum(u"b.SpMoney"_s, sign) + u" AS Amount"_s;
        branches << sel + u" FROM "_s + t + u" a INNER JOIN "_s + b.type->linesTable()
                        + u" b ON a.BillCode = b.BillCode WHERE a.IsSH = "_s + dialect.boolLiteral(true)
                        + u" GROUP BY a."_s + b.warehouseColumn + u", b.SpCode"_s;
    }
    return u"SELECT m.StockID, m.SpCode, MAX(m.SpName) AS SpName, MAX(m.SpKg) AS SpKg, MAX(m.SpDw) AS SpDw, "_s
           + rounded(u"SUM(m.Qty)"_s) + u" AS Qty"_s
           + (cost ? u", "_s + rounded(u"SUM(m.Amount)"_s) + u" AS Amount"_s : QString()) + u" FROM ("_s
           + branches.join(u" UNION ALL "_s) + u") m GROUP BY m.StockID, m.SpCode"_s;
}

namespace {

Outcome rebuild(Database &db, bool cost, const QString &done, const QString &failed)
{
    if (db.inTransaction())
        return Outcome::warning(failed + u"系统正忙...请稍后再试。"_s);
    try {
        Transaction tx(db);
        // Audits post through StockInfo: holding it until the commit makes them
        // wait for the rebuild, and the rebuild for audits already posting (the
        // stand-alone edition's transaction holds the write lock from its start
        // anyway).
        if (db.edition() == Edition::Server)
            db.exec(u"LOCK TABLE StockInfo IN SHARE ROW EXCLUSIVE MODE"_s);
        // The movements are summed once into a table of this connection; then only rows
        // whose figures differ are written, so rebuilding a stock that is right writes
        // nothing and a few wrong rows cost a few writes.
        db.exec(u"CREATE TEMP TABLE mx_moves AS "_s + movementsSql(db.dialect(), cost));
        // Each stock row looks its movement up by key; without this SQLite scans the table
        // once per stock row.
        db.exec(u"CREATE UNIQUE INDEX mx_moves_key ON mx_moves (StockID, SpCode)"_s);
        const QString zero = cost ? u"SpCosQty = 0, SpMoney = 0"_s : u"SpCount = 0"_s;
        const QString nonZero =
            cost ? u"(COALESCE(SpCosQty, 1) <> 0 OR COALESCE(SpMoney, 1) <> 0)"_s : u"COALESCE(SpCount, 1) <> 0"_s;
        db.exec(u"UPDATE StockInfo SET "_s + zero + u" WHERE "_s + nonZero
                + u" AND NOT EXISTS (SELECT 1 FROM mx_moves r WHERE r.StockID = StockInfo.StockID "
                  u"AND r.SpCode = StockInfo.SpCode)"_s);
        // "WHERE 1 = 1" keeps SQLite from reading ON CONFLICT as a join's ON.
        const QString insert =
            u"INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDw, SpCount, "
            u"SpCosQty, SpMoney) "
            u"SELECT r.StockID, r.SpCode, r.SpName, r.SpKg, r.SpDw, "_s
            + (cost ? u"0, r.Qty, r.Amount"_s : u"r.Qty, 0, 0"_s)
            + u" FROM mx_moves r WHERE 1 = 1 ON CONFLICT (StockID, SpCode) DO UPDATE SET "_s
            + (cost ? u"SpCosQty = excluded.SpCosQty, SpMoney = excluded.SpMoney WHERE StockInfo.SpCosQty IS "
                      u"DISTINCT FROM excluded.SpCosQty OR StockInfo.SpMoney IS DISTINCT FROM excluded.SpMoney"_s
                    : u"SpCount = excluded.SpCount WHERE StockInfo.SpCount IS DISTINCT FROM excluded.SpCount"_s);
        db.exec(insert);
        db.exec(u"DROP TABLE mx_moves"_s);
        tx.commit();
    } catch (const DbError &e) {
        return Outcome::warning(failed + e.message());
    }
    return Outcome::info(done);
}

} // namespace

Outcome rebuildStock(Database &db)
{
    return rebuild(db, false, u"计算完成，请点击本窗口的刷新按钮查看最新库存状态。"_s, u"计算失败。"_s);
}

Outcome rebuildCost(Database &db)
{
    return rebuild(db, true, u"成本计算完成。请在本窗口中点击刷新按钮查看最新库存状态。"_s, u"计算失败："_s);
}

} // namespace mx::reports
