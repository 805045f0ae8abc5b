/*
 * A manager window that edits one of three class tables as a tree. kWindows maps each window class
 * name to its caption, table and rights module. The constructor picks the matching entry, and an
 * unknown name falls back to the first. Toolbar buttons and the context menu both drive the
 * classtreeops operations on that table, and each operation is followed by a reload of the tree.
 * FormShow loads the tree before the base show runs. Each entry is registered as a page during
 * static initialisation.
 */
#include "client/masterdata/tfrmbaseinfoclass.h"

#include "client/base/actionicons.h"
#include "client/masterdata/classtreeops.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"

#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// One class window: its registered class name, window caption, class table and rights module name.
struct ClassWindow {
    QString windowClass;
    QString caption;
    QString table;
    QString rightsModule;
};

const ClassWindow kWindows[] = {
    {u"TfrmZlSpInfoClass"_s, u"商品资料分类管理"_s, u"ZlSpClass"_s, u"mmSpClass"_s},
    {u"TfrmZlCustomClass"_s, u"客户,供应商分类管理"_s, u"ZlCustomClass"_s, u"mmCustomClass"_s},
    {u"TfrmZlEmployeeClass"_s, u"公司部门管理"_s, u"ZlEmployeeClass"_s, u"mmEmpClass"_s},
};

const ClassWindow *windowOf(const QString &windowClass)
{
    for (const auto &w : kWindows)
        if (w.windowClass == windowClass)
            return &w;
    return nullptr;
}

} // namespace

TfrmBaseInfoClass::TfrmBaseInfoClass(ClientContext &ctx, const QString &windowClass, QWidget *parent)
    : TfrmBaseManager(ctx, parent)
{
    const ClassWindow *w = windowOf(windowClass);
    // An unknown class name falls back to the first entry, the TfrmZlSpInfoClass window.
    if (!w)
        w = &kWindows[0];
    m_table = w->table;
    // Drops the first character of the class name, so "TfrmZlSpInfoClass" gives the object name
    // "frmZlSpInfoClass".
    setObjectName(w->windowClass.mid(1));
    setWindowTitle(w->caption);
    setModuleName(w->rightsModule);

    // The ZlEmployeeClass window shows different captions on its two add buttons; the behaviour is
    // the same.
    const bool departments = w->table == u"ZlEmployeeClass"_s;
    addButton(ManagerButton::Add, [this] { NewSibling(); }, departments ? u"新建部门"_s : u"新建同级"_s);
    addButton(u"btnAddSub"_s, departments ? u"下级部门"_s : u"新建下级"_s, QString(), actionIcon(ActionIcon::AddChild),
              [this] { NewChild(); });
    addButton(ManagerButton::Modify, [this] { ModifyCurrent(); });
    addButton(ManagerButton::Delete, [this] {
        // Deletion runs only when the user answers yes.
        if (AskYesNo(u"是否真的要删除该类别？"_s, this))
            DeleteCurrent();
    });
    addButton(ManagerButton::Refresh, [this] { RefreshTree(); });
    // present but not used by the class windows
    for (ManagerButton b : {ManagerButton::View, ManagerButton::Export, ManagerButton::Print, ManagerButton::First,
                            ManagerButton::Prior, ManagerButton::Next, ManagerButton::Last}) {
        // These buttons exist with empty handlers, hidden and disabled.
        QToolButton *tb = addButton(b, [] {});
        tb->setVisible(false);
        tb->setEnabled(false);
    }
    addButton(ManagerButton::Close);

    tvClass = new QTreeWidget(this);
    tvClass->setObjectName(u"tvClass"_s);
    tvClass->setHeaderHidden(true);
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A single root node is present before the first load.
    new QTreeWidgetItem(tvClass, {u"所有类别"_s});
    setMainWidget(tvClass);

    PopupMenu1 = new QMenu(tvClass);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    // Each entry gives a menu action name, its caption and the object name of the toolbar button
    // it triggers, so the menu shares the button's action.
    const std::pair<QString, std::pair<QString, QString>> entries[] = {
        {u"N1"_s, {u"新增同级分类"_s, u"btnAdd"_s}},   {u"N2"_s, {u"新增下级分类"_s, u"btnAddSub"_s}},
        {u"N3"_s, {u"修改当前分类"_s, u"btnMod"_s}},   {u"N4"_s, {u"删除当前分类"_s, u"btnDel"_s}},
        {u"N6"_s, {u"刷新分类信息"_s, u"btnRefresh"_s}},
    };
    for (const auto &[name, e] : entries) {
        QAction *a = PopupMenu1->addAction(e.first);
        a->setObjectName(name);
        const QString buttonName = e.second;
        connect(a, &QAction::triggered, this, [this, buttonName] { triggerButton(buttonName); });
    }
    // each entry acts only while its button may be used
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] {
        for (QAction *a : PopupMenu1->actions()) {
            // The static map is built once and pairs each menu action with its button; the actions
            // have no other record of their button at this point.
            static const QHash<QString, QString> follows{{u"N1"_s, u"btnAdd"_s}, {u"N2"_s, u"btnAddSub"_s},
                                                         {u"N3"_s, u"btnMod"_s}, {u"N4"_s, u"btnDel"_s},
                                                         {u"N6"_s, u"btnRefresh"_s}};
            const QToolButton *b = button(follows.value(a->objectName()));
            // An entry is enabled only when its button exists, is enabled and is not hidden; a
            // missing button disables the entry.
            a->setEnabled(b && b->isEnabled() && !b->isHidden());
        }
    });
    tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvClass, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(tvClass->viewport()->mapToGlobal(pos)); });
}

void TfrmBaseInfoClass::FormShow()
{
    // The tree is loaded before the base show runs.
    RefreshTree();
    TfrmBaseManager::FormShow();
}

void TfrmBaseInfoClass::NewSibling()
{
    // The tree is reloaded after the operation whatever its outcome, so it shows what the table
    // holds.
    AddSiblingClass(context().db(), m_table, tvClass, this);
    RefreshTree();
}

void TfrmBaseInfoClass::NewChild()
{
    AddChildClass(context().db(), m_table, tvClass, this);
    RefreshTree();
}

void TfrmBaseInfoClass::ModifyCurrent()
{
    RenameClass(context().db(), m_table, tvClass, this);
    RefreshTree();
}

void TfrmBaseInfoClass::DeleteCurrent()
{
    DeleteClass(context().db(), m_table, tvClass, this);
    RefreshTree();
}

void TfrmBaseInfoClass::RefreshTree()
{
    LoadClassTree(context().db(), m_table, tvClass, this);
}

namespace {
// The lambda runs once during static initialisation and registers a factory for each entry that
// captures that entry's class name; the bool exists only so that the lambda runs.
const bool registered = [] {
    for (const auto &w : kWindows) {
        const QString cls = w.windowClass;
        registerPage(cls, [cls](ClientContext &ctx) -> QWidget * { return new TfrmBaseInfoClass(ctx, cls); });
    }
    return true;
}();
} // namespace

} // namespace mx
