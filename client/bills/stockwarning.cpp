/*
 * Asks before a save, audit or un-audit that would leave stock below zero, after the stock block
 * settings are read again. It goes on without asking for finance bills, when negative stock is
 * blocked outright, or when no row falls short.
 */
#include "client/bills/stockwarning.h"

#include "client/shell/messages.h"
#include "core/bills/stockguard.h"
#include "core/data/settings.h"

using namespace Qt::StringLiterals;

namespace mx {

void refreshStockBlocks(ClientContext &ctx)
{
    // An empty application path skips the re-read and keeps the blocks already held in ctx.params.
    if (!ctx.params.AppPath.isEmpty())
        sysset::readStockBlocks(ctx.params.AppPath, ctx.params);
}

bool confirmStockShortfalls(ClientContext &ctx, const bills::BillType &type, const bills::BillDraft &draft,
                            StockStep step, QWidget *parent)
{
    if (type.isFinance())
        return true;
    refreshStockBlocks(ctx);
    // With negative stock blocked outright, the audit itself refuses any shortfall, so no question
    // is needed here.
    if (bills::stockBlocks(ctx.params).noNegative)
        return true;
    std::vector<bills::StockShortfall> rows;
    try {
        // The deltas are asked for with a flag that is set only for an un-audit.
        rows = bills::stockShortfalls(ctx.db(), bills::draftDeltas(type, draft, step == StockStep::Unaudit));
    } catch (const DbError &e) {
        ShowError(e.message(), parent);
        return false;
    }
    if (rows.empty())
        return true;
    // A row the block against issuing at zero refuses gets that refusal at the audit instead.
    if (bills::stockBlocks(ctx.params).noIssueAtZero)
        for (const auto &r : rows)
            if (r.before <= Money())
                return true;
    static const QString heads[] = {u"本单审核后以下库存将小于零："_s, u"审核本单将使以下库存小于零："_s,
                                    u"反审核本单将使以下库存小于零："_s};
    static const QString tails[] = {u"是否继续保存？"_s, u"是否继续审核？"_s, u"是否继续反审核？"_s};
    // The enum order Save, Audit, Unaudit (0, 1, 2) picks the matching heading and closing
    // question.
    const int i = static_cast<int>(step);
    return AskNoYes(heads[i] + u'\n' + bills::shortfallLines(rows) + u'\n' + tails[i], parent);
}

} // namespace mx
