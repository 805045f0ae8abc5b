// The lines of receipts and payments (business bills settled) and of income and expenses
// (fee items), in the entry window's grid.
#include "client/bills/billgrid.h"
#include "client/bills/billlinemodel.h"
#include "client/bills/billpickers.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/shell/messages.h"
#include "core/bills/financelookups.h"
#include "core/data/helpers.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// The total box always uses two decimals, whatever `MoneySet` the cells are shown with.
const QString TotalPattern = u"0.00"_s;

// A cell of only spaces counts as empty.
bool filled(const QString &s)
{
    return !s.trimmed().isEmpty();
}

// The total of one column over the lines whose `needed` columns are all filled; a text
// that does not read counts as 0, a sum beyond the range shows no figure.
void showTotal(TfrmBaseBillInput &w, int amountColumn, std::initializer_list<int> needed)
{
    BillGrid *g = w.strGrid;
    Money sum;
    try {
        for (int line = 1; line <= g->lines(); ++line) {
            bool complete = true;
            for (int c : needed)
                complete = complete && filled(g->cell(line, c));
            // A line counts only when every needed column is filled: with {1, 2, 5, 6}, a line
            // with a bill code but an empty column 6 adds nothing.
            if (complete)
                sum += BillGrid::number(g->cell(line, amountColumn));
        }
    } catch (const DbError &) {
        // A `DbError` raised while summing empties the total box rather than showing a partial
        // sum.
        w.edtMoney->clear();
        return;
    }
    w.edtMoney->setText(sum.format(TotalPattern));
}

// Empty text stays empty; anything else is read and shown with `MoneySet`, so a text that does not
// read is shown as 0 in that format.
QString money(const SysParams &p, const QString &plain)
{
    return filled(plain) ? BillGrid::number(plain).format(p.MoneySet) : QString();
}

// Receipts and payments: 1 business bill, 2 its kind, 3-5 its amount, settled and open
// amount, 6 the amount of this bill, 7 a remark.
class SettlementLines : public BillLineModel {
public:
    using BillLineModel::BillLineModel;

    // Only rows with column 1 filled are read, through `readEach`; every cell is kept as trimmed
    // text and is not parsed here.
    void readLines(bills::BillDraft &d) const override
    {
        BillGrid *g = w.strGrid;
        readEach([&](int line) {
            bills::SettleLine l;
            l.SH = g->lineNumber(line);
            l.BusBillCode = g->cell(line, 1).trimmed();
            l.BillType = g->cell(line, 2).trimmed();
            l.BillMoney = g->cell(line, 3).trimmed();
            l.GetedMoney = g->cell(line, 4).trimmed();
            l.NotGetMoney = g->cell(line, 5).trimmed();
            l.ThisGet = g->cell(line, 6).trimmed();
            l.GetNote = g->cell(line, 7).trimmed();
            d.settleLines.push_back(l);
        });
    }

    void showLines(const bills::BillDraft &d) override
    {
        const SysParams &p = w.context().params;
        BillGrid *g = w.strGrid;
        // Columns 3 to 5 show the business bill as it stands now, all read at once; a bill no
        // longer stored (or one that cannot be read) keeps the amounts the line was entered
        // with.
        std::map<QString, bills::BusinessBill> now;
        // All codes are looked up in one call; on a `DbError` the map stays empty and every line
        // keeps its stored amounts.
        try {
            QStringList codes;
            for (const auto &l : d.settleLines)
                codes << l.BusBillCode;
            now = bills::businessBills(w.context().db(), w.billType(), codes);
        } catch (const DbError &) {
        }
        showEach(d.settleLines, [&](int line, const bills::SettleLine &l) {
            QString billMoney = l.BillMoney, geted = l.GetedMoney, open = l.NotGetMoney;
            // Lookup uses the trimmed code; the current amounts replace the stored ones as plain
            // text and are then formatted by `money`.
            if (const auto b = now.find(l.BusBillCode.trimmed()); b != now.end()) {
                billMoney = b->second.billMoney.toPlainString();
                geted = b->second.getedMoney.toPlainString();
                open = b->second.notGetMoney.toPlainString();
            }
            g->setCell(line, 1, l.BusBillCode);
            g->setCell(line, 2, l.BillType);
            g->setCell(line, 3, money(p, billMoney));
            g->setCell(line, 4, money(p, geted));
            g->setCell(line, 5, money(p, open));
            g->setCell(line, 6, money(p, l.ThisGet));
            g->setCell(line, 7, l.GetNote);
        });
    }

    // Sums column 6 over lines whose bill code, kind, open amount and amount of this bill are all
    // filled.
    void recompute() override { showTotal(w, 6, {1, 2, 5, 6}); }

