#pragma once

#include "client/shell/context.h"
#include "core/masterdata/pickers.h"

#include <QString>
#include <functional>

class QWidget;

namespace mx {

// The pickers a bill entry window chooses with. Each returns the picker's result text, or
// the empty text when nothing was chosen:
//   employee: the employee's name; partner: "CusCode)CusName", the picker opened on the
//   class of the side the bill wants (customers, suppliers); goods: the goods code,
//   offered with the price column of `family` ("JH"/"SX") and the stock of warehouse
//   `warehouseId` (-100: none); fee: the fee item's name; businessBill: the code of an
//   open business bill of the partner (`chooserKind` "OUT" sales, "IN" purchases).
// By default they are the master-data pickers (TfrmSelectEmp, TfrmSelectCustom,
// TfrmSelectSp, TfrmSelectFee) and the open-bill chooser TfrmSelectBill, run modally
// through runModal (client/masterdata/modal.h).
struct BillPickers {
    std::function<QString(ClientContext &, QWidget *)> employee;
    std::function<QString(ClientContext &, QWidget *, masterdata::PartnerSide side)> partner;
    std::function<QString(ClientContext &, QWidget *, const QString &family, int warehouseId)> goods;
    std::function<QString(ClientContext &, QWidget *)> fee;
    std::function<QString(ClientContext &, QWidget *, const QString &chooserKind, const QString &partnerCode)>
        businessBill;
};

// The pickers in use; a caller may replace them (and restore them afterwards).
BillPickers &billPickers();

} // namespace mx
