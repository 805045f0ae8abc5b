#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"
#include "core/reports/printdata.h"
#include "report/bindings.h"

#include <QVariantMap>

class QPushButton;
class QTreeWidget;

namespace mx {

// "报表输出": binds the data of one printout to its template and previews, prints,
// designs or exports it. Created by the caller, filled by one ShowReport, shown modally.
class TfrmReport : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmReport(ClientContext &ctx, QWidget *parent = nullptr);

    // A stored bill by its code (bill kinds); a report kind is bound without data.
    void ShowReport(TBillType kind, const QString &billCode);
    // The bill open in an entry window: its header row and its lines (bill kinds only).
    void ShowReport(TBillType kind, const RowSet &master, const RowSet &detail);
    // The rows a report window shows, in the order shown, with the current one as master;
    // `variables` adds the period (DateFrom, DateTo) and the like.
    void ShowReport(TBillType kind, const RowSet &rows, int currentRow, const QVariantMap &variables = {});

    // Binds without showing (ShowReport = bind, then show or say the file is missing).
    void bind(TBillType kind, const RowSet &master, int masterRow, const RowSet &detail,
              const QVariantMap &variables = {});
    // Whether the template exists; otherwise says so. Shows the dialog modally.
    void showWhenTemplateExists();

    QString FstrReportFileName;
    const report::Bindings &bindings() const { return m_bindings; }

    static QString missingTemplateText();
    static QString designWarningText();

private slots:
    void btnYesClick();

private:
    // Runs one of the dialog's actions; returns false after showing the print failure box.
    bool runAction(const QString &action);

    ClientContext &m_ctx;
    QTreeWidget *ltvReport;
    QPushButton *btnYes, *btnPrint, *btnDes, *btnPdf, *btnExit;
    report::Bindings m_bindings;
};

} // namespace mx
