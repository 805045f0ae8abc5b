#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/reports/reportquery.h"

#include <optional>

namespace mx::reports {

// The bank movement list "银行帐户收支明细": every audited income, expense, receipt and
// payment of a period as a signed movement of its bank account (income and receipts
// positive, expenses and payments negative), so the footer sum is the period's net change.
struct BankDetailQuery {
    QDate from, to;
    std::optional<int> bank; // unset: all accounts; -1 (a text without a key): none
};

// Fields BillCode, dDate, Kind, BankID, BankName, BankCode, Amount (titled 单据编号,
// 业务日期, 收支类型, 帐户编号, 银行名称, 卡号, 收支金额), ordered by date (as dates) and bill code.
const std::vector<ReportColumn> &bankDetailColumns();
Statement buildBankDetailStatement(const Dialect &dialect, const BankDetailQuery &query);
// "生成银行帐户收支明细时发生错误,请重试：" and the driver's message, an error box.
Outcome bankDetailFailure(const QString &message);
Outcome runBankDetail(Database &db, const BankDetailQuery &query, ReportResult *result);

// The balance list "银行帐户余额查询": every account with BMoney = BankMoney +
// BankInitMoney (a missing part counts 0), in iID order; BMoney carries the footer sum.
const std::vector<ReportColumn> &bankBalanceColumns();
Statement buildBankBalanceStatement();
Outcome runBankBalances(Database &db, ReportResult *result);

// The account key of a bank display text "iID)BankName)BankCode": unset for a blank text,
// -1 when the text has no key before its ")".
std::optional<int> bankKeyOf(const QString &text);

} // namespace mx::reports
