#pragma once

#include "client/bills/stockwarning.h"
#include "client/bills/tfrmbasedatamanager.h"
#include "core/bills/billservice.h"
#include "core/bills/billtype.h"

namespace mx {

class TfrmBaseBillInput;

// The list window of a bill type (TfrmCKJH ... TfrmKCPD, TfrmSXSK ... TfrmZCDJ): the bills of a period with
// their audit state; new, change, delete, view and print through the entry window and the
// print dialog; audit and un-audit of the current bill. The type's row of the bill type
// table gives captions, columns, search fields, texts and the rights key.
class TfrmBillList : public TfrmBaseDataLeftManager {
    Q_OBJECT
public:
    TfrmBillList(ClientContext &ctx, const bills::BillType &type, QWidget *parent = nullptr);

    const bills::BillType &billType() const { return m_type; }
    // The bill code of the current row, empty when there is none.
    QString currentCode() const;

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord() override;
    void PrintRecord() override;
    void ConfirRecord() override;
    void CancelRecord() override;
    QStringList FillComboBoxField() override;
    void SearchRecord(const bills::BillSearch &search) override;

private:
    // Asks before an audit or un-audit that would take stock below zero; true to go on.
    bool confirmStock(const QString &code, StockStep step);
    bool hasRow() const;
    // Runs an entry window on the list; the bills it stores appear in the list at once.
    void openEntry(const std::function<void(TfrmBaseBillInput *)> &open);
    // Shows a stored bill's current values in its row (appended when not in the list).
    void showBill(const QString &code);

    const bills::BillType &m_type;
    bills::BillService m_service;
};

} // namespace mx
