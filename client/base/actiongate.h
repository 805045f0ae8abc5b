#pragma once

class QAbstractButton;
class QAction;
class QObject;

namespace mx {

// The one gate between a window's actions and everything that can start them. A key, a
// shortcut or a context-menu item that stands for a button runs the button's action only
// while the button itself could be clicked: enabled, not hidden, and not refused by the
// operator's rights. The rights layer marks what it refuses here, so a window that enables
// a button again for its own steps cannot bring back a refused action.
class ActionGate {
public:
    // Marks a control (button, menu item) the operator's rights refuse and disables it.
    static void refuse(QObject *control);
    static bool refused(const QObject *control);
    // Enables or disables a control; a refused one stays disabled.
    static void setEnabled(QObject *control, bool on);

    // A button shown only over the place it applies to (the grid's ">>"): being hidden
    // elsewhere does not close its gate.
    static void setFloating(QAbstractButton *button);

    // Whether the action of `button` may run now.
    static bool allows(const QAbstractButton *button);
    // Runs the action of `button` as a click would, when the gate allows it.
    static bool press(QAbstractButton *button);
    // Makes `item` (a menu item or shortcut) run `button`'s action through the gate; the
    // item is enabled while the gate would let it through.
    static void follow(QAction *item, QAbstractButton *button);
    // Re-reads the enabled state of every item that follows `button`.
    static void sync(QAbstractButton *button);
};

} // namespace mx
