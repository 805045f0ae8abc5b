#pragma once

#include "core/bills/billtype.h"

#include <vector>

namespace mx::bills {

// The rows of receipts, payments, income and expenses in the bill type table.
std::vector<BillType> financeTypes();

} // namespace mx::bills
