#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QList>
#include <QString>
#include <vector>

namespace mx::masterdata {

// One class of a class table (ZlSpClass, ZlCustomClass, ZlEmployeeClass).
struct ClassNode {
    int id = 0;       // MainID
    int parentId = 0; // 0 for a top-level class
    QString name;     // ClassName as stored
};

// What is selected in a class tree view: nothing, the root "所有类别", or a class (with
// its parent's key, 0 under the root, and the node's text).
struct ClassSelection {
    enum Kind { None, Root, Class } kind = None;
    int id = 0;
    int parentId = 0;
    QString text;

    static ClassSelection none() { return {}; }
    static ClassSelection root() { return {Root, 0, 0, QStringLiteral("所有类别")}; }
    static ClassSelection of(const ClassNode &n) { return {Class, n.id, n.parentId, n.name}; }
    bool empty() const { return kind == None || text.isEmpty(); }
};

// The text of the root node of every class tree.
QString rootClassText();

// The shared tree operations on one class table; each returns the notice or error the
// tree windows show (captions "友情提示" / "错误提示").
class ClassTreeService {
public:
    // classTable must be one of the three class tables; anything else refuses every call.
    ClassTreeService(Database &db, const QString &classTable);

    const QString &table() const { return m_table; }
    bool valid() const { return !m_referring.isEmpty(); }

    // The classes in the order the tree is built: parents before their children
    // (ParentID ascending, then MainID). Throws DbError.
    std::vector<ClassNode> load();

    // The parent key a new class at the selected level gets, or the refusal.
    Outcome siblingParent(const ClassSelection &sel, int *parentId) const;
    // The parent key a new class below the selection gets (0 under the root).
    Outcome childParent(const ClassSelection &sel, int *parentId) const;
    // Adds a class with the name as typed; a name of blanks adds nothing and says nothing.
    // "保存成功。" or "保存失败：" + the error.
    Outcome add(int parentId, const QString &name);

    // Whether the selection can be renamed ("请选择一个要修改的分类", "顶级分类，不能修改。。。").
    Outcome canRename(const ClassSelection &sel) const;
    // Renames to the text as typed; blank or unchanged (both trimmed) does nothing silently.
    // "修改成功" or "保存失败：" + the error.
    Outcome rename(const ClassSelection &sel, const QString &newName);

    // Deletes a class without sub-classes that no record refers to (the question is asked
    // by the caller). "删除成功。" or the refusal, or "删除失败：" + the error.
    Outcome remove(const ClassSelection &sel);

private:
    Database &m_db;
    QString m_table;
    QString m_referring; // the register table whose ClassID refers to the classes
};

// CollectClassIDs: the class and all classes below it, depth first in tree order
// (class 3 with children 5 (child 9) and 6 gives 3,5,9,6). Empty when the id is unknown.
QList<int> collectClassIds(const std::vector<ClassNode> &nodes, int id);

// The nodes whose parent is missing from the table (the tree load reports the first).
const ClassNode *firstOrphan(const std::vector<ClassNode> &nodes);

} // namespace mx::masterdata
