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
    // Integer only: NOT NULL DEFAULT 0, so rows stored before the column existed read 0.
    bool zeroDefault = false;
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

// The 56 tables of an account set, in a stable order.
const std::vector<Table> &accountSetTables();
// The one table of the account-set list database.
const Table &multiDbTable();
const Table *findTable(const QString &name); // case-insensitive, account-set tables

// A column's name and type in an edition's dialect, as CREATE TABLE writes it.
QString columnDefinition(const Column &c, Edition e);
// The CREATE TABLE and CREATE INDEX statements of a table in an edition's dialect.
QStringList createStatements(const Table &table, Edition edition);
// The name an index gets ("ix_<table>_<columns>") and its CREATE INDEX statement, the same
// on both editions.
QString indexName(const Table &table, const Index &index);
QString createIndexStatement(const Table &table, const Index &index, bool ifNotExists = false);
QStringList accountSetStatements(Edition edition);

// The 19 bill type codes whose tables are a header (the code) and lines (code + "_2").
const QStringList &billTableCodes();

// The stored version of a bill header or register row: every saved edit raises it by one,
// so a save, audit or print from a window refuses when the row changed since the window
// read it (another client saved it meanwhile).
inline const QString VersionColumn = QStringLiteral("RowVersion");

// The packing units of the goods (one row per goods and unit), and the two columns of the
// goods lines that keep the unit a line was entered in and the count in it.
inline const QString PackTable = QStringLiteral("SpPack");
inline const QString PackUnitColumn = QStringLiteral("PackDw");
inline const QString PackCountColumn = QStringLiteral("PackQty");

// Documents made on a phone (a draft bill each, once its first scans are stored) and the
// batches of scans applied to them: a phone's ids, kept so a repeated request changes nothing.
inline const QString FloorDocTable = QStringLiteral("FloorDoc");
inline const QString FloorBatchTable = QStringLiteral("FloorBatch");

// Whether a table came after account sets were delivered without it (the upgrade creates it
// when a set is opened; a backup made before lacks it).
bool isLateTable(const QString &table);

// Whether a column came after account sets were delivered without it (the upgrade adds it
// when a set is opened; a backup made before may lack it).
bool isLateColumn(const QString &table, const QString &column);

// Width of a text column, 0 when it has none or is unknown.
int textWidth(const QString &table, const QString &column);

// Brings an account set created by an earlier version up to this one when it is opened:
// the tables and columns it lacks (the IsPrint flag of income and expense bills, the row
// versions of bill headers and registers, the packing units and the goods lines' unit and
// count in it), the rights rows of
// menu entries added since (see rights::addMissingRows) and the indexes the schema
// declares. A unique index that the stored rows break (two operator codes differing only
// in case) is left out and named in the returned notes, which are also logged; the set
// still opens. Several clients may run it at once. Throws DbError.
QStringList upgradeAccountSet(Database &db);

} // namespace mx::schema
