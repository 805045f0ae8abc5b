/*
 * Keeps the packing units of goods in SpPack: each unit belongs to a goods code, has a factor
 * giving how many base units one pack holds, and has an optional bar code and prices. savePack and
 * deletePack do their checks and their write inside one transaction. They refuse any change that
 * bill lines still depend on, found through billUsingPack across every lines table that has a
 * packing-unit column. The remaining functions convert and show quantities: packs to base units, a
 * base quantity split into whole packs and a rest, and an SQL subquery that fetches a factor.
 */
#include "core/masterdata/packs.h"

#include "core/data/entrynumber.h"
#include "core/data/schema.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace mx::masterdata {

namespace {

// packFrom reads these columns by index, so their order here and there must change together.
const QString Columns = u"ID, SpCode, PackDw, PackRate, PackSN, PackPrice, PackOutPrice"_s;

// Text values are trimmed so that they compare equal to trimmed input. A NULL price leaves Pack's
// default in place.
Pack packFrom(const QSqlQuery &q)
{
    Pack p;
    p.ID = q.value(0).toInt();
    p.SpCode = q.value(1).toString().trimmed();
    p.PackDw = q.value(2).toString().trimmed();
    p.PackRate = Money::fromVariant(q.value(3));
    p.PackSN = q.value(4).toString().trimmed();
    if (!q.value(5).isNull())
        p.PackPrice = Money::fromVariant(q.value(5));
    if (!q.value(6).isNull())
        p.PackOutPrice = Money::fromVariant(q.value(6));
    return p;
}

// The goods lines tables that keep a packing unit.
const QStringList &packLineTables()
{
    // Built once on the first call and then reused: every account-set table whose name ends in _2
    // and that has the pack-unit column.
    static const QStringList v = [] {
        QStringList out;
        for (const schema::Table &t : schema::accountSetTables())
            if (t.name.endsWith(u"_2"_s) && t.column(schema::PackUnitColumn))
                out << t.name;
        return out;
    }();
    return v;
}

// An optional price: empty is none, anything else an entry number.
Outcome readPrice(const QString &text, const QString &label, const QString &field, QVariant *out)
{
    // An empty price becomes a null variant and is stored as NULL.
    if (text.isEmpty()) {
        *out = QVariant();
        return Outcome::success();
    }
    Money m;
    if (const EntryFault f = readEntryNumber(text, &m); f != EntryFault::None)
        return Outcome::warning(entryFaultText(label, f), field);
    *out = m.toVariant();
    return Outcome::success();
}

// Who holds bar code `sn` besides pack `ownId`: a refusal naming the holder, or success.
Outcome barcodeFree(Database &db, const QString &sn, int ownId)
{
    // A goods record's own bar code always blocks the pack's code. Among packs, the pack being
    // edited is excluded, so it can keep its own code; a new pack passes ID 0.
    QSqlQuery g = db.exec(u"SELECT SpCode, SpName FROM ZlSpInfo WHERE SpSN = :sn ORDER BY SpCode"_s, {{u":sn"_s, sn}});
    if (Database::next(g))
        return Outcome::warning(texts::PackBarcodeOfGoods.arg(sn, g.value(0).toString().trimmed(),
                                                             g.value(1).toString().trimmed()),
                                u"edtPackSN"_s);
    QSqlQuery p = db.exec(u"SELECT SpCode, PackDw FROM SpPack WHERE PackSN = :sn AND ID <> :id"_s,
                          {{u":sn"_s, sn}, {u":id"_s, ownId}});
    if (Database::next(p))
        return Outcome::warning(
            texts::PackBarcodeOfPack.arg(sn, p.value(0).toString().trimmed(), p.value(1).toString().trimmed()),
            u"edtPackSN"_s);
    return Outcome::success();
}

QString plain(Money m)
{
    return m.toPlainString();
}

} // namespace

QList<Pack> packsOf(Database &db, const QString &spCode)
{
    // The trimmed code serves both the query and the lookup, because packsOfGoods keys its result
    // by the trimmed SpCode that packFrom reads.
    return packsOfGoods(db, {spCode.trimmed()}).value(spCode.trimmed());
}

