#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/reports/printkinds.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace mx {

// Rows of named columns as a printout receives them: a bill's header, its lines, or the
// rows a report window shows (in the order shown).
struct RowSet {
    QStringList columns;
    QList<QVariantList> rows;

    int indexOf(const QString &column) const; // case-insensitive, -1 when missing
    QVariant value(int row, const QString &column) const;
    int rowCount() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }

    // Reads every row of an executed query. Decimal numbers come out as exact Money values
    // on both editions (SQLite hands REAL over, PostgreSQL NUMERIC as text), so sums and
    // the amount in capitals are computed from the stored amounts, not from doubles.
    static RowSet fromQuery(QSqlQuery &query);
};

// The field of a goods line that prints its quantity with the packing unit it was entered
// in, "2箱(48瓶)" (a text), or the base quantity alone (a number, as 数量).
inline const QString PackQuantityField = QStringLiteral("包装数量");
// Adds that field to lines that carry a packing unit and count (nothing otherwise).
void addPackQuantities(RowSet *lines);

// The header row (master) and the lines (detail) of a stored bill of a bill print kind.
// A kind without bill data, or a database failure, gives an error with the program's text;
// an unknown code gives an empty master.
Outcome loadBillPrintData(Database &db, TBillType kind, const QString &billCode, RowSet *master,
                          RowSet *detail);

} // namespace mx
