#include "core/admin/demodata.h"

#include "core/admin/demobills.h"
#include "core/bills/billtype.h"

using namespace Qt::StringLiterals;

namespace mx::demo {

namespace {

// Six months of business before the anchor, the anchor included.
constexpr int Days = 183;

} // namespace

Outcome checkEmpty(Database &db)
{
    try {
        for (const auto &t : bills::allBillTypes())
            if (db.scalar(u"SELECT 1 FROM "_s + t.code + u" LIMIT 1"_s).isValid())
                return Outcome::warning(u"账套中已有单据，不能生成演示数据，请选择一个新账套。"_s);
        if (db.scalar(u"SELECT 1 FROM ZlSpInfo LIMIT 1"_s).isValid())
            return Outcome::warning(u"账套中已有商品资料，不能生成演示数据，请选择一个新账套。"_s);
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    return Outcome::success();
}

Outcome fillDemoData(Database &db, const SysParams &params, const DemoOptions &options, DemoSummary *summary)
{
    if (Outcome o = checkEmpty(db); !o)
        return o;
    if (!options.anchor.isValid())
        return Outcome::warning(u"演示数据的截止日期无效。"_s);
    QRandomGenerator rng(options.seed);
    try {
        const DemoWorld world = writeMasterData(db, rng, params.CurUserName, options.anchor);
        DemoBills bills(db, params, rng, world);
        bills.run(options.anchor, Days);
        writeStockLimits(db, rng, world);
        if (summary)
            *summary = {int(world.goods.size()), int(world.suppliers.size() + world.customers.size()), bills.bills(),
                        bills.audited()};
        return Outcome::info(
            u"演示数据已生成：商品 %1 个，往来单位 %2 个，单据 %3 张（已审核 %4 张）。"_s.arg(world.goods.size())
                .arg(world.suppliers.size() + world.customers.size())
                .arg(bills.bills())
                .arg(bills.audited()));
    } catch (const DbError &e) {
        // The bills entered so far stay, as an operator's would: the account set is refused
        // by a second run and is best deleted.
        return Outcome::error(u"生成演示数据失败："_s + e.message());
    }
}

} // namespace mx::demo