QHash<QString, QList<Pack>> packsOfGoods(Database &db, const QStringList &spCodes)
{
    QHash<QString, QList<Pack>> out;
    // An empty list returns at once, because an IN () with no entries is not valid SQL.
    if (spCodes.isEmpty())
        return out;
    QStringList names;
    QVariantMap params;
    // Each code gets its own bound name (:c0, :c1, …), so no code text is spliced into the
    // statement.
    for (qsizetype i = 0; i < spCodes.size(); ++i) {
        names << u":c"_s + QString::number(i);
        params.insert(names.last(), spCodes[i].trimmed());
    }
    QSqlQuery q = db.exec(u"SELECT "_s + Columns + u" FROM SpPack WHERE SpCode IN ("_s + names.join(u", "_s)
                              + u") ORDER BY SpCode, PackRate, PackDw"_s,
                          params);
    while (Database::next(q)) {
        const Pack p = packFrom(q);
        out[p.SpCode] << p;
    }
    return out;
}

QString billUsingPack(Database &db, const QString &spCode, const QString &packDw)
{
    QStringList branches;
    for (const QString &t : packLineTables())
        branches << u"SELECT BillCode FROM "_s + t + u" WHERE SpCode = :c AND PackDw = :dw"_s;
    // Only whether any line uses the unit matters, plus one bill to name, hence LIMIT 1. The
    // result is the empty text when no line uses it.
    QSqlQuery q = db.exec(u"SELECT BillCode FROM ("_s + branches.join(u" UNION ALL "_s) + u") u LIMIT 1"_s,
                          {{u":c"_s, spCode}, {u":dw"_s, packDw}});
    return Database::next(q) ? q.value(0).toString().trimmed() : QString();
}

