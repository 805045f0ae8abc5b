#pragma once

#include "core/data/database.h"
#include "core/data/money.h"
#include "core/data/outcome.h"
#include "core/data/sysparams.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace mx::reports {

// One goods line to buy for a warehouse: its stock is below the goods' lower limit.
struct ReorderLine {
    int stockId = 0;
    QString CKName, SpCode, SpName, SpKg, SpDw;
    Money count;          // in stock now
    Money qty;            // up to the upper limit (the lower one when it is the larger or the only one)
    Money price;          // of the last audited purchase, else the goods' purchase price
    QString supplier;     // CusCode of that last purchase; empty when never bought
    QString lastPurchase; // its dDate and BillCode, to tell the latest supplier of a warehouse
};

// The stock rows below their lower limit (0 is no limit) of goods in use and warehouses
// that exist, ordered by warehouse and goods. Throws DbError.
std::vector<ReorderLine> reorderLines(Database &db);

// "生成采购单": one draft purchase receipt per warehouse holding such rows, saved through
// BillService (nothing is audited), all or none in one transaction. The supplier of a
// warehouse's bill is the one of the latest purchase among its goods, else of the latest
// purchase at all; the handler is the operator. On success `codes` holds the bills saved.
Outcome createReorderBills(Database &db, const SysParams &params, QStringList *codes);

} // namespace mx::reports
