/*
 * Generates a demo account set's history by entering bills day by day through the bill service,
 * mirroring their effect in memory so later bills stay consistent. run walks a window of days
 * ending on an anchor date, and day chooses from the day index and random picks which bills to
 * enter. Each bill goes through enter, which draws a code, saves and, unless provisional, audits.
 * Only audited bills update m_stock (quantity per warehouse and goods) and m_open (unpaid purchase
 * and sales totals per code), which outbound, stockTake and settle read to stay within stock and
 * unpaid amounts.
 */
#include "core/admin/demobills.h"

#include "core/data/helpers.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace mx::demo {

using bills::BillDraft;
using bills::BillLine;

DemoBills::DemoBills(Database &db, const SysParams &params, QRandomGenerator &rng, const DemoWorld &world)
    : m_db(db), m_service(db, params), m_rng(rng), m_world(world)
{
    // m_index maps each goods code to its position in world.goods; a duplicate code keeps the last
    // position, since insert replaces.
    for (int i = 0; i < int(world.goods.size()); ++i)
        m_index.insert(world.goods[size_t(i)].code, i);
}

void DemoBills::run(const QDate &anchor, int days)
{
    // Day i falls on anchor - (days - 1) + i, so with days = 90 the first day is anchor - 89 and
    // the last is the anchor itself; the last ten days are flagged late.
    for (int i = 0; i < days; ++i)
        day(anchor.addDays(i - (days - 1)), i, i >= days - 10);
}

