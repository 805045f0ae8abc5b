/*
 * Each overload builds a TfrmReport dialog on the stack from the caller's context and parent and
 * passes it the print kind and data. The dialog is destroyed as soon as the call returns.
 */
#include "client/reports/showreport.h"

#include "client/reports/tfrmreport.h"

namespace mx {

void ShowReport(ClientContext &ctx, QWidget *parent, TBillType kind, const QString &billCode)
{
    TfrmReport dialog(ctx, parent);
    dialog.ShowReport(kind, billCode);
}

void ShowReport(ClientContext &ctx, QWidget *parent, TBillType kind, const RowSet &master, const RowSet &detail)
{
    TfrmReport dialog(ctx, parent);
    dialog.ShowReport(kind, master, detail);
}

void ShowReport(ClientContext &ctx, QWidget *parent, TBillType kind, const RowSet &rows, int currentRow,
                const QVariantMap &variables)
{
    TfrmReport dialog(ctx, parent);
    dialog.ShowReport(kind, rows, currentRow, variables);
}

} // namespace mx
