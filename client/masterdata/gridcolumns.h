#pragma once

#include "client/widgets/datagrid.h"
#include "core/masterdata/registers.h"

#include <vector>

namespace mx {

// How a register column shows in a grid: text, whole numbers, money in the price, count or
// money format, floats, dates.
GridFormat gridFormat(const masterdata::ListColumn &column);
// The grid columns of a register's or picker's list, in order, with their titles.
QList<GridColumn> gridColumns(const std::vector<masterdata::ListColumn> &columns);

} // namespace mx
