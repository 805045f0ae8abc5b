#pragma once

#include "client/masterdata/tfrmbasebaseinfomanager.h"
#include "core/reports/bankreports.h"

class QDateEdit;

namespace mx {

class RefillComboBox;

// "银行帐户收支明细": the audited money movements of a period per bank account, signed
// (income and receipts in, expenses and payments out), the footer summing the net change.
// "查询(&S)" lists the chosen account (all without one); "刷新" lists all accounts. It
// applies no operator rights and restores no saved grid layout.
class TfrmBankDetail : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    explicit TfrmBankDetail(ClientContext &ctx, QWidget *parent = nullptr);

    QDateEdit *dDate1, *dDate2;
    RefillComboBox *cbbBank;
    QPushButton *btnSearch;

    reports::BankDetailQuery query(bool withBank) const;
    // Lists the period for the chosen account (withBank) or for all.
    void refresh(bool withBank);
    void RefreshRecord(const masterdata::Filter &) override { refresh(false); }

protected:
    void FormShow() override {}
};

// "银行帐户余额查询": every account with its running and opening money and the balance
// "本帐户余额" (their sum), with the footer sum over all accounts.
class TfrmViewBankMoney : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    explicit TfrmViewBankMoney(ClientContext &ctx, QWidget *parent = nullptr);

    void refresh();
    void RefreshRecord(const masterdata::Filter &) override { refresh(); }
};

} // namespace mx
