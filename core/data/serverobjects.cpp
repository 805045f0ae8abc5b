/*
 * Inspects a PostgreSQL database over a superuser connection for objects that the account-set
 * schema does not describe, and turns what it finds into a message. secureSession fixes the
 * session's name lookup and message level. foreignObjects runs one catalog query per kind of
 * object and gathers each row as "kind name". holdsTables tells whether every declared table
 * already stands in public. The table lists come from the schema descriptions, lowered to match
 * the names the server stores.
 */
#include "core/data/serverobjects.h"

#include "core/data/operatorroles.h"
#include "core/data/schema.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace mx::server {

namespace {

// Schemas of the server itself; everything else belongs to somebody.
const QString UserSchemas = u"n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast') "
                            u"AND n.nspname NOT LIKE 'pg\\_temp\\_%' AND n.nspname NOT LIKE 'pg\\_toast\\_temp\\_%'"_s;

// Unquoted identifiers are folded to lower case by PostgreSQL, so relname holds the schema's
// mixed-case table names lowered; comparing unlowered names would match nothing.
QStringList lowered(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << n.toLower();
    return out;
}

// Rows of `sql` (first column a kind, second a name) as "kind name".
void collect(Database &su, const QString &sql, const QVariantMap &params, QStringList &out)
{
    // Rows are appended after whatever out already holds, so successive calls build one list in
    // call order.
    QSqlQuery q = su.exec(sql, params);
    while (Database::next(q))
        out << q.value(0).toString() + u' ' + q.value(1).toString();
}

} // namespace

// The false argument makes both settings last for the session, not only the current transaction.
// Unqualified names then resolve only in pg_catalog and the session's temporary schema.
void secureSession(Database &su)
{
    // The setup's own notices ("... does not exist, skipping") are no news to whoever runs
    // it and would bury its outcome; warnings and errors still come through.
    su.exec(u"SELECT pg_catalog.set_config('search_path', 'pg_catalog, pg_temp', false), "
            u"pg_catalog.set_config('client_min_messages', 'warning', false)"_s);
}

// Names in the stable order of accountSetTables.
QStringList accountSetTableNames()
{
    QStringList out;
    for (const schema::Table &t : schema::accountSetTables())
        out << t.name;
    return out;
}

QStringList listTableNames()
{
    return {schema::multiDbTable().name};
}

