#pragma once

#include "core/data/database.h"
#include "core/data/money.h"
#include "core/data/outcome.h"
#include "core/masterdata/classtree.h"
#include "core/masterdata/listquery.h"
#include "core/masterdata/registers.h"

#include <optional>

namespace mx::masterdata {

// The four pickers that bills, reports and dialogs choose a record with.
enum class PickerKind { Goods, Partners, Employees, FeeItems };

struct PickerDef {
    PickerKind kind;
    QString windowClass;  // "TfrmSelectSp"
    QString caption;      // "商品选择"
    QString table;
    QString keyField;     // the column the rows are ordered by
    std::vector<ListColumn> columns;
    std::vector<SearchField> searchFields;
    QString stateField;   // only records in this state are offered
    QString stateValue;
    QString classTable;
    QString menuItem;     // the add button follows this menu entry's right
    std::optional<RegisterId> reg; // the register whose dialog the add button opens
    QString hint;         // "双击可选中商品信息"
    QString emptyText;    // taking a row from an empty list
    QString addCaption;
    QString returnCaption;
    QString noMatchText;  // a typed text that names no offered record ("%1": the text)
};

// An offered record as a typed field completes it: the text the completion list shows
// (code and name) and the result text the field takes.
struct Completion {
    QString shown;
    QString result;
};

const PickerDef &pickerDef(PickerKind kind);

// Which price column the goods picker shows for the calling bill's kind: "SX"/"CK" the
// selling price, "JH"/"RK" the purchase price (case-insensitive), anything else neither.
enum class PriceColumn { None, Selling, Purchase };
PriceColumn priceColumnFor(const QString &billType);

// The side of the trade a partner field wants. The register keeps no customer or supplier
// flag: a top-level partner class named for the side stands for it.
enum class PartnerSide { Any, Customers, Suppliers };
// The class the partner picker opens on for a side: the first top-level class (in tree
// order) whose name contains "客户" (customers) or "供应商" (suppliers); 0, all partners,
// when there is none or for Any.
int sideClassId(const std::vector<ClassNode> &nodes, PartnerSide side);

class PickerService {
public:
    PickerService(Database &db, PickerKind kind);
    const PickerDef &def() const { return m_def; }

    // The offered records (in use), limited to the classes given (all when empty).
    // Throws DbError.
    RowSet list(const QList<int> &classIds = {});
    // The same listing as a statement with its bound values, for a grid to load.
    Filter listFilter(const QList<int> &classIds = {}) const;
    QString statement(const Filter &filter) const;
    // The offered records whose field contains the key, across all classes: refuses
    // "请选择一个查询字段。" (field) / "请输入查询关键字。" (key) first; a database error
    // comes back as an error outcome with its text.
    Outcome search(const QString &field, const QString &key, RowSet *out);
    // The records in use whose code or name (the first two search fields) contains the key,
    // across all classes: the list narrowing as the user types. An empty key lists all.
    Filter quickFilter(const QString &key) const;
    // The filter of that search, with the same refusals; runs nothing.
    Outcome searchFilter(const QString &field, const QString &key, Filter *out) const;

    // The offered records as a typed field completes them, in key order. Throws DbError.
    std::vector<Completion> completions();
    // The record a typed text names: the one whose code, name or shown text equals it
    // (case-insensitive), else the first whose shown text contains it; refused with the
    // picker's no-match warning otherwise. A database error comes back as an error outcome.
    Outcome resolve(const QString &typed, QString *result);

    // The result text of a row: the goods code, the partner's display text
    // "CusCode)CusName", the employee's name, the fee item's name (all trimmed);
    // or the refusal when the list is empty or the row unusable.
    Outcome take(const RowSet &rows, int row, QString *result) const;

private:
    Filter stateFilter() const;
    Database &m_db;
    const PickerDef &m_def;
};

// The stock of a goods item in a warehouse: the label text "当前库存量：" + the quantity,
// "当前库存量：0" without a stock row. Database errors give the "0" text too.
QString stockLabelText(Database &db, int warehouseId, const QString &spCode);
// The warehouse whose stock the goods picker shows: "仓库：" + its name (its number when
// the warehouse is gone or cannot be read).
QString warehouseLabelText(Database &db, int warehouseId);

} // namespace mx::masterdata
