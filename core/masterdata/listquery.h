#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/masterdata/registers.h"

#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <vector>

namespace mx::masterdata {

// The WHERE part of a list query with its bound values. Column names in it come only from
// our own register table; what the user typed is always a bound value.
struct Filter {
    QString where; // empty or " WHERE ..."
    QVariantMap params;

    bool isEmpty() const { return where.isEmpty(); }
    // Joins another condition (without "WHERE") with AND.
    Filter and_(const QString &condition, const QVariantMap &more = {}) const;
};

// The rows of a list as read: money as mx::Money, date-times as QDateTime, dates as QDate,
// integers as int, floats as double, texts as QString (NULL becomes the empty text).
struct RowSet {
    QStringList fields;
    std::vector<QVariantList> rows;

    int indexOf(const QString &field) const; // case-insensitive, -1 when absent
    QVariant value(int row, const QString &field) const;
    int size() const { return int(rows.size()); }
};


// The filter of the search bar (field chosen from the register's search fields, the key as
// typed, the exact flag). An empty key lists everything; a date field needs a valid date
// ("日期非法，请重新输入。格式如：2011-01-01"); exact compares the whole value, otherwise
// the value must contain the key.
Outcome searchFilter(const Dialect &dialect, const RegisterDef &reg, const QString &field,
                     const QString &key, bool exact, Filter *out);

// " WHERE ClassID IN(3,5,9,6)": a class and every class below it.
Filter classFilter(const QList<int> &classIds);

// The statement of a list: the given columns of a table with a filter, in an order.
QString listStatement(const QString &table, const std::vector<ListColumn> &columns, const Filter &filter,
                      const QString &orderBy);

// Reads a list: the given columns of a table with a filter, in the given order.
// Throws DbError.
RowSet loadRows(Database &db, const QString &table, const std::vector<ListColumn> &columns,
                const Filter &filter, const QString &orderBy);

// A value of a row as read back from either edition, by the column's kind.
QVariant readValue(const QVariant &raw, FieldKind kind);

} // namespace mx::masterdata
