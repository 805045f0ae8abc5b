/*
 * Shows the operators in a grid beside a checkable tree of the current operator's rights, and
 * writes that tree back through the operators module. RefreshUsers fills the grid. Any change of
 * its current row calls LoadRightsTree, which records in m_treeCode whose rights the tree holds,
 * and btnSaveClick saves the checked states against that code. Modify, delete, save and the bulk
 * checks first ask operators::mayManage through allowed, which shows its outcome. On the first
 * show the splitter is halved and FormShow checks the module right and loads the list.
 */
#include "client/admin/tfrmusermanager.h"

#include "client/admin/tfrmedituser.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "client/shell/modulerights.h"
#include "client/shell/tfrmprocess.h"
#include "client/widgets/datagrid.h"
#include "core/admin/operators.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

const PageRegistrar registered(u"TfrmUserManager"_s, [](ClientContext &ctx) { return new TfrmUserManager(ctx); });

// Sets the wait cursor for the scope and restores it on every exit, including the early return
// from a catch.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Each tree item keeps its right's MainKey under this role, so that saving can pair keys with
// check states.
constexpr int MainKeyRole = Qt::UserRole;

} // namespace

TfrmUserManager::TfrmUserManager(ClientContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(u"frmUserManager"_s);
    setWindowTitle(u"操作员权限管理"_s);
    tbTop = new QWidget(this);
    tbTop->setObjectName(u"tbTop"_s);
    auto *bar = new QHBoxLayout(tbTop);
    bar->setContentsMargins(0, 0, 0, 0);
    // A null slot leaves the button unconnected; Close uses it and is connected to close()
    // separately.
    const auto button = [this, bar](const QString &name, const QString &caption, void (TfrmUserManager::*slot)()) {
        auto *b = new QToolButton(tbTop);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        if (slot)
            connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    btnAdd = button(u"btnAdd"_s, u"新建"_s, &TfrmUserManager::btnAddClick);
    btnMod = button(u"btnMod"_s, u"修改"_s, &TfrmUserManager::btnModClick);
    btnDel = button(u"btnDel"_s, u"删除"_s, &TfrmUserManager::btnDelClick);
    btnSave = button(u"btnSave"_s, u"保存权限"_s, &TfrmUserManager::btnSaveClick);
    btnSelectAll = button(u"btnSelectAll"_s, u"全选"_s, &TfrmUserManager::btnSelectAllClick);
    btnClean = button(u"btnClean"_s, u"全清"_s, &TfrmUserManager::btnCleanClick);
    btnClose = button(u"btnClose"_s, u"退出"_s, nullptr);
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
    bar->addStretch();

    TVQX = new QTreeWidget(this);
    TVQX->setObjectName(u"TVQX"_s);
    TVQX->setHeaderHidden(true);
    DBGrid = new DataGrid(this);
    DBGrid->setObjectName(u"DBGrid"_s);
    DBGrid->setColumns({{u"UserCode"_s, u"操作员编码"_s},
                        {u"UserName"_s, u"操作员名称"_s},
                        {u"UseState"_s, u"使用状态"_s, GridFormat::Text}, // shown as 使用 or 停用
                        {u"UserNote"_s, u"操作员描述"_s}});
    DBGrid->setAlternateRowColor(QColor(0xF6, 0xF6, 0xF6));
    // Whichever way the current row moves, the tree follows it, so "保存权限" never writes
    // one operator's tree onto another.
    connect(DBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { LoadRightsTree(); });

    // The rights tree is long and deep: it gets half the window or more, and the user can
    // move the border.
    m_split = new QSplitter(this);
    m_split->setObjectName(u"splitRights"_s);
    m_split->addWidget(TVQX);
    m_split->addWidget(DBGrid);
    m_split->setChildrenCollapsible(false);
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 1);
    TVQX->setMinimumWidth(240);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(tbTop);
    lay->addWidget(m_split, 1);
}

void TfrmUserManager::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The split is set only once, on the first show, when the splitter has a real width: 801
    // pixels gives the grid 400 and the tree 401.
    if (!m_shown) {
        m_shown = true;
        const int half = m_split->width() / 2;
        m_split->setSizes({m_split->width() - half, half});
        FormShow();
    }
}

void TfrmUserManager::FormShow()
{
    // A refusal is shown, but the list still loads.
    if (const Outcome o = ModuleIfTrue(m_ctx, u"mmOperMan"_s, this); !o)
        showOutcome(o, this);
    RefreshUsers();
}

void TfrmUserManager::RefreshUsers(const QString &keep)
{
    QList<QVariantList> rows;
    // If reading the list fails, the error is shown and the grid and tree keep what they held.
    try {
        for (const auto &r : operators::listOperators(m_ctx.db()))
            rows.append({r.code, r.name, r.useState == 1 ? operators::StateInUse : operators::StateStopped, r.note});
    } catch (const DbError &e) {
        ShowError(e.message(), this);
        return;
    }
    {
        // Signals are blocked so that loading rows and restoring the kept row do not reload the
        // tree for every change; the single LoadRightsTree call after the block covers them all.
        const QSignalBlocker quiet(DBGrid->selectionModel());
        DBGrid->loadRows({u"UserCode"_s, u"UserName"_s, u"UseState"_s, u"UserNote"_s}, rows);
        for (int i = 0; i < DBGrid->rowCount(); ++i)
            if (!keep.isEmpty() && DBGrid->value(i, u"UserCode"_s).toString() == keep)
                DBGrid->setCurrentRow(i);
    }
    LoadRightsTree();
}

