/*
 * Turns executed queries into RowSets and gathers the two a bill printout needs. loadBillPrintData
 * looks up the bill print kind and runs its header and lines statements with the bill code bound
 * to :sCode. It then adds the packing-quantity column to the lines. fromQuery takes column names
 * from the query's record and turns floating-point columns into Money values.
 */
#include "core/reports/printdata.h"

#include "core/data/money.h"
#include "core/masterdata/packs.h"

#include <QSqlField>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace mx {

int RowSet::indexOf(const QString &column) const
{
    // A linear scan, so when names repeat the first case-insensitive match wins.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RowSet::value(int row, const QString &column) const
{
    const int c = indexOf(column);
    // An unknown column or an out-of-range row gives an invalid QVariant instead of failing.
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows[row].value(c);
}

RowSet RowSet::fromQuery(QSqlQuery &query)
{
    RowSet set;
    const QSqlRecord rec = query.record();
    QList<bool> numeric;
    for (int i = 0; i < rec.count(); ++i) {
        set.columns << rec.fieldName(i);
        // The Double or Float test is made once per column from the record, not per row.
        const int t = rec.field(i).metaType().id();
        numeric << (t == QMetaType::Double || t == QMetaType::Float);
    }
    while (Database::next(query)) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            QVariant v = query.value(i);
            // NULLs stay null, so empty cells remain empty rather than turning into zero.
            if (numeric[i] && !v.isNull())
                v = Money::fromVariant(v).toVariant();
            row << v;
        }
        set.rows << row;
    }
    return set;
}

namespace {

// The first name present wins, so the template's Chinese titles take precedence over the raw field
// names listed after them.
int firstOf(const RowSet &set, const QStringList &names)
{
    for (const QString &n : names)
        if (const int i = set.indexOf(n); i >= 0)
            return i;
    return -1;
}

} // namespace

void addPackQuantities(RowSet *lines)
{
    const int dw = firstOf(*lines, {u"包装单位"_s, u"PackDw"_s});
    const int count = firstOf(*lines, {u"包装件数"_s, u"PackQty"_s});
    // A stock-take's count is its counted quantity.
    const int qty = firstOf(*lines, {u"实际库存"_s, u"数量"_s, u"SpQty"_s});
    const int base = firstOf(*lines, {u"单位"_s, u"SpDw"_s});
    // Nothing is added when a needed column is missing or the field already exists, so a second
    // call leaves the lines unchanged.
    if (dw < 0 || count < 0 || qty < 0 || lines->indexOf(PackQuantityField) >= 0)
        return;
    lines->columns << PackQuantityField;
    // A line in the base unit keeps its quantity as a number, for the template's format.
    for (QVariantList &row : lines->rows)
        row << (row.value(dw).toString().trimmed().isEmpty()
                    ? row.value(qty)
                    : QVariant(masterdata::packQuantityText(Money::fromVariant(row.value(count)), row.value(dw).toString(),
                                                            Money::fromVariant(row.value(qty)),
                                                            base < 0 ? QString() : row.value(base).toString(), QString())));
}

Outcome loadBillPrintData(Database &db, TBillType kind, const QString &billCode, RowSet *master, RowSet *detail)
{
    const BillPrintKind *k = findBillPrintKind(kind);
    if (!k)
        return Outcome::error(u"报表文件不存在，请联系软件开发商。"_s);
    // The trimmed code binds to :sCode in both statements.
    const QVariantMap params{{u":sCode"_s, billCode.trimmed()}};
    try {
        // The statements come from our own table of print kinds.
        QSqlQuery head = db.exec(k->headerSql, params);
        *master = RowSet::fromQuery(head);
        QSqlQuery lines = db.exec(k->detailSql, params);
        *detail = RowSet::fromQuery(lines);
        addPackQuantities(detail);
    } catch (const DbError &e) {
        return Outcome::error(u"打印出错,读取系统表失败，错误信息："_s + e.message());
    }
    return Outcome::success();
}

} // namespace mx
