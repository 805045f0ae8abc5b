#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/data/texttable.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace mx::masterdata {

// How a sheet cell becomes a goods field.
enum class ImportKind { Text, Money, Float };

// A goods field that a sheet column can fill, in the order of the import's mapping boxes.
// The label is also the column's title in the delivered template, so a sheet made from
// the template maps itself.
struct ImportField {
    QString field;   // column of ZlSpInfo
    QString control; // the mapping combo box
    QString label;
    ImportKind kind = ImportKind::Text;
    bool required = false;
};

const std::vector<ImportField> &goodsImportFields();
// By field name or label, case-insensitive; nullptr when no importable field has it.
const ImportField *findImportField(const QString &nameOrLabel);

// The class and state controls, which are no columns.
inline constexpr char16_t ClassControl[] = u"cbbSpClass";
inline constexpr char16_t StateControl[] = u"cbbSpState";

// Which sheet column fills which field (empty or absent: not mapped), and the one class and
// state every imported goods record gets.
struct GoodsImportMapping {
    QHash<QString, QString> columns; // field -> sheet column name
    int classId = -1;                // -1: none chosen
    QString state;
};

// Each field mapped to the sheet column titled with its label, where the sheet has one.
QHash<QString, QString> defaultColumns(const QStringList &header);

// One faulty cell: the sheet's row number, the column's name and why it can't be stored.
struct ImportFault {
    int row = 0;
    QString column;
    QString reason;
};

// Adds goods from a sheet: the mapping checks, the dry run that finds every faulty row
// before anything is stored, and the import itself in one transaction.
class GoodsImport {
public:
    explicit GoodsImport(Database &db) : m_db(db) {}

    // The refusals before any row is read, each naming its control: the code and name
    // columns, the class (which must exist) and the state; another transaction running on
    // the connection; a mapped column the sheet lacks.
    Outcome checkMapping(const TextTable &sheet, const GoodsImportMapping &mapping);

    // Checks every row: blank code or name, a packing unit without its factor (or a factor
    // or bar code without its unit), a unit equal to the base unit or to the row's other
    // one, a pack's bar code repeated in the sheet or already stored (goods' and packs'), a code repeated in the sheet or already in
    // the register, a number that can't be read, a text too long for its column, a text
    // holding a NUL character, a mapped cell the reader could not read (a formula without
    // its result, an error value). Text fields take the text the cell shows, number fields
    // its value. Faults in sheet order; the outcome fails only when the checks themselves
    // could not run.
    Outcome dryRun(const TextTable &sheet, const GoodsImportMapping &mapping, QList<ImportFault> *faults);

    // done of total rows stored; returning false cancels the import (nothing is kept).
    using Progress = std::function<bool(int done, int total)>;

    // Stores every row as a new goods record in one transaction, or none: refuses a sheet
    // with faulty rows, and a code stored meanwhile by another client fails the whole
    // import. *stored receives the count of new records.
    Outcome import(const TextTable &sheet, const GoodsImportMapping &mapping, const QString &operName,
                   const Progress &progress = {}, int *stored = nullptr);

    // The goods classes to choose from, "MainID)ClassName" each. Throws DbError.
    QStringList classEntries();

    // "导入商品资料成功。" with the count stored.
    static QString successText(int stored);

private:
    // The bar codes stored with goods and with packs (throws DbError).
    void storedBarcodes(QSet<QString> *goodsSns, QSet<QString> *packSns);
    // `existing`: the goods codes stored; `goodsSns`, `packSns`: the goods' and the packs'
    // bar codes stored (each unchecked when nullptr).
    QList<ImportFault> rowFaults(const TextTable &sheet, const GoodsImportMapping &mapping,
                                 const QSet<QString> *existing, const QSet<QString> *goodsSns,
                                 const QSet<QString> *packSns) const;

    Database &m_db;
};

} // namespace mx::masterdata
