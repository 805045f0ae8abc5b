/*
 * Inserts a class row with a bound parent and name; the table name goes into the statement text,
 * and RETURNING yields the new MainID.
 */
#include "tests/support/masterdatarows.h"

using namespace Qt::StringLiterals;

namespace mx::test {

int addClass(Database &db, const QString &classTable, int parentId, const QString &name)
{
    return db
        .scalar(u"INSERT INTO "_s + classTable + u" (ParentID, ClassName) VALUES (:p, :n) RETURNING MainID"_s,
                {{u":p"_s, parentId}, {u":n"_s, name}})
        .toInt();
}

} // namespace mx::test
