/*
 * Helpers over a QTreeWidget that shows a class table as a tree. FillClassTree rebuilds the nodes
 * under one root item and stores each class's id and parent id in item data roles. The add, rename
 * and delete operations read the current item through selectedClass, pass it to ClassTreeService
 * and show the outcome. They do not rebuild the tree themselves. The root is told apart by having
 * no parent and no id.
 */
#include "client/masterdata/classtreeops.h"

#include "client/shell/messages.h"

#include <QApplication>
#include <QHash>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace mx::masterdata;

namespace mx {

namespace {

// Data roles on column 0 hold the class id and its parent id; the root item has neither.
constexpr int IdRole = Qt::UserRole;
constexpr int ParentRole = Qt::UserRole + 1;

// Repainting is suspended while the nodes are rebuilt, and resumed whatever happens.
struct UpdatesOff {
    explicit UpdatesOff(QWidget *w) : m_w(w) { w->setUpdatesEnabled(false); }
    ~UpdatesOff() { m_w->setUpdatesEnabled(true); }
    QWidget *m_w;
};

} // namespace

bool isRootNode(const QTreeWidgetItem *item)
{
    return item && !item->parent() && !item->data(0, IdRole).isValid();
}

int classIdOf(const QTreeWidgetItem *item)
{
    // A null item gives 0, and so does the root, whose id role is unset.
    return item ? item->data(0, IdRole).toInt() : 0;
}

void FillClassTree(const std::vector<ClassNode> &nodes, QTreeWidget *tree, QString *error)
{
    UpdatesOff off(tree);
    {
        // Emptying the tree would report the loss of the current node, and its watchers
        // would list once for that and once more for the root chosen below.
        const QSignalBlocker quiet(tree);
        tree->clear();
    }
    auto *root = new QTreeWidgetItem(tree, {rootClassText()});
    QHash<int, QTreeWidgetItem *> byId;
    int n = 0;
    for (const ClassNode &c : nodes) {
        // Nodes must come parents first. A child whose parent id is not yet in byId sets the error
        // and ends the loop, leaving the tree partly built.
        QTreeWidgetItem *parent = c.parentId == 0 ? root : byId.value(c.parentId);
        if (!parent) {
            *error = u"类别“"_s + c.name + u"”的上级类别（"_s + QString::number(c.parentId) + u"）不存在。"_s;
            break;
        }
        auto *item = new QTreeWidgetItem(parent, {c.name});
        item->setData(0, IdRole, c.id);
        item->setData(0, ParentRole, c.parentId);
        byId.insert(c.id, item);
        // Every 500 nodes, pending non-input events are handled so a large tree keeps the
        // application responsive without user actions on a half-built tree.
        if (++n % 500 == 0)
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    tree->expandAll();
    // The root is made current after the signals are unblocked, so watchers hear of the new
    // current node once.
    tree->setCurrentItem(root);
}

bool LoadClassTree(Database &db, const QString &classTable, QTreeWidget *tree, QWidget *parent)
{
    QString error;
    try {
        ClassTreeService svc(db, classTable);
        FillClassTree(svc.load(), tree, &error);
    } catch (const DbError &e) {
        error = e.message();
        // On a database error a bare root is added only when the tree is empty, so there is still
        // a node to select.
        if (tree->topLevelItemCount() == 0) {
            new QTreeWidgetItem(tree, {rootClassText()});
            tree->setCurrentItem(tree->topLevelItem(0));
        }
    }
    // The error holds either a missing-parent message or the database message.
    if (!error.isEmpty()) {
        ShowError(error, parent);
        return false;
    }
    return true;
}

ClassSelection selectedClass(QTreeWidget *tree)
{
    const QTreeWidgetItem *item = tree->currentItem();
    // An item with empty text counts as no selection.
    if (!item || item->text(0).isEmpty())
        return ClassSelection::none();
    if (isRootNode(item))
        return ClassSelection::root();
    return {ClassSelection::Class, item->data(0, IdRole).toInt(), item->data(0, ParentRole).toInt(),
            item->text(0)};
}

namespace {

void addUnder(Database &db, const QString &table, int parentId, QWidget *parent)
{
    const QString name = InputBox(u"增加分类"_s, u"请输入该级别下不同名称的分类："_s, {}, parent);
    // A blank name adds nothing.
    if (name.trimmed().isEmpty())
        return;
    showOutcome(ClassTreeService(db, table).add(parentId, name), parent);
}

} // namespace

void AddSiblingClass(Database &db, const QString &classTable, QTreeWidget *tree, QWidget *parent)
{
    int parentId = 0;
    const Outcome o = ClassTreeService(db, classTable).siblingParent(selectedClass(tree), &parentId);
    if (!o) {
        showOutcome(o, parent);
        return;
    }
    addUnder(db, classTable, parentId, parent);
}

void AddChildClass(Database &db, const QString &classTable, QTreeWidget *tree, QWidget *parent)
{
    int parentId = 0;
    const Outcome o = ClassTreeService(db, classTable).childParent(selectedClass(tree), &parentId);
    if (!o) {
        showOutcome(o, parent);
        return;
    }
    addUnder(db, classTable, parentId, parent);
}

void RenameClass(Database &db, const QString &classTable, QTreeWidget *tree, QWidget *parent)
{
    ClassTreeService svc(db, classTable);
    const ClassSelection sel = selectedClass(tree);
    if (const Outcome o = svc.canRename(sel); !o) {
        showOutcome(o, parent);
        return;
    }
    // The current name is offered as the default, and the service judges the new one.
    const QString name = InputBox(u"分类修改"_s, u"请输入分类名称："_s, sel.text, parent);
    showOutcome(svc.rename(sel, name), parent);
}

void DeleteClass(Database &db, const QString &classTable, QTreeWidget *tree, QWidget *parent)
{
    showOutcome(ClassTreeService(db, classTable).remove(selectedClass(tree)), parent);
}

QList<int> CollectClassIDs(const QTreeWidgetItem *item)
{
    QList<int> out;
    // The root and null both give an empty list. A class gives its own id first and then each
    // child's subtree in order: class 3 with children 5 and 7 gives 3, then 5's subtree, then 7's.
    if (!item || isRootNode(item))
        return out;
    out << classIdOf(item);
    for (int i = 0; i < item->childCount(); ++i)
        out << CollectClassIDs(item->child(i));
    return out;
}

} // namespace mx