Outcome savePack(Database &db, const PackInput &raw, int *id)
{
    PackInput in = raw;
    for (QString *s : {&in.SpCode, &in.PackDw, &in.PackRate, &in.PackSN, &in.PackPrice, &in.PackOutPrice})
        *s = s->trimmed();
    if (in.PackDw.isEmpty())
        return Outcome::warning(texts::PackUnitMissing, u"edtPackDw"_s);
    if (in.PackDw.size() > 50)
        return Outcome::warning(u"包装单位不能超过50个字符，请重新输入。"_s, u"edtPackDw"_s);
    if (in.PackSN.size() > 50)
        return Outcome::warning(u"包装条码不能超过50个字符，请重新输入。"_s, u"edtPackSN"_s);
    try {
        // All checks and the write share one transaction, which is committed only at the end; each
        // early return leaves before the commit.
        Transaction tx(db);
        QSqlQuery g = db.exec(u"SELECT SpDw FROM ZlSpInfo WHERE SpCode = :c"_s, {{u":c"_s, in.SpCode}});
        if (!Database::next(g))
            return Outcome::warning(texts::PackGoodsMissing.arg(in.SpCode));
        const QString baseDw = g.value(0).toString().trimmed();
        if (in.PackDw == baseDw)
            return Outcome::warning(texts::PackUnitIsBase.arg(baseDw), u"edtPackDw"_s);
        Money rate;
        // The factor must read as an entry number and be above zero, so "0" or "-2" is refused.
        // The message names the base unit, or 基本单位 when the goods record has none.
        if (readEntryNumber(in.PackRate, &rate) != EntryFault::None || rate <= Money())
            return Outcome::warning(texts::PackRateBad.arg(in.PackDw, baseDw.isEmpty() ? u"基本单位"_s : baseDw),
                                    u"edtPackRate"_s);
        QVariant price, outPrice;
        if (Outcome o = readPrice(in.PackPrice, u"包装入库价"_s, u"edtPackPrice"_s, &price); !o)
            return o;
        if (Outcome o = readPrice(in.PackOutPrice, u"包装出库价"_s, u"edtPackOutPrice"_s, &outPrice); !o)
            return o;
        // A unit name must be unique per goods record. Excluding the pack's own ID lets an edit
        // keep its unit.
        QSqlQuery same = db.exec(u"SELECT ID FROM SpPack WHERE SpCode = :c AND PackDw = :dw AND ID <> :id"_s,
                                 {{u":c"_s, in.SpCode}, {u":dw"_s, in.PackDw}, {u":id"_s, in.ID}});
        if (Database::next(same))
            return Outcome::warning(texts::PackUnitTaken.arg(in.PackDw), u"edtPackDw"_s);
        if (!in.PackSN.isEmpty())
            if (Outcome o = barcodeFree(db, in.PackSN, in.ID); !o)
                return o;
        QVariantMap p{{u":c"_s, in.SpCode},
                      {u":dw"_s, in.PackDw},
                      {u":rate"_s, rate.toVariant()},
                      {u":sn"_s, in.PackSN.isEmpty() ? QVariant() : QVariant(in.PackSN)},
                      {u":price"_s, price},
                      {u":out"_s, outPrice}};
        int stored = in.ID;
        if (in.ID == 0) {
            db.exec(u"INSERT INTO SpPack (SpCode, PackDw, PackRate, PackSN, PackPrice, PackOutPrice) "
                    u"VALUES (:c, :dw, :rate, :sn, :price, :out)"_s,
                    p);
            // The new row is found again by code and unit; the uniqueness check above makes that
            // pair unique.
            stored = db.scalar(u"SELECT ID FROM SpPack WHERE SpCode = :c AND PackDw = :dw"_s,
                               {{u":c"_s, in.SpCode}, {u":dw"_s, in.PackDw}})
                         .toInt();
        } else {
            QSqlQuery old = db.exec(u"SELECT PackDw, PackRate FROM SpPack WHERE ID = :id AND SpCode = :c"_s,
                                    {{u":id"_s, in.ID}, {u":c"_s, in.SpCode}});
            if (!Database::next(old))
                return Outcome::warning(texts::PackMissing);
            const QString oldDw = old.value(0).toString().trimmed();
            // A pack used in bills may change neither its unit nor its factor. The focus goes to
            // the unit box when the unit changed, otherwise to the factor box.
            if (oldDw != in.PackDw || Money::fromVariant(old.value(1)) != rate)
                if (const QString bill = billUsingPack(db, in.SpCode, oldDw); !bill.isEmpty())
                    return Outcome::warning(texts::PackInUseChange.arg(oldDw, bill),
                                            oldDw != in.PackDw ? u"edtPackDw"_s : u"edtPackRate"_s);
            p.insert(u":id"_s, in.ID);
            QSqlQuery u = db.exec(u"UPDATE SpPack SET PackDw = :dw, PackRate = :rate, PackSN = :sn, PackPrice = :price, "
                                  u"PackOutPrice = :out WHERE ID = :id AND SpCode = :c"_s,
                                  p);
            // The UPDATE matches on both ID and code, so a pack that was deleted meanwhile, or
            // that belongs to another goods record, changes no row and is reported as missing.
            if (Database::affected(u) != 1)
                return Outcome::warning(texts::PackMissing);
        }
        tx.commit();
        // The ID is handed out only after the commit has succeeded.
        if (id)
            *id = stored;
    } catch (const DbError &e) {
        return Outcome::error(u"保存失败，错误信息："_s + e.message());
    }
    return Outcome::success();
}

Outcome deletePack(Database &db, int id)
{
    try {
        Transaction tx(db);
        // No bill may store a line in the unit between the check and the delete.
        if (const QString lock = db.dialect().lockAgainstWriters(packLineTables()); !lock.isEmpty())
            db.exec(lock);
        QSqlQuery q = db.exec(u"SELECT SpCode, PackDw FROM SpPack WHERE ID = :id"_s, {{u":id"_s, id}});
        if (!Database::next(q))
            return Outcome::warning(texts::PackMissing);
        const QString spCode = q.value(0).toString().trimmed(), packDw = q.value(1).toString().trimmed();
        if (const QString bill = billUsingPack(db, spCode, packDw); !bill.isEmpty())
            return Outcome::warning(texts::PackInUseDelete.arg(packDw, bill));
        db.exec(u"DELETE FROM SpPack WHERE ID = :id"_s, {{u":id"_s, id}});
        tx.commit();
    } catch (const DbError &e) {
        return Outcome::error(u"删除失败，错误信息："_s + e.message());
    }
    return Outcome::success();
}

