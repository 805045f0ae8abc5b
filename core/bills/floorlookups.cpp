/*
 * Answers the floor app's look-ups by reusing the desktop pickers' table definitions and quick
 * filters, narrowing them with extra SQL conditions and cutting every list to FloorListLimit rows.
 * Register rows become CodeName or FloorGoods values with their text trimmed. floorScan lets the
 * bill windows' scan rules settle what a code names, reloads that goods row by its resolved code
 * and adds its stock rows. Database errors escape as DbError from every look-up except floorScan,
 * which returns them as an error outcome.
 */
#include "core/bills/floorlookups.h"

#include "core/bills/stockposting.h"
#include "core/masterdata/classtree.h"
#include "core/masterdata/listquery.h"

using namespace Qt::StringLiterals;

namespace mx::bills {

namespace {

using masterdata::PickerKind;
using masterdata::PickerService;

// A register list with the picker's columns, cut to one more row than a phone shows.
masterdata::RowSet limitedRows(Database &db, const masterdata::PickerDef &def, const masterdata::Filter &filter)
{
    // The picker's key field comes just before a LIMIT of FloorListLimit (50), so a long register
    // comes back short and in key order.
    return masterdata::loadRows(db, def.table, def.columns, filter,
                                def.keyField + u" LIMIT "_s + QString::number(FloorListLimit));
}

FloorGoods goodsOfRow(const masterdata::RowSet &rows, int i)
{
    auto text = [&](const char16_t *f) { return rows.value(i, QString::fromUtf16(f)).toString().trimmed(); };
    auto money = [&](const char16_t *f) { return rows.value(i, QString::fromUtf16(f)).value<Money>(); };
    // Null and invalid values give no limit, so a goods item with no SpLow differs from one whose
    // minimum is 0; any other value goes through a double on its way to Money.
    auto limit = [&](const char16_t *f) -> std::optional<Money> {
        const QVariant v = rows.value(i, QString::fromUtf16(f));
        if (v.isNull() || !v.isValid())
            return std::nullopt;
        return Money::fromDouble(v.toDouble());
    };
    FloorGoods g;
    g.code = text(u"SpCode");
    g.name = text(u"SpName");
    g.spec = text(u"SpKg");
    g.colour = text(u"SpColor");
    g.unit = text(u"SpDw");
    g.barcode = text(u"SpSN");
    g.purchasePrice = money(u"SpPrice");
    g.salePrice = money(u"SpOutPrice");
    g.stockMin = limit(u"SpLow");
    g.stockMax = limit(u"SpHi");
    g.classId = rows.value(i, u"ClassID"_s).toInt();
    return g;
}

// Each item is split at its first ')': "3)Main" gives code "3" and name "Main". Anything after
// that bracket stays in the name, and an item without one gives a code and an empty name.
std::vector<CodeName> keyedList(const QStringList &items)
{
    std::vector<CodeName> out;
    for (const QString &item : items)
        out.push_back({item.section(u')', 0, 0).trimmed(), item.section(u')', 1).trimmed(), {}});
    return out;
}

} // namespace

std::vector<CodeName> floorWarehouses(Database &db)
{
    // Loads and splits the whole warehouse list on every call; floorWarehouse does the same for
    // each look-up.
    return keyedList(warehouseItems(db));
}

std::optional<CodeName> floorWarehouse(Database &db, const QString &code)
{
    // Only the asked code is trimmed; the listed codes come from keyedList already trimmed.
    for (const CodeName &w : floorWarehouses(db))
        if (w.code == code.trimmed())
            return w;
    return std::nullopt;
}

std::vector<CodeName> floorPartners(Database &db, masterdata::PartnerSide side, const QString &key)
{
    PickerService picker(db, PickerKind::Partners);
    masterdata::Filter f = picker.quickFilter(key);
    masterdata::ClassTreeService tree(db, picker.def().classTable);
    const auto nodes = tree.load();
    // A side with no class (ID 0) leaves the partner list unnarrowed. Otherwise only partners in
    // the class IDs that collectClassIds gives for it are listed. Those IDs are integers, so they
    // go straight into the IN list.
    if (const int cls = masterdata::sideClassId(nodes, side); cls != 0) {
        QStringList ids;
        for (int id : masterdata::collectClassIds(nodes, cls))
            ids << QString::number(id);
        f = f.and_(u"ClassID IN("_s + ids.join(u',') + u')');
    }
    const masterdata::RowSet rows = limitedRows(db, picker.def(), f);
    std::vector<CodeName> out;
    for (int i = 0; i < rows.size(); ++i)
        out.push_back({rows.value(i, u"CusCode"_s).toString().trimmed(), rows.value(i, u"CusName"_s).toString().trimmed(),
                       {}});
    return out;
}

std::optional<CodeName> floorPartner(Database &db, const QString &code)
{
    PickerService picker(db, PickerKind::Partners);
    // The empty key keeps only the picker's own conditions, and the code is bound as a parameter,
    // never pasted into the SQL.
    const masterdata::Filter f =
        picker.quickFilter(QString()).and_(u"CusCode = :code"_s, {{u":code"_s, code.trimmed()}});
    const masterdata::RowSet rows = limitedRows(db, picker.def(), f);
    if (rows.size() == 0)
        return std::nullopt;
    return CodeName{rows.value(0, u"CusCode"_s).toString().trimmed(), rows.value(0, u"CusName"_s).toString().trimmed(),
                    {}};
}

std::vector<CodeName> floorGoodsClasses(Database &db)
{
    masterdata::ClassTreeService tree(db, u"ZlSpClass"_s);
    std::vector<CodeName> out;
    for (const masterdata::ClassNode &n : tree.load())
        out.push_back({QString::number(n.id), n.name.trimmed(), n.parentId ? QString::number(n.parentId) : QString()});
    return out;
}

std::vector<FloorGoods> floorGoodsSearch(Database &db, const QString &key)
{
    PickerService picker(db, PickerKind::Goods);
    masterdata::Filter f = picker.quickFilter(QString());
    const QString k = key.trimmed();
    // A blank key adds no condition, so the first FloorListLimit goods in key order come back.
    if (!k.isEmpty()) {
        const Dialect &d = db.dialect();
        f = f.and_(u"("_s + d.containsCondition(u"SpCode"_s, u":k1"_s) + u" OR "_s
                       + d.containsCondition(u"SpName"_s, u":k2"_s) + u" OR "_s
                       + d.containsCondition(u"SpKg"_s, u":k3"_s) + u" OR "_s + d.containsCondition(u"SpSN"_s, u":k4"_s)
                       + u')',
                   {{u":k1"_s, Dialect::containsPattern(k)},
                    {u":k2"_s, Dialect::containsPattern(k)},
                    {u":k3"_s, Dialect::containsPattern(k)},
                    {u":k4"_s, Dialect::containsPattern(k)}});
    }
    const masterdata::RowSet rows = limitedRows(db, picker.def(), f);
    std::vector<FloorGoods> out;
    for (int i = 0; i < rows.size(); ++i)
        out.push_back(goodsOfRow(rows, i));
    return out;
}

Outcome floorScan(Database &db, const QString &code, std::optional<int> warehouse, FloorScan *out)
{
    GoodsForLine g;
    // The scan rules decide between an unknown, stopped or ambiguous code and return their own
    // outcome, and *out is left as it was.
    if (const Outcome o = goodsForScan(db, code, &g); !o)
        return o;
    try {
        const auto &def = masterdata::pickerDef(PickerKind::Goods);
        const masterdata::RowSet rows =
            limitedRows(db, def, masterdata::Filter{}.and_(u"SpCode = :c"_s, {{u":c"_s, g.SpCode}}));
        if (rows.size() == 0)
            return Outcome::warning(texts::ScanUnknown.arg(code.trimmed()));
        FloorScan s;
        s.goods = goodsOfRow(rows, 0);
        s.packUnit = g.PackDw;
        s.packFactor = g.PackRate;
        // With no warehouse given, every warehouse's stock row for the goods is listed.
        for (const StockRow &r : stockRows(db, warehouse, g.SpCode))
            s.stock.push_back({QString::number(r.stockId), r.CKName.trimmed(), r.SpCount});
        *out = s;
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    return Outcome::success();
}

} // namespace mx::bills
