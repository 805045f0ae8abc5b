#pragma once

#include "client/shell/context.h"
#include "core/data/outcome.h"

#include <QString>

class QMenuBar;
class QWidget;

namespace mx {

// Applies the operator's menu rights to the main menu: a leaf item of a top-level menu, or
// an item one level below a sub-menu, is enabled when its rights row allows it and
// disabled otherwise; items without a row and the top-level menus keep their state.
// Nothing is hidden. A database error is returned, the menu then stays as it was.
Outcome MenuPop(ClientContext &ctx, QMenuBar *menu);

// Disables the controls of a module window that the operator's rights below the menu
// entry `parentName` (e.g. "mmCKJH") refuse; controls are found by objectName (exact
// case). Never enables anything. Call it when the window is created or shown.
Outcome ModuleIfTrue(ClientContext &ctx, const QString &parentName, QWidget *window);

} // namespace mx
