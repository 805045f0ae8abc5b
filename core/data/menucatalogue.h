#pragma once

#include <QString>
#include <vector>

namespace mx::menu {

enum class MenuAction {
    Menu,    // a menu holding items
    Page,    // opens a module page (target: window class)
    Dialog,  // shows a modal dialog (target: window class, ":n" a kind argument)
    Builtin, // handled by the main window itself (target: the item name)
    None     // present, does nothing
};

// One item of the main menu: component name, caption, parent item, whether it is hidden,
// and what choosing it does. The order is the menu's order.
struct MenuItem {
    QString name;
    QString caption;
    QString parent;
    bool hidden;
    MenuAction action;
    QString target;
};

const std::vector<MenuItem> &mainMenu();
const MenuItem *findItem(const QString &name);

} // namespace mx::menu
