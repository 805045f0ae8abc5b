#pragma once

#include "core/data/database.h"
#include "core/masterdata/classtree.h"

#include <QList>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace mx {

// The shared class tree operations of every tree view that shows a class table: the list
// windows' trees, the class windows, the class selection dialog, the pickers. Each shows
// its own notices and errors; none of the four changing ones reloads the tree.
void FillClassTree(const std::vector<masterdata::ClassNode> &nodes, QTreeWidget *tree, QString *error);
// Reads and shows the tree; an error is shown in the error box. False on an error.
bool LoadClassTree(Database &db, const QString &classTable, QTreeWidget *tree, QWidget *parent = nullptr);
void AddSiblingClass(Database &db, const QString &classTable, QTreeWidget *tree, QWidget *parent = nullptr);
void AddChildClass(Database &db, const QString &classTable, QTreeWidget *tree, QWidget *parent = nullptr);
void RenameClass(Database &db, const QString &classTable, QTreeWidget *tree, QWidget *parent = nullptr);
// The caller asks the question first.
void DeleteClass(Database &db, const QString &classTable, QTreeWidget *tree, QWidget *parent = nullptr);

masterdata::ClassSelection selectedClass(QTreeWidget *tree);
bool isRootNode(const QTreeWidgetItem *item);
int classIdOf(const QTreeWidgetItem *item); // 0 for the root
// The node's class and every class below it, depth first in tree order.
QList<int> CollectClassIDs(const QTreeWidgetItem *item);

} // namespace mx
