#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

namespace mx {

class DataGrid;

// A modal chooser over one grid (the fee item picker, the open-bill chooser): Enter or a
// double click in the grid takes the current row as the take button does (Enter elsewhere
// moves on, as in every window), and the grid's column layout is saved under the window's
// name whenever the chooser closes.
class GridChooser : public TfrmBase {
    Q_OBJECT
public:
    DataGrid *DBGrid = nullptr;

    // Takes the current row and closes, or says why not.
    virtual void btnSelectClick() = 0;
    void done(int r) override;

protected:
    GridChooser(ClientContext &ctx, QWidget *parent);
    // Makes `grid` the chooser's grid.
    void setGrid(DataGrid *grid);
    bool eventFilter(QObject *watched, QEvent *event) override;

    ClientContext &m_ctx;
};

} // namespace mx
