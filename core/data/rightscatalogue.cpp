#include "core/data/rightscatalogue.h"

#include "core/data/menucatalogue.h"

using namespace Qt::StringLiterals;

namespace mx::rights {

const std::vector<FunModule> &catalogue()
{
    static const std::vector<FunModule> rows = [] {
        std::vector<FunModule> v;
        int key = 0;
        for (const auto &item : menu::mainMenu())
            v.push_back({++key, 0, item.name, item.caption, 1});
        return v;
    }();
    return rows;
}

} // namespace mx::rights
