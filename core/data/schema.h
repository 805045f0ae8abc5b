#pragma once

#include "core/data/database.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace mx::schema {

enum class ColumnType { Text, Integer, Counter, Money, Float, Boolean, DateTime };

struct Column {
    QString name;
    ColumnType type;
    int width = 0; // Text only: 0 means no fixed width
};

struct Index {
    QStringList columns; // column names, or an expression of one column such as LOWER(UserCode)
    bool unique = false;
};

struct Table {
    QString name;
    std::vector<Column> columns;
    std::vector<Index> indexes;

    const Column *column(const QString &name) const; // case-insensitive
};

// The 55 tables of an account set, in a stable order.
const std::vector<Table> &accountSetTables();
// The one table of the account-set list database.
const Table &multiDbTable();
const Table *findTable(const QString &name); // case-insensitive, account-set tables

// A column's name and type in an edition's dialect, as CREATE TABLE writes it.
QString columnDefinition(const Column &c, Edition e);
// The CREATE TABLE and CREATE INDEX statements of a table in an edition's dialect.
QStringList createStatements(const Table &table, Edition edition);
QStringList accountSetStatements(Edition edition);

// The 19 bill type codes whose tables are a header (the code) and lines (code + "_2").
const QStringList &billTableCodes();

// Width of a text column, 0 when it has none or is unknown.
int textWidth(const QString &table, const QString &column);

// Adds the columns an account set created by an earlier version lacks (the IsPrint flag of
// income and expense bills), so every query of this version runs on it. Run when a set
// is opened; several clients may run it at once. Throws DbError.
void upgradeAccountSet(Database &db);

} // namespace mx::schema
