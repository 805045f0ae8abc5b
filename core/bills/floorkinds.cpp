/*
 * Keeps the floor app's fixed tables in function-local static arrays and hands them out as spans,
 * so every caller reads the same rows. Look-ups scan a table in order and return a pointer into
 * that static storage, or null. A floor kind names its rights by a floor right's name field.
 * holdsFloorRight turns a right's bill type code into that type's rights key before it asks the
 * rights module about the right's control.
 */
#include "core/bills/floorkinds.h"

#include "core/data/rights.h"

#include <array>

using namespace Qt::StringLiterals;

namespace mx::bills {

std::span<const FloorRight> floorRights()
{
    // Built once on first call and kept for the whole run, so the returned span and the pointers
    // from findFloorRight never dangle.
    static const std::array<FloorRight, 5> rows{{
        {u"receive"_s, u"CKJH"_s, u"btnAdd"_s},
        {u"receiveAudit"_s, u"CKJH"_s, u"btnSh"_s},
        {u"issue"_s, u"SXCH"_s, u"btnAdd"_s},
        {u"issueAudit"_s, u"SXCH"_s, u"btnSh"_s},
        {u"count"_s, u"KCPD"_s, u"btnAdd"_s},
    }};
    return rows;
}

const FloorRight *findFloorRight(const QString &name)
{
    for (const FloorRight &r : floorRights())
        if (r.name == name)
            return &r;
    // Any name not in the table, the empty one included, gives null.
    return nullptr;
}

std::span<const FloorKind> floorKinds()
{
    // The count kind has an empty audit right: none of the floor rights has that name, so it is
    // not audited from the phone.
    static const std::array<FloorKind, 3> rows{{
        {u"receive"_s, u"CKJH"_s, u"receive"_s, u"receiveAudit"_s},
        {u"issue"_s, u"SXCH"_s, u"issue"_s, u"issueAudit"_s},
        {u"count"_s, u"KCPD"_s, u"count"_s, QString()},
    }};
    return rows;
}

const FloorKind *findFloorKind(const QString &kind)
{
    for (const FloorKind &k : floorKinds())
        if (k.kind == kind)
            return &k;
    return nullptr;
}

bool holdsFloorRight(Database &db, const QString &userCode, const FloorRight &right)
{
    const BillType *type = findBillType(right.billType);
    // An unknown bill type code gives false at once, so rights::allowed never sees a null type.
    return type && rights::allowed(db, userCode, type->rightsKey, right.control);
}

} // namespace mx::bills
