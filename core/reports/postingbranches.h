#pragma once

#include "core/bills/billtype.h"

#include <QString>
#include <vector>

namespace mx::reports {

// One way a bill type moves stock, read off the audit's own posting rules
// (lineDeltas): the header column naming the warehouse and the signs with which
// a line's quantity and amount reach SpCount and the cost basis (SpCosQty,
// SpMoney). A transfer has two.
struct PostingBranch {
    const bills::BillType *type = nullptr;
    QString warehouseColumn; // "CKid", "InCK", "OutCK"
    int countSign = 0;       // +1, -1 (0: the branch leaves SpCount alone)
    int costSign = 0;        // +1, -1 (0: no cost basis)
};

// Every branch of the fifteen stock bill types, in the bill type table's order.
const std::vector<PostingBranch> &postingBranches();

} // namespace mx::reports
