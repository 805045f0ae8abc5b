#include "core/data/schema.h"

using namespace Qt::StringLiterals;

namespace mx::schema {

namespace {

// Columns added to the schema after account sets were delivered without them.
struct LateColumn {
    QString table;
    QString column;
};

const std::vector<LateColumn> &lateColumns()
{
    static const std::vector<LateColumn> v{{u"SRDJ"_s, u"IsPrint"_s}, {u"ZCDJ"_s, u"IsPrint"_s}};
    return v;
}

bool hasColumn(Database &db, const QString &table, const QString &column)
{
    // Asked of the table itself: both editions answer alike, whatever case they store.
    try {
        db.exec(u"SELECT "_s + column + u" FROM "_s + table + u" WHERE 1 = 0"_s);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

} // namespace

void upgradeAccountSet(Database &db)
{
    for (const LateColumn &late : lateColumns()) {
        const Table *t = findTable(late.table);
        const Column *c = t ? t->column(late.column) : nullptr;
        if (!c || hasColumn(db, late.table, late.column))
            continue;
        try {
            db.exec(u"ALTER TABLE "_s + late.table + u" ADD COLUMN "_s + columnDefinition(*c, db.edition()));
        } catch (const DbError &) {
            // Another client opening the set at the same moment may have added it first.
            if (!hasColumn(db, late.table, late.column))
                throw;
        }
    }
}

} // namespace mx::schema
