#pragma once

#include "core/data/texttable.h"

#include <QStringList>
#include <memory>

namespace mx::sheet {

// A workbook opened for reading its sheets as text: Excel 97-2003 (.xls, through FreeXL),
// Excel 2007 and later (.xlsx) and comma-separated text (.csv, UTF-8 with or without BOM,
// or GBK). The import reads every kind through this one interface.
//
// What every kind gives alike: the first row that holds anything is the header (empty
// header cells are named F1, F2, ... by position; a name that repeats is refused); cells
// are trimmed text; a number keeps its written form, so codes and barcodes read as numbers
// stay "1001" and "6901234567890"; rows without any content are skipped; each row keeps
// its number in the file.
class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;
    virtual QStringList sheetNames() const = 0;
    virtual bool readSheet(int index, TextTable *table, QString *error) = 0;
};

// Opens a workbook by its content (.xls and .xlsx) or its name (.csv). nullptr and the
// reason in *error when the file can't be read.
std::unique_ptr<WorkbookReader> openWorkbook(const QString &path, QString *error);

// The written form of a number cell: integral values without a decimal point or exponent
// ("1001", "6901234567890"), others with up to 15 significant digits ("12.5").
QString numberText(double value);

// Turns rows as a reader found them (numbered, untrimmed, ragged) into a table: trims,
// finds the header, names empty header cells, refuses repeated names, skips blank rows.
bool finishTable(const QString &name, QList<TextRow> rows, TextTable *table, QString *error);

} // namespace mx::sheet
