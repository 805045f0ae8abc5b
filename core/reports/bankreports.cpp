/*
 * Builds and runs the two bank account reports. The detail list unions one SELECT per finance bill
 * in movements(), each with the same bound date and audit-state conditions plus an optional
 * account condition, and a signed amount column taken from the bill type table. It wraps that
 * union as m, and the outer query selects the expressions of bankDetailColumns() from it. The
 * balance list reads ZlBank directly and computes BMoney inside the statement. Both runners hand
 * their statement and columns to readResult and turn a DbError into an error outcome.
 */
#include "core/reports/bankreports.h"

#include "core/bills/billtype.h"
#include "core/data/helpers.h"

using namespace Qt::StringLiterals;

namespace mx::reports {

namespace {

// Each expression names the field under the alias m, which the detail statement gives its union;
// the balance statement selects c.field instead, so it ignores the prefix.
ReportColumn column(const QString &field, const QString &title, ValueType type = ValueType::Text,
                    ColumnFormat format = ColumnFormat::None, bool sum = false)
{
    return {u"m."_s + field, field, title, type, format, sum};
}

// The four finance bills and the word each movement shows; the sign and the amount column
// come from the bill type table, as the audit posts them.
struct Movement {
    QString code, kind;
};
const std::vector<Movement> &movements()
{
    static const std::vector<Movement> v{
        {u"SRDJ"_s, u"日常收入"_s}, {u"ZCDJ"_s, u"日常支出"_s}, {u"SXSK"_s, u"销售收入"_s}, {u"JHFK"_s, u"采购支出"_s}};
    return v;
}

} // namespace

const std::vector<ReportColumn> &bankDetailColumns()
{
    using V = ValueType;
    static const std::vector<ReportColumn> c{column(u"BillCode"_s, u"单据编号"_s),
                                             column(u"dDate"_s, u"业务日期"_s, V::Date),
                                             column(u"Kind"_s, u"收支类型"_s),
                                             column(u"BankID"_s, u"帐户编号"_s, V::Integer),
                                             column(u"BankName"_s, u"银行名称"_s),
                                             column(u"BankCode"_s, u"卡号"_s),
                                             column(u"Amount"_s, u"收支金额"_s, V::Number, ColumnFormat::Money, true)};
    return c;
}

Statement buildBankDetailStatement(const Dialect &dialect, const BankDetailQuery &query)
{
    Statement s;
    // Every condition goes into each branch, so each can use its table's date index.
    QStringList cond{boundDateRange(u"x.dDate"_s, query.from, query.to, u"d"_s, &s.params),
                     stateCondition(u"x.IsSH"_s, BillState::Audited, u"state"_s, &s.params)};
    // The account condition is added only when a key is set; a key of -1 from bankKeyOf is bound
    // like any other key.
    if (query.bank) {
        s.params.insert(u":bank"_s, *query.bank);
        cond << u"x.BankID = :bank"_s;
    }
    QStringList branches;
    for (const Movement &m : movements()) {
        const bills::BillType *t = bills::findBillType(m.code);
        // The sign is applied in SQL from bankSign, so an expense of 200 reads -200 and the footer
        // sum of Amount is the net change of the period.
        const QString amount = (t->bankSign < 0 ? u"0 - x."_s : u"x."_s) + t->totalColumn;
        branches << u"SELECT x.BillCode AS BillCode, x.dDate AS dDate, '"_s + m.kind
                        + u"' AS Kind, x.BankID AS BankID, x.BankName AS BankName, x.BankCode AS BankCode, "_s + amount
                        + u" AS Amount FROM "_s + t->code + u" x WHERE "_s + cond.join(u" AND "_s);
    }
    QStringList fields;
    for (const auto &c : bankDetailColumns())
        fields << c.expression;
    // The outer order uses the dialect's date ordering for dDate, then the bill code, so rows of
    // one date from different bill types interleave by code.
    s.sql = u"SELECT "_s + fields.join(u", "_s) + u" FROM ("_s + branches.join(u" UNION ALL "_s)
            + u") m ORDER BY "_s + dialect.dateTimeOrder(u"m.dDate"_s) + u", m.BillCode"_s;
    return s;
}

Outcome bankDetailFailure(const QString &message)
{
    return Outcome::error(u"生成银行帐户收支明细时发生错误,请重试："_s + message);
}

Outcome runBankDetail(Database &db, const BankDetailQuery &query, ReportResult *result)
{
    try {
        readResult(db, buildBankDetailStatement(db.dialect(), query), bankDetailColumns(), result);
    } catch (const DbError &e) {
        // The driver's message is prefixed by bankDetailFailure so the box names the report.
        return bankDetailFailure(e.message());
    }
    return Outcome::success();
}

const std::vector<ReportColumn> &bankBalanceColumns()
{
    using V = ValueType;
    using F = ColumnFormat;
    auto hidden = [](ReportColumn c) {
        c.hidden = true;
        return c;
    };
    static const std::vector<ReportColumn> c{hidden(column(u"iID"_s, u"帐户编号"_s, V::Integer)),
                                             column(u"BankName"_s, u"帐户名称"_s),
                                             column(u"BankCode"_s, u"卡号"_s),
                                             column(u"BankAddr"_s, u"开户地址"_s),
                                             column(u"BankMan"_s, u"开户人"_s),
                                             column(u"BankMoney"_s, u"流动金额"_s, V::Number, F::Money),
                                             column(u"BankInitMoney"_s, u"期初金额"_s, V::Number, F::Money),
                                             hidden(column(u"BankNote"_s, u"备注"_s)),
                                             hidden(column(u"OperMan"_s, u"操作员"_s)),
                                             hidden(column(u"InputDate"_s, u"录入时间"_s, V::Date)),
                                             hidden(column(u"LastDate"_s, u"最后修改时间"_s, V::Date)),
                                             column(u"BMoney"_s, u"本帐户余额"_s, V::Number, F::Money, true)};
    return c;
}

Statement buildBankBalanceStatement()
{
    // BMoney is no stored column, so it is left out of the plain field list and appended as a
    // computed expression. Hidden columns are still selected, so their values reach the result.
    QStringList fields;
    for (const auto &c : bankBalanceColumns())
        if (c.field != u"BMoney"_s)
            fields << c.field;
    // COALESCE makes a missing part count as 0: BankMoney NULL with BankInitMoney 500 gives BMoney
    // 500 instead of NULL.
    return {u"SELECT "_s + fields.join(u", "_s)
                + u", COALESCE(BankMoney, 0) + COALESCE(BankInitMoney, 0) AS BMoney FROM ZlBank ORDER BY iID"_s,
            {}};
}

Outcome runBankBalances(Database &db, ReportResult *result)
{
    try {
        readResult(db, buildBankBalanceStatement(), bankBalanceColumns(), result);
    } catch (const DbError &e) {
        // Unlike the detail report, the balance report returns the driver's message without a
        // prefix.
        return Outcome::error(e.message());
    }
    return Outcome::success();
}

std::optional<int> bankKeyOf(const QString &text)
{
    // A blank text yields no filter. Otherwise the key counts only when KeyOfText accepts the text
    // and the text contains a ')': a bare "12" gives -1, which the detail statement then binds as
    // the account key.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int key = KeyOfText(t, &ok);
    return ok && t.contains(u')') ? key : -1;
}

} // namespace mx::reports
