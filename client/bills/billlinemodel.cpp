#include "client/bills/billlinemodel.h"

#include "client/bills/billgrid.h"
#include "client/bills/tfrmbasebillinput.h"
#include "core/masterdata/packs.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace mx {

std::unique_ptr<BillLineModel> makeSettlementLines(TfrmBaseBillInput &window);
std::unique_ptr<BillLineModel> makeFeeLines(TfrmBaseBillInput &window);

void BillLineModel::startLines(int count)
{
    w.strGrid->clearLines(std::max<int>(BillGrid::InitialLines, count));
}

void BillLineModel::showNumber(int line, int sh)
{
    w.strGrid->setCell(line, 0, QString::number(sh));
}

int BillLineModel::lineCount() const
{
    return w.strGrid->lines();
}

bool BillLineModel::isLineEmpty(int line) const
{
    return w.strGrid->isLineEmpty(line);
}

void BillLineModel::numberRest(int filled, int lastSh)
{
    for (int r = filled + 1; r <= w.strGrid->lines(); ++r)
        w.strGrid->setCell(r, 0, QString::number(lastSh + (r - filled)));
}

int BillLineModel::targetLine()
{
    if (w.strGrid->currentLine() < 1)
        w.strGrid->setCurrentLine(w.strGrid->nextEmptyLine(), 1);
    return w.strGrid->currentLine();
}

namespace {

// Goods lines: code, name, specification, unit, quantity, price, amount, note (the
// stock-take: counted, book quantity and difference in columns 5 to 7).
class GoodsLines : public BillLineModel {
public:
    using BillLineModel::BillLineModel;

    void readLines(bills::BillDraft &d) const override
    {
        const bool take = w.billType().isStockTake();
        BillGrid *g = w.strGrid;
        readEach([&](int line) {
            bills::BillLine l;
            l.SH = g->lineNumber(line);
            l.SpCode = g->cell(line, 1).trimmed();
            l.SpName = g->cell(line, 2).trimmed();
            l.SpKg = g->cell(line, 3).trimmed();
            l.SpDw = g->cell(line, 4).trimmed();
            if (take) {
                l.SpPDQty = g->cell(line, 5).trimmed();
                l.SpSysQty = g->cell(line, 6).trimmed();
                l.SpQty = g->cell(line, 7).trimmed();
            } else {
                l.SpQty = g->cell(line, 5).trimmed();
                l.SpPrice = g->cell(line, 6).trimmed();
                l.SpMoney = g->cell(line, 7).trimmed();
            }
            if (w.unitsChosen())
                inBaseUnit(line, l);
            l.SpNote = g->cell(line, 8).trimmed();
            d.lines.push_back(l);
        });
    }

    void showLines(const bills::BillDraft &d) override
    {
        const SysParams &p = w.context().params;
        BillGrid *g = w.strGrid;
        const bool take = w.billType().isStockTake();
        showEach(d.lines, [&](int line, const bills::BillLine &l) {
            g->setCell(line, 1, l.SpCode);
            g->setCell(line, 2, l.SpName);
            g->setCell(line, 3, l.SpKg);
            LineUnits::setUnits(g, line, l.SpDw, l.PackDw.isEmpty() ? l.SpDw : l.PackDw);
            if (!take && !l.PackDw.isEmpty()) {
                showInPack(line, l);
            } else if (take) {
                // Counted in a pack: the count, or, shown only, "2箱(48瓶)".
                if (l.PackDw.isEmpty())
                    g->setCell(line, 5, formatted(l.SpPDQty, p.CountSet));
                else if (w.linesReadOnly())
                    g->setCell(line, 5,
                               masterdata::packQuantityText(BillGrid::number(l.PackQty), l.PackDw,
                                                            BillGrid::number(l.SpPDQty), l.SpDw, p.CountSet));
                else
                    g->setCell(line, 5, formatted(l.PackQty, p.CountSet));
                g->setCell(line, 6, formatted(l.SpSysQty, p.CountSet));
                g->setCell(line, 7, formatted(l.SpQty, p.CountSet));
            } else {
                g->setCell(line, 5, formatted(l.SpQty, p.CountSet));
                g->setCell(line, 6, formatted(l.SpPrice, p.PriceSet));
                g->setCell(line, 7, formatted(l.SpMoney, p.MoneySet));
            }
            g->setCell(line, 8, l.SpNote);
        });
    }