void DemoBills::day(const QDate &date, int i, bool late)
{
    const DemoWorld &w = m_world;
    const int nWh = int(w.warehouseIds.size());
    // A bill is left provisional (saved, not audited) when pick(3) gives 0 on late days and
    // pick(30) gives 0 otherwise, so unaudited bills gather near the anchor.
    auto prov = [&] { return late ? pick(3) == 0 : pick(30) == 0; };
    auto who = [&](const QStringList &people) { return people[pick(int(people.size()))]; };
    auto supplier = [&] { return w.suppliers[size_t(pick(int(w.suppliers.size())))]; };
    auto customer = [&] { return w.customers[size_t(pick(int(w.customers.size())))]; };
    // Supplier wh supplies warehouse wh, which needs at least as many suppliers as warehouses;
    // warehouse 0 gets 80 lines and the others 45, each of 20 to 80 units, and none of these bills
    // is provisional.
    if (i == 0) {
        // Opening stock: one large receipt per warehouse, the main one holding most.
        for (int wh = 0; wh < nWh; ++wh)
            stockBill(u"CKJH"_s, date, wh, w.suppliers[size_t(wh)].keyed(), who(w.buyers),
                      inbound(wh == 0 ? 80 : 45, 20, 80, false), false);
        return;
    }
    if (date.dayOfWeek() == Qt::Sunday)
        return;
    // wh is drawn once and serves every periodic bill of the day; each i % n test gives a bill
    // type a fixed cycle, e.g. CKJH on days 1, 5, 9 and so on.
    const int wh = pick(nWh);
    if (i % 4 == 1)
        stockBill(u"CKJH"_s, date, wh, supplier().keyed(), who(w.buyers), inbound(3 + pick(5), 5, 40, false), prov());
    for (int n = 1 + pick(2); n > 0; --n) {
        // When pick(4) gives 0, 1 + pick(nWh - 1) chooses one of the other warehouses, which needs
        // nWh of at least 2.
        const int from = pick(4) ? 0 : 1 + pick(nWh - 1); // most orders ship from the main warehouse
        stockBill(u"SXCH"_s, date, from, customer().keyed(), who(w.sellers), outbound(from, 1 + pick(5), 15, true),
                  prov());
    }
    if (i % 17 == 5)
        stockBill(u"CKTH"_s, date, wh, supplier().keyed(), who(w.buyers), outbound(wh, 1 + pick(2), 5, false), prov());
    if (i % 13 == 7)
        stockBill(u"SXTH"_s, date, wh, customer().keyed(), who(w.sellers), inbound(1 + pick(2), 1, 3, true), prov());
    if (i % 20 == 3)
        stockBill(u"SCRK"_s, date, wh, w.departments[0], who(w.keepers), inbound(2 + pick(3), 10, 50, false), prov());
    if (i % 20 == 9)
        stockBill(u"LRCH"_s, date, wh, w.departments[1], who(w.keepers), outbound(wh, 1 + pick(3), 5, false), prov());
    if (i % 40 == 15)
        stockBill(u"LRTH"_s, date, wh, w.departments[1], who(w.keepers), inbound(1, 1, 2, false), prov());
    if (i % 30 == 4)
        stockBill(u"JHRK"_s, date, wh, supplier().keyed(), who(w.buyers), inbound(1 + pick(3), 5, 20, false), prov());
    if (i % 30 == 11)
        stockBill(u"JHCH"_s, date, wh, customer().keyed(), who(w.sellers), outbound(wh, 1 + pick(3), 6, false), prov());
    if (i % 30 == 19)
        stockBill(u"JCRK"_s, date, wh, customer().keyed(), who(w.sellers), inbound(1 + pick(2), 1, 4, false), prov());
    if (i % 30 == 25)
        stockBill(u"JRHC"_s, date, wh, supplier().keyed(), who(w.buyers), outbound(wh, 1 + pick(2), 4, false), prov());
    if (i % 30 == 8)
        stockBill(u"SPRK"_s, date, wh, {}, who(w.keepers), inbound(1 + pick(3), 1, 10, false), prov());
    if (i % 30 == 14)
        stockBill(u"SPCK"_s, date, wh, {}, who(w.keepers), outbound(wh, 1 + pick(3), 3, false), prov());
    if (i % 15 == 10) {
        // to is never wh: with nWh = 3 and wh = 2, pick giving 0 or 1 yields to = 0 or 1. Goods
        // leave wh (passed as outWarehouse) and arrive at to.
        const int to = (wh + 1 + pick(nWh - 1)) % nWh;
        stockBill(u"CKDB"_s, date, to, {}, who(w.keepers), outbound(wh, 2 + pick(4), 20, false), prov(), wh);
    }
    if (i % 45 == 40)
        stockTake(date, wh, prov());
    if (i % 3 == 2)
        settle(u"SXSK"_s, date, customer(), prov());
    if (i % 10 == 9)
        settle(u"JHFK"_s, date, supplier(), prov());
    if (i % 30 == 28)
        fees(u"SRDJ"_s, date, w.incomeFees, 200, 3000, prov());
    if (i % 30 == 1)
        fees(u"ZCDJ"_s, date, {w.expenseFees[0], w.expenseFees[1], w.expenseFees[2]}, 2000, 30000, prov());
    if (i % 30 == 16)
        fees(u"ZCDJ"_s, date, {w.expenseFees[3], w.expenseFees[4]}, 100, 2500, prov());
}

// Throws DbError at the first failure (unknown type, no code, save or audit refused), which
// propagates out of run; m_bills counts saved bills, m_audited audited ones.
QString DemoBills::enter(const QString &typeCode, BillDraft &draft, bool provisional)
{
    const bills::BillType *t = bills::findBillType(typeCode);
    if (!t)
        throw DbError(u"unknown bill type "_s + typeCode);
    // The code shown before the first save; the save draws the one it stores.
    QString error;
    draft.BillCode = m_service.newCode(*t, &error);
    if (draft.BillCode.isEmpty())
        throw DbError(error);
    Outcome o = m_service.saveNew(*t, draft);
    if (!o)
        throw DbError(t->name + u"："_s + o.text);
    ++m_bills;
    if (!provisional) {
        o = m_service.audit(*t, draft.BillCode);
        if (!o)
            throw DbError(t->name + u" "_s + draft.BillCode + u"："_s + o.text);
        ++m_audited;
    }
    return draft.BillCode;
}

BillLine DemoBills::line(int goods, Money qty, bool salePrice) const
{
    const DemoGoods &g = m_world.goods[size_t(goods)];
    BillLine l;
    l.SpCode = g.code;
    l.SpName = g.name;
    l.SpKg = g.kg;
    l.SpDw = g.dw;
    // Sales lines use the goods' outPrice, others its price; the amount is qty times price as
    // Money, stored as plain strings like the other fields.
    const Money price = salePrice ? g.outPrice : g.price;
    l.SpQty = qty.toPlainString();
    l.SpPrice = price.toPlainString();
    l.SpMoney = (qty * price).toPlainString();
    return l;
}