    void pick() override
    {
        // The partner text has the form "CusCode)CusName"; only the code before ")" is passed to
        // the chooser.
        const QString partner = TextBefore(w.partnerValue(), u")"_s).trimmed();
        if (partner.isEmpty()) {
            ShowWarning(u"请选择往来单位。"_s, &w);
            return;
        }
        const auto &choose = billPickers().businessBill;
        // A picker that has been cleared (an empty function) counts as nothing chosen.
        const QString code = choose ? choose(w.context(), &w, w.billType().chooserKind, partner).trimmed() : QString();
        if (code.isEmpty())
            return;
        // `lineOfGoods` matches column 1, which here holds business bill codes, so one business
        // bill can stand on only one line.
        if (w.strGrid->lineOfGoods(code) > 0) {
            ShowWarning(u"本单据【单据编号："_s + code + u"】已经存在于列表中，请重新选择。"_s, &w);
            return;
        }
        bills::BusinessBill b;
        bool fits = false;
        // A failed lookup shows its outcome; a bill for which `fits` stays false is dropped
        // without a message from this method.
        const Outcome o = bills::businessBill(w.context().db(), w.billType(), code, &b, &fits);
        if (!o) {
            showOutcome(o, &w);
            return;
        }
        if (!fits)
            return;
        const SysParams &p = w.context().params;
        // The current line if there is one, else the first line without an entry, with a line
        // appended when all are used.
        const int line = targetLine();
        BillGrid *g = w.strGrid;
        g->setCell(line, 1, b.code);
        g->setCell(line, 2, b.kindText);
        g->setCell(line, 3, b.billMoney.format(p.MoneySet));
        g->setCell(line, 4, b.getedMoney.format(p.MoneySet));
        g->setCell(line, 5, b.notGetMoney.format(p.MoneySet));
        // The whole open amount is proposed.
        g->setCell(line, 6, b.notGetMoney.format(p.MoneySet));
        // The total is updated before the edit is marked; the cursor then lands in column 6, with
        // its editor open, on the proposed open amount.
        recompute();
        w.markEdited();
        g->goTo(line, 6);
    }
};

// Income and expenses: 1 the fee item's name, 2 the amount, 3 a remark.
class FeeLines : public BillLineModel {
public:
    using BillLineModel::BillLineModel;

    void readLines(bills::BillDraft &d) const override
    {
        BillGrid *g = w.strGrid;
        readEach([&](int line) {
            // The brace list fills `FeeLine` in member order: number, name, amount, remark.
            d.feeLines.push_back({g->lineNumber(line), g->cell(line, 1).trimmed(), g->cell(line, 2).trimmed(),
                                  g->cell(line, 3).trimmed()});
        });
    }

    void showLines(const bills::BillDraft &d) override
    {
        const SysParams &p = w.context().params;
        BillGrid *g = w.strGrid;
        showEach(d.feeLines, [&](int line, const bills::FeeLine &l) {
            g->setCell(line, 1, l.FeeName);
            g->setCell(line, 2, money(p, l.FeeMoney));
            g->setCell(line, 3, l.FeeNote);
        });
    }

    // Sums column 2 over lines that have both a fee item name and an amount.
    void recompute() override { showTotal(w, 2, {1, 2}); }

    void pick() override
    {
        const auto &choose = billPickers().fee;
        const QString name = choose ? choose(w.context(), &w).trimmed() : QString();
        if (name.isEmpty())
            return;
        // The fee name sits in column 1, so the same item cannot be entered twice.
        if (w.strGrid->lineOfGoods(name) > 0) {
            ShowWarning(w.billType().msg.duplicateGoods, &w);
            return;
        }
        try {
            // The chosen name is checked against the database; a read failure is shown as an error
            // and no line is filled.
            if (!bills::feeItemExists(w.context().db(), name)) {
                ShowWarning(u"费用项目【%1】不存在。"_s.arg(name), &w);
                return;
            }
        } catch (const DbError &e) {
            ShowError(e.message(), &w);
            return;
        }
        const int line = targetLine();
        w.strGrid->setCell(line, 1, name);
        recompute();
        w.markEdited();
        // Opens the amount cell of the line just filled.
        w.strGrid->goTo(line, 2);
    }
};

} // namespace

// Used by `makeLineModel` for bill types whose lines are settled business bills.
std::unique_ptr<BillLineModel> makeSettlementLines(TfrmBaseBillInput &window)
{
    return std::make_unique<SettlementLines>(window);
}

// Used by `makeLineModel` for bill types whose lines are fee items.
std::unique_ptr<BillLineModel> makeFeeLines(TfrmBaseBillInput &window)
{
    return std::make_unique<FeeLines>(window);
}

} // namespace mx
