#pragma once

#include "client/shell/tfrmbase.h"

#include <QPointer>

class QPushButton;
class QTableWidget;

namespace mx {

class DataGrid;

// "表格列设置": one row per grid column with a check box for "shown" and its title; saving
// shows and hides the grid's columns (in memory; the list window saves its layout when it
// closes). Lives for one use: create, ShowMe, free.
class TfrmSetCol : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSetCol(QWidget *parent = nullptr);
    ~TfrmSetCol() override;

    // Fills the list from the grid (nothing without a grid) and shows the dialog modally.
    void ShowMe(DataGrid *grid);
    // The list filled from the grid, without showing the dialog.
    void fill(DataGrid *grid);

    void btnSaveClick();
    void btnCancelClick();

    QTableWidget *lView;
    QPushButton *btnSave;
    QPushButton *btnCancel;

private:
    QPointer<DataGrid> gGrid;
};

} // namespace mx
