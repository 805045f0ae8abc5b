/*
 * Looks up the business bills that receipts and payments settle, for filling lines and for the
 * open-bill chooser, and checks fee names. The bill type maps each code to a settled kind.
 * businessBill reads one bill and businessBills many, with one statement per table; both go
 * through businessBillOf, which puts the amounts in the window's terms. openBillsSql builds the
 * chooser's union statement and fills in its partner parameter.
 */
#include "core/bills/financelookups.h"

#include "core/data/rowsparam.h"

using namespace Qt::StringLiterals;

namespace mx::bills {

namespace {

// Multiplies the stored amounts by the kind's sign and derives the open amount: a return with
// BillMoney 300 and GetedMoney 100 shows -300 and -100, with -200 open.
BusinessBill businessBillOf(const SettledKind &kind, const QString &code, const QVariant &billMoney,
                            const QVariant &geted)
{
    const Money sign = Money::fromInt(kind.sign);
    BusinessBill b;
    b.code = code;
    b.kindText = kind.text;
    b.billMoney = Money::fromVariant(billMoney) * sign;
    b.getedMoney = Money::fromVariant(geted) * sign;
    b.notGetMoney = b.billMoney - b.getedMoney;
    return b;
}

} // namespace

// Database errors come back as an error outcome instead of escaping, and a fitting code with no
// stored row gives a warning.
Outcome businessBill(Database &db, const BillType &type, const QString &code, BusinessBill *out, bool *fits)
{
    const QString c = code.trimmed();
    const SettledKind *kind = type.settledKind(c);
    *fits = kind != nullptr;
    if (!kind)
        return Outcome::success();
    try {
        QSqlQuery q =
            db.exec(u"SELECT BillMoney, GetedMoney FROM "_s + kind->table + u" WHERE BillCode = :c"_s, {{u":c"_s, c}});
        if (!Database::next(q))
            return Outcome::warning(u"业务单据【%1】不存在。"_s.arg(c));
        *out = businessBillOf(*kind, c, q.value(0), q.value(1));
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    return Outcome::success();
}

std::map<QString, BusinessBill> businessBills(Database &db, const BillType &type, const QStringList &codes)
{
    // Codes are grouped by kind, so each kind's table is queried once with all its codes; codes
    // that fit no kind or name no row are absent from the result.
    std::map<const SettledKind *, RowsParam> byKind;
    for (const QString &code : codes)
        if (const SettledKind *kind = type.settledKind(code.trimmed()))
            byKind[kind].add({code.trimmed()});
    std::map<QString, BusinessBill> out;
    for (const auto &[kind, rows] : byKind) {
        QSqlQuery q = db.exec(u"SELECT BillCode, BillMoney, GetedMoney FROM "_s + kind->table
                                  + u" WHERE BillCode IN (SELECT "_s + RowsParam::field(0) + u" FROM "_s
                                  + db.dialect().rowsFrom(u":rows"_s) + u')',
                              {{u":rows"_s, rows.text()}});
        while (Database::next(q)) {
            const QString code = q.value(0).toString().trimmed();
            out[code] = businessBillOf(*kind, code, q.value(1), q.value(2));
        }
    }
    return out;
}

QString openBillsSql(Database &db, const QString &chooserKind, const QString &partnerCode, QVariantMap *params)
{
    const BillType *settlement = nullptr;
    // When several types share the chooser kind, the last one listed is used.
    for (const BillType &t : allBillTypes())
        if (!t.chooserKind.isEmpty() && t.chooserKind == chooserKind)
            settlement = &t;
    if (!settlement)
        return {};
    QStringList parts;
    for (const SettledKind &k : settlement->settles) {
        // Kinds whose table is no known bill type are left out of the union.
        const BillType *bill = findBillType(k.table);
        if (!bill)
            continue;
        // Returns enter the chooser negated, as they enter the receipt.
        const QString sign = k.sign < 0 ? u"0-"_s : QString();
        parts << u"SELECT BillCode AS 单据编号, dDate AS 业务日期, UnitCode AS 往来单位简码, TheUnit AS 往来单位, "_s
                     + bill->personColumn + u" AS 经手人, DBillCode AS 订单号, "_s + sign + u"BillMoney AS 单据金额, "_s
                     + sign + u"COALESCE(GetedMoney, 0) AS 已结金额, "_s + sign
                     + u"(BillMoney - COALESCE(GetedMoney, 0)) AS 未结金额, "_s + bill->noteColumn + u" AS 备注 FROM "_s
                     + k.table + u" WHERE IsSH = "_s + db.dialect().boolLiteral(true)
                     + u" AND BillMoney <> COALESCE(GetedMoney, 0) AND UnitCode = :u"_s;
    }
    params->insert(u":u"_s, partnerCode.trimmed());
    // Rows are ordered by the second column, the date, then by the code.
    return parts.join(u" UNION ALL "_s) + u" ORDER BY 2, 1"_s;
}

// Existence is judged by whether the query yields a valid value, so any matching row counts.
bool feeItemExists(Database &db, const QString &feeName)
{
    return db.scalar(u"SELECT FeeName FROM ZlFeeClass WHERE FeeName = :n"_s, {{u":n"_s, feeName.trimmed()}}).isValid();
}

} // namespace mx::bills
