#pragma once

#include "core/bills/billtype.h"
#include "core/data/database.h"

#include <QString>
#include <span>

// What a phone on the warehouse floor may do, as rows: the documents it makes (each a
// draft of a stock bill type) and the desktop rights that open each action.
namespace mx::bills {

// A right of the floor app: the desktop's button right below the bill type's menu entry.
struct FloorRight {
    QString name;     // "receive", as the login answer names it
    QString billType; // "CKJH"
    QString control;  // "btnAdd" (新建) or "btnSh" (审核)
};
std::span<const FloorRight> floorRights();
const FloorRight *findFloorRight(const QString &name);

// A kind of document made on the phone.
struct FloorKind {
    QString kind;        // "receive", "issue", "count"
    QString billType;    // "CKJH", "SXCH", "KCPD"
    QString right;       // the floor right that makes and fills it
    QString auditRight;  // the one that audits it from the phone; empty: not from the phone
};
std::span<const FloorKind> floorKinds();
const FloorKind *findFloorKind(const QString &kind);

// Whether the operator holds the floor right (the desktop's menu entry and button). Throws
// DbError.
bool holdsFloorRight(Database &db, const QString &userCode, const FloorRight &right);

} // namespace mx::bills
