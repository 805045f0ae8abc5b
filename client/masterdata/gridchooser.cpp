/*
 * Routes the grid's double clicks and Enter presses to the subclass's btnSelectClick, and saves
 * the grid's column layout under the window's name when the dialog closes.
 */
#include "client/masterdata/gridchooser.h"

#include "client/masterdata/pickerwindows.h"
#include "client/widgets/datagrid.h"
#include "client/widgets/gridservices.h"

namespace mx {

GridChooser::GridChooser(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx) {}

void GridChooser::setGrid(DataGrid *grid)
{
    DBGrid = grid;
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { btnSelectClick(); });
    grid->installEventFilter(this);
}

bool GridChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid && isEnterPress(event)) {
        btnSelectClick();
        return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

void GridChooser::done(int r)
{
    // Skipped when no grid was set or its query is not open.
    if (DBGrid && DBGrid->isOpen())
        SaveDBGridCol(m_ctx.params, objectName(), DBGrid);
    TfrmBase::done(r);
}

} // namespace mx
