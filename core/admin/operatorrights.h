#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace mx::operators {

// The user manager's actions that the refusal table governs.
enum class ManagerAction { Modify, Delete, SaveRights, SelectAll, ClearAll };

// Who may do what in the user manager, checked in the table's order: no operator
// selected, then the administrator and own-record rules. `selectedCode` empty means no
// operator is selected. Saving rights is refused to everyone but the administrator (an
// operator saving his own rights would grant himself anything).
Outcome mayManage(ManagerAction action, const QString &currentCode, const QString &selectedCode);

// The data of one node of the rights tree.
struct TNoteRecord {
    int MainKey = 0;
    int UpKey = 0;
    QString ModuleChName;
    int IfForm = 0;
    int IsPop = 0;
};

// The operator's rights rows, parents before children (ascending UpKey). Throws DbError.
std::vector<TNoteRecord> readRights(Database &db, const QString &code);

// Stores the check state of every node (MainKey, allowed) in one transaction: all or
// nothing. Refused by mayManage(SaveRights).
Outcome saveRights(Database &db, const QString &currentCode, const QString &selectedCode,
                   const std::vector<std::pair<int, bool>> &states);

// The menu entries a new operator starts with open: his own password and hint question,
// and the 【系统管理】 menu that holds them. Everything else stays closed until the
// administrator grants it.
const QStringList &defaultRights();
// Opens the default entries of an operator's rights rows (one statement); returns the rows
// opened. Throws DbError.
int grantDefaultRights(Database &db, const QString &code);

} // namespace mx::operators
