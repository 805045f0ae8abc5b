/*
 * Builds the two partner statements from a fixed table of definitions. findStatement picks a
 * definition by any of its names, and statementColumns gives its ten report columns. runStatement
 * resolves the partner and sums the movements before the period into an opening balance. It then
 * lists the period's movements and runs a balance down them. movements assembles one UNION ALL
 * query from the settle bill type's settled kinds, so the same branches serve both the opening sum
 * and the period listing, and statementBillTable maps a row's kind text back to the table it came
 * from.
 */
#include "core/reports/partnerstatement.h"

#include "core/bills/billtype.h"
#include "core/data/helpers.h"

using namespace Qt::StringLiterals;

namespace mx::reports {

// Built once on first call and returned by reference, so the pointers findStatement hands out stay
// valid for the program's life.
const std::vector<StatementDef> &statementDefs()
{
    using enum TBillType;
    // The two definitions differ mainly in settle type, SXSK for customers and JHFK for suppliers,
    // which decides every bill table the statement reads.
    static const std::vector<StatementDef> v{
        {u"TfrmYSCount"_s, u"frmYSCount"_s, u"应收客户账款对账单"_s, u"mmYSCount"_s, u"SXSK"_s, u"应收金额"_s,
         u"收款金额"_s, btSKCount, u"生成应收客户账款对账单出错："_s},
        {u"TfrmYFCount"_s, u"frmYFCount"_s, u"应付供应商账款对账单"_s, u"mmYfCount"_s, u"JHFK"_s, u"应付金额"_s,
         u"付款金额"_s, btFKCount, u"生成应付供应商账款对账单出错："_s}};
    return v;
}

const StatementDef *findStatement(const QString &name)
{
    // Trimmed once; an empty name fails the guard on every comparison, so it falls through to
    // null.
    const QString n = name.trimmed();
    // The caption is compared exactly, the other three names without case, and the first matching
    // definition wins.
    for (const auto &d : statementDefs())
        if (!n.isEmpty()
            && (d.windowClass.compare(n, Qt::CaseInsensitive) == 0 || d.objectName.compare(n, Qt::CaseInsensitive) == 0
                || d.caption == n || d.rightsKey.compare(n, Qt::CaseInsensitive) == 0))
            return &d;
    return nullptr;
}

std::vector<ReportColumn> statementColumns(const StatementDef &def)
{
    using V = ValueType;
    using F = ColumnFormat;
    // Each column selects its field from the derived table m and is named by the bare field; only
    // Debit and Credit set sum for footer totals.
    auto c = [](const QString &field, const QString &title, V type = V::Text, F format = F::None, bool sum = false) {
        return ReportColumn{u"m."_s + field, field, title, type, format, sum};
    };
    // The partner on every row, for the printout's heading.
    auto hide = [](ReportColumn col) {
        col.hidden = true;
        return col;
    };
    // This order fixes the positions runStatement writes by index: Debit 5, Credit 6, Balance 7,
    // then UnitCode 8 and TheUnit 9.
    return {c(u"BillCode"_s, u"单据编号"_s),
            c(u"dDate"_s, u"业务日期"_s, V::Date),
            c(u"BillType"_s, u"单据类型"_s),
            c(u"Man"_s, u"经手人"_s),
            c(u"Note"_s, u"备注"_s),
            c(u"Debit"_s, def.debitTitle, V::Number, F::Money, true),
            c(u"Credit"_s, def.creditTitle, V::Number, F::Money, true),
            c(u"Balance"_s, u"余额"_s, V::Number, F::Money),
            hide(c(u"UnitCode"_s, u"往来单位编码"_s)),
            hide(c(u"TheUnit"_s, u"往来单位名称"_s))};
}

QString statementBillTable(const StatementDef &def, const QString &kindText)
{
    // The settle bill's own name maps to its code, otherwise the first settled kind with that text
    // gives its table; a text matching neither, as on the edge rows, gives an empty string.
    const bills::BillType *settle = bills::findBillType(def.settleType);
    const QString k = kindText.trimmed();
    if (k == settle->name)
        return settle->code;
    for (const auto &s : settle->settles)
        if (s.text == k)
            return s.table;
    return {};
}

namespace {

// The partner's audited business bills (amount as Debit, returns negated) and its audited
// receipts or payments (what the audit posted, the sum of the lines, as Credit; the other
// column stays empty) under
// `dateCondition` on x.dDate; Ord puts the bills of a day before its settlements.
QString movements(const StatementDef &def, const QString &dateCondition)
{
    // One branch per settled kind carries BillMoney as Debit, negated for a negative sign, so a
    // return of 100 contributes -100.
    const bills::BillType *settle = bills::findBillType(def.settleType);
    const QString cond = u" WHERE x.UnitCode = :u AND x.IsSH = :audited AND "_s + dateCondition;
    QStringList branches;
    for (const bills::SettledKind &k : settle->settles) {
        const bills::BillType *t = bills::findBillType(k.table);
        branches << u"SELECT x.BillCode AS BillCode, x.dDate AS dDate, '"_s + k.text + u"' AS BillType, x."_s
                        + t->personColumn + u" AS Man, x."_s + t->noteColumn + u" AS Note, "_s
                        + (k.sign < 0 ? u"0 - x.BillMoney"_s : u"x.BillMoney"_s)
                        + u" AS Debit, CAST(NULL AS NUMERIC) AS Credit, 0 AS Ord FROM "_s + t->code + u" x"_s + cond;
    }
    // The settle bill joins its lines and sums ThisGet per bill as Credit; grouping by every
    // selected header column keeps one row per bill, and Ord 1 sorts it after a same-day bill's
    // Ord 0.
    branches << u"SELECT x.BillCode AS BillCode, x.dDate AS dDate, '"_s + settle->name + u"' AS BillType, x."_s
                    + settle->personColumn + u" AS Man, x."_s + settle->noteColumn
                    + u" AS Note, CAST(NULL AS NUMERIC) AS Debit, SUM(y.ThisGet) AS Credit, 1 AS Ord FROM "_s + settle->code
                    + u" x INNER JOIN "_s + settle->linesTable() + u" y ON x.BillCode = y.BillCode"_s + cond
                    + u" GROUP BY x.BillCode, x.dDate, x."_s + settle->personColumn + u", x."_s + settle->noteColumn;
    // Every branch shares cond, so the :u, :audited and date parameters bind once across all of
    // them.
    return branches.join(u" UNION ALL "_s);
}

QVariantList edgeRow(const QString &kind, const QDate &date, Money balance, const QString &code, const QString &name)
{
    // Ten values in statementColumns' order: no bill code, the date at midnight, the edge text in
    // BillType, empty Debit and Credit so the footer sums cover only movements, then the balance
    // and partner.
    return {QString(),  QDateTime(date, QTime(0, 0)), kind, QString(), QString(), QVariant(),
            QVariant(), QVariant::fromValue(balance), code, name};
}

} // namespace

Outcome runStatement(Database &db, const StatementDef &def, const StatementQuery &query, StatementResult *result)
{
    const QString text = query.partner.trimmed();
    // The picker's text is cut at the first ')', so "C001)name" gives "C001"; a bare code passes
    // through unchanged.
    const QString code = (text.contains(u')') ? TextBefore(text, u")"_s) : text).trimmed();
    if (code.isEmpty())
        return Outcome::warning(u"请选择往来单位。"_s);
    const std::vector<ReportColumn> columns = statementColumns(def);
    StatementResult r;
    try {
        // An invalid scalar means no customer row has the code; a found name is trimmed for the
        // hidden partner columns.
        const QVariant found = db.scalar(u"SELECT CusName FROM ZlCustom WHERE CusCode = :u"_s, {{u":u"_s, code}});
        if (!found.isValid())
            return Outcome::warning(u"往来单位【%1】不存在。"_s.arg(code));
        const QString name = found.toString().trimmed();
        // Checked after the partner lookup, so an unknown partner is still refused; the empty
        // result carries no edge rows.
        if (query.from > query.to) {
            // As the reports: a start after the end lists nothing.
            r.rows = emptyResult(columns);
            *result = std::move(r);
            return Outcome::success();
        }
        const QVariantMap who{{u":u"_s, code}, {u":audited"_s, true}};
        QVariantMap before = who;
        before.insert(u":before"_s, dateText(query.from));
        // Opening is the Debit sum minus the Credit sum of audited movements strictly before the
        // start, e.g. bills of 500 and a receipt of 300 give 200; with no result row it keeps
        // Money's default.
        QSqlQuery o = db.exec(
            u"SELECT SUM(m.Debit), SUM(m.Credit) FROM ("_s + movements(def, u"x.dDate < :before"_s) + u") m"_s, before);
        if (Database::next(o))
            r.opening = Money::fromVariant(o.value(0)) - Money::fromVariant(o.value(1));

        Statement s{{}, who};
        // boundDateRange adds its own d-prefixed parameters to s.params beside the partner's and
        // returns the condition used in place of the before-test.
        const QString range = boundDateRange(u"x.dDate"_s, query.from, query.to, u"d"_s, &s.params);
        // Balance and partner are filled in below.
        QStringList fields;
        // Balance and the partner columns are selected as 0 so every row has its ten slots; the
        // loop below overwrites them.
        for (const auto &c : columns)
            fields << (c.field == u"Balance"_s || c.field == u"UnitCode"_s || c.field == u"TheUnit"_s
                           ? u"0 AS "_s + c.field
                           : c.expression);
        s.sql = u"SELECT "_s + fields.join(u", "_s) + u" FROM ("_s + movements(def, range)
                + u") m ORDER BY "_s + db.dialect().dateTimeOrder(u"m.dDate"_s) + u", m.Ord, m.BillCode"_s;
        readResult(db, s, columns, &r.rows);

        Money balance = r.opening;
        const int debit = 5, credit = 6, bal = 7;
        // Each row adds its Debit and subtracts its Credit, e.g. opening 200, a delivery of 150
        // then a receipt of 100 give 350 and 250.
        for (QVariantList &row : r.rows.rows) {
            balance = balance + row[debit].value<Money>() - row[credit].value<Money>();
            row[bal] = QVariant::fromValue(balance);
            row[bal + 1] = code;
            row[bal + 2] = name;
        }
        // The closing is the last row's balance, or the opening when the period has no movements;
        // the edge rows are added only after the loop so they take no part in it.
        r.closing = balance;
        r.rows.rows.prepend(edgeRow(u"期初余额"_s, query.from, r.opening, code, name));
        r.rows.rows.append(edgeRow(u"期末余额"_s, query.to, r.closing, code, name));
    } catch (const DbError &e) {
        return Outcome::error(def.errorPrefix + e.message());
    } catch (const std::exception &e) {
        return Outcome::error(def.errorPrefix + QString::fromUtf8(e.what()));
    }
    *result = std::move(r);
    return Outcome::success();
}

} // namespace mx::reports