bool packByBarcode(Database &db, const QString &barcode, Pack *out)
{
    const QString sn = barcode.trimmed();
    // An empty bar code never matches, so packs that have no bar code can't be found through it.
    if (sn.isEmpty())
        return false;
    QSqlQuery q = db.exec(u"SELECT "_s + Columns + u" FROM SpPack WHERE PackSN = :sn"_s, {{u":sn"_s, sn}});
    if (!Database::next(q))
        return false;
    *out = packFrom(q);
    return true;
}

QString packQuantityText(Money packCount, const QString &packDw, Money qty, const QString &baseDw,
                         const QString &countFormat)
{
    // countFormat is used only when its text parses back to exactly the same value. A format that
    // rounds 1.255 to 1.26 falls back to plain text, so no part of a quantity is hidden.
    auto shown = [&](Money m) {
        if (countFormat.isEmpty())
            return plain(m);
        const QString s = m.format(countFormat);
        Money back;
        return Money::parse(s, &back) && back == m ? s : plain(m);
    };
    // Without a unit, only the base quantity is shown. With one, packCount 3, unit 箱, qty 36 and
    // base unit 个 give "3箱(36个)".
    if (packDw.trimmed().isEmpty())
        return shown(qty);
    return shown(packCount) + packDw.trimmed() + u'(' + shown(qty) + baseDw.trimmed() + u')';
}

QString packsAndRest(Money qty, Money rate, const QString &packDw, const QString &baseDw)
{
    // A factor of zero or less gives the empty text, which avoids dividing by zero.
    if (rate <= Money())
        return {};
    const bool negative = qty < Money();
    // Works on the absolute value and adds the sign once. For qty -25, factor 12, 箱 and 个: whole
    // is 25, packs is 2, rest is 1, so the result is "-2箱1个". For qty 24 it is "2箱", and for qty 5
    // it is "5个".
    const Money whole = Money::fromUnits(qty.units() < 0 ? -qty.units() : qty.units());
    // Whole packs: the integer quotient of the two scaled values.
    const std::int64_t packs = whole.units() / rate.units();
    const Money rest = whole - rate * Money::fromInt(packs);
    QString out = negative && !whole.isZero() ? u"-"_s : QString();
    if (packs > 0)
        out += QString::number(packs) + packDw;
    if (!rest.isZero() || packs == 0)
        out += rest.toPlainString() + baseDw;
    return out;
}

QString packRateSql(const QString &codeColumn, const QString &unitParam)
{
    // A scalar subquery for embedding in a SELECT. codeColumn and unitParam are spliced in as
    // given, so callers pass a column expression and a parameter name.
    return u"(SELECT k.PackRate FROM SpPack k WHERE k.SpCode = "_s + codeColumn + u" AND k.PackDw = "_s + unitParam
           + u")"_s;
}

QString packShown(Money qty, const QVariant &rate, const QString &packDw, const QString &baseDw)
{
    // With no factor, null or invalid (as when the subquery finds no such unit), the text is
    // empty.
    if (rate.isNull() || !rate.isValid())
        return {};
    return packsAndRest(qty, Money::fromVariant(rate), packDw.trimmed(), baseDw.trimmed());
}

// Converts packs to base units: 3 packs at 24 with factor 12 give qty 36 and price 2. A DbError
// from the Money arithmetic, or a result beyond the input limit, returns false.
bool packToBase(Money count, Money packPrice, Money rate, Money *qty, Money *price)
{
    try {
        *qty = count * rate;
        *price = packPrice / rate;
    } catch (const DbError &) {
        return false;
    }
    return qty->withinInputLimit() && price->withinInputLimit();
}

} // namespace mx::masterdata
