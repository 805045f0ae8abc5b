#pragma once

#include "core/bills/billdraft.h"
#include "core/bills/stockposting.h"
#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/data/sysparams.h"

#include <map>
#include <vector>

namespace mx::bills {

// The two stock blocks of SysSet, both off unless set: IfZeroStock keeps every stock row
// at zero or above, NoOutStock issues nothing from a row that stands at zero or below.
struct StockBlocks {
    bool noNegative = false;    // IfZeroStock
    bool noIssueAtZero = false; // NoOutStock
};
StockBlocks stockBlocks(const SysParams &params);

// Checks the stock rows that an audit or un-audit has just lowered, inside its transaction
// and after its postings, against their stock after the posting (`after`, as the posting's
// own upsert returned it). Each upsert holds its row until the transaction ends, so that
// value is the row's true value whichever client came first: two clients issuing the last
// units cannot both pass. A refusal names goods and warehouse; the caller returns it
// without committing, so nothing of the bill is posted. Throws DbError.
Outcome checkStockBlocks(Database &db, const StockBlocks &blocks, const std::vector<StockDelta> &postings,
                         const std::map<StockKey, Money> &after);

// A stock row that postings would take below zero.
struct StockShortfall {
    QString SpCode, SpName, warehouse;
    Money before, after;
};

// The postings an audit (or, with `reverse`, an un-audit) of the bill as a draft holds it
// would make: the lines with goods and a quantity, on the draft's warehouses. Finance
// bills post no stock.
std::vector<StockDelta> draftDeltas(const BillType &type, const BillDraft &draft, bool reverse = false);

// The rows the postings would lower to below zero, each with its stock now and after; rows
// the postings leave alone or raise are not named. Read outside any transaction: the
// warning ahead of a save or an audit, not a guard; one statement whatever the number of
// rows. Throws DbError.
std::vector<StockShortfall> stockShortfalls(Database &db, const std::vector<StockDelta> &postings);
// One line per row: "商品【G01 复印纸】在仓库【成品仓】：库存 1 → -4".
QString shortfallLines(const std::vector<StockShortfall> &rows);

} // namespace mx::bills
