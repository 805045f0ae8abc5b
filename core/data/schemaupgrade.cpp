#include "core/data/schema.h"

#include "core/data/rightscatalogue.h"

#include <QLoggingCategory>
#include <QSet>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcUpgrade, "mxstock.upgrade")

namespace mx::schema {

namespace {

// Columns added to the schema after account sets were delivered without them.
struct LateColumn {
    QString table;
    QString column;
};

const std::vector<LateColumn> &lateColumns()
{
    static const std::vector<LateColumn> v = [] {
        std::vector<LateColumn> out{{u"SRDJ"_s, u"IsPrint"_s}, {u"ZCDJ"_s, u"IsPrint"_s}};
        // Every table the description gives a row version, and the goods lines their
        // packing unit and count.
        for (const Table &t : accountSetTables())
            for (const QString &c : {VersionColumn, PackUnitColumn, PackCountColumn})
                if (t.column(c))
                    out.push_back({t.name, c});
        return out;
    }();
    return v;
}

// Tables added to the schema after account sets were delivered without them; their
// indexes come with the declared ones below.
const QStringList &lateTables()
{
    static const QStringList v{PackTable, FloorDocTable, FloorBatchTable};
    return v;
}

bool hasTable(Database &db, const QString &table)
{
    try {
        db.exec(u"SELECT 1 FROM "_s + table + u" WHERE 1 = 0"_s);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

void addLateTables(Database &db)
{
    for (const QString &name : lateTables()) {
        const Table *t = findTable(name);
        if (!t || hasTable(db, name))
            continue;
        try {
            db.exec(createStatements(*t, db.edition()).first());
        } catch (const DbError &) {
            // Another client opening the set at the same moment may have made it first.
            if (!hasTable(db, name))
                throw;
        }
    }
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

// Every late column in one statement: a set that has them all opens with one round trip.
bool allLateColumnsPresent(Database &db)
{
    QStringList probes;
    for (const QString &table : lateTables())
        probes << u"(SELECT COUNT(*) FROM "_s + table + u" WHERE 1 = 0)"_s;
    for (const LateColumn &late : lateColumns())
        probes << u"(SELECT "_s + late.column + u" FROM "_s + late.table + u" LIMIT 0)"_s;
    try {
        db.exec(u"SELECT "_s + probes.join(u", "_s));
        return true;
    } catch (const DbError &) {
        return false;
    }
}

void addLateColumns(Database &db)
{
    if (allLateColumnsPresent(db))
        return;
    addLateTables(db);
    for (const LateColumn &late : lateColumns()) {
        const Table *t = findTable(late.table);
        const Column *c = t ? t->column(late.column) : nullptr;
        if (!c || hasColumn(db, late.table, late.column))
            continue;
        try {
            db.exec(u"ALTER TABLE "_s + late.table + u" ADD COLUMN "_s + columnDefinition(*c, db.edition()));
        } catch (const DbError &e) {
            // Another client opening the set at the same moment may have added it first.
            if (!hasColumn(db, late.table, late.column))
                throw;
        }
    }
}

// Indexes of earlier versions that a declared one now covers: each costs every write
// and serves no query any more.
const QStringList &retiredIndexes()
{
    static const QStringList v{u"ix_StockInfo_SpCode"_s};
    return v;
}

struct DeclaredIndex {
    const Table *table;
    const Index *index;
};

// The declared indexes the set lacks (names compared without regard to case: the server
// edition stores them lowered).
std::vector<DeclaredIndex> missingIndexes(Database &db)
{
    QSet<QString> present;
    QSqlQuery q = db.exec(db.dialect().indexNamesQuery());
    while (Database::next(q))
        present.insert(q.value(0).toString().toLower());
    std::vector<DeclaredIndex> out;
    for (const Table &t : accountSetTables())
        for (const Index &ix : t.indexes)
            if (!present.contains(indexName(t, ix).toLower()))
                out.push_back({&t, &ix});
    return out;
}

// A unique index the stored rows break is left out, in a savepoint so the rest of the
// step goes on (a failed statement ends a server transaction otherwise).
void addIndex(Database &db, const DeclaredIndex &m, QStringList &notes)
{
    const QString sql = createIndexStatement(*m.table, *m.index, true);
    if (!m.index->unique) {
        db.exec(sql);
        return;
    }
    db.exec(u"SAVEPOINT mx_index"_s);
    try {
        db.exec(sql);
        db.exec(u"RELEASE SAVEPOINT mx_index"_s);
    } catch (const DbError &e) {
        db.exec(u"ROLLBACK TO SAVEPOINT mx_index"_s);
        db.exec(u"RELEASE SAVEPOINT mx_index"_s);
        const QString note = u"%1 left out: the rows of %2 break it (%3)"_s.arg(indexName(*m.table, *m.index),
                                                                                m.table->name, e.message());
        qCWarning(lcUpgrade).noquote() << note;
        notes << note;
    }
}

} // namespace

bool isLateColumn(const QString &table, const QString &column)
{
    for (const LateColumn &late : lateColumns())
        if (late.table.compare(table, Qt::CaseInsensitive) == 0 && late.column.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isLateTable(const QString &table)
{
    for (const QString &late : lateTables())
        if (late.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList upgradeAccountSet(Database &db)
{
    addLateColumns(db);
    QStringList notes;
    // Looked at first without a lock: a set that is up to date opens without waiting for
    // another client.
    if (missingIndexes(db).empty() && !rights::rowsMissing(db))
        return notes;
    // One client at a time from here; the second finds the work done when it gets the lock.
    Transaction tx(db);
    // Indexes over a large set take their time, and a second client opening the set waits
    // for the first one's upgrade to end.
    for (const QString &lift : db.dialect().longWork(true))
        db.exec(lift);
    if (const QString lock = db.dialect().lockOneWriter({u"ZlFunModule"_s, u"ZlUserModule"_s}); !lock.isEmpty())
        db.exec(lock);
    rights::addMissingRows(db);
    for (const DeclaredIndex &m : missingIndexes(db))
        addIndex(db, m, notes);
    for (const QString &name : retiredIndexes())
        db.exec(u"DROP INDEX IF EXISTS "_s + name);
    tx.commit();
    return notes;
}

} // namespace mx::schema
