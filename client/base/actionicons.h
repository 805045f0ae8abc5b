#pragma once

#include <QIcon>
#include <QString>

namespace mx {

// What a toolbar button or menu item does, as far as its picture goes: one picture per
// meaning, the same in every window.
enum class ActionIcon {
    Add,
    AddChild,
    Modify,
    Delete,
    View,
    Refresh,
    Export,
    Import,
    Print,
    Audit,
    CancelAudit,
    Close,
    First,
    Prior,
    Next,
    Last,
    Settings,
    Save,
    RebuildStock,
    RebuildCost,
    Barcode,
};

// The theme file behind an action (":/icons/….svg").
QString actionIconFile(ActionIcon which);
// The action's picture, scalable, so it is sharp at any screen scale.
QIcon actionIcon(ActionIcon which);
// The program's own icon: windows and the desktop entry.
QIcon programIcon();

} // namespace mx
