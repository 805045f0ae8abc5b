#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/data/progress.h"

#include <QString>

namespace mx::reports {

// "核算库存" and "核算成本": StockInfo rebuilt from the audited bills through
// the audit's own posting rules (postingbranches.h). Each is one transaction of
// set-based statements: every StockInfo row is set (0 where nothing moved),
// rows missing for audited movements are created, and on any error nothing
// changes. Audits of other clients wait for the rebuild (and it for them), so
// the result equals what the audits posted.

// The questions the window asks first (three lines, separated as the program
// shows them).
QString rebuildStockQuestion();
QString rebuildCostQuestion();

// SpCount. Success: "计算完成，请点击本窗口的刷新按钮查看最新库存状态。";
// failure: "计算失败。" and the message (warning box).
// `progress` hears each statement's step; stopped (its answer false, or the statement
// interrupted meanwhile), the rebuild changes nothing and says "已取消，库存未作任何改动。".
Outcome rebuildStock(Database &db, const WorkProgress &progress = {});
// SpCosQty and SpMoney from every audited movement of the cost basis, purchase
// returns included (they lower it at the audit as well). Success:
// "成本计算完成。请在本窗口中点击刷新 按钮查看最新库存状态。"; failure
// "计算失败：" and the message.
Outcome rebuildCost(Database &db, const WorkProgress &progress = {});

// The SELECT of the audited movements per warehouse and goods (StockID, SpCode,
// SpName, SpKg, SpDw, Qty[, Amount]).
QString movementsSql(const Dialect &dialect, bool cost);
// The statements a rebuild runs in its transaction, in order (also for the benchmark's
// bare run).
QStringList rebuildStatements(const Dialect &dialect, bool cost);

} // namespace mx::reports
