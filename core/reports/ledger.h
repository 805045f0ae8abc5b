#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/reports/reportquery.h"

#include <optional>

namespace mx::reports {

// The in/out ledger: every line of every stock-moving bill in a period as a
// signed stock movement, one branch per posting rule (a transfer shows twice, +
// on the receiving and - on the issuing warehouse).
struct LedgerQuery {
    QDate from, to;
    BillState state = BillState::Audited;
    QString SpCode, SpName, SpKg; // blank: no condition
    std::optional<int> warehouse;
};

// Fields 仓库ID, 单据编号, 业务日期, 单据类型, 审核状态, 库存变动, 商品编码,
// 商品名称, 规格型号, 颜色 ordered by date (as dates), bill code, line and branch; the
// footer sums 库存变动.
Statement buildLedgerStatement(const Dialect &dialect, const LedgerQuery &query);
// The statement's fields and the grid titles (which the printout's template
// names its columns by), in column order.
QStringList ledgerFields();
QStringList ledgerTitles();

// The ledger's failure box: "生成商品出入库明细报表错误,请重试：" and the
// driver's message.
Outcome ledgerFailure(const QString &message);
// A failure gives "生成商品出入库明细报表错误,请重试：" and the driver's
// message.
Outcome runLedger(Database &db, const LedgerQuery &query, ReportResult *result);

} // namespace mx::reports
