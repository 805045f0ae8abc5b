#pragma once

#include "client/shell/context.h"
#include "core/admin/operatorrights.h"

#include <QDialog>

class QTreeWidget;
class QToolButton;
class QWidget;

class QSplitter;

namespace mx {

class DataGrid;

// "操作员权限管理": the operators in a grid and the selected operator's rights as a tree of
// check boxes. The tree always belongs to the grid's current row: it is loaded again
// whenever the current row changes, by mouse or by keyboard.
class TfrmUserManager : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUserManager(ClientContext &ctx, QWidget *parent = nullptr);

    void FormShow();
    void btnAddClick();
    void btnModClick();
    void btnDelClick();
    void btnSaveClick();
    void btnSelectAllClick();
    void btnCleanClick();

    // Reopens the operator list, keeping the current operator when he is still there.
    void RefreshUsers(const QString &keep = {});
    // Loads the rights tree of the grid's current row.
    void LoadRightsTree();
    // The operator the rights tree shows (empty: none).
    const QString &treeCode() const { return m_treeCode; }

    QWidget *tbTop;
    QToolButton *btnAdd, *btnMod, *btnDel, *btnSave, *btnSelectAll, *btnClean, *btnClose;
    QTreeWidget *TVQX;
    DataGrid *DBGrid;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString selectedCode() const;
    QString selectedName() const;
    bool allowed(operators::ManagerAction action);
    void setAllChecked(bool checked);

    ClientContext &m_ctx;
    QString m_treeCode;
    bool m_shown = false;
    QSplitter *m_split = nullptr; // the rights tree beside the operators, resizable
};

} // namespace mx
