/*
 * Builds the shared set of pickers once, as a function-local static, and hands out that same
 * instance on every call, so a replacement made by one caller is what every later caller gets.
 * Each picker is a lambda that opens a chooser dialog on the stack, sets its filter fields and
 * returns what `choose()` yields.
 */
#include "client/bills/billpickers.h"

#include "client/bills/tfrmselectbill.h"
#include "client/masterdata/pickerwindows.h"

namespace mx {

BillPickers &billPickers()
{
    // The lambdas fill the members in declaration order (employee, partner, goods, fee,
    // businessBill), so their order here must match the struct.
    static BillPickers pickers{
        [](ClientContext &ctx, QWidget *parent) {
            TfrmSelectRecord dlg(ctx, masterdata::PickerKind::Employees, parent);
            return dlg.choose();
        },
        [](ClientContext &ctx, QWidget *parent, masterdata::PartnerSide side) {
            TfrmSelectRecord dlg(ctx, masterdata::PickerKind::Partners, parent);
            dlg.side = side;
            return dlg.choose();
        },
        [](ClientContext &ctx, QWidget *parent, const QString &family, int warehouseId) {
            // The goods chooser gets the price family and warehouse before `choose()` runs;
            // `warehouseId` is passed on unchanged, including -100.
            TfrmSelectRecord dlg(ctx, masterdata::PickerKind::Goods, parent);
            dlg.BillType = family;
            dlg.FCKID = warehouseId;
            return dlg.choose();
        },
        [](ClientContext &ctx, QWidget *parent) {
            TfrmSelectFee dlg(ctx, parent);
            return dlg.choose();
        },
        [](ClientContext &ctx, QWidget *parent, const QString &chooserKind, const QString &partnerCode) {
            TfrmSelectBill dlg(ctx, parent);
            dlg.FType = chooserKind;
            dlg.FCode = partnerCode;
            return dlg.choose();
        },
    };
    return pickers;
}

} // namespace mx
