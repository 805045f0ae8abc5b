#pragma once

#include "client/widgets/datagrid.h"
#include "core/data/database.h"

#include <QString>

namespace mx::test {

// Four goods whose orders differ by every column kind: codes G01..G04; names sort in
// pinyin 阿明, 李四, 王五, 张三; class ids (with a NULL) must sort as numbers, prices as
// money, input dates as dates.
void insertGoods(Database &db);

// The grid columns over the goods: 编码, 名称, 类别, 单价, 录入时间.
QList<GridColumn> goodsColumns();
QString goodsSql();

// The codes of the grid's rows in the order shown.
QStringList codesShown(const DataGrid &grid);

} // namespace mx::test