DemoBills::Lines DemoBills::inbound(int lines, int qtyLo, int qtyHi, bool salePrice)
{
    std::vector<int> chosen;
    const auto &traded = m_world.traded;
    // Draws distinct goods from the traded list until there are `lines` of them, capped at the
    // list's size so the loop can end; quantities run from qtyLo to qtyHi inclusive.
    while (int(chosen.size()) < std::min(lines, int(traded.size()))) {
        const int g = traded[size_t(pick(int(traded.size())))];
        if (std::find(chosen.begin(), chosen.end(), g) == chosen.end())
            chosen.push_back(g);
    }
    Lines out;
    for (int g : chosen)
        out.push_back(line(g, Money::fromInt(qtyLo + pick(qtyHi - qtyLo + 1)), salePrice));
    return out;
}

DemoBills::Lines DemoBills::outbound(int warehouse, int lines, int qtyHi, bool salePrice)
{
    std::vector<std::pair<int, Money>> held;
    // Only goods with at least one whole unit here qualify, each at most once, with quantity 1 to
    // min(whole units, qtyHi): 2.5 held and qtyHi 15 give whole = 2 and a quantity of 1 or 2.
    for (const auto &[key, qty] : m_stock)
        if (key.first == warehouse && qty >= Money::fromInt(1))
            held.push_back({key.second, qty});
    Lines out;
    for (int n = 0; n < lines && !held.empty(); ++n) {
        const size_t at = size_t(pick(int(held.size())));
        const qint64 whole = held[at].second.units() / Money::Scale;
        out.push_back(line(held[at].first, Money::fromInt(1 + pick(int(std::min<qint64>(whole, qtyHi)))), salePrice));
        held.erase(held.begin() + qint64(at));
    }
    return out;
}

void DemoBills::stockBill(const QString &typeCode, const QDate &date, int warehouse, const QString &partner,
                          const QString &person, Lines lines, bool provisional, int outWarehouse)
{
    // An empty line list enters nothing, e.g. an outbound bill from a warehouse without stock.
    if (lines.empty())
        return;
    const bills::BillType *t = bills::findBillType(typeCode);
    BillDraft d;
    d.dDate = date;
    d.person = person;
    d.partner = partner;
    d.warehouse = m_world.warehouse(warehouse);
    if (outWarehouse >= 0)
        d.outWarehouse = m_world.warehouse(outWarehouse);
    // Contact details come from the supplier or customer with the same keyed form; with several
    // matches the last one wins.
    for (const auto *list : {&m_world.suppliers, &m_world.customers})
        for (const auto &p : *list)
            if (p.keyed() == partner) {
                d.partnerAddr = p.addr;
                d.partnerPhone = p.phone;
                d.partnerMan = p.man;
            }
    d.lines = std::move(lines);
    const QString code = enter(typeCode, d, provisional);
    // Provisional bills leave stock and open amounts untouched, since they were never audited.
    if (provisional)
        return;
    Money total;
    for (const auto &l : d.lines) {
        Money qty, amount;
        Money::parse(l.SpQty, &qty);
        Money::parse(l.SpMoney, &amount);
        total += amount;
        const int g = goodsIndex(l.SpCode);
        // A transfer moves qty from outWarehouse to warehouse; other bills add or subtract by the
        // type's stockSign.
        if (outWarehouse >= 0) {
            m_stock[{outWarehouse, g}] -= qty;
            m_stock[{warehouse, g}] += qty;
        } else {
            m_stock[{warehouse, g}] += t->stockSign > 0 ? qty : -qty;
        }
    }
    // Only purchase receipts and sales deliveries become open amounts to settle, keyed by bill
    // code, with the partner code taken as the keyed text before ")".
    if (typeCode == u"CKJH"_s || typeCode == u"SXCH"_s)
        m_open[code] = {TextBefore(partner, u")"_s).trimmed(), total, {}};
}

