/*
 * Brings an account set's rights tables up to the catalogue. ZlFunModule needs a row for each
 * catalogue entry, and ZlUserModule needs a row per entry for each operator that already has
 * rights rows. rowsMissing only reports whether any such row is absent, while addMissingRows
 * inserts the missing rows and returns how many it added. Both first load the existing keys and
 * every operator's rows into memory, then walk catalogue() in its own order.
 */
#include "core/data/rightscatalogue.h"

#include "core/admin/operators.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace mx::rights {

namespace {

QSet<int> catalogueKeys(Database &db)
{
    QSet<int> keys;
    QSqlQuery q = db.exec(u"SELECT MainKey FROM ZlFunModule"_s);
    while (Database::next(q))
        keys.insert(q.value(0).toInt());
    return keys;
}

// Each operator with rights rows: main key -> CanPop. Read to the end before any insert
// (the server edition streams a result).
QHash<QString, QHash<int, int>> operatorRows(Database &db)
{
    QHash<QString, QHash<int, int>> rows;
    QSqlQuery q = db.exec(u"SELECT UserCode, MainKey, CanPop FROM ZlUserModule"_s);
    while (Database::next(q))
        rows[q.value(0).toString()].insert(q.value(1).toInt(), q.value(2).toInt());
    return rows;
}

QVariantMap entryParams(const FunModule &m)
{
    return {{u":k"_s, m.MainKey},
            {u":u"_s, m.UpKey},
            {u":e"_s, m.ModuleEnName},
            {u":n"_s, m.ModuleChName},
            {u":f"_s, m.IfForm}};
}

// The CanPop given to a new row. An administrator gets 1 on every entry. A control entry gets 1
// only when the operator holds its UpKey with CanPop 1. For example, held = {UpKey: 1} gives 1 and
// held = {UpKey: 0} or no UpKey gives 0. Any other entry starts at 0.
int rightFor(const QString &user, const FunModule &m, const QHash<int, int> &held)
{
    if (operators::isAdministrator(user))
        return 1;
    if (m.IfForm == ControlEntry)
        return held.value(m.UpKey, 0) == 1 ? 1 : 0;
    return 0;
}

} // namespace

bool rowsMissing(Database &db)
{
    const QSet<int> keys = catalogueKeys(db);
    const auto users = operatorRows(db);
    // Returns at the first gap found, either in the catalogue table or in any operator's rows,
    // without counting the rest.
    for (const FunModule &m : catalogue()) {
        if (!keys.contains(m.MainKey))
            return true;
        for (const auto &held : users)
            if (!held.contains(m.MainKey))
                return true;
    }
    return false;
}

int addMissingRows(Database &db)
{
    const QSet<int> keys = catalogueKeys(db);
    auto users = operatorRows(db);
    int added = 0;
    QSqlQuery fun = db.prepare(u"INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) "
                               u"VALUES (:k, :u, :e, :n, :f)"_s);
    QSqlQuery user = db.prepare(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, "
                                u"IfForm, CanPop) VALUES (:c, :k, :u, :e, :n, :f, :p)"_s);
    // Catalogue order meets an item before its controls, so a control can look up the
    // right just given to its item.
    for (const FunModule &m : catalogue()) {
        if (!keys.contains(m.MainKey)) {
            db.run(fun, entryParams(m));
            ++added;
        }
        for (auto it = users.begin(); it != users.end(); ++it) {
            if (it.value().contains(m.MainKey))
                continue;
            const int right = rightFor(it.key(), m, it.value());
            QVariantMap p = entryParams(m);
            p.insert(u":c"_s, it.key());
            p.insert(u":p"_s, right);
            db.run(user, p);
            // Records the right just given, so a control later in this pass finds its item's right
            // through rightFor. Without it, an item and its controls added together would always
            // give the controls 0.
            it.value().insert(m.MainKey, right);
            ++added;
        }
    }
    return added;
}

} // namespace mx::rights
