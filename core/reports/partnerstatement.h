#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/reports/printkinds.h"
#include "core/reports/reportquery.h"

namespace mx::reports {

// The partner statements "应收客户账款对账单" (a customer: sales deliveries owed to us,
// returns and receipts lowering it) and "应付供应商账款对账单" (a supplier: purchase
// receipts we owe, returns and payments lowering it). For one partner and a period: the
// balance before the period, every audited business bill and every audited receipt or
// payment of the period in date order with the balance after it, and the balance at the
// end. A bill adds its amount (BillMoney, negated for a return); a receipt or payment
// subtracts what its audit posted (the sum of its lines). Over the whole history the
// receipts' column sums to -YsMoney (the payments' to -YfMoney) and the closing balance
// equals the partner's open amount, the sum of BillMoney - GetedMoney over its audited
// bills (returns negated).
struct StatementDef {
    QString windowClass; // "TfrmYSCount"
    QString objectName;  // "frmYSCount"
    QString caption;     // "应收客户账款对账单"
    QString rightsKey;   // "mmYSCount"
    QString settleType;  // "SXSK": its settled kinds name the business bills and their signs
    QString debitTitle, creditTitle;
    TBillType printKind;
    QString errorPrefix;
};

const std::vector<StatementDef> &statementDefs();
// By window class, object name, caption or menu item name; null when unknown.
const StatementDef *findStatement(const QString &name);

struct StatementQuery {
    QDate from, to;
    QString partner; // "code)name" as the picker puts it, or the bare code
};

// Fields BillCode, dDate, BillType, Man, Note, Debit, Credit, Balance and the partner's
// UnitCode and TheUnit (hidden, for the printout's heading). The first row is
// the opening balance ("期初余额"), the last the closing balance ("期末余额"); Debit and
// Credit carry the footer sums of the period's movements.
std::vector<ReportColumn> statementColumns(const StatementDef &def);

struct StatementResult {
    ReportResult rows;
    Money opening, closing;
};

// The bill table of a statement row's kind text ("销售退货单" -> "SXTH", "收款单" ->
// "SXSK"); empty for the opening and closing rows.
QString statementBillTable(const StatementDef &def, const QString &kindText);

// A blank partner is refused with "请选择往来单位。", an unknown one with
// "往来单位【code】不存在。"; a start after the end gives no rows.
Outcome runStatement(Database &db, const StatementDef &def, const StatementQuery &query, StatementResult *result);

} // namespace mx::reports