// An empty result means the database holds only tables from the list, their indexes and owned
// sequences, plus the guard triggers and operator functions owned by the manager role.
QStringList foreignObjects(Database &su, const QStringList &tables, const QString &manager)
{
    // The declared tables as one text the server splits, so the statement stays fixed.
    const QVariantMap p{{u":t"_s, lowered(tables).join(u',')}};
    // If no role is named manager, the owner subquery yields NULL and the comparison is never
    // true, so no function or guard trigger is excused.
    const QVariantMap f{{u":f"_s, operatorFunctionNames().join(u',')}, {u":m"_s, manager}};
    // Only ordinary tables (relkind 'r') in public count as ours; a view or partitioned table with
    // a listed name is still reported.
    const QString ours = u"(n.nspname = 'public' AND c.relkind = 'r' "
                         u"AND c.relname = ANY (pg_catalog.string_to_array(:t, ',')))"_s;
    // Groups follow in this order: relations, triggers, rules, policies, functions, operators,
    // conversions, types, schemas, extensions. Each group is sorted by name.
    QStringList out;
    // Relations: our tables, indexes on them and the sequences their columns own.
    collect(su,
            u"SELECT CASE c.relkind WHEN 'r' THEN '表' WHEN 'v' THEN '视图' WHEN 'm' THEN '物化视图' "
            u"WHEN 'S' THEN '序列' WHEN 'i' THEN '索引' WHEN 'f' THEN '外部表' WHEN 'p' THEN '分区表' ELSE '对象' END, "
            u"n.nspname || '.' || c.relname FROM pg_catalog.pg_class c "
            u"JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE "_s
                + UserSchemas + u" AND NOT "_s + ours
                + u" AND NOT (c.relkind IN ('i', 'I') AND EXISTS (SELECT 1 FROM pg_catalog.pg_index x "
                  u"JOIN pg_catalog.pg_class c2 ON c2.oid = x.indrelid JOIN pg_catalog.pg_namespace n2 ON n2.oid = "
                  u"c2.relnamespace WHERE x.indexrelid = c.oid AND n2.nspname = 'public' AND c2.relkind = 'r' "
                  u"AND c2.relname = ANY (pg_catalog.string_to_array(:t, ','))))"
                  u" AND NOT (c.relkind = 'S' AND EXISTS (SELECT 1 FROM pg_catalog.pg_depend d "
                  u"JOIN pg_catalog.pg_class c2 ON c2.oid = d.refobjid JOIN pg_catalog.pg_namespace n2 ON n2.oid = "
                  u"c2.relnamespace WHERE d.classid = 'pg_catalog.pg_class'::pg_catalog.regclass AND d.objid = c.oid "
                  u"AND d.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass AND d.deptype IN ('a', 'i') "
                  u"AND n2.nspname = 'public' AND c2.relkind = 'r' "
                  u"AND c2.relname = ANY (pg_catalog.string_to_array(:t, ','))))"
                  u" ORDER BY 2"_s,
            p, out);
    // Code that runs when a table is touched or a name is looked up.
    collect(su,
            u"SELECT '触发器', n.nspname || '.' || c.relname || '.' || t.tgname FROM pg_catalog.pg_trigger t "
            u"JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            u"WHERE NOT t.tgisinternal AND "_s + UserSchemas
                + u" AND NOT (t.tgname LIKE 'mx\\_guard\\_%' AND n.nspname = 'public' AND EXISTS (SELECT 1 FROM "
                  u"pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace pn ON pn.oid = p.pronamespace WHERE p.oid = "
                  u"t.tgfoid AND pn.nspname = 'public' AND p.proname IN ('mx_guard_audit', 'mx_guard_posting') "
                  u"AND p.proowner = (SELECT r.oid FROM pg_catalog.pg_roles r WHERE r.rolname = :m))) ORDER BY 2"_s,
            {{u":m"_s, manager}}, out);
    // Every view carries a rule named _RETURN; views are reported above as relations, so that rule
    // is skipped.
    collect(su,
            u"SELECT '规则', n.nspname || '.' || c.relname || '.' || r.rulename FROM pg_catalog.pg_rewrite r "
            u"JOIN pg_catalog.pg_class c ON c.oid = r.ev_class JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            u"WHERE r.rulename <> '_RETURN' AND "_s + UserSchemas + u" ORDER BY 2"_s,
            {}, out);
    // Row-level security policies on any relation in a user schema, with no exceptions, not even
    // on our own tables.
    collect(su,
            u"SELECT '策略', n.nspname || '.' || c.relname || '.' || p.polname FROM pg_catalog.pg_policy p "
            u"JOIN pg_catalog.pg_class c ON c.oid = p.polrelid JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            u"WHERE "_s + UserSchemas + u" ORDER BY 2"_s,
            {}, out);
    // Only the name is shown, so each overload of a function gives its own identical entry.
    collect(su,
            u"SELECT '函数', n.nspname || '.' || p.proname FROM pg_catalog.pg_proc p "
            u"JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace WHERE "_s
                + UserSchemas
                + u" AND NOT (n.nspname = 'public' AND p.proname = ANY (pg_catalog.string_to_array(:f, ',')) "
                  u"AND p.proowner = (SELECT r.oid FROM pg_catalog.pg_roles r WHERE r.rolname = :m)) ORDER BY 2"_s,
            f, out);
    // Operators are listed with no exceptions; the system is not expected to define any.
    collect(su,
            u"SELECT '运算符', n.nspname || '.' || o.oprname FROM pg_catalog.pg_operator o "
            u"JOIN pg_catalog.pg_namespace n ON n.oid = o.oprnamespace WHERE "_s
                + UserSchemas + u" ORDER BY 2"_s,
            {}, out);
    // Encoding conversions are listed without exception.
    collect(su,
            u"SELECT '编码转换', n.nspname || '.' || v.conname FROM pg_catalog.pg_conversion v "
            u"JOIN pg_catalog.pg_namespace n ON n.oid = v.connamespace WHERE "_s
                + UserSchemas + u" ORDER BY 2"_s,
            {}, out);
    // Types of their own (domains, enums, ranges); the row types of tables are counted
    // with their tables above.
    collect(su,
            u"SELECT '类型', n.nspname || '.' || t.typname FROM pg_catalog.pg_type t "
            u"JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace WHERE "_s
                + UserSchemas
                + u" AND t.typrelid = 0 AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_type e "
                  u"WHERE e.oid = t.typelem AND e.typrelid <> 0) ORDER BY 2"_s,
            {}, out);
    // public itself is expected; any other schema outside the system ones is reported.
    collect(su,
            u"SELECT '模式', n.nspname FROM pg_catalog.pg_namespace n WHERE "_s + UserSchemas
                + u" AND n.nspname <> 'public' ORDER BY 2"_s,
            {}, out);
    // Extensions are not filtered by schema; plpgsql is installed in a new database by default, so
    // it is left out.
    collect(su, u"SELECT '扩展', x.extname FROM pg_catalog.pg_extension x WHERE x.extname <> 'plpgsql' ORDER BY 2"_s,
            {}, out);
    return out;
}

// Counts the listed names found as ordinary tables in public and compares the count with the
// list's size. An empty list splits into an empty array, giving 0 == 0 and so true.
bool holdsTables(Database &db, const QStringList &tables)
{
    const int found = db.scalar(u"SELECT COUNT(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                                u"ON n.oid = c.relnamespace WHERE n.nspname = 'public' AND c.relkind = 'r' "
                                u"AND c.relname = ANY (pg_catalog.string_to_array(:t, ','))"_s,
                                {{u":t"_s, lowered(tables).join(u',')}})
                          .toInt();
    return found == tables.size();
}

QString foreignObjectsText(const QString &database, const QStringList &found)
{
    // With 14 objects found, ten names are shown and a last item carries the total 14.
    QStringList shown = found.mid(0, 10);
    if (found.size() > shown.size())
        shown << u"等 %1 项"_s.arg(found.size());
    // The message names the database and the shown objects, joined by the Chinese enumeration
    // comma, and asks the server administrator to remove them before running again.
    return u"数据库“%1”中有不属于本系统的对象：%2。为安全起见未作处理，请服务器管理员检查并删除这些对象后再运行。"_s.arg(
        database, shown.join(u"、"_s));
}

} // namespace mx::server
