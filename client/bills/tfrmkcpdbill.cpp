#include "client/bills/billgrid.h"
#include "client/bills/lineunits.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/shell/messages.h"

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// The stock-take: a chosen goods line shows the warehouse's book quantity beside the
// counted one, and the difference is computed from both. The count may be taken in a
// packing unit (a case scanned counts one case); book and difference stay in the base unit.
class TfrmKCPDBill : public TfrmBaseBillInput {
public:
    TfrmKCPDBill(ClientContext &ctx, const bills::BillType &type, QWidget *parent)
        : TfrmBaseBillInput(ctx, type, parent)
    {
    }

protected:
    bool lineFromGoods(const bills::GoodsForLine &goods, const QString &, int line) override
    {
        Money book;
        const Outcome o = m_service.bookQuantity(pickWarehouseId(), goods.SpCode, &book);
        if (!o) {
            showOutcome(o, this);
            return false;
        }
        strGrid->setCell(line, 1, goods.SpCode);
        strGrid->setCell(line, 2, goods.SpName);
        strGrid->setCell(line, 3, goods.SpKg);
        LineUnits::setUnits(strGrid, line, goods.SpDw, goods.PackDw.isEmpty() ? goods.SpDw : goods.PackDw);
        strGrid->setCell(line, 6, book.toPlainString());
        strGrid->setCell(line, 8, goods.SpNote);
        return true;
    }
};

} // namespace

TfrmBaseBillInput *createBillInput(ClientContext &ctx, const bills::BillType &type, QWidget *parent)
{
    if (type.isStockTake())
        return new TfrmKCPDBill(ctx, type, parent);
    return new TfrmBaseBillInput(ctx, type, parent);
}

} // namespace mx