void DemoBills::stockTake(const QDate &date, int warehouse, bool provisional)
{
    Lines lines;
    // outbound with qtyHi 1 only picks up to four held goods, whose quantity and prices are
    // replaced. counted is book plus -2 to +2, clamped at zero: book 7 and pick 0 give counted 5
    // and a difference of -2.
    for (const auto &l : outbound(warehouse, 4, 1, false)) {
        const int g = goodsIndex(l.SpCode);
        const Money book = m_stock[{warehouse, g}];
        Money counted = book + Money::fromInt(pick(5) - 2);
        if (counted < Money())
            counted = Money();
        BillLine t = l;
        t.SpQty = (counted - book).toPlainString(); // the difference the grid shows
        t.SpPrice.clear();
        t.SpMoney.clear();
        t.SpSysQty = book.toPlainString();
        t.SpPDQty = counted.toPlainString();
        lines.push_back(t);
    }
    if (lines.empty())
        return;
    BillDraft d;
    d.dDate = date;
    d.person = m_world.keepers.first();
    d.warehouse = m_world.warehouse(warehouse);
    d.note = u"季度盘点"_s;
    d.lines = lines;
    enter(u"KCPD"_s, d, provisional);
    if (provisional)
        return;
    // Adding counted - book sets the book stock to the counted quantity.
    for (const auto &l : lines) {
        Money counted, book;
        Money::parse(l.SpPDQty, &counted);
        Money::parse(l.SpSysQty, &book);
        m_stock[{warehouse, goodsIndex(l.SpCode)}] += counted - book;
    }
}

void DemoBills::settle(const QString &typeCode, const QDate &date, const DemoPartner &partner, bool provisional)
{
    const bills::BillType *t = bills::findBillType(typeCode);
    const bills::SettledKind &kind = t->settles.front(); // the delivery or the receipt, never a return
    BillDraft d;
    d.dDate = date;
    d.person = m_world.accountants.first();
    d.partner = partner.keyed();
    // Some customers pay cash; suppliers are paid from the bank.
    d.bank = m_world.banks[typeCode == u"SXSK"_s && pick(3) == 0 ? 1 : 0];
    std::vector<std::pair<QString, Money>> taken;
    // Takes this partner's unpaid bills whose code starts with the kind's letters, at most six per
    // settlement bill.
    for (auto &[code, open] : m_open) {
        if (open.partner != partner.code || !code.startsWith(kind.letters) || open.settled >= open.total)
            continue;
        const Money rest = open.total - open.settled;
        // Now and then a bill is paid in two parts.
        const Money pay = pick(4) ? rest : Money::fromInt(rest.units() / Money::Scale / 2);
        if (pay <= Money())
            continue;
        bills::SettleLine l;
        l.BusBillCode = code;
        l.BillType = kind.text;
        l.BillMoney = open.total.toPlainString();
        l.GetedMoney = open.settled.toPlainString();
        l.NotGetMoney = rest.toPlainString();
        l.ThisGet = pay.toPlainString();
        d.settleLines.push_back(l);
        taken.push_back({code, pay});
        if (d.settleLines.size() == 6)
            break;
    }
    if (d.settleLines.empty())
        return;
    enter(typeCode, d, provisional);
    // settled grows only for audited settlements, so a later settle still sees bills covered by a
    // provisional one as unpaid.
    if (!provisional)
        for (const auto &[code, pay] : taken)
            m_open[code].settled += pay;
}

void DemoBills::fees(const QString &typeCode, const QDate &date, const QStringList &items, int lo, int hi,
                     bool provisional)
{
    BillDraft d;
    d.dDate = date;
    d.person = m_world.accountants.last();
    d.bank = m_world.banks[0];
    for (const auto &item : items) {
        // With more than two items, each one after the first is dropped when pick(3) gives 0, so
        // the first is always kept; amounts are whole units from lo to hi inclusive.
        if (items.size() > 2 && !d.feeLines.empty() && pick(3) == 0)
            continue;
        bills::FeeLine l;
        l.FeeName = item;
        l.FeeMoney = Money::fromInt(lo + pick(hi - lo + 1)).toPlainString();
        d.feeLines.push_back(l);
    }
    enter(typeCode, d, provisional);
}

} // namespace mx::demo
