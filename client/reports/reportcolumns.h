#pragma once

#include "client/widgets/datagrid.h"
#include "core/reports/reportdef.h"

#include <vector>

namespace mx {

// How a report column shows in the grid: its display format setting, else by its type.
GridFormat gridFormat(const reports::ReportColumn &column);
// The grid columns of a report's columns, hidden ones kept but not shown.
QList<GridColumn> gridColumns(const std::vector<reports::ReportColumn> &columns);
// Puts the sum footer under every column that carries one.
void setSumFooters(DataGrid *grid, const std::vector<reports::ReportColumn> &columns);

} // namespace mx
