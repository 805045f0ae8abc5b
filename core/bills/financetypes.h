#pragma once

#include "core/bills/billtype.h"

#include <vector>

namespace mx::bills {

// A type's names: code, classes and objects ("TfrmCKJH", "frmCKJHBill"), captions, data
// set, report kind and rights key.
BillType typeNames(const QString &code, const QString &name, const QString &prefix, const QStringList &captions,
                   const QString &listCaption, const QString &dataset, const QString &report, const QString &rightsKey);

// The rows of receipts, payments, income and expenses in the bill type table.
std::vector<BillType> financeTypes();

} // namespace mx::bills
