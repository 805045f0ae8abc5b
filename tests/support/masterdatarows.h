#pragma once

#include "core/data/database.h"

#include <QString>

namespace mx::test {

// A class row under a parent (0: top level) of a class table; returns its MainID.
int addClass(Database &db, const QString &classTable, int parentId, const QString &name);

} // namespace mx::test
