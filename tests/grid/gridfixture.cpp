/*
 * Fills the goods table with four fixed rows and supplies the matching grid columns, query and a
 * reader of the codes shown, so grid tests can open a DataGrid over known data and check row
 * order. insertGoods must run on an open account set before a grid opens goodsSql, and the column
 * fields match the query's select list one for one.
 */
#include "gridfixture.h"

#include <QVariant>

using namespace Qt::StringLiterals;

namespace mx::test {

void insertGoods(Database &db)
{
    struct Row {
        const char16_t *code, *name;
        // A QVariant rather than an int, so that one row (G04) can leave the class id unset.
        QVariant classId;
        const char16_t *price, *input;
    };
    const Row rows[] = {
        {u"G01", u"张三", 10, u"0.1", u"2024-03-05 10:00:00"},
        {u"G02", u"李四", 9, u"0.2", u"2024-01-20 08:00:00"},
        {u"G03", u"王五", 100, u"10", u"2023-12-31 23:59:59"},
        {u"G04", u"阿明", QVariant(), u"2.5", u"2024-03-05 09:00:00"},
    };
    for (const Row &r : rows) {
        Money price;
        Money::parse(QString::fromUtf16(r.price), &price);
        db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpPrice, InputDate) "
                "VALUES (:c, :n, :k, :p, :d)"_s,
                {{u":c"_s, QString::fromUtf16(r.code)},
                 {u":n"_s, QString::fromUtf16(r.name)},
                 {u":k"_s, r.classId.isValid() ? r.classId : QVariant(QMetaType(QMetaType::Int))},
                 {u":p"_s, price.toVariant()},
                 {u":d"_s, QDateTime::fromString(QString::fromUtf16(r.input), u"yyyy-MM-dd hh:mm:ss"_s)}});
    }
}

QList<GridColumn> goodsColumns()
{
    return {{u"SpCode"_s, u"编码"_s},
            {u"SpName"_s, u"名称"_s},
            {u"ClassID"_s, u"类别"_s},
            {u"SpPrice"_s, u"单价"_s},
            {u"InputDate"_s, u"录入时间"_s}};
}

QString goodsSql()
{
    return u"SELECT SpCode, SpName, ClassID, SpPrice, InputDate FROM ZlSpInfo ORDER BY SpCode"_s;
}

QStringList codesShown(const DataGrid &grid)
{
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        out << grid.value(r, u"SpCode"_s).toString();
    return out;
}

} // namespace mx::test
