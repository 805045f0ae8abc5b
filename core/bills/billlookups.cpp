/*
 * Looks up what bill entry needs from the registers: the goods for a typed code or a scanned
 * barcode, the default price of a new line, a partner's contact details, and the key-and-name
 * lists of warehouses, departments, banks and fees. Every goods query selects GoodsColumns and
 * goodsFrom reads the row back by position, so the two must stay in step. The Outcome-returning
 * lookups turn a DbError into an error outcome and write their out value only on success. The list
 * builders and partnerDetails catch nothing, so a database error reaches their caller.
 */
#include "core/bills/billlookups.h"

#include "core/masterdata/packs.h"

#include "core/data/helpers.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace mx::bills {

namespace {

// goodsFrom reads these by position, 0 to 8, so a column added or moved here must be read at the
// same index there.
const QString GoodsColumns = u"SpCode, SpName, SpKg, SpDw, SpNote, SpSN, SpState, SpPrice, SpOutPrice"_s;

// Text fields are trimmed and the two prices are converted with Money::fromVariant; the pack
// fields stay empty, and only goodsForScan fills them.
GoodsForLine goodsFrom(const QSqlQuery &q)
{
    GoodsForLine g;
    g.SpCode = q.value(0).toString().trimmed();
    g.SpName = q.value(1).toString().trimmed();
    g.SpKg = q.value(2).toString().trimmed();
    g.SpDw = q.value(3).toString().trimmed();
    g.SpNote = q.value(4).toString().trimmed();
    g.SpSN = q.value(5).toString().trimmed();
    g.SpState = q.value(6).toString().trimmed();
    g.SpPrice = Money::fromVariant(q.value(7));
    g.SpOutPrice = Money::fromVariant(q.value(8));
    return g;
}

// Only this exact trimmed state text counts as stopped; any other state, empty included, lets the
// goods be entered.
bool stopped(const GoodsForLine &g)
{
    return g.SpState == u"停用"_s;
}

// The statement must select an integer key first and a name second; each row becomes
// DisplayText(key, trimmed name), the form the bill header later splits again at ')'.
QStringList keyedItems(Database &db, const QString &sql)
{
    QStringList items;
    QSqlQuery q = db.exec(sql);
    while (Database::next(q))
        items << DisplayText(q.value(0).toInt(), q.value(1).toString().trimmed());
    return items;
}

} // namespace

// The family is trimmed and upper-cased first, so " jh" counts as "JH". Inbound families take
// SpPrice and outbound ones SpOutPrice. Example: a "CK" line for a pack of rate 12 with no own
// sale price and SpOutPrice 2.50 gives 30.00; the same pack with an own sale price of 28 gives 28.
bool defaultLinePrice(const GoodsForLine &goods, const QString &lineFamily, Money *price)
{
    const QString f = lineFamily.trimmed().toUpper();
    const bool in = f == u"JH"_s || f == u"TH"_s || f == u"RK"_s || f == u"DB"_s;
    if (!in && f != u"SX"_s && f != u"ST"_s && f != u"CK"_s)
        return false;
    const Money base = in ? goods.SpPrice : goods.SpOutPrice;
    if (goods.PackDw.isEmpty()) {
        *price = base;
        return true;
    }
    // A pack's own price, else its content at the base price.
    if (const std::optional<Money> own = in ? goods.PackPrice : goods.PackOutPrice) {
        *price = *own;
        return true;
    }
    // Money multiplication throws DbError when the product cannot be held; the assignment then
    // never happens, so *price keeps its old value and the caller gets false.
    try {
        *price = base * goods.PackRate;
    } catch (const DbError &) {
        return false;
    }
    return true;
}

