#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace mx::masterdata {

// The six registers of master data. Each is one row of the register table below; the
// list window, the edit dialogs and the service read everything they need from it.
enum class RegisterId { Goods, Partners, Employees, Warehouses, FeeItems, Banks };

// How a column's value is read, checked, stored and shown.
enum class FieldKind {
    Text,     // trimmed text, width from the schema
    Integer,  // database-assigned key or plain integer
    Class,    // ClassID: an input holds the class display text "7)办公用品"
    Money,    // fixed point with four decimals
    Float,    // floating point (stock limits)
    DateTime, // when a record was added or saved
    Date      // a date without its time of day (date of joining)
};

// Which display format of the settings a number takes in a list.
enum class DisplayFormat { None, Price, Count, Money };

struct ListColumn {
    QString field;
    QString title;
    FieldKind kind = FieldKind::Text;
    DisplayFormat format = DisplayFormat::None;
    bool visible = true; // hidden columns can be shown through the column settings
};

// An input of the edit dialog: the column it fills, its label, the control's object name.
struct InputField {
    QString field;
    QString label;
    QString control;
    FieldKind kind = FieldKind::Text;
    bool numeric = false;   // digits and the point only; converted and checked on save
    QString emptyValue;     // what an empty numeric input becomes ("0", the discount "1");
                            // for a combo box with fixed entries, its default entry
    QStringList choices;    // combo boxes with fixed entries
};

// A required input with the warning its absence gives, in the order the dialog checks.
struct RequiredCheck {
    QString field;
    QString message;
};

// A bill column that refers to a record of the register.
struct Reference {
    QString table;
    QString column;
};

// One row of the search field list: the caption shown and the column searched.
struct SearchField {
    QString caption;
    QString field;
    bool isDate() const { return caption.contains(QStringLiteral("日期")); }
};

struct RegisterDef {
    RegisterId id;
    QString windowClass;   // list window, e.g. "TfrmZlSp"
    QString caption;       // list window caption
    QString dialogClass;   // edit dialog, e.g. "TfrmEditSp"
    QString dialogCaption; // the dialog's own caption where it has one
    QString rightsModule;  // menu entry whose control rights apply
    QString table;
    QString keyField;      // identifies a row: the code, or the database-assigned key
    bool keyIsCounter = false;
    QString codeField;     // the column behind the dialog's edtCode
    bool codeLockedOnModify = true;
    QString classTable;    // empty for the flat registers
    std::vector<ListColumn> columns;
    std::vector<SearchField> searchFields;
    std::vector<InputField> inputs; // dialog order
    std::vector<RequiredCheck> required;
    QString uniqueMessage;          // the code exists (checked when adding)
    QString stateField;
    QString stoppedState;           // the state that asks the stop question
    QString stopQuestion;
    // Columns stamped on save: when added, and on every save.
    QString inputDateField;
    QString lastModField;
    QString operField;
    QStringList zeroOnInsert;       // balances and counts a new record starts with at 0
    // Delete.
    QString emptyText;              // the list holds no record
    QString emptyTextModify;        // when modifying asks for its own text (fee items)
    QString referenceField;         // the record's value looked up in the bills
    std::vector<Reference> references;
    // The StockInfo column naming the record (goods SpCode, warehouse StockID): a stock row
    // that still holds a quantity or value refuses the delete; its empty rows go with it.
    QString stockColumn;
    // Tables whose rows name the record by referenceField and go with it (the goods' packing units).
    QStringList ownedTables;
    // The bar code input, which no packing unit may hold as well (goods only).
    QString barcodeField;
    QString inUseText;
    QString deleteQuestion;
    bool canModify = true;
    bool refreshVisible = false;
    QString firstInput;             // control focused first when adding

    const InputField *input(const QString &field) const;
    const ListColumn *column(const QString &field) const;
    const SearchField *searchField(const QString &field) const;
    bool hasClassTree() const { return !classTable.isEmpty(); }
};

const std::vector<RegisterDef> &registers();
const RegisterDef &registerDef(RegisterId id);
const RegisterDef *findRegister(const QString &windowClass);

// The register whose records a class table groups ("ZlSpClass" -> goods), or nullptr.
const RegisterDef *registerOfClassTable(const QString &classTable);

} // namespace mx::masterdata
