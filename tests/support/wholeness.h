#pragma once

#include "core/data/database.h"

#include <QStringList>

namespace mx::test {

// What a failed or interrupted operation must leave true, as the crash trials check it:
// the file passes SQLite's integrity check, no bill line lacks its header, and every stock
// row equals what the audited bills imply (both rebuilds' own statements, read only).
// Returns what is wrong; empty when the account set is whole.
QStringList wholenessProblems(Database &db);

} // namespace mx::test
