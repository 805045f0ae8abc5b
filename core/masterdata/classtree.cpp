/*
 * Reads and edits one of the class tables that arrange register records as a tree, and gives
 * helpers for walking the loaded tree. ClassTreeService finds its table and the register that
 * refers to it once, in the constructor. An unknown table leaves both empty, which makes valid()
 * false: load returns nothing and add, rename and remove succeed without a message. The selection
 * helpers turn a tree-view selection into the parent key for a new class, or into a refusal. Each
 * edit runs in its own transaction. collectClassIds and firstOrphan work on the vector that load
 * returns.
 */
#include "core/masterdata/classtree.h"

#include "core/masterdata/registers.h"

#include <QHash>
#include <QSet>
#include <functional>

using namespace Qt::StringLiterals;

namespace mx::masterdata {

QString rootClassText()
{
    return u"所有类别"_s;
}

ClassTreeService::ClassTreeService(Database &db, const QString &classTable) : m_db(db)
{
    // Only our own class tables ever reach the SQL text.
    if (const RegisterDef *reg = registerOfClassTable(classTable)) {
        m_table = reg->classTable;
        // m_referring also serves as the validity flag, so it is set only together with m_table.
        m_referring = reg->table;
    }
}

std::vector<ClassNode> ClassTreeService::load()
{
    std::vector<ClassNode> out;
    if (!valid())
        return out;
    QSqlQuery q = m_db.exec(u"SELECT MainID, ParentID, ClassName FROM "_s + m_table
                            + u" ORDER BY ParentID, MainID"_s);
    while (Database::next(q))
        out.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});
    return out;
}

Outcome ClassTreeService::siblingParent(const ClassSelection &sel, int *parentId) const
{
    if (sel.empty())
        return Outcome::refusedNotice(u"请选中一个同级的分类。"_s);
    // The root has no parent to share, so it is refused as the base of a sibling; childParent
    // accepts it.
    if (sel.kind == ClassSelection::Root)
        return Outcome::refusedNotice(u"当前选中的已是顶级分类。。。请新增下级分类"_s);
    *parentId = sel.parentId;
    return Outcome::success();
}

Outcome ClassTreeService::childParent(const ClassSelection &sel, int *parentId) const
{
    if (sel.empty())
        return Outcome::refusedNotice(u"请选中一个分类。"_s);
    *parentId = sel.kind == ClassSelection::Root ? 0 : sel.id;
    return Outcome::success();
}

Outcome ClassTreeService::add(int parentId, const QString &name)
{
    // A blank name, or a service with an unknown table, returns success without a message, so the
    // window shows nothing.
    if (name.trimmed().isEmpty() || !valid())
        return Outcome::success();
    try {
        Transaction tx(m_db);
        // The name is stored as typed, blanks around it included.
        m_db.exec(u"INSERT INTO "_s + m_table + u" (ParentID, ClassName) VALUES (:p, :n)"_s,
                  {{u":p"_s, parentId}, {u":n"_s, name}});
        tx.commit();
        return Outcome::notice(u"保存成功。"_s);
    } catch (const DbError &e) {
        return Outcome::error(u"保存失败："_s + e.message());
    }
}

Outcome ClassTreeService::canRename(const ClassSelection &sel) const
{
    if (sel.empty())
        return Outcome::refusedNotice(u"请选择一个要修改的分类"_s);
    if (sel.kind == ClassSelection::Root)
        return Outcome::refusedNotice(u"顶级分类，不能修改。。。"_s);
    return Outcome::success();
}

Outcome ClassTreeService::rename(const ClassSelection &sel, const QString &newName)
{
    Outcome o = canRename(sel);
    if (!o)
        return o;
    // Both sides are trimmed for the comparison, so a change only in surrounding blanks is
    // ignored. A real change stores the new name untrimmed.
    if (newName.trimmed().isEmpty() || newName.trimmed() == sel.text.trimmed() || !valid())
        return Outcome::success();
    try {
        Transaction tx(m_db);
        m_db.exec(u"UPDATE "_s + m_table + u" SET ClassName = :n WHERE MainID = :id"_s,
                  {{u":n"_s, newName}, {u":id"_s, sel.id}});
        tx.commit();
        return Outcome::notice(u"修改成功"_s);
    } catch (const DbError &e) {
        return Outcome::error(u"保存失败："_s + e.message());
    }
}

Outcome ClassTreeService::remove(const ClassSelection &sel)
{
    if (sel.empty())
        return Outcome::refusedNotice(u"请选中一个待删除的分类。"_s);
    if (sel.kind == ClassSelection::Root)
        return Outcome::refusedNotice(u"顶级分类不能删除。"_s);
    if (!valid())
        return Outcome::success();
    try {
        // The checks run inside the transaction, so a class gaining a child or a record
        // meanwhile is not deleted.
        Transaction tx(m_db);
        // A valid result means at least one child row was found. The refusal returns before the
        // commit.
        if (m_db.scalar(u"SELECT 1 FROM "_s + m_table + u" WHERE ParentID = :id LIMIT 1"_s, {{u":id"_s, sel.id}})
                .isValid())
            return Outcome::refusedNotice(u"该类别下有子类，请删除子类再删除该类别。"_s);
        // This second check looks at the register table: any record whose ClassID is this class
        // blocks the delete.
        if (m_db.scalar(u"SELECT 1 FROM "_s + m_referring + u" WHERE ClassID = :id LIMIT 1"_s,
                        {{u":id"_s, sel.id}})
                .isValid())
            return Outcome::refusedNotice(u"该类别已经被相关的资料表引用，请删除相关的资料。"_s);
        m_db.exec(u"DELETE FROM "_s + m_table + u" WHERE MainID = :id"_s, {{u":id"_s, sel.id}});
        tx.commit();
        return Outcome::notice(u"删除成功。"_s);
    } catch (const DbError &e) {
        return Outcome::error(u"删除失败："_s + e.message());
    }
}

QList<int> collectClassIds(const std::vector<ClassNode> &nodes, int id)
{
    QHash<int, QList<int>> children;
    QSet<int> known;
    for (const auto &n : nodes) {
        // Each parent key maps to its children in vector order, and that order becomes the walk
        // order: 5 is visited before 6 under 3.
        children[n.parentId].append(n.id);
        known.insert(n.id);
    }
    QList<int> out;
    // An id not in the nodes gives an empty list, and this includes 0, because the root is not a
    // stored node.
    if (!known.contains(id))
        return out;
    QSet<int> seen; // a damaged table with a cycle must not loop forever
    // Pre-order recursion: each class is appended before its children, and the recursion is as
    // deep as the tree.
    std::function<void(int)> walk = [&](int c) {
        if (seen.contains(c))
            return;
        seen.insert(c);
        out.append(c);
        for (int child : children.value(c))
            walk(child);
    };
    walk(id);
    return out;
}

const ClassNode *firstOrphan(const std::vector<ClassNode> &nodes)
{
    QSet<int> placed;
    for (const auto &n : nodes) {
        // A parent counts as placed only if it appeared earlier in the vector. Nodes (id 4, parent
        // 9) followed by (id 9, parent 0) report 4, although 9 comes later.
        if (n.parentId != 0 && !placed.contains(n.parentId))
            return &n;
        placed.insert(n.id);
    }
    return nullptr;
}

} // namespace mx::masterdata
