#pragma once

#include "core/data/database.h"
#include "core/data/passwordhash.h"

#include <QString>
#include <QStringList>

namespace mx::test {

// An operator as the user manager stores one: every right row of the catalogue, closed
// unless `allRights`.
inline void addOperator(Database &db, const QString &code, const QString &name, const QString &password,
                        int useState = 1, bool allRights = false)
{
    db.exec(QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState) VALUES (:c, :n, :p, :s)"),
            {{QStringLiteral(":c"), code}, {QStringLiteral(":n"), name}, {QStringLiteral(":p"), password::hash(password)},
             {QStringLiteral(":s"), useState}});
    db.exec(QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
                           "SELECT :c, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, :p FROM ZlFunModule"),
            {{QStringLiteral(":c"), code}, {QStringLiteral(":p"), allRights ? 1 : 0}});
}

// Opens or closes a menu entry and, when given, buttons below it, as the user manager saves them.
inline void setRight(Database &db, const QString &code, const QString &menu, const QStringList &controls, bool open)
{
    const QVariantMap p{{QStringLiteral(":c"), code}, {QStringLiteral(":m"), menu}, {QStringLiteral(":o"), open ? 1 : 0}};
    if (controls.isEmpty()) {
        db.exec(QStringLiteral("UPDATE ZlUserModule SET CanPop = :o WHERE UserCode = :c AND ModuleEnName = :m"), p);
        return;
    }
    for (const QString &control : controls) {
        QVariantMap q = p;
        q.insert(QStringLiteral(":b"), control);
        q.insert(QStringLiteral(":c2"), code);
        db.exec(QStringLiteral("UPDATE ZlUserModule SET CanPop = :o WHERE UserCode = :c AND ModuleEnName = :b AND UpKey IN "
                               "(SELECT MainKey FROM ZlUserModule WHERE UserCode = :c2 AND ModuleEnName = :m)"),
                q);
    }
}

} // namespace mx::test
