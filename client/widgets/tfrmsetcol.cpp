/*
 * Builds a fixed-size modal dialog that lists a grid's columns, each with a check box and its
 * title, and applies the checks back to the grid on save. fill keeps the grid in a guarded pointer
 * and rebuilds the rows from it. ShowMe runs fill and then the modal loop. Save asks yes/no,
 * matches rows to grid columns by trimmed title, sets their visibility and closes with accept.
 * Cancel closes without touching the grid.
 */
#include "client/widgets/tfrmsetcol.h"

#include "client/shell/messages.h"
#include "client/widgets/datagrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

TfrmSetCol::TfrmSetCol(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(u"frmSetCol"_s);
    setWindowTitle(u"表格列设置"_s);

    lView = new QTableWidget(0, 2, this);
    lView->setObjectName(u"lView"_s);
    lView->setHorizontalHeaderLabels({u"是否显示"_s, u"列名"_s});
    lView->setColumnWidth(0, 70);
    lView->setColumnWidth(1, 170);
    lView->horizontalHeader()->setStretchLastSection(true);
    lView->verticalHeader()->hide();
    lView->setShowGrid(true);
    lView->setSelectionBehavior(QAbstractItemView::SelectRows);
    lView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells can't be edited in place; only the column-0 check box changes, through its
    // user-checkable flag.
    lView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    btnSave = new QPushButton(u"保存设置(&S)"_s, this);
    btnSave->setObjectName(u"btnSave"_s);
    btnCancel = new QPushButton(u"取消设置(&C)"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    btnSave->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lView);
    layout->addLayout(buttons);
    setFixedSize(300, 400);

    connect(btnSave, &QPushButton::clicked, this, &TfrmSetCol::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSetCol::btnCancelClick);
}

TfrmSetCol::~TfrmSetCol()
{
    gGrid = nullptr; // FormDestroy: the grid is not ours
}

void TfrmSetCol::fill(DataGrid *grid)
{
    gGrid = grid;
    // Clearing the rows first lets fill run again on the same dialog without duplicating them; a
    // null grid leaves the list empty and gGrid null.
    lView->setRowCount(0);
    if (!grid)
        return;
    // Rows follow the order shownColumns(false) returns, and no row-to-column index is kept, so
    // save finds the columns again by title.
    for (int column : grid->shownColumns(false)) {
        const int row = lView->rowCount();
        lView->insertRow(row);
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        check->setCheckState(grid->isColumnVisible(column) ? Qt::Checked : Qt::Unchecked);
        lView->setItem(row, 0, check);
        auto *title = new QTableWidgetItem(grid->columnTitle(column));
        title->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        lView->setItem(row, 1, title);
    }
}

void TfrmSetCol::ShowMe(DataGrid *grid)
{
    if (!grid)
        return;
    fill(grid);
    exec();
}

void TfrmSetCol::btnSaveClick()
{
    if (!AskYesNo(u"确定要设置当前的列参数吗？"_s, this))
        return;
    // gGrid is a QPointer, so a grid destroyed while the dialog was open reads as null here and
    // the loop is skipped; the success message still shows.
    if (gGrid) {
        // Every column whose title matches a row takes that row's mark, so columns sharing
        // a title follow the last row with it.
        for (int row = 0; row < lView->rowCount(); ++row) {
            const QString title = lView->item(row, 1)->text().trimmed();
            const bool shown = lView->item(row, 0)->checkState() == Qt::Checked;
            for (int c = 0; c < gGrid->columnCount(); ++c)
                if (gGrid->columnTitle(c).trimmed() == title)
                    gGrid->setColumnVisible(c, shown);
        }
    }
    ShowInfo(u"设置成功。"_s, this);
    accept();
}

void TfrmSetCol::btnCancelClick()
{
    reject();
}

} // namespace mx
