#pragma once

#include "client/reports/tfrmbasequerymanager.h"
#include "core/reports/partnerstatement.h"

namespace mx {

// The partner statements TfrmYSCount "应收客户账款对账单" and TfrmYFCount
// "应付供应商账款对账单": for the partner chosen on the left page and the period, the
// opening balance, the audited bills and receipts (payments) with the balance after each,
// and the closing balance. "查看" opens the bill of the current row; printing hands the
// rows shown to the statement's template.
class TfrmPartnerStatement : public TfrmBaseQueryLeftManager {
    Q_OBJECT
public:
    TfrmPartnerStatement(ClientContext &ctx, const reports::StatementDef &def, QWidget *parent = nullptr);

    const reports::StatementDef &def() const { return m_def; }
    reports::StatementQuery query() const;
    const reports::StatementResult &result() const { return m_result; }

    void RefreshRecord() override;
    void ViewRecord() override;
    void PrintRecord() override;

private:
    const reports::StatementDef &m_def;
    std::vector<reports::ReportColumn> m_columns;
    reports::StatementResult m_result;
};

} // namespace mx
