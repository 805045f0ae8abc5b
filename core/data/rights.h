#pragma once

#include "core/data/database.h"

#include <QHash>
#include <QString>

namespace mx::rights {

// The operator's menu rights (rows with IfForm 1): upper-cased item name -> allowed.
// Items without a row are absent. Throws DbError.
QHash<QString, bool> menuRights(Database &db, const QString &userCode);

// The operator's rights on the controls below a menu entry (parentName, e.g. "mmCKJH"):
// trimmed control name (exact case) -> allowed. Throws DbError.
QHash<QString, bool> controlRights(Database &db, const QString &userCode, const QString &parentName);

// Whether the operator may use a menu entry: true when allowed or when no row governs it.
bool menuAllowed(Database &db, const QString &userCode, const QString &itemName);

} // namespace mx::rights
