#pragma once

#include "core/data/outcome.h"
#include "core/reports/printkinds.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace mx::reports {

// The 14 summary and 15 detail reports over the stock bill tables and the three line
// reports of receipts, income and expenses, one row each. The
// report windows, the command-line companion and the tests read this table; a
// new report is a new row. Statements are built from a row's parts
// (reportquery.h), never from text.

enum class ReportKind { Summary, Detail };

// How a grid column shows its value: the display format setting that applies.
enum class ColumnFormat {
    None,
    Count /* CountSet */,
    Money /* MoneySet */,
    Price /* PriceSet */
};

// What a value of a column is, so rows carry typed values on both editions.
enum class ValueType { Text, Number, Integer, Flag, Date };

struct ReportColumn {
    QString expression; // "b.SpQty", "SUM(b.SpQty)"
    QString field;      // the result's column name, "SpQty"
    QString title;      // the grid title, "数量"
    ValueType type = ValueType::Text;
    ColumnFormat format = ColumnFormat::None;
    bool footerSum = false;
    bool hidden = false; // selected for the printout and export, not shown in the grid
};

// The picker behind a filter's combo box.
enum class Picker {
    Partner,   // TfrmSelectCustom: "code)name"
    GoodsCode, // TfrmSelectSp: the goods code
    GoodsName, // TfrmSelectSp: SpName of the chosen goods
    GoodsSpec, // TfrmSelectSp: SpKg of the chosen goods
    Employee,  // TfrmSelectEmp: the employee's name
    Department, // the list of ZlEmployeeClass rows "MainID)ClassName"
    FeeItem     // the list of fee item names of ZlFeeClass
};

// How the combo text becomes the compared value.
enum class FilterValue {
    Text,       // the text itself
    CodeBefore, // the text before its first ")" (empty when it holds none)
    KeyBefore   // the integer before the first ")" (no integer: no row matches)
};

struct ReportFilter {
    QString key;      // the column's name, also the command line's KEY: "UnitCode"
    QString caption;  // the check box caption: "供应商"
    QString column;   // "a.UnitCode"
    QString checkBox; // object names of the pair: "btnUnit", "cbbUnit"
    QString comboBox;
    Picker picker = Picker::Partner;
    FilterValue value = FilterValue::Text;
    bool typingAllowed = true; // detail windows discard keys in partner and department combos
};

// What "查看" does in the window.
enum class ViewAction { Hidden, NoAction, OpenBill };

// The period a window starts with.
enum class DefaultPeriod { Month, Year };

struct ReportDef {
    QString windowClass; // "TfrmGYGHSum"
    QString objectName;  // "frmGYGHSum": the grid layout is saved under it
    QString caption;     // "供应商供货汇总报表"
    ReportKind kind = ReportKind::Summary;
    QString billTable; // header table "CKJH"; lines live in billTable + "_2"
    bool innerJoin = false;
    std::vector<ReportColumn> columns; // in grid order
    QStringList groupBy;               // summaries: the row key expressions
    std::vector<ReportFilter> filters; // below the dates, in order
    TBillType printKind = TBillType::btGYGHSum;
    bool printNeedsBillCode = false; // prints only when the current row has a bill code
    bool stateRefreshesAtOnce = false;
    ViewAction view = ViewAction::Hidden;
    QString viewBillType;   // "CKJH": the bill type whose entry window 查看 opens
    QString viewCodeColumn; // "BillCode"
    QString viewEmptyText;  // "没有明细信息。"
    QString errorPrefix;    // "生成供应商供货汇总表出错,请重试："
    MessageKind errorKind = MessageKind::Warning;
    DefaultPeriod period = DefaultPeriod::Month;
    // The menu items that open the window; the first is the rights key.
    QStringList menuItems;

    QString rightsKey() const { return menuItems.value(0); }
    QString linesTable() const { return billTable + QStringLiteral("_2"); }
    const ReportFilter *filter(const QString &key) const; // by key or caption, case-insensitive
    int columnIndex(const QString &field) const;          // -1 when missing
};

// The 14 summaries in menu order, the 15 details, then the receipt, income and expense
// line reports.
const std::vector<ReportDef> &reportDefs();
// By window class, object name or caption ("TfrmGYGHSum", "frmGYGHSum",
// "供应商供货汇总报表") or by the caption of a menu item that opens it
// ("供应商供货汇总表"). Null when unknown.
const ReportDef *findReport(const QString &name);

// Windows whose state options refresh at once (the rest apply them at the next
// refresh).
QStringList windowsRefreshingOnStateChange();

} // namespace mx::reports
