#pragma once

#include "core/data/database.h"
#include "core/data/money.h"
#include "core/data/outcome.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace mx::reports {

// The stock view's search fields ("查询字段"): caption -> StockInfo column.
enum class StockSearchField { Code, Name, Spec, Unit };
std::optional<StockSearchField> stockSearchField(const QString &caption); // "商品编码", ...

// What the stock view's filters hold. Unset members add no condition.
struct StockViewQuery {
    std::optional<int> classId;   // a goods class: that class and all classes below it
    std::optional<int> warehouse; // ZlCKInfo.ID
    StockSearchField field = StockSearchField::Code;
    QString key;           // search text; blank: no search
    bool exact = false;    // "精确查询": equality instead of "contains"
    bool hideZero = false; // the setting ShowZero = 1: rows with quantity 0 are left out
    // A packing unit ("箱"): goods that have it show their quantity in it as well.
    QString packUnit;
};

// One row of the stock view, by warehouse and goods.
struct StockViewRow {
    int stockId = 0;
    QString CKName, SpPinPai, SpSN, SpCode, SpName, SpKg, SpDw;
    double SpLow = 0, SpHi = 0;
    Money SpCount;
    // The row's own average: SpMoney / SpCosQty of this warehouse (four decimals,
    // ties to even), 0 when SpCosQty is 0; the value is SpCount x that average.
    Money averagePrice, value;
    bool belowLow = false;  // under the goods' lower limit (limit not 0)
    bool aboveHigh = false; // over the upper limit (limit not 0)
    // The quantity in the chosen packing unit, "2箱4瓶"; empty when none is chosen or the
    // goods has no such unit.
    QString packText;
};

struct StockView {
    std::vector<StockViewRow> rows;
    Money totalCount,
        totalValue; // footer sums (an average price is never summed)
};

// The grid titles of the stock view in column order (the quantity in the chosen packing
// unit last).
QStringList stockViewTitles();

// The names of the packing units of all goods, sorted, for the choice of the unit to show
// quantities in. Throws DbError.
QStringList packUnitNames(Database &db);

// Rows ordered by warehouse and goods code. Throws DbError.
StockView loadStockView(Database &db, const StockViewQuery &query);

// The red marking: the row's quantity is below the threshold typed in
// "edtCount" (strictly; a blank or unreadable threshold marks nothing).
bool belowThreshold(Money count, const QString &threshold);

// The stock rows outside their goods' limits (0 is no limit), per warehouse
// row; the warning window and the start-up warning use it.
struct StockWarningRow {
    int StockID = 0;
    QString CKName, SpCode, SpName, SpKg, SpDW, SpColor, SpPinPai;
    double SpLow = 0, SpHi = 0;
    Money SpCount;
};
std::vector<StockWarningRow> stockWarnings(Database &db); // throws DbError

} // namespace mx::reports
