#pragma once

#include "core/data/database.h"

#include <QString>
#include <vector>

namespace mx::admin {

// One step of setting up a new account set, as the home page lists it: its caption, the
// home page link that opens it, and whether the account set shows it done.
struct FirstStep {
    QString caption;
    QString link;
    bool done = false;
};

// The first steps of an account set that has no warehouse or no goods yet: the company
// data, a warehouse, goods (typed or imported), partners and a first bill. Empty once the
// account set has both warehouses and goods. One statement; throws DbError.
std::vector<FirstStep> firstSteps(Database &db);

} // namespace mx::admin
