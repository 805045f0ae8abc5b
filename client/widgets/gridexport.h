#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace mx {

class DataGrid;

// The name the export writes: ".xls" is appended when the name does not contain ".xls"
// anywhere (case-sensitive, so "a.xlsx" stays as it is), or ".xlsx" when the user chose
// the .xlsx file type.
QString exportFileName(const QString &chosen, bool xlsxChosen = false);
// True when the file is written as .xlsx (its name ends in ".xlsx", any case).
bool isXlsxName(const QString &fileName);

// Writes the grid's shown columns in their order, with their titles, and every row in the
// order shown, to `fileName` as given (.xlsx when the name ends so, .xls otherwise). The
// rows are copied first; the file is written on a worker thread while a progress window
// on `parent` shows the rows written and offers "取消", which leaves no file.
// Returns false with the reason in *error (empty when cancelled).
bool ExportGridToXls(DataGrid *grid, const QString &sheetName, const QString &fileName, QString *error = nullptr,
                     QWidget *parent = nullptr);

// The whole export as the lists' "导出" button runs it: refuses an empty grid, asks for a
// file name with `dialog` (the window's save dialog), refuses an existing file and an .xls
// that cannot hold the rows, writes, and offers to open the file (saying so when the
// desktop has no program for it). `suggested` is the file name the dialog offers.
void exportGridInteractive(QWidget *parent, QFileDialog *dialog, DataGrid *grid, const QString &sheetName,
                           const QString &suggested = {});

// The save dialog of the export: .xls and .xlsx, never confirming an overwrite (an
// existing file is refused instead).
QFileDialog *createExportDialog(QWidget *parent);

} // namespace mx
