#pragma once

#include "core/data/texttable.h"

#include <QStringList>
#include <memory>

namespace mx::sheet {

// A workbook opened for reading its sheets as text: Excel 97-2003 (.xls), Excel 2007 and
// later (.xlsx) and comma-separated text (.csv, UTF-8 with or without BOM, or GB18030/GBK).
// The import reads every kind through this one interface.
//
// What every kind gives alike: the first row that holds anything is the header (empty
// header cells are named F1, F2, ... by position; a name that repeats is refused); cells
// are trimmed text; a number keeps its written form, so codes and barcodes read as numbers
// stay "1001" and "6901234567890", and where its number format shows it otherwise
// ("000456", a date) the row keeps that text too (TextRow); rows without any content are
// skipped; each row keeps its number in the file. A sheet with content beyond
// MaxImportColumns columns is refused.
class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;
    // Every sheet, hidden ones too.
    virtual QStringList sheetNames() const = 0;
    // The sheet the workbook opens on in a spreadsheet program: its active sheet, or the
    // first visible one when that is hidden. -1 when there is no visible sheet.
    virtual int activeSheet() const { return sheetNames().isEmpty() ? -1 : 0; }
    virtual bool readSheet(int index, TextTable *table, QString *error) = 0;
    // How a text file was decoded ("UTF-8", "GB18030"); empty for workbooks.
    virtual QString encoding() const { return {}; }
};

// The widest sheet the import reads.
constexpr int MaxImportColumns = 1024;

// Opens a workbook by its content (.xls and .xlsx) or its name (.csv). nullptr and the
// reason in *error when the file can't be read. encoding: for a .csv, "UTF-8" or
// "GB18030" (also "GBK") to decode it so; empty to decide from its bytes.
std::unique_ptr<WorkbookReader> openWorkbook(const QString &path, QString *error, const QString &encoding = {});

// A column's letters as spreadsheet programs show them: 0 -> "A", 26 -> "AA".
QString columnLetters(int column);

// The written form of a number cell: integral values without a decimal point or exponent
// ("1001", "6901234567890"), others with up to 15 significant digits ("12.5").
QString numberText(double value);

// Turns rows as a reader found them (numbered, untrimmed, ragged) into a table: trims,
// finds the header, names empty header cells, refuses repeated names, skips blank rows.
bool finishTable(const QString &name, QList<TextRow> rows, TextTable *table, QString *error);

} // namespace mx::sheet
