/*
 * Builds and runs the stock in/out ledger. buildLedgerStatement makes one SELECT per posting
 * branch that moves stock, joining a bill header to its lines under shared bound conditions with a
 * signed quantity, and unions them under the alias m. runLedger executes that statement, converts
 * each value to the type given in ledgerColumns(), and sums only Qty into the footer. ledgerFields
 * and ledgerTitles expose the same column order for the printout.
 */
#include "core/reports/ledger.h"

#include "core/reports/postingbranches.h"

using namespace Qt::StringLiterals;

namespace mx::reports {

namespace {

// The ledger's own word for each bill type.
QString ledgerTypeName(const QString &code)
{
    // A code without an entry shows the code itself as its type name.
    static const QMap<QString, QString> names{
        {u"CKJH"_s, u"采购入库单"_s}, {u"JCRK"_s, u"借出还入单"_s}, {u"JHCH"_s, u"借货出库单"_s},
        {u"JHRK"_s, u"借货入库单"_s}, {u"JRHC"_s, u"借入还出单"_s}, {u"LRCH"_s, u"领用出库单"_s},
        {u"LRTH"_s, u"领用退回单"_s}, {u"SCRK"_s, u"生产入库单"_s}, {u"CKTH"_s, u"采购退货单"_s},
        {u"SXCH"_s, u"销售出货单"_s}, {u"SXTH"_s, u"销售退货单"_s}, {u"CKDB"_s, u"仓库调拨单"_s},
        {u"SPRK"_s, u"其它入库单"_s}, {u"SPCK"_s, u"其它出库单"_s}, {u"KCPD"_s, u"库存盘点单"_s}};
    return names.value(code, code);
}

struct LedgerColumn {
    QString field, title;
    ValueType type;
};

const std::vector<LedgerColumn> &ledgerColumns()
{
    static const std::vector<LedgerColumn> c{
        {u"StockID"_s, u"仓库ID"_s, ValueType::Integer}, {u"BillCode"_s, u"单据编号"_s, ValueType::Text},
        {u"dDate"_s, u"业务日期"_s, ValueType::Date},    {u"BillType"_s, u"单据类型"_s, ValueType::Text},
        {u"State"_s, u"审核状态"_s, ValueType::Text},    {u"Qty"_s, u"库存变动"_s, ValueType::Number},
        {u"SpCode"_s, u"商品编码"_s, ValueType::Text},   {u"SpName"_s, u"商品名称"_s, ValueType::Text},
        {u"SpKg"_s, u"规格型号"_s, ValueType::Text},     {u"SpColor"_s, u"颜色"_s, ValueType::Text}};
    return c;
}

} // namespace

Statement buildLedgerStatement(const Dialect &dialect, const LedgerQuery &query)
{
    Statement s;
    // Conditions go into every branch, so each branch can use its own indexes.
    QStringList cond{boundDateRange(u"x.dDate"_s, query.from, query.to, u"d"_s, &s.params)};
    // A blank input adds no condition; a value is trimmed before it is bound under its own name.
    auto text = [&](const QString &column, const QString &value, const QString &name) {
        if (value.trimmed().isEmpty())
            return;
        s.params.insert(u':' + name, value.trimmed());
        cond << column + u" = :"_s + name;
    };
    text(u"y.SpCode"_s, query.SpCode, u"code"_s);
    text(u"y.SpName"_s, query.SpName, u"name"_s);
    text(u"y.SpKg"_s, query.SpKg, u"kg"_s);
    if (const QString st = stateCondition(u"x.IsSH"_s, query.state, u"state"_s, &s.params); !st.isEmpty())
        cond << st;
    QStringList branches;
    int n = 0;
    for (const auto &b : postingBranches()) {
        // Branches with countSign 0 do not change stock and are left out.
        if (b.countSign == 0)
            continue;
        QStringList c = cond;
        // The warehouse test uses each branch's own warehouse column, so a transfer line is kept
        // on the side that posts to the chosen warehouse; :wh is rebound with the same value for
        // each branch.
        if (query.warehouse) {
            s.params.insert(u":wh"_s, *query.warehouse);
            c << u"x."_s + b.warehouseColumn + u" = :wh"_s;
        }
        const QString qty = b.countSign < 0 ? u"0 - y.SpQty"_s : u"y.SpQty"_s;
        // SH and Branch pass through the union only for ordering and are not selected by the outer
        // query; Branch numbers the kept branches, so the two rows of one transfer line keep a
        // fixed order.
        branches << u"SELECT x."_s + b.warehouseColumn + u" AS StockID, x.BillCode AS BillCode, x.dDate AS dDate, '"_s
                        + ledgerTypeName(b.type->code)
                        + u"' AS BillType, CASE WHEN x.IsSH = TRUE THEN '已审核' ELSE '未审核' END AS State, "_s + qty
                        + u" AS Qty, y.SpCode AS SpCode, y.SpName AS SpName, y.SpKg AS "
                          u"SpKg, y.SpColor AS SpColor, "
                          u"y.SH AS SH, "_s
                        + QString::number(n++) + u" AS Branch FROM "_s + b.type->code + u" x INNER JOIN "_s
                        + b.type->linesTable() + u" y ON x.BillCode = y.BillCode WHERE "_s + c.join(u" AND "_s);
    }
    QStringList fields;
    for (const auto &c : ledgerColumns())
        fields << u"m."_s + c.field;
    s.sql = u"SELECT "_s + fields.join(u", "_s) + u" FROM ("_s + branches.join(u" UNION ALL "_s)
            + u") m ORDER BY "_s + dialect.dateTimeOrder(u"m.dDate"_s) + u", m.BillCode, m.SH, m.Branch"_s;
    return s;
}

QStringList ledgerFields()
{
    QStringList v;
    for (const auto &c : ledgerColumns())
        v << c.field;
    return v;
}

QStringList ledgerTitles()
{
    QStringList v;
    for (const auto &c : ledgerColumns())
        v << c.title;
    return v;
}

Outcome ledgerFailure(const QString &message)
{
    return Outcome::error(u"生成商品出入库明细报表错误,请重试："_s + message);
}

Outcome runLedger(Database &db, const LedgerQuery &query, ReportResult *result)
{
    // The result is built locally and assigned only after every row is read, so on a DbError
    // *result keeps what the caller had.
    ReportResult r;
    for (const auto &c : ledgerColumns()) {
        r.fields << c.field;
        r.titles << c.title;
        r.types << c.type;
        r.formats << (c.field == u"Qty"_s ? ColumnFormat::Count : ColumnFormat::None);
        r.footer.push_back(c.field == u"Qty"_s ? std::optional<Money>(Money()) : std::nullopt);
    }
    try {
        const Statement s = buildLedgerStatement(db.dialect(), query);
        QSqlQuery q = db.exec(s.sql, s.params);
        const auto &cols = ledgerColumns();
        while (Database::next(q)) {
            QVariantList row;
            for (int i = 0; i < int(cols.size()); ++i) {
                // Only the Qty column has a footer slot; an invalid value is not added to it.
                row << typedValue(q.value(i), cols[i].type);
                if (r.footer[i] && row.back().isValid())
                    *r.footer[i] += row.back().value<Money>();
            }
            r.rows << row;
        }
    } catch (const DbError &e) {
        return ledgerFailure(e.message());
    }
    *result = std::move(r);
    return Outcome::success();
}

} // namespace mx::reports