    void recompute() override
    {
        const bool take = w.billType().isStockTake();
        BillGrid *g = w.strGrid;
        // Lines shown only keep their stored amounts (a line in a pack shows "2箱(48瓶)",
        // which is no number to compute with); a stock-take shown keeps its differences.
        if (w.linesReadOnly() && take)
            return;
        if (w.linesReadOnly() && !take) {
            bills::BillDraft d;
            for (int line = 1; line <= g->lines(); ++line) {
                bills::BillLine l;
                l.SpCode = g->cell(line, 1);
                l.SpQty = g->cell(line, 5);
                l.SpPrice = g->cell(line, 6);
                l.SpMoney = g->cell(line, 7);
                d.lines.push_back(l);
            }
            const SysParams &p = w.context().params;
            if (w.edtMoney)
                try {
                    w.edtMoney->setText(bills::BillService::total(w.billType(), d).format(p.MoneySet));
                } catch (const DbError &) {
                    w.edtMoney->clear();
                }
            return;
        }
        // One draft line per grid line, so the results go back to the same lines.
        bills::BillDraft d;
        for (int line = 1; line <= g->lines(); ++line) {
            bills::BillLine l;
            l.SpCode = g->cell(line, 1);
            l.SpName = g->cell(line, 2);
            if (take) {
                l.SpPDQty = g->cell(line, 5);
                l.SpSysQty = g->cell(line, 6);
                l.SpQty = g->cell(line, 7);
                // The difference is in the base unit: a count in a pack goes over first.
                if (w.unitsChosen())
                    inBaseUnit(line, l);
            } else {
                l.SpQty = g->cell(line, 5);
                l.SpPrice = g->cell(line, 6);
                l.SpMoney = g->cell(line, 7);
            }
            d.lines.push_back(l);
        }
        const SysParams &p = w.context().params;
        const std::optional<Money> total = bills::BillService::computeAmounts(w.billType(), d, p.MoneySet, p.CountSet);
        for (int line = 1; line <= g->lines(); ++line) {
            const auto &l = d.lines[size_t(line - 1)];
            g->setCell(line, 7, take ? l.SpQty : l.SpMoney);
        }
        if (w.edtMoney)
            w.edtMoney->setText(total ? total->format(p.MoneySet) : QString()); // beyond the range: no figure
    }

    void pick() override { w.pickGoods(); }
    bool pickerColumn(int column) const override { return column == 1 || column == 2; }

private:
    // A line entered in a packing unit: the grid holds the count and the price per pack, the
    // draft the base quantity and price beside the unit and count (the service checks the
    // factor again). A stock-take's count is its counted quantity (no price). Cells that are
    // no numbers go on as typed, for the save to name.
    void inBaseUnit(int line, bills::BillLine &l) const
    {
        BillGrid *g = w.strGrid;
        const bool take = w.billType().isStockTake();
        const QString unit = g->cell(line, 4).trimmed();
        const QString base = LineUnits::baseUnit(g, line).trimmed();
        l.SpDw = base;
        if (unit.isEmpty() || unit == base)
            return;
        QString &counted = take ? l.SpPDQty : l.SpQty;
        l.PackDw = unit;
        l.PackQty = counted.trimmed();
        const masterdata::Pack *pack = w.lineUnits().pack(l.SpCode, unit);
        Money count, packPrice, qty, price;
        if (!pack || !Money::parse(l.PackQty, &count))
            return;
        const bool priced = !take && Money::parse(l.SpPrice, &packPrice);
        if (!masterdata::packToBase(count, priced ? packPrice : Money(), pack->PackRate, &qty, &price))
            return;
        counted = qty.toPlainString();
        if (priced)
            l.SpPrice = price.toPlainString();
    }

    // A stored line of a pack: the count and the price per pack (its amount over the count),
    // or, shown only, "2箱(48瓶)".
    void showInPack(int line, const bills::BillLine &l)
    {
        const SysParams &p = w.context().params;
        BillGrid *g = w.strGrid;
        const Money count = BillGrid::number(l.PackQty), amount = BillGrid::number(l.SpMoney);
        if (w.linesReadOnly())
            g->setCell(line, 5, masterdata::packQuantityText(count, l.PackDw, BillGrid::number(l.SpQty), l.SpDw,
                                                            p.CountSet));
        else
            g->setCell(line, 5, formatted(l.PackQty, p.CountSet));
        g->setCell(line, 6, count.isZero() ? QString() : formatted((amount / count).toPlainString(), p.PriceSet));
        g->setCell(line, 7, formatted(l.SpMoney, p.MoneySet));
    }

    static QString formatted(const QString &plain, const QString &format)
    {
        if (plain.trimmed().isEmpty())
            return {};
        // A stored 2.5 shown with a format of no decimals would come back as 3 at the next
        // save: a value the format cannot show exactly is shown as it is.
        const Money value = BillGrid::number(plain);
        const QString shown = value.format(format);
        Money back;
        return Money::parse(shown, &back) && back == value ? shown : value.toPlainString();
    }
};

} // namespace

std::unique_ptr<BillLineModel> makeLineModel(TfrmBaseBillInput &window)
{
    switch (window.billType().lines) {
    case bills::LineModel::Settlement:
        return makeSettlementLines(window);
    case bills::LineModel::Fee:
        return makeFeeLines(window);
    case bills::LineModel::Goods:
        break;
    }
    return std::make_unique<GoodsLines>(window);
}

} // namespace mx
