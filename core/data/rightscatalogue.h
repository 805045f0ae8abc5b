#pragma once

#include <QString>
#include <vector>

namespace mx::rights {

// One entry of the rights catalogue ZlFunModule.
struct FunModule {
    int MainKey;
    int UpKey;
    QString ModuleEnName;
    QString ModuleChName;
    int IfForm;
};

// The catalogue delivered in every new account set: an IfForm 1 entry per menu item and,
// below each, the controls of its windows that rights can disable. Parents come before
// their children.
const std::vector<FunModule> &catalogue();

} // namespace mx::rights
