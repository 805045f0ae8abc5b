/*
 * Turns stock below its lower limit into purchase drafts. reorderLines reads the qualifying
 * StockInfo rows with their goods and warehouse, then fills each line's price, supplier and
 * lastPurchase from the latest audited CKJH line of the goods. createReorderBills groups those
 * lines by warehouse, picks one supplier per warehouse and saves one CKJH draft per warehouse
 * through BillService, all inside a single transaction that is opened only after every line has
 * been read.
 */
#include "core/reports/reorder.h"

#include "core/bills/billservice.h"

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace mx::reports {

namespace {

// Goods whose SpState equals this text are not reordered; a NULL state counts as in use through
// the COALESCE in the query.
const QString Stopped = u"停用"_s;

// The latest audited purchase line of the goods: price, supplier and when.
void lastPurchase(Database &db, ReorderLine &l)
{
    // Newest first by date, then bill code, then line SH, so LIMIT 1 picks a single line even when
    // one bill holds the goods twice or two bills share a date.
    QSqlQuery q =
        db.exec(u"SELECT l.SpPrice, h.UnitCode, h.dDate, h.BillCode FROM CKJH_2 l "
                u"INNER JOIN CKJH h ON h.BillCode = l.BillCode "
                u"WHERE l.SpCode = :c AND h.IsSH = "_s
                    + db.dialect().boolLiteral(true) + u" ORDER BY h.dDate DESC, h.BillCode DESC, l.SH DESC LIMIT 1"_s,
                {{u":c"_s, l.SpCode}});
    // Without an audited purchase the line keeps the ZlSpInfo price read by reorderLines, and an
    // empty supplier and lastPurchase.
    if (!Database::next(q))
        return;
    l.price = Money::fromVariant(q.value(0));
    l.supplier = q.value(1).toString().trimmed();
    // The date text in "yyyy-MM-dd hh:mm:ss" form comes first, so comparing two of these strings
    // as text orders purchases by date, then by bill code; an empty string sorts before any
    // purchase.
    l.lastPurchase = dateTimeFromSql(q.value(2)).toString(u"yyyy-MM-dd hh:mm:ss"_s) + u' ' + q.value(3).toString();
}

struct Supplier {
    QString code, name, addr, phone, man;
};

Supplier supplierOf(Database &db, const QString &code)
{
    Supplier s{code, {}, {}, {}, {}};
    QSqlQuery q =
        db.exec(u"SELECT CusName, CusAddr, CusPhone, CusMan FROM ZlCustom WHERE CusCode = :c"_s, {{u":c"_s, code}});
    if (Database::next(q)) {
        s.name = q.value(0).toString().trimmed();
        s.addr = q.value(1).toString().trimmed();
        s.phone = q.value(2).toString().trimmed();
        s.man = q.value(3).toString().trimmed();
    }
    return s;
}

} // namespace

std::vector<ReorderLine> reorderLines(Database &db)
{
    // SpLow 0 means no limit, so those goods are skipped; the inner joins drop stock rows whose
    // goods or warehouse no longer exist.
    QSqlQuery q = db.exec(u"SELECT b.StockID, c.CKName, b.SpCode, a.SpName, a.SpKg, a.SpDw, a.SpLow, a.SpHi, "
                          u"b.SpCount, a.SpPrice FROM StockInfo b "
                          u"INNER JOIN ZlSpInfo a ON a.SpCode = b.SpCode "
                          u"INNER JOIN ZlCKInfo c ON c.ID = b.StockID "
                          u"WHERE a.SpLow <> 0 AND b.SpCount < a.SpLow AND COALESCE(a.SpState, '') <> :stopped "
                          u"ORDER BY b.StockID, b.SpCode"_s,
                          {{u":stopped"_s, Stopped}});
    std::vector<ReorderLine> out;
    while (Database::next(q)) {
        ReorderLine l;
        l.stockId = q.value(0).toInt();
        l.CKName = q.value(1).toString().trimmed();
        l.SpCode = q.value(2).toString().trimmed();
        l.SpName = q.value(3).toString().trimmed();
        l.SpKg = q.value(4).toString().trimmed();
        l.SpDw = q.value(5).toString().trimmed();
        const double low = q.value(6).toDouble(), high = q.value(7).toDouble();
        l.count = Money::fromVariant(q.value(8));
        // Example: SpLow 10, SpHi 50 and 4 in stock give 46; with SpHi 0 the target is the lower
        // limit 10 and the quantity is 6.
        l.qty = Money::fromDouble(std::max(low, high)) - l.count;
        l.price = Money::fromVariant(q.value(9));
        out.push_back(std::move(l));
    }
    for (auto &l : out)
        lastPurchase(db, l);
    return out;
}

Outcome createReorderBills(Database &db, const SysParams &params, QStringList *codes)
{
    const bills::BillType &type = *bills::findBillType(u"CKJH"_s);
    bills::BillService service(db, params);
    QStringList saved;
    try {
        const std::vector<ReorderLine> lines = reorderLines(db);
        if (lines.empty())
            return Outcome::warning(u"没有库存低于下限的商品，不需要生成采购单。"_s);
        // std::map keeps warehouses in ascending stockId, so bills are saved and their codes
        // listed in that order; goods inside a warehouse keep the query's order.
        std::map<int, std::vector<const ReorderLine *>> byWarehouse;
        for (const auto &l : lines)
            byWarehouse[l.stockId].push_back(&l);
        // A warehouse whose goods were never bought takes the latest supplier of all.
        const QString anySupplier =
            db.scalar(u"SELECT UnitCode FROM CKJH WHERE IsSH = "_s + db.dialect().boolLiteral(true)
                      + u" ORDER BY dDate DESC, BillCode DESC LIMIT 1"_s)
                .toString()
                .trimmed();

        Transaction tx(db);
        for (const auto &[stockId, goods] : byWarehouse) {
            // max_element returns the first of equal maxima, so when no goods of the warehouse
            // were ever bought it returns the first goods, whose supplier is empty, and
            // anySupplier is used instead.
            const auto latest = std::max_element(goods.begin(), goods.end(), [](const auto *a, const auto *b) {
                return a->lastPurchase < b->lastPurchase;
            });
            const QString code = (*latest)->supplier.isEmpty() ? anySupplier : (*latest)->supplier;
            // Returning here after earlier warehouses were saved leaves the transaction
            // uncommitted, so their bills are dropped as well.
            if (code.isEmpty())
                return Outcome::warning(u"没有已审核的采购入库单，无法确定供应商，请手工录入采购单。"_s);
            const Supplier s = supplierOf(db, code);
            bills::BillDraft d;
            QString error;
            d.BillCode = service.newCode(type, &error); // shown before a save; the save draws its own
            if (d.BillCode.isEmpty())
                return Outcome::error(error);
            d.person = params.CurUserName;
            // Partner and warehouse are both written as code, ')' and name.
            d.partner = s.code + u')' + s.name;
            d.partnerAddr = s.addr;
            d.partnerPhone = s.phone;
            d.partnerMan = s.man;
            d.warehouse = QString::number(stockId) + u')' + goods.front()->CKName;
            d.note = u"库存警报补货"_s;
            for (const auto *g : goods) {
                bills::BillLine l;
                l.SpCode = g->SpCode;
                l.SpName = g->SpName;
                l.SpKg = g->SpKg;
                l.SpDw = g->SpDw;
                l.SpQty = g->qty.toPlainString();
                l.SpPrice = g->price.toPlainString();
                // Example: 46 at a price of 2.50 gives a line amount of 115.
                l.SpMoney = (g->qty * g->price).toPlainString();
                d.lines.push_back(l);
            }
            const Outcome o = service.saveNew(type, d);
            if (!o)
                return o; // nothing is kept: the transaction rolls back
            saved << d.BillCode;
        }
        tx.commit();
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    // Filled only after the commit; every warning or error path above leaves codes untouched.
    if (codes)
        *codes = saved;
    return Outcome::info(
        u"已生成 %1 张采购入库单草稿：%2。请核对后保存并审核。"_s.arg(saved.size()).arg(saved.join(u"、"_s)));
}

} // namespace mx::reports
