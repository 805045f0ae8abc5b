/*
 * Turns a report's table row and a query window's choices into one bound SELECT, runs it and reads
 * the typed rows with their footer sums. buildStatement gets its columns from queryColumns, then
 * adds the date range from boundDateRange, one condition per filled filter through filterValue,
 * and the state condition from stateCondition. Each placeholder has its own name, so the params
 * never collide. runReport runs that statement through readResult. When a packing unit applies,
 * the extra last column is first read as a number factor and then rewritten as text. typedValue
 * and plainText convert single values for other readers.
 */
#include "core/reports/reportquery.h"

#include "core/data/rowreader.h"
#include "core/masterdata/packs.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace mx::reports {

// Example: for a day in February of a leap year, Month gives the 1st to the 29th. Adding a month
// to the 1st and stepping back one day lands on the month's last day, whatever its length.
ReportQuery ReportQuery::opening(const ReportDef &def, const QDate &today)
{
    ReportQuery q;
    if (def.period == DefaultPeriod::Year) {
        q.from = QDate(today.year(), 1, 1);
        q.to = QDate(today.year(), 12, 31);
    } else {
        q.from = QDate(today.year(), today.month(), 1);
        q.to = q.from.addMonths(1).addDays(-1);
    }
    return q;
}

QString boundDateRange(const QString &column, const QDate &from, const QDate &to, const QString &name,
                       QVariantMap *params)
{
    // With name "d" the placeholders are :dFrom and :dTo.
    const QString lo = u':' + name + u"From"_s, hi = u':' + name + u"To"_s;
    params->insert(lo, dateText(from));
    // The upper bound is the day after `to`, compared with "<", so times during the last day still
    // match. If `from` is after `to`, the range is empty and no row matches.
    params->insert(hi, dateText(to.addDays(1)));
    return u"("_s + column + u" >= "_s + lo + u" AND "_s + column + u" < "_s + hi + u')';
}

QString stateCondition(const QString &column, BillState state, const QString &name, QVariantMap *params)
{
    // "All" adds nothing. Otherwise the column is compared with true for Audited and false for
    // Unaudited.
    if (state == BillState::All)
        return {};
    params->insert(u':' + name, state == BillState::Audited);
    return column + u" = :"_s + name;
}

namespace {

// The compared value of a filter, or nullopt when no row can match (a
// department text without a number before its ")").
std::optional<QVariant> filterValue(const ReportFilter &f, const QString &text)
{
    // Example: "S001)Acme" gives "S001" under CodeBefore. Text without ")" gives an empty string,
    // which is still compared.
    const QString t = text.trimmed();
    switch (f.value) {
    case FilterValue::Text:
        return QVariant(t);
    case FilterValue::CodeBefore:
        return QVariant(t.contains(u')') ? t.left(t.indexOf(u')')).trimmed() : QString());
    case FilterValue::KeyBefore: {
        bool ok = false;
        // Without ")", indexOf is -1 and left(-1) keeps the whole text, so toInt may succeed. The
        // contains check below is what turns "Sales" into nullopt, while "12)Sales" gives 12.
        const int key = t.left(t.indexOf(u')')).trimmed().toInt(&ok);
        if (!ok || !t.contains(u')'))
            return std::nullopt;
        return QVariant(key);
    }
    }
    // Reached only when f.value holds a value outside the enum.
    return std::nullopt;
}

} // namespace

bool listsGoodsQuantities(const ReportDef &def)
{
    // All three fields must be present by name; the check ignores their types and whether they are
    // hidden.
    return def.columnIndex(u"SpCode"_s) >= 0 && def.columnIndex(u"SpDW"_s) >= 0 && def.columnIndex(u"SpQty"_s) >= 0;
}

namespace {

const QString PackParam = u":pack"_s;

bool showsPacks(const ReportDef &def, const ReportQuery &query)
{
    // A unit that is only spaces counts as none.
    return !query.packUnit.trimmed().isEmpty() && listsGoodsQuantities(def);
}

} // namespace

std::vector<ReportColumn> queryColumns(const ReportDef &def, const ReportQuery &query)
{
    std::vector<ReportColumn> v = def.columns;
    // The statement selects the unit's factor under this name; runReport turns it into the
    // text. A summary groups by the goods code, so the factor is one per row there too.
    if (showsPacks(def, query))
        v.push_back({masterdata::packRateSql(u"b.SpCode"_s, PackParam), PackField, u"包装数量"_s, ValueType::Text});
    return v;
}

void addPackFieldForPrint(const ReportDef &def, RowSet *rows)
{
    // Skips reports without goods quantities, and rows that already carry the field (as
    // runReport's pack column does), so the field is never added twice.
    if (!listsGoodsQuantities(def) || rows->indexOf(PackField) >= 0)
        return;
    // Every existing row gets a blank cell, so the row lengths keep matching the columns.
    rows->columns << PackField;
    for (auto &row : rows->rows)
        row << QString();
}

