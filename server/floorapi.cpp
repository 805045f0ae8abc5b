/*
 * Implements the JSON endpoints behind login for the phone: lookups of warehouses, partners, goods
 * classes and goods, barcode scans, and floor documents (create, add a scan batch, read state,
 * audit). Each handler receives a Call that bundles the httplib request, the session's SessionDb
 * and the session itself. The handler validates the query or body, calls the bills layer on
 * c.db.db(), and turns the result into a Reply whose status and JSON body the server sends.
 * apiRoutes is the table the server registers, and each entry marks whether its route takes POST.
 */
#include "server/floorapi.h"

#include "core/bills/floordocs.h"
#include "core/bills/floorlookups.h"
#include "server/requests.h"

#include <QJsonArray>
#include <QJsonObject>

#include <httplib.h>

using namespace Qt::StringLiterals;

namespace mx::srv {

// Every error body has one shape: {"error": text}.
Reply Reply::error(int status, const QString &text)
{
    return {status, QJsonObject{{u"error"_s, text}}};
}

QString Call::param(const char *name) const
{
    return QString::fromStdString(req.get_param_value(name));
}

// Index 0 is the whole matched path and 1 is the first group. An index out of range yields an
// empty string instead of throwing.
QString Call::match(int i) const
{
    return i < int(req.matches.size()) ? QString::fromStdString(req.matches[size_t(i)]) : QString();
}

QByteArray Call::body() const
{
    return QByteArray::fromStdString(req.body);
}

namespace {

const QString BadQuery = u"查询条件无效。"_s;

// Only the goods-class list sets withParent, adding each row's "parent" code.
QJsonArray codeNames(const std::vector<bills::CodeName> &rows, bool withParent = false)
{
    QJsonArray out;
    for (const bills::CodeName &r : rows) {
        QJsonObject o{{u"code"_s, r.code}, {u"name"_s, r.name}};
        if (withParent)
            o.insert(u"parent"_s, r.parent);
        out.append(o);
    }
    return out;
}

// A missing limit becomes JSON null, so the key is still present in the full goods form.
QJsonValue optionalMoney(const std::optional<Money> &m)
{
    return m ? QJsonValue(m->toPlainString()) : QJsonValue();
}

// The search list uses the short form. A scan uses full=true, which adds colour, prices and stock
// limits. Money values are sent as plain-text strings, so their decimals reach the client exactly
// as formatted.
QJsonObject goodsJson(const bills::FloorGoods &g, bool full)
{
    QJsonObject o{{u"code"_s, g.code}, {u"name"_s, g.name}, {u"spec"_s, g.spec}, {u"unit"_s, g.unit},
                  {u"barcode"_s, g.barcode}};
    if (full) {
        o.insert(u"colour"_s, g.colour);
        o.insert(u"purchasePrice"_s, g.purchasePrice.toPlainString());
        o.insert(u"salePrice"_s, g.salePrice.toPlainString());
        o.insert(u"stockMin"_s, optionalMoney(g.stockMin));
        o.insert(u"stockMax"_s, optionalMoney(g.stockMax));
    }
    return o;
}

// A search text from the query string: bounded like every code.
bool searchKey(const Call &c, QString *key)
{
    // A key that boundedCode rejects makes each caller answer 400 with BadQuery.
    return boundedCode(c.param("q"), 64, key);
}

Reply warehouses(const Call &c)
{
    return Reply::ok(codeNames(bills::floorWarehouses(c.db.db())));
}

// An empty kind searches every partner, while "supplier" and "customer" narrow the search. Any
// other value, for example kind=vendor, is a 400.
Reply partners(const Call &c)
{
    const QString kind = c.param("kind");
    QString key;
    if (!searchKey(c, &key) || (kind != u"supplier"_s && kind != u"customer"_s && !kind.isEmpty()))
        return Reply::error(400, BadQuery);
    const auto side = kind == u"supplier"_s   ? masterdata::PartnerSide::Suppliers
                      : kind == u"customer"_s ? masterdata::PartnerSide::Customers
                                              : masterdata::PartnerSide::Any;
    return Reply::ok(codeNames(bills::floorPartners(c.db.db(), side, key)));
}

Reply classes(const Call &c)
{
    return Reply::ok(codeNames(bills::floorGoodsClasses(c.db.db()), true));
}

Reply goods(const Call &c)
{
    QString key;
    if (!searchKey(c, &key))
        return Reply::error(400, BadQuery);
    QJsonArray out;
    for (const bills::FloorGoods &g : bills::floorGoodsSearch(c.db.db(), key))
        out.append(goodsJson(g, false));
    return Reply::ok(out);
}

// The warehouse parameter is optional. Empty leaves stockOf unset, and "3" asks for stock of
// warehouse 3. A value that is not an integer is a 400.
Reply scan(const Call &c)
{
    QString code, warehouse;
    if (!boundedCode(c.param("code"), 64, &code) || !boundedCode(c.param("warehouse"), 16, &warehouse))
        return Reply::error(400, BadQuery);
    std::optional<int> stockOf;
    if (!warehouse.isEmpty()) {
        bool ok = false;
        stockOf = warehouse.toInt(&ok);
        if (!ok)
            return Reply::error(400, BadQuery);
    }
    bills::FloorScan s;
    // Result mapping: an Error-kind outcome means the database failed and answers 503. A text
    // equal to the unknown-code message for this exact code answers 404, and any other refusal
    // answers 400.
    if (const Outcome o = bills::floorScan(c.db.db(), code, stockOf, &s); !o) {
        if (o.kind == MessageKind::Error)
            return Reply::error(503, o.text);
        return Reply::error(o.text == bills::texts::ScanUnknown.arg(code) ? 404 : 400, o.text);
    }
    QJsonArray stock;
    for (const bills::FloorStock &st : s.stock)
        stock.append(QJsonObject{{u"warehouse"_s, st.warehouse}, {u"name"_s, st.name}, {u"qty"_s, st.qty.toPlainString()}});
    // "pack" is null when the goods have no pack unit; otherwise it holds the unit and its factor.
    const QJsonValue pack = s.packUnit.isEmpty()
                                ? QJsonValue()
                                : QJsonObject{{u"unit"_s, s.packUnit}, {u"factor"_s, s.packFactor.toPlainString()}};
    return Reply::ok(QJsonObject{{u"goods"_s, goodsJson(s.goods, true)}, {u"pack"_s, pack}, {u"stock"_s, stock}});
}

// In each line, packQty is an empty string when there is no pack unit. "stock" and "book" are left
// out when absent rather than sent as null. A missing partner is sent as null. "message" appears
// only when it is non-empty.
QJsonObject stateJson(const bills::FloorDocState &s)
{
    QJsonArray lines;
    for (const bills::FloorDocLine &l : s.lines) {
        QJsonObject o{{u"goods"_s, l.goods}, {u"name"_s, l.name}, {u"spec"_s, l.spec}, {u"unit"_s, l.unit},
                      {u"qty"_s, l.qty.toPlainString()}, {u"packUnit"_s, l.packUnit},
                      {u"packQty"_s, l.packUnit.isEmpty() ? QString() : l.packQty.toPlainString()}};
        if (l.stock)
            o.insert(u"stock"_s, l.stock->toPlainString());
        if (l.book)
            o.insert(u"book"_s, l.book->toPlainString());
        lines.append(o);
    }
    QJsonObject o{{u"docId"_s, s.docId},
                  {u"kind"_s, s.kind},
                  {u"billCode"_s, s.billCode},
                  {u"audited"_s, s.audited},
                  {u"applied"_s, s.applied},
                  {u"warehouse"_s, QJsonObject{{u"code"_s, s.warehouse.code}, {u"name"_s, s.warehouse.name}}},
                  {u"partner"_s, s.partner ? QJsonValue(QJsonObject{{u"code"_s, s.partner->code}, {u"name"_s, s.partner->name}})
                                           : QJsonValue()},
                  {u"lines"_s, lines},
                  {u"warnings"_s, QJsonArray::fromStringList(s.warnings)}};
    if (!s.message.isEmpty())
        o.insert(u"message"_s, s.message);
    return o;
}

// The FloorResult's own status becomes the HTTP status on failure. The state is serialized only on
// success.
Reply docReply(const bills::FloorResult &r, const bills::FloorDocState &s)
{
    if (!r.ok())
        return Reply::error(int(r.status), r.text);
    return Reply::ok(stateJson(s));
}

// A new FloorDocs is built for each request over the session's connection and its params. Those
// params carry the operator set at login.
bills::FloorDocs docs(const Call &c)
{
    return bills::FloorDocs(c.db.db(), c.db.params());
}

// parseDoc returns an error text; an empty text means the body is valid.
Reply createDoc(const Call &c)
{
    DocRequest in;
    if (const QString e = parseDoc(c.body(), &in); !e.isEmpty())
        return Reply::error(400, e);
    bills::FloorDocState s;
    const auto r = docs(c).create({in.docId, in.kind, in.warehouse, in.partner, in.goodsClass, in.note}, &s);
    return docReply(r, s);
}

Reply addBatch(const Call &c)
{
    BatchRequest in;
    if (const QString e = parseBatch(c.body(), &in); !e.isEmpty())
        return Reply::error(400, e);
    std::vector<bills::FloorScanInput> scans;
    for (const ScanRequest &s : in.scans)
        scans.push_back({s.goods, s.qty, s.unit});
    bills::FloorDocState s;
    // Group 1 of the route pattern is the document id from the path. The batch id comes from the
    // body.
    const auto r = docs(c).applyBatch(normalUuid(c.match(1)), in.batchId, scans, &s);
    return docReply(r, s);
}

Reply docState(const Call &c)
{
    bills::FloorDocState s;
    const auto r = docs(c).state(normalUuid(c.match(1)), &s);
    return docReply(r, s);
}

Reply auditDoc(const Call &c)
{
    bills::FloorDocState s;
    const auto r = docs(c).audit(normalUuid(c.match(1)), &s);
    return docReply(r, s);
}

} // namespace

// The table is built once on first use. Patterns are httplib regular expressions that must match
// the whole path, so "/api/docs/<id>" does not catch ".../batches" or ".../audit". A document id
// is 36 characters of hexadecimal digits and dashes.
const std::vector<Route> &apiRoutes()
{
    static const std::vector<Route> routes{
        {"/api/warehouses", false, warehouses},
        {"/api/partners", false, partners},
        {"/api/classes", false, classes},
        {"/api/goods", false, goods},
        {"/api/goods/scan", false, scan},
        {"/api/docs", true, createDoc},
        {R"(/api/docs/([0-9a-fA-F-]{36})/batches)", true, addBatch},
        {R"(/api/docs/([0-9a-fA-F-]{36}))", false, docState},
        {R"(/api/docs/([0-9a-fA-F-]{36})/audit)", true, auditDoc},
    };
    return routes;
}

} // namespace mx::srv
