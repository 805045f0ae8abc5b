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
           + branches.join(u" UNION ALL "_s)
           // A movement without a warehouse or goods matches no stock row (NULL equals
           // nothing): it would add a row at every rebuild.
           + u") m WHERE m.StockID IS NOT NULL AND m.SpCode IS NOT NULL GROUP BY m.StockID, m.SpCode"_s;
}

QStringList rebuildStatements(const Dialect &dialect, bool cost)
{
    QStringList v;
    // Audits post through StockInfo: holding it until the commit makes them wait for the
    // rebuild, and the rebuild for audits already posting (the stand-alone edition's
    // transaction holds the write lock from its start anyway).
    if (const QString lock = dialect.lockOneWriter({u"StockInfo"_s}); !lock.isEmpty())
        v << lock;
    // The statement below runs once: the server would compile it to machine code for its
    // size, which takes longer than running it (half the rebuild on a large account set).
    if (dialect.edition() == Edition::Server)
        v << u"SET LOCAL jit = off"_s;
    // One pass over the summed movements and the stock finds the rows whose figures differ
    // (0 where nothing moved) and the movements without a row; only those are written, so
    // rebuilding a stock that is right writes nothing. The stock is joined as the table
    // itself so each movement looks its row up by the key's index.
    const QStringList figures = cost ? QStringList{u"SpCosQty"_s, u"SpMoney"_s} : QStringList{u"SpCount"_s};
    const QStringList moved = cost ? QStringList{u"Qty"_s, u"Amount"_s} : QStringList{u"Qty"_s};
    QStringList old, target, differs, set;
    for (qsizetype i = 0; i < figures.size(); ++i) {
        old << u"s."_s + figures[i] + u" AS Old"_s + moved[i];
        target << u"CASE WHEN m.Moved IS NULL THEN 0 ELSE m."_s + moved[i] + u" END AS "_s + moved[i];
        differs << u"j.Old"_s + moved[i] + u" IS DISTINCT FROM j."_s + moved[i];
        set << figures[i] + u" = d."_s + moved[i];
    }
    // The row's own id (valid until the row is written, as the lock keeps other writers out).
    const QString rowId = dialect.edition() == Edition::Server ? u"ctid"_s : u"rowid"_s;
    v << u"CREATE TEMP TABLE mx_diff AS SELECT j.* FROM (SELECT s."_s + rowId + u" AS StockRow, "_s + old.join(u", "_s)
             + u", m.StockID, m.SpCode, m.SpName, m.SpKg, m.SpDw, "_s + target.join(u", "_s)
             + u" FROM (SELECT 1 AS Moved, q.* FROM ("_s + movementsSql(dialect, cost)
             + u") q) m FULL JOIN StockInfo s ON m.StockID = s.StockID AND m.SpCode = s.SpCode) j "
               u"WHERE j.StockRow IS NULL OR "_s
             + differs.join(u" OR "_s);
    v << u"UPDATE StockInfo SET "_s + set.join(u", "_s) + u" FROM mx_diff d WHERE StockInfo."_s + rowId
             + u" = d.StockRow"_s;
    // No row of these keys exists, and none can be added before the commit.
    v << u"INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDw, SpCount, SpCosQty, SpMoney) "
         u"SELECT StockID, SpCode, SpName, SpKg, SpDw, "_s
             + (cost ? u"0, Qty, Amount"_s : u"Qty, 0, 0"_s) + u" FROM mx_diff WHERE StockRow IS NULL"_s;
    v << u"DROP TABLE mx_diff"_s;
    return v;
}

namespace {

Outcome rebuild(Database &db, bool cost, const QString &done, const QString &failed, const WorkProgress &progress)
{
    if (db.inTransaction())
        return Outcome::warning(failed + u"系统正忙...请稍后再试。"_s);
    const Outcome stopped = Outcome::warning(u"已取消，库存未作任何改动。"_s);
    const QStringList statements = rebuildStatements(db.dialect(), cost);
    const QString text = cost ? u"正在计算平均成本，请稍后... 因计算机环境因素影响，需少许时间。"_s
                              : u"正在计算库存，请稍后...因计算机环境因素影响，需少许时间。"_s;
    // Whether the caller wants the work stopped (asked before each statement, and after a
    // failure, which may be the interruption it asked for).
    auto goOn = [&](int done) { return !progress || progress({text, done, int(statements.size()), true}); };
    try {
        Transaction tx(db);
        for (const QString &lift : db.dialect().longWork())
            db.exec(lift);
        for (int i = 0; i < statements.size(); ++i) {
            if (!goOn(i))
                return stopped; // the transaction rolls back
            db.exec(statements[i]);
        }
        if (!goOn(int(statements.size())))
            return stopped;
        tx.commit();
    } catch (const DbError &e) {
        if (!goOn(0))
            return stopped;
        return Outcome::warning(failed + e.message());
    }
    return Outcome::info(done);
}

} // namespace

Outcome rebuildStock(Database &db, const WorkProgress &progress)
{
    return rebuild(db, false, u"计算完成，请点击本窗口的刷新按钮查看最新库存状态。"_s, u"计算失败。"_s, progress);
}

Outcome rebuildCost(Database &db, const WorkProgress &progress)
{
    return rebuild(db, true, u"成本计算完成。请在本窗口中点击刷新按钮查看最新库存状态。"_s, u"计算失败："_s, progress);
}

} // namespace mx::reports