// Matches SpCode exactly after trimming and ignores the stopped state, unlike goodsForScan; *out
// is written only when a row is found.
Outcome goodsByCode(Database &db, const QString &spCode, GoodsForLine *out)
{
    const QString code = spCode.trimmed();
    try {
        QSqlQuery q = db.exec(u"SELECT "_s + GoodsColumns + u" FROM ZlSpInfo WHERE SpCode = :c"_s, {{u":c"_s, code}});
        if (!Database::next(q))
            return Outcome::warning(texts::ScanUnknown.arg(code));
        *out = goodsFrom(q);
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    return Outcome::success();
}

// Three keys are tried in turn: goods code, barcode SpSN, then a pack's bar code through
// masterdata::packByBarcode. The first that matches decides, so a text that is one goods' code and
// another's barcode resolves to the code. The stopped check comes after, whichever key matched.
Outcome goodsForScan(Database &db, const QString &text, GoodsForLine *out)
{
    const QString key = text.trimmed();
    // An empty text is refused before any query runs, so it can never match a row with an empty
    // code or barcode.
    if (key.isEmpty())
        return Outcome::warning(texts::ScanUnknown.arg(key));
    try {
        GoodsForLine g;
        QSqlQuery byCode =
            db.exec(u"SELECT "_s + GoodsColumns + u" FROM ZlSpInfo WHERE SpCode = :c"_s, {{u":c"_s, key}});
        if (Database::next(byCode)) {
            g = goodsFrom(byCode);
        } else {
            // A second row means the barcode is shared by several goods: the scan is refused
            // rather than one being picked. The ORDER BY only makes the first row stable.
            QSqlQuery bySn = db.exec(u"SELECT "_s + GoodsColumns + u" FROM ZlSpInfo WHERE SpSN = :c ORDER BY SpCode"_s,
                                     {{u":c"_s, key}});
            masterdata::Pack pack;
            if (Database::next(bySn)) {
                g = goodsFrom(bySn);
                if (Database::next(bySn))
                    return Outcome::warning(texts::ScanAmbiguous.arg(key));
            } else if (masterdata::packByBarcode(db, key, &pack)) {
                // The pack names its owner by SpCode; an owner no longer in the register counts as
                // an unknown scan. The owner's base prices stay, and the pack's unit, rate and own
                // prices are added for defaultLinePrice.
                QSqlQuery owner = db.exec(u"SELECT "_s + GoodsColumns + u" FROM ZlSpInfo WHERE SpCode = :c"_s,
                                          {{u":c"_s, pack.SpCode}});
                if (!Database::next(owner))
                    return Outcome::warning(texts::ScanUnknown.arg(key));
                g = goodsFrom(owner);
                g.PackDw = pack.PackDw;
                g.PackRate = pack.PackRate;
                g.PackPrice = pack.PackPrice;
                g.PackOutPrice = pack.PackOutPrice;
            } else {
                return Outcome::warning(texts::ScanUnknown.arg(key));
            }
        }
        if (stopped(g))
            return Outcome::warning(texts::ScanStopped.arg(g.SpCode, g.SpName));
        *out = g;
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    return Outcome::success();
}

QStringList warehouseItems(Database &db)
{
    return keyedItems(db, u"SELECT ID, CKName FROM ZlCKInfo ORDER BY ID"_s);
}

QStringList departmentItems(Database &db)
{
    return keyedItems(db, u"SELECT MainID, ClassName FROM ZlEmployeeClass ORDER BY MainID"_s);
}

// Bank items carry a third part after another ')': key 3, name N and code K give DisplayText(3, N)
// followed by ")K".
QStringList bankItems(Database &db)
{
    QStringList items;
    QSqlQuery q = db.exec(u"SELECT iID, BankName, BankCode FROM ZlBank ORDER BY iID"_s);
    while (Database::next(q))
        items << DisplayText(q.value(0).toInt(), q.value(1).toString().trimmed()) + u')'
                     + q.value(2).toString().trimmed();
    return items;
}

QStringList feeItems(Database &db)
{
    QStringList items;
    QSqlQuery q = db.exec(u"SELECT FeeName FROM ZlFeeClass ORDER BY ID"_s);
    while (Database::next(q))
        items << q.value(0).toString().trimmed();
    return items;
}

// The partner code is trimmed before matching; with no match *out is left untouched and false is
// returned.
bool partnerDetails(Database &db, const QString &cusCode, PartnerDetails *out)
{
    QSqlQuery q = db.exec(u"SELECT CusAddr, CusPhone, CusMan FROM ZlCustom WHERE CusCode = :c"_s,
                          {{u":c"_s, cusCode.trimmed()}});
    if (!Database::next(q))
        return false;
    out->addr = q.value(0).toString().trimmed();
    out->phone = q.value(1).toString().trimmed();
    out->man = q.value(2).toString().trimmed();
    return true;
}

} // namespace mx::bills
