#pragma once

#include "core/data/database.h"
#include "core/data/money.h"

#include <QDate>
#include <QString>
#include <vector>

namespace mx::reports {

// One month of the overview: audited deliveries less audited sales returns, and audited
// purchase receipts less audited purchase returns, by the bills' business dates.
struct MonthFigures {
    QDate month; // its first day
    Money sales, purchases;
};

// Goods by audited sales in the twelve months (deliveries less returns).
struct GoodsSales {
    QString SpCode, SpName;
    Money qty, amount;
};

// The stock value of a warehouse: each stock row's quantity times its own average cost
// (SpMoney / SpCosQty; 0 without a cost basis), as the stock view values a row but without
// rounding the average to four decimals first.
struct WarehouseValue {
    int stockId = 0;
    QString CKName; // empty when the warehouse was deleted
    Money value;
};

// "经营概况": the figures of the overview page.
struct Overview {
    QDate from, until;                      // the twelve months: from the first day, until the day after the last
    std::vector<MonthFigures> months;       // twelve, oldest first, months without bills at 0
    std::vector<GoodsSales> topGoods;       // at most ten, best first (ties by goods code)
    std::vector<WarehouseValue> stockValue; // by warehouse ID
    int goodsOutsideLimits = 0;             // distinct goods with a stock row outside their limits
    int warningRows = 0;                    // the rows of the stock warning list
};

// The current month and the eleven before it, up to `today`'s month's end. Throws DbError.
Overview loadOverview(Database &db, const QDate &today);

// The parts of loadOverview, one statement group each, so the benchmark can time them
// apart: the empty figures of the period of `today`, then each part filling its own
// members. Throw DbError.
Overview overviewPeriod(const QDate &today);
void loadMonths(Database &db, Overview &o);
void loadTopGoods(Database &db, Overview &o);
void loadStockValue(Database &db, Overview &o);
void countWarnings(Database &db, Overview &o);

} // namespace mx::reports
