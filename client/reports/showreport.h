#pragma once

#include "client/shell/context.h"
#include "core/reports/printdata.h"

#include <QVariantMap>

class QWidget;

namespace mx {

// The one way to print: each opens the print dialog "报表输出" for a print kind and frees
// it afterwards.
// A stored bill by its code (bill list windows).
void ShowReport(ClientContext &ctx, QWidget *parent, TBillType kind, const QString &billCode);
// The bill open in an entry window: its header row and its lines.
void ShowReport(ClientContext &ctx, QWidget *parent, TBillType kind, const RowSet &master, const RowSet &detail);
// The rows a report window shows, in the order shown, the current row as master; the
// variables carry the period (DateFrom, DateTo, as yyyy-MM-dd).
void ShowReport(ClientContext &ctx, QWidget *parent, TBillType kind, const RowSet &rows, int currentRow,
                const QVariantMap &variables = {});

} // namespace mx