Statement buildStatement(const ReportDef &def, const ReportQuery &query)
{
    Statement s;
    QStringList cols;
    for (const auto &c : queryColumns(def, query))
        cols << c.expression + u" AS "_s + c.field;
    if (showsPacks(def, query))
        s.params.insert(PackParam, query.packUnit.trimmed());
    s.sql = u"SELECT "_s + cols.join(u", "_s) + u" FROM "_s + def.billTable + u" a "_s
            + (def.innerJoin ? u"INNER JOIN "_s : u"LEFT JOIN "_s) + def.linesTable()
            + u" b ON a.BillCode = b.BillCode"_s;
    // The date range is always present, so the WHERE clause is never empty.
    QStringList where{boundDateRange(u"a.dDate"_s, query.from, query.to, u"d"_s, &s.params)};
    int n = 0;
    for (const auto &f : def.filters) {
        const QString text = query.filters.value(f.key);
        // A blank filter text is skipped, the same as an unchecked box.
        if (text.trimmed().isEmpty())
            continue;
        const auto value = filterValue(f, text);
        // "1 = 0" makes the whole WHERE false. An unusable department key therefore yields an
        // empty result, not a driver error.
        if (!value) {
            where << u"1 = 0"_s;
            continue;
        }
        // Only filled filters take a number, so the placeholders run :f0, :f1… without gaps, in
        // table order.
        const QString p = u":f"_s + QString::number(n++);
        s.params.insert(p, *value);
        where << f.column + u" = "_s + p;
    }
    if (const QString st = stateCondition(u"a.IsSH"_s, query.state, u"state"_s, &s.params); !st.isEmpty())
        where << st;
    s.sql += u" WHERE "_s + where.join(u" AND "_s);
    // Summaries group and order by the same key expressions. Details order by date, bill and line,
    // which places a bill's repeated values on adjacent rows for readResult.
    if (def.kind == ReportKind::Summary)
        s.sql += u" GROUP BY "_s + def.groupBy.join(u", "_s) + u" ORDER BY "_s + def.groupBy.join(u", "_s);
    else
        s.sql += u" ORDER BY a.dDate, a.BillCode, b.SH"_s;
    return s;
}

namespace {

// "yyyy-MM-dd[ hh:mm:ss]" read digit by digit: a report reads tens of thousands of dates,
// and the general parser costs more than the statement itself.
QDateTime fastDateTime(const QVariant &raw)
{
    // Non-string values go to the general conversion unchanged.
    if (raw.typeId() != QMetaType::QString)
        return dateTimeFromSql(raw);
    const QString s = raw.toString();
    auto num = [&](int at, int len, int *out) {
        int v = 0;
        for (int i = at; i < at + len; ++i) {
            const int d = s.at(i).unicode() - u'0';
            if (d < 0 || d > 9)
                return false;
            v = v * 10 + d;
        }
        *out = v;
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    // Short-circuiting checks the length before any character is read. A 10-character text is a
    // date at midnight; 19 characters need a space before the time.
    const bool dateOk =
        s.size() >= 10 && s.at(4) == u'-' && s.at(7) == u'-' && num(0, 4, &y) && num(5, 2, &mo) && num(8, 2, &d);
    const bool timeOk =
        s.size() == 10 || (s.size() == 19 && s.at(10) == u' ' && num(11, 2, &h) && num(14, 2, &mi) && num(17, 2, &sec));
    if (!dateOk || !timeOk)
        return dateTimeFromSql(raw);
    const QDateTime dt(QDate(y, mo, d), QTime(h, mi, sec));
    // Out-of-range parts such as month 13 give an invalid QDateTime and fall back to the general
    // parser.
    return dt.isValid() ? dt : dateTimeFromSql(raw);
}

} // namespace

QVariant typedValue(const QVariant &raw, ValueType type)
{
    // Null becomes an invalid QVariant. plainText prints it as empty text.
    if (raw.isNull())
        return {};
    switch (type) {
    case ValueType::Text:
        return raw.toString();
    case ValueType::Number:
        return QVariant::fromValue(Money::fromVariant(raw));
    case ValueType::Integer:
        return raw.toInt();
    case ValueType::Flag:
        return raw.toBool();
    case ValueType::Date:
        return fastDateTime(raw);
    }
    return raw;
}

QString plainText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Money is checked first because it is a user type, which the typeId switch below cannot
    // match.
    if (value.userType() == qMetaTypeId<Money>())
        return value.value<Money>().toPlainString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? u"1"_s : u"0"_s;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A datetime at exactly midnight prints as a date only.
        return dt.time() == QTime(0, 0) ? dateText(dt.date()) : dateTimeText(dt);
    }
    case QMetaType::QDate:
        return dateText(value.toDate());
    default:
        return value.toString();
    }
}

