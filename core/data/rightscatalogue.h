#pragma once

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

} // namespace mx::rights
