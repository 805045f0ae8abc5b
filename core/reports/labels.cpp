/*
 * Gathers the rows printed on goods labels, one row per label, and resolves label template files.
 * Both loaders first reset *labels to the ten fixed titles and read goods columns in the positions
 * labelRow expects: seven trimmed texts, two prices converted through Money, then the bill code.
 * Counts are checked against MaxLabelsPerGoods and MaxLabels; when the total is exceeded during a
 * receipt, or a DbError occurs, the rows gathered so far are cleared.
 */
#include "core/reports/labels.h"

#include "core/data/money.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

const QStringList &labelColumns()
{
    static const QStringList c{u"商品编码"_s, u"商品名称"_s, u"规格型号"_s, u"颜色"_s, u"品牌"_s,
                               u"单位"_s,     u"条码"_s,     u"入库价"_s,   u"售价"_s, u"单据编号"_s};
    return c;
}

// The order here must match labelRow's positions 0 to 8 and the first nine titles of
// labelColumns().
const QString GoodsColumns = u"SpCode, SpName, SpKg, SpColor, SpPinPai, SpDw, SpSN, SpPrice, SpOutPrice"_s;

QVariantList labelRow(const QSqlQuery &q, const QString &billCode)
{
    QVariantList row;
    for (int i = 0; i < 7; ++i)
        row << q.value(i).toString().trimmed();
    row << Money::fromVariant(q.value(7)).toVariant() << Money::fromVariant(q.value(8)).toVariant() << billCode;
    return row;
}

Outcome tooMany()
{
    return Outcome::warning(u"一次最多打印 %1 张标签，请分批打印。"_s.arg(MaxLabels));
}

} // namespace

const QList<LabelTemplate> &labelTemplates()
{
    static const QList<LabelTemplate> t{
        {u"标签40x30"_s, u"卷装标签 40×30 毫米"_s},
        {u"标签A4-3x8"_s, u"A4 不干胶标签纸 3×8（70×37 毫米）"_s},
    };
    return t;
}

QString labelTemplatePath(const QString &appPath, const QString &name, QString *error)
{
    const QString n = name.trimmed();
    // Rejects names that could leave Reports/: separators of both kinds and a leading dot, which
    // also covers "..". The message shows the trimmed name.
    if (n.isEmpty() || n.contains(u'/') || n.contains(u'\\') || n.startsWith(u'.') || n.contains(u"\0"_s)) {
        *error = u"标签模板名称“"_s + n + u"”无效。"_s;
        return {};
    }
    const QString path = appPath + u"Reports/"_s + n + TemplateExtension;
    // The delivered names are only listed in the message; any existing file with the template
    // extension under Reports/ is accepted.
    if (!QFile::exists(path)) {
        QStringList names;
        for (const auto &t : labelTemplates())
            names << t.name;
        *error = u"标签模板“"_s + n + u"”不存在（可用："_s + names.join(u"、"_s) + u"）。"_s;
        return {};
    }
    return path;
}

Outcome loadGoodsLabels(Database &db, const QList<LabelRequest> &requests, RowSet *labels)
{
    labels->columns = labelColumns();
    labels->rows.clear();
    if (requests.isEmpty())
        return Outcome::warning(u"请先选择要打印标签的商品。"_s);
    // Every count is checked and summed before any query runs, so a refusal here stores no rows;
    // the 64-bit total cannot overflow on many requests.
    qint64 total = 0;
    for (const LabelRequest &r : requests) {
        if (r.copies < 1 || r.copies > MaxLabelsPerGoods)
            return Outcome::warning(u"每个商品的标签数应在 1 到 %1 之间。"_s.arg(MaxLabelsPerGoods));
        total += r.copies;
    }
    if (total > MaxLabels)
        return tooMany();
    try {
        // One prepared statement is rerun per request; a repeated code adds its copies again.
        QSqlQuery q = db.prepare(u"SELECT "_s + GoodsColumns + u" FROM ZlSpInfo WHERE SpCode = :c"_s);
        for (const LabelRequest &r : requests) {
            db.run(q, {{u":c"_s, r.spCode.trimmed()}});
            if (!Database::next(q))
                return Outcome::warning(u"没有找到商品编码为“"_s + r.spCode.trimmed() + u"”的商品。"_s);
            const QVariantList row = labelRow(q, {});
            for (int i = 0; i < r.copies; ++i)
                labels->rows << row;
        }
    } catch (const DbError &e) {
        labels->rows.clear();
        return Outcome::error(u"读取商品资料失败。错误信息："_s + e.message());
    }
    return Outcome::success();
}

Outcome loadReceiptLabels(Database &db, const QString &billCode, ReceiptLabels per, RowSet *labels)
{
    labels->columns = labelColumns();
    labels->rows.clear();
    const QString code = billCode.trimmed();
    try {
        // The receipt header must exist in CKJH before its lines are read, otherwise the bill is
        // refused as not saved.
        if (!db.scalar(u"SELECT 1 FROM CKJH WHERE BillCode = :c"_s, {{u":c"_s, code}}).isValid())
            return Outcome::warning(u"不能执行打印，系统找不到该单据，请保存本单据再执行打印。"_s);
        // Each line's goods as the register holds them now: the label shows today's code
        // and price; the line's own name stands in for goods deleted since.
        QSqlQuery q = db.exec(u"SELECT l.SpCode, COALESCE(g.SpName, l.SpName), COALESCE(g.SpKg, l.SpKg), "
                              u"COALESCE(g.SpColor, l.SpColor), g.SpPinPai, COALESCE(g.SpDw, l.SpDW), g.SpSN, "
                              u"g.SpPrice, g.SpOutPrice, l.SpQty FROM CKJH_2 l LEFT JOIN ZlSpInfo g ON g.SpCode = l.SpCode "
                              u"WHERE l.BillCode = :c ORDER BY l.SH"_s,
                              {{u":c"_s, code}});
        qint64 total = 0;
        while (Database::next(q)) {
            int copies = 1;
            // Under PerPiece a line with zero or negative quantity gets no label; PerLine gives
            // every line exactly one.
            if (per == ReceiptLabels::PerPiece) {
                const Money qty = Money::fromVariant(q.value(9));
                if (qty <= Money())
                    continue;
                // A part piece still needs its label.
                const qint64 whole = qty.units() / Money::Scale + (qty.units() % Money::Scale ? 1 : 0);
                // Capping at MaxLabels + 1 keeps the int cast in range while still pushing the
                // total over the limit, so a huge quantity ends in tooMany.
                copies = int(std::min<qint64>(whole, MaxLabels + 1));
            }
            total += copies;
            if (total > MaxLabels) {
                labels->rows.clear();
                return tooMany();
            }
            const QVariantList row = labelRow(q, code);
            for (int i = 0; i < copies; ++i)
                labels->rows << row;
        }
    } catch (const DbError &e) {
        labels->rows.clear();
        return Outcome::error(u"读取单据失败。错误信息："_s + e.message());
    }
    // A receipt with no lines, or only lines without a positive quantity under PerPiece, ends
    // here.
    if (labels->rows.isEmpty())
        return Outcome::warning(u"该单据没有可以打印标签的商品。"_s);
    return Outcome::success();
}

} // namespace mx