QString TfrmUserManager::selectedCode() const
{
    const int row = DBGrid->currentRow();
    // With no current row (-1) the code is empty, and the tree then stays cleared.
    return row < 0 ? QString() : DBGrid->value(row, u"UserCode"_s).toString().trimmed();
}

QString TfrmUserManager::selectedName() const
{
    const int row = DBGrid->currentRow();
    return row < 0 ? QString() : DBGrid->value(row, u"UserName"_s).toString().trimmed();
}

void TfrmUserManager::LoadRightsTree()
{
    const QString code = selectedCode();
    // The code is recorded before the read; if the read fails it is cleared, so an empty tree
    // never carries a stale code.
    m_treeCode = code;
    TVQX->clear();
    if (code.isEmpty())
        return;
    std::vector<operators::TNoteRecord> records;
    {
        WaitCursor cursor;
        BusyStrip busy(this);
        try {
            records = operators::readRights(m_ctx.db(), code);
        } catch (const DbError &e) {
            m_treeCode.clear();
            ShowError(e.message(), this);
            return;
        }
    }
    // Painting is paused while many items are added, then resumed once they are all in place.
    TVQX->setUpdatesEnabled(false);
    QHash<int, QTreeWidgetItem *> byKey;
    for (const auto &r : records) {
        // A row whose parent was not read before it is shown at the top, so it can still
        // be seen and saved.
        QTreeWidgetItem *parent = r.UpKey == 0 ? nullptr : byKey.value(r.UpKey);
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TVQX);
        item->setText(0, r.ModuleChName);
        item->setData(0, MainKeyRole, r.MainKey);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, r.IsPop == 1 ? Qt::Checked : Qt::Unchecked);
        // A repeated MainKey replaces the earlier item as the parent for the rows that follow.
        byKey.insert(r.MainKey, item);
    }
    TVQX->expandAll();
    TVQX->setUpdatesEnabled(true);
}

bool TfrmUserManager::allowed(operators::ManagerAction action)
{
    // The decision depends on the action, the logged-in operator and the selected one; the outcome
    // is always shown, refusal or not.
    const Outcome o = operators::mayManage(action, m_ctx.params.CurUserCode, selectedCode());
    showOutcome(o, this);
    return bool(o);
}

void TfrmUserManager::btnAddClick()
{
    TfrmEditUser dlg(m_ctx, this);
    // The new operator is made current by its code once the list is reloaded.
    if (dlg.AddUser())
        RefreshUsers(dlg.edtCode->text().trimmed());
}

void TfrmUserManager::btnModClick()
{
    if (!allowed(operators::ManagerAction::Modify))
        return;
    const QString code = selectedCode();
    TfrmEditUser dlg(m_ctx, this);
    if (dlg.EditUser(code))
        RefreshUsers(code);
}

void TfrmUserManager::btnDelClick()
{
    if (!allowed(operators::ManagerAction::Delete))
        return;
    if (!AskYesNo(u"确定要从系统中删除操作员："_s + selectedName() + u" 吗？"_s, this))
        return;
    const Outcome o = operators::deleteOperator(m_ctx.db(), m_ctx.params.CurUserCode, selectedCode());
    showOutcome(o, this);
    if (o)
        RefreshUsers();
}

void TfrmUserManager::btnSaveClick()
{
    if (!allowed(operators::ManagerAction::SaveRights))
        return;
    if (!AskYesNo(u"确定要更改用户："_s + selectedName() + u" 的权限吗？"_s, this))
        return;
    std::vector<std::pair<int, bool>> states;
    // The iterator visits every item at every depth, pairing each MainKey with its checked state.
    for (QTreeWidgetItemIterator it(TVQX); *it; ++it)
        states.emplace_back((*it)->data(0, MainKeyRole).toInt(), (*it)->checkState(0) == Qt::Checked);
    Outcome o;
    {
        WaitCursor cursor;
        // The states are saved for m_treeCode, the operator the tree was loaded for, not for a row
        // selected later.
        o = operators::saveRights(m_ctx.db(), m_ctx.params.CurUserCode, m_treeCode, states);
    }
    showOutcome(o, this);
}

void TfrmUserManager::setAllChecked(bool checked)
{
    // Checks change only in the tree; nothing is stored until 保存权限.
    for (QTreeWidgetItemIterator it(TVQX); *it; ++it)
        (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmUserManager::btnSelectAllClick()
{
    if (allowed(operators::ManagerAction::SelectAll))
        setAllChecked(true);
}

void TfrmUserManager::btnCleanClick()
{
    if (allowed(operators::ManagerAction::ClearAll))
        setAllChecked(false);
}

} // namespace mx
