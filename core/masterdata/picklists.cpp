/*
 * Keeps the three small name lists of the goods dialog (colours, brands, specifications), each in
 * a table with one name column. A fixed table maps kind 1–3 to its table, column and dialog texts.
 * PickListService runs plain SELECT, INSERT, UPDATE and DELETE on that one column, splicing the
 * table and column names from the kind into the SQL and binding the names. Writes turn database
 * errors into outcomes, while names() lets them propagate.
 */
#include "core/masterdata/picklists.h"

#include "core/data/schema.h"
#include "core/masterdata/registerservice.h"

using namespace Qt::StringLiterals;

namespace mx::masterdata {

const PickListKind *pickListKind(int type)
{
    // The array is function-static, so the pointer returned here, and the reference a
    // PickListService keeps, stay valid for the program's life.
    static const PickListKind kinds[] = {
        {1, u"ZlSpColor"_s, u"SpColor"_s, u"商品颜色管理"_s, u"新增商品颜色"_s, u"输入新的商品颜色"_s},
        {2, u"ZlSpPinPai"_s, u"SpPinPai"_s, u"商品品牌管理"_s, u"新增商品品牌"_s, u"输入新的商品品牌"_s},
        {3, u"ZlSpKg"_s, u"SpKg"_s, u"商品规格管理"_s, u"新增商品规格"_s, u"输入新的商品规格"_s},
    };
    for (const auto &k : kinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

PickListService::PickListService(Database &db, const PickListKind &kind) : m_db(db), m_kind(kind) {}

QStringList PickListService::names()
{
    QStringList out;
    QSqlQuery q = m_db.exec(u"SELECT "_s + m_kind.field + u" FROM "_s + m_kind.table);
    while (Database::next(q))
        out << q.value(0).toString();
    return out;
}

// The width comes from the schema; a width of 0 or less skips the check. The length is counted in
// QString characters.
Outcome PickListService::tooLong(const QString &name) const
{
    const int width = schema::textWidth(m_kind.table, m_kind.field);
    if (width > 0 && name.size() > width)
        return Outcome::warning(tooLongText(u"名称"_s, width));
    return Outcome::success();
}

Outcome PickListService::add(const QString &name)
{
    // A blank name returns success without writing anything. A duplicate name is not checked for
    // here.
    const QString n = name.trimmed();
    if (n.isEmpty())
        return Outcome::success();
    if (Outcome o = tooLong(n); !o)
        return o;
    try {
        m_db.exec(u"INSERT INTO "_s + m_kind.table + u" ("_s + m_kind.field + u") VALUES (:n)"_s, {{u":n"_s, n}});
        return Outcome::success();
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
}

Outcome PickListService::rename(const QString &oldName, const QString &newName)
{
    const QString n = newName.trimmed();
    if (n.isEmpty())
        return Outcome::success();
    if (Outcome o = tooLong(n); !o)
        return o;
    try {
        // oldName is matched exactly as passed, untrimmed, and every row holding it changes.
        m_db.exec(u"UPDATE "_s + m_kind.table + u" SET "_s + m_kind.field + u" = :n WHERE "_s + m_kind.field
                      + u" = :o"_s,
                  {{u":n"_s, n}, {u":o"_s, oldName}});
        return Outcome::success();
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
}

Outcome PickListService::remove(const QString &name)
{
    try {
        m_db.exec(u"DELETE FROM "_s + m_kind.table + u" WHERE "_s + m_kind.field + u" = :o"_s, {{u":o"_s, name}});
        return Outcome::success();
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
}

} // namespace mx::masterdata
