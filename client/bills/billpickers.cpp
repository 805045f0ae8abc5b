#include "client/bills/billpickers.h"

#include "client/masterdata/pickerwindows.h"

namespace mx {

BillPickers &billPickers()
{
    static BillPickers pickers{
        [](ClientContext &ctx, QWidget *parent) {
            TfrmSelectRecord dlg(ctx, masterdata::PickerKind::Employees, parent);
            return dlg.choose();
        },
        [](ClientContext &ctx, QWidget *parent) {
            TfrmSelectRecord dlg(ctx, masterdata::PickerKind::Partners, parent);
            return dlg.choose();
        },
        [](ClientContext &ctx, QWidget *parent, const QString &family, int warehouseId) {
            TfrmSelectRecord dlg(ctx, masterdata::PickerKind::Goods, parent);
            dlg.BillType = family;
            dlg.FCKID = warehouseId;
            return dlg.choose();
        },
    };
    return pickers;
}

} // namespace mx
