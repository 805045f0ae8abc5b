#pragma once

#include "core/bills/billdraft.h"

#include <memory>
#include <vector>

namespace mx {

class TfrmBaseBillInput;

// What the lines grid of an entry window holds, by the bill type's line model: goods,
// business bills settled (receipts, payments) or fee items (income, expenses). The window
// keeps header, buttons, keyboard paths and the action gate; the model reads and shows the
// lines, computes the total and fills a line from its picker (the ">>" of column 1).
class BillLineModel {
public:
    explicit BillLineModel(TfrmBaseBillInput &window) : w(window) {}
    virtual ~BillLineModel() = default;
    BillLineModel(const BillLineModel &) = delete;
    BillLineModel &operator=(const BillLineModel &) = delete;

    // The grid's lines into the draft (lines with column 1 filled).
    virtual void readLines(bills::BillDraft &d) const = 0;
    // A stored bill's lines into rows 1, 2, ...; the empty rows after them are numbered on.
    virtual void showLines(const bills::BillDraft &d) = 0;
    // Amounts and the total shown in edtMoney, after every change of the grid.
    virtual void recompute() = 0;
    // The ">>" button of the current line: picks what goes into it.
    virtual void pick() = 0;
    // Columns over which the ">>" button floats.
    virtual bool pickerColumn(int column) const { return column == 1; }

protected:
    // Shows stored lines in rows 1, 2, ... (column 0 their number, the rest by `fill`) and
    // numbers the empty rows after them on from the last.
    template <class Line, class Fill>
    void showEach(const std::vector<Line> &lines, Fill fill)
    {
        startLines(int(lines.size()));
        int line = 0;
        for (const Line &l : lines) {
            showNumber(++line, l.SH);
            fill(line, l);
        }
        numberRest(line, lines.empty() ? 0 : lines.back().SH);
    }
    // The rows whose column 1 is filled, with their rows.
    template <class Read>
    void readEach(Read read) const
    {
        for (int line = 1; line <= lineCount(); ++line)
            if (!isLineEmpty(line))
                read(line);
    }
    // Numbers the empty rows after `filled` on from the last stored line number.
    void numberRest(int filled, int lastSh);
    // The line a pick fills: the current one, else the first empty one.
    int targetLine();

    TfrmBaseBillInput &w;

private:
    void startLines(int count);
    void showNumber(int line, int sh);
    int lineCount() const;
    bool isLineEmpty(int line) const;
};

std::unique_ptr<BillLineModel> makeLineModel(TfrmBaseBillInput &window);

} // namespace mx
