#pragma once

#include "client/widgets/datagrid.h"
#include "core/reports/reportdef.h"

#include <vector>

class QComboBox;
class QWidget;

namespace mx {

// How a report column shows in the grid: its display format setting, else by its type.
GridFormat gridFormat(const reports::ReportColumn &column);
// The grid columns of a report's columns, hidden ones kept but not shown.
QList<GridColumn> gridColumns(const std::vector<reports::ReportColumn> &columns);
// Puts the sum footer under every column that carries one.
void setSumFooters(DataGrid *grid, const std::vector<reports::ReportColumn> &columns);

// Fills the choice "按包装显示" with a blank entry (base units only) and the packing units of
// all goods, keeping the unit chosen before when it is still there. A failure to read them
// shows its box over `parent`.
void fillPackChoice(QComboBox *combo, Database &db, QWidget *parent);

} // namespace mx