Outcome reportFailure(const ReportDef &def, const QString &message)
{
    return Outcome{false, def.errorKind, def.errorPrefix + message, {}};
}

ColumnFormat numberFormatOf(const QString &field, ColumnFormat declared)
{
    // Example: "SpPrice" gives Price, "SpQty" gives Count and "SpMoney" gives Money. Price is
    // tested first, so a name holding both "price" and "qty" is Price.
    if (declared != ColumnFormat::None)
        return declared;
    if (field.contains(u"price"_s, Qt::CaseInsensitive) || field.contains(u"价"_s))
        return ColumnFormat::Price;
    if (field.contains(u"qty"_s, Qt::CaseInsensitive) || field.contains(u"count"_s, Qt::CaseInsensitive)
        || field.contains(u"数量"_s) || field.contains(u"库存上限"_s) || field.contains(u"库存下限"_s)
        || field.contains(u"库存变动"_s))
        return ColumnFormat::Count;
    return ColumnFormat::Money;
}

ReportResult emptyResult(const std::vector<ReportColumn> &columns)
{
    ReportResult r;
    for (const auto &c : columns) {
        r.fields << c.field;
        r.titles << c.title;
        r.types << c.type;
        r.formats << c.format;
        // The footer holds one entry per column, so footer[i] lines up with row[i]. Zero Money
        // starts each summed column.
        r.footer.push_back(c.footerSum ? std::optional<Money>(Money()) : std::nullopt);
    }
    return r;
}

void readResult(Database &db, const Statement &statement, const std::vector<ReportColumn> &columns,
                ReportResult *result)
{
    ReportResult r = emptyResult(columns);
    // Rows are streamed, one at a time.
    RowReader q(db, statement.sql, statement.params, RowReader::Fetch::Streamed);
    const int n = int(columns.size());
    // Rows come ordered by date and bill, so a bill's texts and its date mostly repeat the
    // row before.
    std::vector<LastValue<QVariant>> last(static_cast<size_t>(n));
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            const ValueType type = columns[i].type;
            if (type == ValueType::Number) {
                // A null number stays invalid and adds nothing to the footer.
                if (q.isNull(i)) {
                    row.append(QVariant());
                    continue;
                }
                const Money m = q.money(i);
                if (r.footer[i])
                    *r.footer[i] += m;
                row.append(QVariant::fromValue(m));
                continue;
            }
            // Raw bytes are fetched only for text and date columns, the ones the per-column
            // LastValue is given.
            const auto bytes = (type == ValueType::Text || type == ValueType::Date) ? q.bytes(i) : std::nullopt;
            if (type == ValueType::Text && q.isText(i)) {
                // Text goes in straight from the engine, without a QVariant first.
                row.append(bytes ? last[size_t(i)].of(*bytes, [&] { return QVariant(q.text(i)); }) : QVariant(q.text(i)));
            } else if (type == ValueType::Date && bytes) {
                row.append(last[size_t(i)].of(*bytes, [&] { return typedValue(q.value(i), type); }));
            } else {
                row.append(typedValue(q.value(i), type));
            }
            // Summed columns of other types add their converted value only when it is valid.
            if (r.footer[i] && row.back().isValid())
                *r.footer[i] += row.back().value<Money>();
        }
        r.rows.append(std::move(row));
    }
    *result = std::move(r);
}

Outcome runReport(Database &db, const ReportDef &def, const ReportQuery &query, ReportResult *result)
{
    std::vector<ReportColumn> columns = queryColumns(def, query);
    // queryColumns appends at most one column, so a longer list means the pack column is present.
    // Its type is switched to Number so the factor is read as Money.
    const bool packs = columns.size() > def.columns.size();
    // The statement gives the packing unit's factor; the text is made from it and the row's
    // base quantity as the stock view makes it.
    if (packs)
        columns.back().type = ValueType::Number;
    try {
        // readResult writes *result only after its last row, so on a DbError the caller's result
        // is left as it was.
        readResult(db, buildStatement(def, query), columns, result);
    } catch (const DbError &e) {
        return reportFailure(def, e.message());
    }
    if (packs) {
        // The factor in the last column is replaced by the text packShown makes from the row's
        // SpQty, the unit and SpDW. The column's type is then reset to Text.
        const int at = int(columns.size()) - 1;
        const int qty = def.columnIndex(u"SpQty"_s), dw = def.columnIndex(u"SpDW"_s);
        for (auto &row : result->rows)
            row[at] = masterdata::packShown(Money::fromVariant(row[qty]), row[at], query.packUnit, row[dw].toString());
        result->types[at] = ValueType::Text;
    }
    return Outcome::success();
}

} // namespace mx::reports
