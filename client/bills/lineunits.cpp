/*
 * Keeps, per trimmed goods code, the packing units read from the database on first request. The
 * grid's unit cell (column 4) shows the chosen unit and also stores the base unit under a user
 * role, so `baseUnit` still finds the base unit after a pack unit has been chosen.
 */
#include "client/bills/lineunits.h"

#include "client/bills/billgrid.h"

using namespace Qt::StringLiterals;

namespace mx {

namespace {
constexpr int BaseUnitRole = Qt::UserRole + 1;
constexpr int UnitColumn = 4;
} // namespace

const QList<masterdata::Pack> &LineUnits::packsOf(const QString &spCode)
{
    const QString code = spCode.trimmed();
    auto it = m_packs.find(code);
    if (it == m_packs.end()) {
        QList<masterdata::Pack> packs;
        try {
            packs = masterdata::packsOf(m_db, code);
        } catch (const DbError &) {
            // Without its units the line is entered in the base unit; the save checks again.
        }
        // The list is cached even when the read failed and left it empty, so that code is not
        // queried again.
        it = m_packs.insert(code, packs);
    }
    return it.value();
}

QStringList LineUnits::unitsOf(const QString &spCode, const QString &baseDw)
{
    // The base unit is always first, followed by each pack unit in stored order.
    QStringList out{baseDw};
    if (spCode.trimmed().isEmpty())
        return out;
    for (const masterdata::Pack &p : packsOf(spCode))
        out << p.PackDw;
    return out;
}

const masterdata::Pack *LineUnits::pack(const QString &spCode, const QString &unit)
{
    const QString u = unit.trimmed();
    if (u.isEmpty())
        return nullptr;
    for (const masterdata::Pack &p : packsOf(spCode))
        if (p.PackDw == u)
            return &p;
    return nullptr;
}

QString LineUnits::baseUnit(const BillGrid *grid, int line)
{
    // Lines are 1-based, grid rows 0-based.
    const QTableWidgetItem *it = grid->item(line - 1, UnitColumn);
    if (!it)
        return {};
    const QVariant base = it->data(BaseUnitRole);
    // With no base unit stored, the shown text is taken as the base unit.
    return base.isValid() ? base.toString() : it->text();
}

void LineUnits::setUnits(BillGrid *grid, int line, const QString &baseDw, const QString &shown)
{
    grid->setCell(line, UnitColumn, shown);
    if (QTableWidgetItem *it = grid->item(line - 1, UnitColumn)) {
        // Signals are blocked so that storing the base unit is not reported as a user edit; the
        // earlier blocking state is restored afterwards.
        const bool was = grid->blockSignals(true);
        it->setData(BaseUnitRole, baseDw);
        grid->blockSignals(was);
    }
}

} // namespace mx
