/*
 * Decides which user-manager actions the current operator may take on the selected operator, and
 * reads and writes that operator's per-module rights rows in ZlUserModule. saveRights asks
 * mayManage before touching any row, and then updates every node inside one transaction.
 * grantDefaultRights opens a fixed list of entries by their English module name, in one UPDATE.
 */
#include "core/admin/operatorrights.h"

#include "core/admin/operators.h"

using namespace Qt::StringLiterals;

namespace mx::operators {

namespace {

bool someoneElse(const QString &currentCode, const QString &selectedCode)
{
    // For example, current "bob" with selected " BOB " is not someone else, and for the
    // administrator this is always false.
    return !isAdministrator(currentCode)
           && selectedCode.trimmed().compare(currentCode.trimmed(), Qt::CaseInsensitive) != 0;
}

const QString ChangeOthers = u"您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。"_s;

} // namespace

Outcome mayManage(ManagerAction action, const QString &currentCode, const QString &selectedCode)
{
    // Each refusal reason is worked out once, and then each action tests them in its own order.
    const bool none = selectedCode.trimmed().isEmpty();
    const bool admin = isAdministrator(currentCode);
    const bool selectedAdmin = isAdminCode(selectedCode);
    const bool other = someoneElse(currentCode, selectedCode);
    switch (action) {
    case ManagerAction::Modify:
        if (none)
            return Outcome::warning(u"请选中列表中的用户。"_s);
        // The administrator may modify anyone, the built-in account included, while any other
        // operator may modify only his own record.
        if (other)
            return Outcome::warning(u"您不是系统管理员，不能修改其它操作员信息。"_s);
        break;
    case ManagerAction::Delete:
        if (none)
            return Outcome::warning(u"请选择一个操作员。"_s);
        if (!admin)
            return Outcome::warning(u"不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。"_s);
        if (selectedAdmin)
            return Outcome::warning(u"系统内置的管理员帐号不能删除。"_s);
        break;
    case ManagerAction::SaveRights:
        if (none)
            return Outcome::warning(u"请选择一个操作员。"_s);
        if (selectedAdmin)
            return Outcome::warning(u"当前选中的为系统管理员，不能更改权限。"_s);
        // This comes before the administrator test, so a non-administrator who selects another
        // operator gets this wording and one who selects himself gets the next. Either way, every
        // non-administrator is refused.
        if (other)
            return Outcome::warning(u"您不是系统管理员，不能保存其它操作员信息，请联系管理员来操作。"_s);
        if (!admin)
            return Outcome::warning(u"您不是系统管理员，不能保存操作员权限，请联系管理员来操作。"_s);
        break;
    case ManagerAction::SelectAll:
        // There is no empty-selection test: for a non-administrator an empty code never equals his
        // own, so other refuses him, while the administrator passes.
        if (other)
            return Outcome::warning(ChangeOthers);
        if (selectedAdmin)
            return Outcome::warning(u"当前选中的为系统操作员，已捅有全权，不需再执行此操作。"_s);
        break;
    case ManagerAction::ClearAll:
        if (other)
            return Outcome::warning(ChangeOthers);
        if (selectedAdmin)
            return Outcome::warning(u"系经内置的管理员帐号，不能修改权限。"_s);
        break;
    }
    // A default Outcome is the success case.
    return {};
}

std::vector<TNoteRecord> readRights(Database &db, const QString &code)
{
    std::vector<TNoteRecord> out;
    // Sorted by UpKey, then MainKey. The fifth column, CanPop, fills the record's last field by
    // position.
    QSqlQuery q = db.exec(u"SELECT MainKey, UpKey, ModuleChName, IfForm, CanPop FROM ZlUserModule "
                          u"WHERE UserCode = :c ORDER BY UpKey, MainKey"_s,
                          {{u":c"_s, code.trimmed()}});
    while (Database::next(q))
        out.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString().trimmed(), q.value(3).toInt(),
                       q.value(4).toInt()});
    return out;
}

Outcome saveRights(Database &db, const QString &currentCode, const QString &selectedCode,
                   const std::vector<std::pair<int, bool>> &states)
{
    const QString code = selectedCode.trimmed();
    if (Outcome may = mayManage(ManagerAction::SaveRights, currentCode, code); !may)
        return may;
    const Outcome failed = Outcome::error(u"保存操作员权限失败，请重试。"_s);
    try {
        Transaction tx(db);
        QSqlQuery q = db.prepare(u"UPDATE ZlUserModule SET CanPop = :p WHERE MainKey = :k AND UserCode = :c"_s);
        for (const auto &[key, allowed] : states) {
            // Each node is stored as 1 or 0.
            db.run(q, {{u":p"_s, allowed ? 1 : 0}, {u":k"_s, key}, {u":c"_s, code}});
            // A node whose row is gone (the operator deleted meanwhile) fails the whole save.
            if (Database::affected(q) != 1)
                return failed;
        }
        tx.commit();
    } catch (const DbError &) {
        // Any database error gets the same message as a missing row.
        return failed;
    }
    return Outcome::notice(u"操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。"_s);
}

const QStringList &defaultRights()
{
    static const QStringList items{u"N38"_s, u"mmModPas"_s, u"mmModWen"_s};
    return items;
}

int grantDefaultRights(Database &db, const QString &code)
{
    QStringList names;
    QVariantMap params{{u":c"_s, code.trimmed()}};
    // For example, the three default entries produce the placeholders ":n0, :n1, :n2", each one
    // bound to its name.
    for (int i = 0; i < defaultRights().size(); ++i) {
        names << u":n"_s + QString::number(i);
        params.insert(names.last(), defaultRights().at(i));
    }
    QSqlQuery q = db.exec(u"UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = :c AND ModuleEnName IN ("_s
                              + names.join(u", "_s) + u")"_s,
                          params);
    // The number of rows updated: 3 for an operator with one row per default entry, and 0 for a
    // code with no rights rows.
    return Database::affected(q);
}

} // namespace mx::operators
