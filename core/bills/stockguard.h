#pragma once

#include "core/bills/stockposting.h"
#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/data/sysparams.h"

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
// and after its postings. Each posting's upsert holds its row until the transaction ends,
// so the value read here is the row's true value whichever client came first: two clients
// issuing the last units cannot both pass. A refusal names goods and warehouse; the caller
// returns it without committing, so nothing of the bill is posted. Throws DbError.
Outcome checkStockBlocks(Database &db, const StockBlocks &blocks, const std::vector<StockDelta> &postings);

} // namespace mx::bills
