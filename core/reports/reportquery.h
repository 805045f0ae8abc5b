#pragma once

#include "core/data/database.h"
#include "core/data/money.h"
#include "core/data/outcome.h"
#include "core/reports/printdata.h"
#include "core/reports/reportdef.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QVariant>
#include <optional>
#include <vector>

namespace mx::reports {

// The three state options: "统计已审核单据", "统计未审核单据", "统计全部单据".
enum class BillState { Audited, Unaudited, All };

// What a query window's left page holds: the period, the state option and the
// filters (keyed by ReportFilter::key, valued with the combo's text as the
// picker put it there). A filter that is absent or blank adds no condition, as
// an unchecked box does.
struct ReportQuery {
    QDate from, to;
    BillState state = BillState::Audited;
    QMap<QString, QString> filters;
    // A packing unit ("箱"): a report that lists goods quantities shows them in it as well,
    // in a last column 包装数量 (blank: none).
    QString packUnit;

    // The period a window opens with: the current month (or year) of `today`.
    static ReportQuery opening(const ReportDef &def, const QDate &today);
};

// A statement with its bound values.
struct Statement {
    QString sql;
    QVariantMap params;
};

// "(column >= :p AND column < :q)" with both bounds bound: whole days, the last
// second of the last day included, a start after the end yields nothing.
QString boundDateRange(const QString &column, const QDate &from, const QDate &to, const QString &name,
                       QVariantMap *params);
// The IsSH condition of a state option (empty for "all"), bound.
QString stateCondition(const QString &column, BillState state, const QString &name, QVariantMap *params);

// The field of the quantity in the chosen packing unit ("2箱4瓶"), titled "包装数量".
inline const QString PackField = QStringLiteral("PackText");

// Whether a report lists quantities per goods item (goods code, unit and quantity on every
// row), so that it can show them in a packing unit as well.
bool listsGoodsQuantities(const ReportDef &def);
// The columns of a query's rows: the report's own, then 包装数量 when a packing unit is
// chosen for a report that lists goods quantities. The base-unit columns stay as they are.
std::vector<ReportColumn> queryColumns(const ReportDef &def, const ReportQuery &query);
// A printout of a report that lists goods quantities takes the packing field whether a unit
// is chosen or not (blank without one), so one template serves both.
void addPackFieldForPrint(const ReportDef &def, RowSet *rows);

// Builds a report's statement from its row of the table: columns, joins, the
// period, the filters in table order, the state option, the grouping and a
// fixed order (group key for summaries; date, bill code and line for details).
Statement buildStatement(const ReportDef &def, const ReportQuery &query);

// A report's result: typed values per row in column order (texts, Money for
// numbers, int, bool, QDateTime), and the footer sums of the footer columns
// (unset elsewhere).
struct ReportResult {
    QStringList fields, titles;
    QList<ValueType> types;
    QList<ColumnFormat> formats; // the display format setting of each column
    QList<QVariantList> rows;
    std::vector<std::optional<Money>> footer;

    int rowCount() const { return int(rows.size()); }
};

// A report's failure box: its own error prefix followed by the driver's message,
// with the report's box kind.
Outcome reportFailure(const ReportDef &def, const QString &message);

// The display format setting a number column takes: its declared one, else by its name
// (prices, quantities; any other amount is money).
ColumnFormat numberFormatOf(const QString &field, ColumnFormat declared);

// A result without rows over `columns`, its footer sums at 0.
ReportResult emptyResult(const std::vector<ReportColumn> &columns);
// Runs a statement whose columns are `columns`, in order, and reads the typed rows and the
// footer sums. Throws DbError.
void readResult(Database &db, const Statement &statement, const std::vector<ReportColumn> &columns,
                ReportResult *result);

// Runs the statement and reads the rows (with the packing column queryColumns adds). A failure gives the report's own
// error prefix followed by the driver's message, with the report's box kind.
Outcome runReport(Database &db, const ReportDef &def, const ReportQuery &query, ReportResult *result);

// Reads one value of a result column as its type says (shared with the stock
// queries).
QVariant typedValue(const QVariant &raw, ValueType type);
// A value as plain text for tab-separated output and spreadsheets: numbers
// exact, dates "yyyy-MM-dd" (with the time when it is not midnight), flags 1/0.
QString plainText(const QVariant &value);

} // namespace mx::reports
