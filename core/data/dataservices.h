#pragma once

#include "core/data/database.h"
#include "core/data/money.h"
#include "core/data/outcome.h"

#include <QString>

// The data module's shared lookups: existence tests, display texts of warehouses and
// classes, the cost price, the stock warning check and compaction. Bill numbering lives
// in numbering.h, the rights queries in rights.h.
namespace mx {

// True when a row of `table` has `value` (trimmed) in `field`. Table and field must be a
// table and column of the account set (anything else throws DbError, as do database
// errors).
bool HaveValue(Database &db, const QString &table, const QString &field, const QString &value);

// "3)成品仓" for warehouse 3, or empty when there is none (or on any error).
QString GetCKInfo(Database &db, int id);

// "7)办公用品" for class 7 of a class table (ZlSpClass, ZlCustomClass, ZlEmployeeClass),
// or empty when there is none, on any error, and for any other table name.
QString GetZlClassCodeAndName(Database &db, const QString &classTable, int key);

// The goods' cost price over all warehouses: the summed receipt amounts over the summed
// receipt quantities, four decimals, ties to even; 0 without a cost basis or on an error.
Money GetCosPrice(Database &db, const QString &spCode);

// The stock rows outside their limits (a limit of 0 is no limit), one per warehouse and
// goods: StockID, CKName, SpCode, SpName, SpKg, SpDW, SpColor, SpPinPai, SpLow, SpHi,
// SpCount, ordered by warehouse and goods code. The warning window loads it.
QString stockWarningSql();
// Its condition on a stock row b (StockInfo) of goods a (ZlSpInfo), for statements that
// count or pick the same rows.
QString stockWarningCondition();
// True when stockWarningSql() has a row. Throws DbError.
bool IfShowStockWarning(Database &db);

// Compacts the account set. Stand-alone: `file` is the account-set file; when it is the
// file `db` is connected to, the connection is closed for the work and opened again
// whatever happened. Network: the database `db` is connected to is vacuumed (`file` is not
// used). A missing file fails without a text (the caller reports "系统维护失败。"); an
// error fails with the error's message, to be shown in the error box before that.
Outcome CompressDB(Database &db, const QString &file);

} // namespace mx
