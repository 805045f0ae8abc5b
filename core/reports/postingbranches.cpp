#include "core/reports/postingbranches.h"

#include "core/bills/stockposting.h"

using namespace Qt::StringLiterals;

namespace mx::reports {

namespace {

int sign(Money m)
{
    return m.isZero() ? 0 : (m < Money() ? -1 : 1);
}

std::vector<PostingBranch> derive()
{
    // A probe line of one unit and one money unit into warehouse 1 (a transfer's
    // source is warehouse 2): what the audit would post tells each branch's
    // column and signs.
    constexpr int Into = 1, From = 2;
    bills::StoredWarehouses wh{Into, From};
    bills::StoredLine probe;
    probe.SpCode = u"probe"_s;
    probe.qty = Money::fromInt(1);
    probe.amount = Money::fromInt(1);
    std::vector<PostingBranch> v;
    for (const auto &type : bills::billTypes()) {
        for (const auto &d : bills::lineDeltas(type, wh, probe, false)) {
            PostingBranch b;
            b.type = &type;
            b.warehouseColumn = d.stockId == From ? u"OutCK"_s : type.isTransfer() ? u"InCK"_s : u"CKid"_s;
            b.countSign = sign(d.count);
            b.costSign = sign(d.cosQty);
            if (sign(d.money) != b.costSign)
                qFatal("posting rule of %s moves quantity and money of the cost basis "
                       "apart",
                       qPrintable(type.code));
            v.push_back(b);
        }
    }
    return v;
}

} // namespace

const std::vector<PostingBranch> &postingBranches()
{
    static const std::vector<PostingBranch> branches = derive();
    return branches;
}

} // namespace mx::reports
