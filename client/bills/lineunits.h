#pragma once

#include "core/data/database.h"
#include "core/masterdata/packs.h"

#include <QHash>
#include <QStringList>

namespace mx {

class BillGrid;

// The units a goods line may be entered in: the goods' base unit and its packing units,
// read once per goods while the window is open. The grid's unit column (4) shows the chosen
// unit; the line's base unit rides along in that cell's data.
class LineUnits {
public:
    explicit LineUnits(Database &db) : m_db(db) {}

    // The base unit first, then the packing units (smallest first).
    QStringList unitsOf(const QString &spCode, const QString &baseDw);
    // The packing unit `unit` of the goods, nullptr for the base unit or an unknown one.
    const masterdata::Pack *pack(const QString &spCode, const QString &unit);
    // Forgets what was read (the goods' units may have changed meanwhile).
    void clear() { m_packs.clear(); }

    // A line's base unit and its chosen unit (column 4).
    static QString baseUnit(const BillGrid *grid, int line);
    static void setUnits(BillGrid *grid, int line, const QString &baseDw, const QString &shown);

private:
    const QList<masterdata::Pack> &packsOf(const QString &spCode);

    Database &m_db;
    QHash<QString, QList<masterdata::Pack>> m_packs;
};

} // namespace mx
