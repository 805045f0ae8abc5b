#pragma once

#include "client/widgets/datagrid.h"

#include <QString>

namespace mx {

struct SysParams;

// The layout file of a window's grid: AppPath + "GridDB/" + window name + ".db".
QString gridLayoutFile(const QString &appPath, const QString &windowName);

// Saves the grid's column order, widths and visibility into the section "DBGridParams" of
// the window's layout file, replacing that section; only while the grid is open. The
// GridDB folder is not created: without it nothing is saved (false).
bool SaveDBGridCol(const QString &appPath, const QString &windowName, DataGrid *grid);
bool SaveDBGridCol(const SysParams &params, const QString &windowName, DataGrid *grid);

// Restores the saved layout when the file exists; otherwise every column gets the width
// 100. Only while the grid is open. Columns the file does not name keep their place after
// the named ones, so a layout outlives a list that gained a column.
void GetDBGridCol(const QString &appPath, const QString &windowName, DataGrid *grid);
void GetDBGridCol(const SysParams &params, const QString &windowName, DataGrid *grid);

// Switches the footer on: "合计" under the first column and `kind` under every column
// whose title is in the comma-separated list (compared without regard to case).
void DBGridEhSum(DataGrid *grid, const QString &captions, FooterKind kind = FooterKind::Sum);

// Sets each column's width from its longest value, counted in the bytes of the Chinese
// ANSI code page (a Chinese character counts 2), plus 2 characters. Returns the widths in
// characters, by column.
QList<int> FitGridColumnWidths(DataGrid *grid);

} // namespace mx
