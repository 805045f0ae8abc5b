#pragma once

#include "client/reports/tfrmbasequerymanager.h"
#include "core/reports/reportdef.h"

class QComboBox;

namespace mx {

// A summary or detail report (TfrmGYGHSum ... TfrmJCHRDetail): one row of the report table
// gives its caption, columns and footers, filters with their pickers, what "查看" opens,
// its print kind, its texts and its rights. Opened, it computes the current month (the
// current year for TfrmKHSTSum) over the audited bills.
class TfrmReportWindow : public TfrmBaseQueryLeftManager {
    Q_OBJECT
public:
    TfrmReportWindow(ClientContext &ctx, const reports::ReportDef &def, QWidget *parent = nullptr);

    // "按包装显示" in a report that lists goods quantities: the packing unit its 包装数量
    // column shows them in (blank: none, and no such column); null in the other reports.
    QComboBox *cbbPack = nullptr;

    const reports::ReportDef &def() const { return m_def; }
    // What the left page asks for now.
    reports::ReportQuery query() const;

    void RefreshRecord() override;
    void ViewRecord() override;
    void PrintRecord() override;

private:
    const reports::ReportDef &m_def;
};

} // namespace mx
