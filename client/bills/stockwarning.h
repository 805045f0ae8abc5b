#pragma once

#include "client/shell/context.h"
#include "core/bills/billdraft.h"
#include "core/bills/billtype.h"

class QWidget;

namespace mx {

// The steps of a bill after which its stock may stand below zero.
enum class StockStep { Save, Audit, Unaudit };

// Reads the stock blocks of SysSet.ini again, so a block switched on in the settings (of
// this program or another on the same folder) holds from the next action on.
void refreshStockBlocks(ClientContext &ctx);

// Before a save or an audit: when the bill's postings would take stock rows below zero
// and no stock block would refuse it at the audit anyway, names each
// row (goods, warehouse, stock now and after) and asks whether to go on, "否" being the
// default. True to go on; a stock that cannot be read is shown and stops the step.
bool confirmStockShortfalls(ClientContext &ctx, const bills::BillType &type, const bills::BillDraft &draft,
                            StockStep step, QWidget *parent);

} // namespace mx
