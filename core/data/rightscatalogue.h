#pragma once

#include "core/data/database.h"

#include <QString>
#include <vector>

namespace mx::rights {

// Kinds of catalogue entries (IfForm). MenuPop governs only the menu items; a menu group
// is a node of the rights tree and nothing else.
enum EntryKind { ControlEntry = 0, MenuItemEntry = 1, MenuGroupEntry = 2 };

// One entry of the rights catalogue ZlFunModule.
struct FunModule {
    int MainKey;
    int UpKey;
    QString ModuleEnName;
    QString ModuleChName;
    int IfForm;
};

// The catalogue delivered in every new account set: the menu groups and items of the main
// menu (keys 1.., in menu order) and, below each item, the controls of its windows that
// rights can disable (keys 10000 + item key * 100 + n). Every parent has a smaller key
// than its children and comes before them, so reading the rows in ascending UpKey order
// always meets a parent first.
const std::vector<FunModule> &catalogue();

// The catalogue entry of a name (menu item or group), or null.
const FunModule *findEntry(const QString &moduleEnName);

// An account set made by an earlier version lacks the entries appended to the catalogue
// since, so nobody's rights mention them: every operator may use them, and the rights
// tree cannot take them away. addMissingRows() adds each missing entry to ZlFunModule and
// a row for it to every operator who has rights rows. The administrator gets the right,
// as he holds every right. Anyone else gets a new menu item closed, as a new operator
// starts with everything closed; a new control of a menu item he already has follows that
// item, so the buttons he used before stay usable. Run inside a transaction that holds
// Dialect::lockOneWriter on both tables. Returns the rows added. Throws DbError.
int addMissingRows(Database &db);
// Whether addMissingRows() has anything to add. Throws DbError.
bool rowsMissing(Database &db);

} // namespace mx::rights
