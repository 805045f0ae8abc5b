/*
 * Builds and runs the queries of a bill list window and maps its period pickers to date ranges.
 * billListSql composes a statement from the bill type's list columns, the date range, an optional
 * field search and the audit filter. searchBills runs that statement and converts each value by
 * the column type the schema declares. billListRow reads one bill's raw values so a single list
 * row can be refreshed. yearPeriod and monthPeriod switch on the positions of the items in
 * yearItems and monthItems, so the order of those lists must not change.
 */
#include "core/bills/billquery.h"

#include "core/data/helpers.h"
#include "core/data/schema.h"

using namespace Qt::StringLiterals;

namespace mx::bills {

// The opening search is an exact match, although a default BillSearch uses contains. It runs from
// the first of today's month to its last day, as given by LastDayOfMonth.
BillSearch BillSearch::currentMonth(const QDate &today)
{
    BillSearch s;
    s.begin = QDate(today.year(), today.month(), 1);
    s.end = LastDayOfMonth(today);
    s.like = false;
    return s;
}

// Table and column names come only from the BillType, and the searched field passes through
// type.searchColumn, so user text enters the statement only as the bound value :v. The field
// search applies only when both field and value are non-empty after trimming.
Outcome billListSql(Database &db, const BillType &type, const BillSearch &search, QString *sqlOut,
                    QVariantMap *paramsOut)
{
    QStringList fields;
    for (const auto &c : type.listColumns)
        fields << c.field;
    QString sql = u"SELECT "_s + fields.join(u", "_s) + u" FROM "_s + type.code + u" WHERE "_s
                  + db.dialect().dateRange(u"dDate"_s, search.begin, search.end);
    QVariantMap params;
    const QString value = search.value.trimmed();
    if (!search.field.trimmed().isEmpty() && !value.isEmpty()) {
        // Only the type's own search columns go into the statement.
        const QString column = type.searchColumn(search.field);
        // An unknown field is refused with an Info outcome that names the field selector control;
        // sqlOut and paramsOut are then left unwritten.
        if (column.isEmpty())
            return Outcome{false, MessageKind::Info, texts::ChooseSearchField, u"cbbField"_s};
        if (search.like) {
            sql += u" AND "_s + db.dialect().containsCondition(column, u":v"_s);
            // The dialect writes the condition and also builds the pattern from the value, so the
            // two stay matched on any database.
            params.insert(u":v"_s, Dialect::containsPattern(value));
        } else {
            sql += u" AND "_s + column + u" = :v"_s;
            params.insert(u":v"_s, value);
        }
    }
    // AuditFilter::All adds no condition, so audited and provisional bills both show.
    if (search.state == AuditFilter::Audited)
        sql += u" AND IsSH = "_s + db.dialect().boolLiteral(true);
    else if (search.state == AuditFilter::Unaudited)
        sql += u" AND IsSH = "_s + db.dialect().boolLiteral(false);
    // Rows come by business date and, within a day, by bill code.
    sql += u" ORDER BY dDate, BillCode"_s;
    *sqlOut = sql;
    *paramsOut = params;
    return Outcome::success();
}

// When the schema has no table for the type, the type code itself is returned as the error text.
// Each value is converted by its schema column type; a listed field the schema lacks is treated as
// text.
Outcome searchBills(Database &db, const BillType &type, const BillSearch &search, BillList *out)
{
    const schema::Table *table = schema::findTable(type.code);
    if (!table)
        return Outcome::error(type.code);
    QStringList fields;
    for (const auto &c : type.listColumns)
        fields << c.field;
    QString sql;
    QVariantMap params;
    if (Outcome o = billListSql(db, type, search, &sql, &params); !o)
        return o;

    // Rows are gathered here and moved into *out only after the last one is read, so an error
    // partway leaves *out as it was.
    BillList list;
    list.fields = fields;
    try {
        QSqlQuery q = db.exec(sql, params);
        std::vector<schema::ColumnType> kinds;
        for (const auto &f : fields) {
            const schema::Column *c = table->column(f);
            kinds.push_back(c ? c->type : schema::ColumnType::Text);
        }
        // This is -1 when the type lists no BillMoney column; totalMoney then stays zero.
        const int moneyAt = fields.indexOf(u"BillMoney"_s);
        while (Database::next(q)) {
            QVariantList row;
            row.reserve(fields.size());
            for (int i = 0; i < fields.size(); ++i) {
                const QVariant v = q.value(i);
                switch (kinds[i]) {
                case schema::ColumnType::DateTime:
                    // dDate becomes a plain QDate, while other date-time columns keep their time
                    // of day.
                    row << (fields[i] == u"dDate"_s ? QVariant(dateTimeFromSql(v).date()) : QVariant(dateTimeFromSql(v)));
                    break;
                case schema::ColumnType::Boolean:
                    row << QVariant(v.toBool());
                    break;
                case schema::ColumnType::Money:
                    row << Money::fromVariant(v).toVariant();
                    break;
                default:
                    // A NULL in a text or other column becomes an empty string rather than a null
                    // variant.
                    row << (v.isNull() ? QVariant(QString()) : v);
                }
            }
            if (moneyAt >= 0)
                list.totalMoney += row.at(moneyAt).value<Money>();
            list.rows.push_back(row);
        }
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    *out = std::move(list);
    return Outcome::success();
}

// *found is cleared first, so a missing bill is a success with found false, and *row is written
// only on a match. Values are returned as stored, without the conversions searchBills applies.
Outcome billListRow(Database &db, const BillType &type, const QString &code, QVariantMap *row, bool *found)
{
    QStringList fields;
    for (const auto &c : type.listColumns)
        fields << c.field;
    *found = false;
    try {
        QSqlQuery q = db.exec(u"SELECT "_s + fields.join(u", "_s) + u" FROM "_s + type.code
                                  + u" WHERE BillCode = :c"_s,
                              {{u":c"_s, code.trimmed()}});
        if (!Database::next(q))
            return Outcome::success();
        QVariantMap r;
        for (int i = 0; i < fields.size(); ++i)
            r.insert(fields.at(i), q.value(i));
        *row = r;
        *found = true;
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    return Outcome::success();
}

const QStringList &yearItems()
{
    // yearPeriod switches on the index of each item: 0 and 1 step from the query's begin, 2 to 4
    // from today.
    static const QStringList items{u"上一年"_s, u"下一年"_s, u"前年"_s, u"去年"_s, u"今年"_s};
    return items;
}

const QStringList &monthItems()
{
    // Built once: the twelve month items at indexes 0 to 11, then whole year at 12, first half at
    // 13 and second half at 14, the positions monthPeriod relies on.
    static const QStringList items = [] {
        QStringList v;
        for (int m = 1; m <= 12; ++m)
            v << QString::number(m) + u"月份"_s;
        v << u"全年"_s << u"上半年"_s << u"下半年"_s;
        return v;
    }();
    return items;
}

// Indexes 0 and 1 step from the year of begin, and indexes 2 to 4 from today's year. Example: with
// begin in year Y, index 1 gives 1 January to 31 December of Y+1. With today in year T, index 2
// gives the whole of T-2.
std::pair<QDate, QDate> yearPeriod(const QString &item, const QDate &begin, const QDate &today)
{
    auto whole = [](int y) { return std::pair{QDate(y, 1, 1), QDate(y, 12, 31)}; };
    switch (yearItems().indexOf(item)) {
    case 0:
        return whole(begin.year() - 1);
    case 1:
        return whole(begin.year() + 1);
    case 2:
        return whole(today.year() - 2);
    case 3:
        return whole(today.year() - 1);
    case 4:
        return whole(today.year());
    default:
        return {};
    }
}

// Every range lies within the year of begin. Index 4 gives the first of May to LastDayOfMonth of
// May, index 12 the whole year, index 13 January to June, and index 14 July to December. An item
// not in the list gives a pair of invalid dates.
std::pair<QDate, QDate> monthPeriod(const QString &item, const QDate &begin)
{
    const int y = begin.year();
    const int i = monthItems().indexOf(item);
    if (i < 0)
        return {};
    if (i < 12) {
        const QDate first(y, i + 1, 1);
        return {first, LastDayOfMonth(first)};
    }
    if (i == 12)
        return {QDate(y, 1, 1), QDate(y, 12, 31)};
    if (i == 13)
        return {QDate(y, 1, 1), QDate(y, 6, 30)};
    return {QDate(y, 7, 1), QDate(y, 12, 31)};
}

} // namespace mx::bills
