#pragma once

#include "client/reports/tfrmbasequerymanager.h"
#include "core/reports/ledger.h"

namespace mx {

// "商品出入库明细报表": every line of every stock-moving bill of the period as a signed
// stock movement (a transfer twice: + on the receiving, - on the issuing warehouse),
// filtered by goods code, name, specification and warehouse; the state options refresh
// at once.
class TfrmInOutDetail : public TfrmBaseQueryLeftManager {
    Q_OBJECT
public:
    explicit TfrmInOutDetail(ClientContext &ctx, QWidget *parent = nullptr);

    reports::LedgerQuery query() const;
    void RefreshRecord() override;
    void PrintRecord() override;
};

} // namespace mx
