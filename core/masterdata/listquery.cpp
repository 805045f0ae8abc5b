/*
 * Builds and runs the register list queries. searchFilter and classFilter turn the search bar or a
 * class choice into a Filter, and and_ joins further conditions with AND while merging their bound
 * values. listStatement assembles the SELECT from the column list, the filter's WHERE text and an
 * order. loadRows runs that statement and converts each cell by its column's kind through
 * readValue, so a RowSet holds the same types whichever database produced it.
 */
#include "core/masterdata/listquery.h"

#include "core/data/helpers.h"
#include "core/data/money.h"
#include "core/data/schema.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace mx::masterdata {

// Works on a copy, so the original filter stays usable. The first condition opens with WHERE and
// later ones append AND; a parameter name already present is overwritten by the one from `more`,
// so joined conditions need distinct names.
Filter Filter::and_(const QString &condition, const QVariantMap &more) const
{
    Filter f = *this;
    f.where = where.isEmpty() ? QString(u" WHERE "_s + condition) : QString(where + u" AND "_s + condition);
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        f.params.insert(it.key(), it.value());
    return f;
}

// A linear, case-insensitive scan; when two fields differ only in case, the first one wins.
int RowSet::indexOf(const QString &field) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RowSet::value(int row, const QString &field) const
{
    const int c = indexOf(field);
    // An unknown field or a row out of range yields an invalid QVariant instead of failing.
    if (row < 0 || row >= size() || c < 0)
        return {};
    return rows[size_t(row)][c];
}

namespace {

// A table or column the schema lacks counts as text, so searchFilter then compares it without a
// CAST.
schema::ColumnType columnType(const QString &table, const QString &field)
{
    const schema::Table *t = schema::findTable(table);
    const schema::Column *c = t ? t->column(field) : nullptr;
    return c ? c->type : schema::ColumnType::Text;
}

} // namespace

Outcome searchFilter(const Dialect &dialect, const RegisterDef &reg, const QString &field,
                     const QString &key, bool exact, Filter *out)
{
    *out = {};
    const SearchField *sf = reg.searchField(field.trimmed());
    if (!sf)
        return Outcome{false, MessageKind::Info, u"请选择查询字段。"_s, u"cbbField"_s};
    const QString k = key.trimmed();
    // An empty key leaves `out` cleared, and the list shows every row.
    if (k.isEmpty())
        return Outcome::success();
    const QString col = sf->field;
    if (sf->isDate()) {
        if (!IsValidDate(k))
            return Outcome::warning(u"日期非法，请重新输入。格式如：2011-01-01"_s);
        // Runs only after IsValidDate accepted the key; the dialect builds the condition for the
        // single day from d to d.
        const QDate d = QDate::fromString(k, u"yyyy-M-d"_s);
        out->where = u" WHERE "_s + dialect.dateRange(col, d, d);
        return Outcome::success();
    }
    const schema::ColumnType type = columnType(reg.table, col);
    const bool text = type == schema::ColumnType::Text;
    if (exact) {
        if (text) {
            *out = Filter{}.and_(col + u" = :key"_s, {{u":key"_s, k}});
            return Outcome::success();
        }
        // A number column equals the number typed; a key that is no number matches nothing.
        Money m;
        if (!Money::parse(k, &m)) {
            out->where = u" WHERE 1 = 0"_s;
            return Outcome::success();
        }
        *out = Filter{}.and_(col + u" = :key"_s, {{u":key"_s, m.toVariant()}});
        return Outcome::success();
    }
    // A non-text column is cast to text for a contains search, so the key "12" matches a number
    // whose text holds 12. The key is always bound through the pattern from
    // Dialect::containsPattern.
    const QString expr = text ? col : u"CAST("_s + col + u" AS TEXT)"_s;
    *out = Filter{}.and_(dialect.containsCondition(expr, u":key"_s), {{u":key"_s, Dialect::containsPattern(k)}});
    return Outcome::success();
}

// The ids arrive as ints and are written with QString::number, so the IN list holds only digits
// and no parameters are needed. An empty list gives an empty filter, which matches every class.
Filter classFilter(const QList<int> &classIds)
{
    if (classIds.isEmpty())
        return {};
    QStringList ids;
    for (int id : classIds)
        ids << QString::number(id);
    return {u" WHERE ClassID IN("_s + ids.join(u',') + u')', {}};
}

// NULL is treated differently by kind: text becomes the empty text, integer and class stay null,
// float becomes 0.0, and money goes through Money::fromVariant. A date or date-time that can't be
// read becomes null. The final return is reached only for a kind outside the enum.
QVariant readValue(const QVariant &raw, FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return raw.isNull() ? QString() : raw.toString();
    case FieldKind::Integer:
    case FieldKind::Class:
        return raw.isNull() ? QVariant() : QVariant(raw.toInt());
    case FieldKind::Money:
        return Money::fromVariant(raw).toVariant();
    case FieldKind::Float:
        return raw.isNull() ? 0.0 : raw.toDouble();
    case FieldKind::DateTime: {
        const QDateTime dt = dateTimeFromSql(raw);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case FieldKind::Date: {
        const QDateTime dt = dateTimeFromSql(raw);
        return dt.isValid() ? QVariant(dt.date()) : QVariant();
    }
    }
    return raw;
}

QString listStatement(const QString &table, const std::vector<ListColumn> &columns, const Filter &filter,
                      const QString &orderBy)
{
    QStringList fields;
    for (const auto &c : columns)
        fields << c.field;
    // The filter's WHERE text is appended verbatim. Without orderBy, the database's own order
    // applies.
    QString sql = u"SELECT "_s + fields.join(u", "_s) + u" FROM "_s + table + filter.where;
    if (!orderBy.isEmpty())
        sql += u" ORDER BY "_s + orderBy;
    return sql;
}

RowSet loadRows(Database &db, const QString &table, const std::vector<ListColumn> &columns,
                const Filter &filter, const QString &orderBy)
{
    RowSet rs;
    for (const auto &c : columns)
        rs.fields << c.field;
    QSqlQuery q = db.exec(listStatement(table, columns, filter, orderBy), filter.params);
    // Cells are read by position, which matches the order in which listStatement put the fields
    // into the SELECT.
    const int n = int(columns.size());
    while (Database::next(q)) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << readValue(q.value(i), columns[size_t(i)].kind);
        rs.rows.push_back(std::move(row));
    }
    return rs;
}

} // namespace mx::masterdata
