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

// The refusal of an action the operator's rights do not open.
inline const QString NoRightText = QStringLiteral("没有分配此权限。");

// Whether the operator may use a menu entry and, when named, a control below it (the
// button an action stands for): the command-line companion and the floor server ask this
// before every action. Throws DbError.
bool allowed(Database &db, const QString &userCode, const QString &menuItem, const QString &control = {});

} // namespace mx::rights
