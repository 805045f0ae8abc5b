/*
 * Reads an operator's rights from ZlUserModule. Menu rows map upper-cased item names to whether
 * CanPop is 1, and control rows are found below a menu entry through its MainKey. Both checks
 * count a name without a row as allowed. allowed queries the menu rights first and the controls
 * only after that, so each call runs one or two fresh queries.
 */
#include "core/data/rights.h"

using namespace Qt::StringLiterals;

namespace mx::rights {

QHash<QString, bool> menuRights(Database &db, const QString &userCode)
{
    QHash<QString, bool> out;
    QSqlQuery q = db.exec(u"SELECT ModuleEnName, CanPop FROM ZlUserModule WHERE UserCode = :c AND IfForm = :f"_s,
                          {{u":c"_s, userCode.trimmed()}, {u":f"_s, 1}});
    while (Database::next(q))
        out.insert(q.value(0).toString().trimmed().toUpper(), q.value(1).toInt() == 1);
    return out;
}

QHash<QString, bool> controlRights(Database &db, const QString &userCode, const QString &parentName)
{
    QHash<QString, bool> out;
    // :c and :c2 carry the same code: the subquery finds the parent entry's MainKey, and the outer
    // query finds its children by UpKey.
    QSqlQuery q = db.exec(u"SELECT ModuleEnName, CanPop FROM ZlUserModule WHERE UserCode = :c AND "
                          u"UpKey IN (SELECT MainKey FROM ZlUserModule WHERE UserCode = :c2 AND ModuleEnName = :p)"_s,
                          {{u":c"_s, userCode.trimmed()}, {u":c2"_s, userCode.trimmed()},
                           {u":p"_s, parentName}});
    while (Database::next(q))
        out.insert(q.value(0).toString().trimmed(), q.value(1).toInt() == 1);
    return out;
}

bool menuAllowed(Database &db, const QString &userCode, const QString &itemName)
{
    // Trimmed and upper-cased to match the keys menuRights builds; an item with no row gives true.
    return menuRights(db, userCode).value(itemName.trimmed().toUpper(), true);
}

bool allowed(Database &db, const QString &userCode, const QString &menuItem, const QString &control)
{
    if (!menuAllowed(db, userCode, menuItem))
        return false;
    // Control names match in exact case, and menuItem reaches the ModuleEnName comparison
    // untrimmed.
    return control.isEmpty() || controlRights(db, userCode, menuItem).value(control, true);
}

} // namespace mx::rights
