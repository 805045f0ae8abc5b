#pragma once

#include "client/shell/context.h"

#include <QString>
#include <functional>

class QWidget;

namespace mx {

// The pickers a bill entry window chooses with. Each returns the picker's result text, or
// the empty text when nothing was chosen:
//   employee: the employee's name; partner: "CusCode)CusName"; goods: the goods code,
//   offered with the price column of `family` ("JH"/"SX") and the stock of warehouse
//   `warehouseId` (-100: none).
// By default they are the master-data pickers (TfrmSelectEmp, TfrmSelectCustom,
// TfrmSelectSp), run modally through runModal (client/masterdata/modal.h).
struct BillPickers {
    std::function<QString(ClientContext &, QWidget *)> employee;
    std::function<QString(ClientContext &, QWidget *)> partner;
    std::function<QString(ClientContext &, QWidget *, const QString &family, int warehouseId)> goods;
};

// The pickers in use; a caller may replace them (and restore them afterwards).
BillPickers &billPickers();

} // namespace mx
