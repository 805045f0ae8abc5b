/*
 * Checks, parses, stores, loads and posts finance bills. Receipts and payments have lines that
 * settle one partner's business bills; income and expense bills have lines that are named fees. On
 * entry, checkFinanceInput runs first, then parseFinanceLines, which numbers the lines and
 * verifies each business bill's owner, then financeHeaderValues and storeFinanceLines with the
 * parsed total. loadFinance turns stored rows back into a draft, rebuilding the "id)name)code"
 * bank text and the "code)name" partner text that bankOf and partnerCode split. postFinance reads
 * the stored header and lines back and changes settled amounts, the partner's balance and the
 * bank's money, throwing DbError on any target it cannot change.
 */
#include "core/bills/financebills.h"

#include "core/data/helpers.h"
#include "core/data/rowsparam.h"

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace mx::bills {

namespace {

// True when the text holds anything but whitespace; every field check and every line skip below
// goes through it.
bool filled(const QString &s)
{
    return !s.trimmed().isEmpty();
}

// A bank picked as "id)name)code"; ok holds only when the key parses and is not negative, and
// checkFinanceInput refuses a draft whose bank fails it.
struct Bank {
    int id = -1;
    QString name, number;
    bool ok = false;
};

// "iID)BankName)BankCode": the key before the first ")", the name up to the second.
Bank bankOf(const QString &text)
{
    Bank b;
    const QString t = text.trimmed();
    b.id = KeyOfText(t, &b.ok);
    b.ok = b.ok && b.id >= 0;
    const QString rest = TextAfter(t, u")"_s);
    // When the rest has no second ')', all of it is the name and the number stays empty.
    b.name = (rest.contains(u')') ? TextBefore(rest, u")"_s) : rest).trimmed();
    b.number = rest.contains(u')') ? TextAfter(rest, u")"_s).trimmed() : QString();
    return b;
}

// The partner text is "code)name"; only the trimmed code before the ')' is compared with business
// bills and written as UnitCode.
QString partnerCode(const QString &partner)
{
    return TextBefore(partner.trimmed(), u")"_s).trimmed();
}

// Adds :x to a money column in the database itself, rounded as stored.
QString addTo(const Database &db, const QString &column)
{
    // The cast follows the edition, NUMERIC(19,4) on the server and REAL otherwise. For BankMoney
    // the clause reads "BankMoney = ROUND(COALESCE(BankMoney, 0) + CAST(:x AS REAL), 4)", so a
    // NULL column counts as zero.
    const QString type = db.edition() == Edition::Server ? u"NUMERIC(19,4)"_s : u"REAL"_s;
    return column + u" = ROUND(COALESCE("_s + column + u", 0) + CAST(:x AS "_s + type + u"), 4)"_s;
}

// Reports through ok whether the trimmed text parsed as Money.
Money parsed(const QString &text, bool *ok)
{
    Money m;
    *ok = Money::parse(text.trimmed(), &m);
    return m;
}

// Sums only lines with both a name and an amount, so a half-filled line adds nothing to the total.
Money feeTotal(const BillDraft &d)
{
    Money sum;
    bool ok = false;
    for (const auto &l : d.feeLines)
        if (filled(l.FeeName) && filled(l.FeeMoney))
            sum += parsed(l.FeeMoney, &ok);
    return sum;
}

} // namespace

// Returns the first problem in the window's order, together with the widget to focus: the bank
// first, then the partner and lines for settlements, or the total and lines for fees. Each line is
// judged by its key field: a settlement line with no business bill code, or a fee line with no
// name, is ignored. At least one keyed line must remain.
Outcome checkFinanceInput(const BillType &type, const BillDraft &d)
{
    if (!bankOf(d.bank).ok)
        return Outcome::warning(type.msg.bankMissing, u"cbbBank"_s);
    bool any = false;
    if (type.lines == LineModel::Settlement) {
        if (partnerCode(d.partner).isEmpty())
            return Outcome::warning(type.msg.partnerMissing, type.partnerField);
        for (const auto &l : d.settleLines) {
            if (!filled(l.BusBillCode))
                continue;
            // A keyed settlement line needs its kind and all four amounts; one blank among them
            // refuses the whole grid.
            if (!filled(l.BillType) || !filled(l.BillMoney) || !filled(l.GetedMoney) || !filled(l.NotGetMoney)
                || !filled(l.ThisGet))
                return Outcome::warning(type.msg.linesIncomplete, u"strGrid"_s);
            any = true;
        }
        if (!any)
            return Outcome::warning(type.msg.linesIncomplete, u"strGrid"_s);
        return Outcome::success();
    }
    // Income and expenses: lines of +500 and -600 make no bill.
    if (feeTotal(d) <= Money())
        return Outcome::warning(type.msg.totalNotPositive, u"strGrid"_s);
    // Runs after the total check, so a grid whose only fee line has a name but no amount reports a
    // non-positive total (the sum is 0) rather than an incomplete line.
    for (const auto &l : d.feeLines) {
        if (!filled(l.FeeName))
            continue;
        if (!filled(l.FeeMoney))
            return Outcome::warning(type.msg.linesIncomplete, u"strGrid"_s);
        any = true;
    }
    if (!any)
        return Outcome::warning(type.msg.linesIncomplete, u"strGrid"_s);
    return Outcome::success();
}

// Fills out from the draft, pushing each line into out->lines and adding its amount to out->total.
// It stops at the first bad line with a warning on the grid. Only the lines of the type's own
// model are read; the others are skipped.
Outcome parseFinanceLines(Database &db, const BillType &type, const BillDraft &d, FinanceLines *out)
{
    auto bad = [](int sh, const QString &text) {
        return Outcome::warning(u"提示：第%1行的金额不是有效的数字：%2"_s.arg(sh).arg(text.trimmed()), u"strGrid"_s);
    };
    // next ends one past the highest stored number, so unnumbered lines get fresh numbers after
    // it: with lines numbered 1, 4 and 0, next is 5, the third line becomes 5 and a further one 6.
    int next = 1;
    for (const auto &l : d.settleLines)
        next = std::max(next, l.SH + 1);
    for (const auto &l : d.feeLines)
        next = std::max(next, l.SH + 1);
    const QString partner = partnerCode(d.partner);
    // The partners of every business bill named, one statement per table whatever the
    // number of lines.
    std::map<QString, QString> owners; // BusBillCode -> UnitCode
    if (type.lines == LineModel::Settlement) {
        // Codes that fit no settled kind join no query, so they are absent from owners and are
        // refused below as nonexistent.
        std::map<QString, RowsParam> named; // table -> codes
        for (const auto &l : d.settleLines)
            if (filled(l.BusBillCode))
                if (const SettledKind *kind = type.settledKind(l.BusBillCode.trimmed()))
                    named[kind->table].add({l.BusBillCode.trimmed()});
        for (const auto &[table, codes] : named) {
            QSqlQuery q = db.exec(u"SELECT BillCode, UnitCode FROM "_s + table + u" WHERE BillCode IN (SELECT "_s
                                      + RowsParam::field(0) + u" FROM "_s + db.dialect().rowsFrom(u":rows"_s) + u')',
                                  {{u":rows"_s, codes.text()}});
            while (Database::next(q))
                owners[q.value(0).toString()] = q.value(1).toString();
        }
    }
    for (const auto &l : d.settleLines) {
        if (type.lines != LineModel::Settlement || !filled(l.BusBillCode))
            continue;
        FinanceLines::Line p;
        p.SH = l.SH > 0 ? l.SH : next++;
        p.name = l.BusBillCode.trimmed();
        p.kind = l.BillType.trimmed();
        p.note = l.GetNote.trimmed();
        bool ok = true;
        // The four amount texts are parsed in turn. A blank one counts as zero, and the first that
        // fails to parse is reported with its line number and text.
        for (auto [text, to] : {std::pair{&l.BillMoney, &p.billMoney}, std::pair{&l.GetedMoney, &p.getedMoney},
                                std::pair{&l.NotGetMoney, &p.notGetMoney}, std::pair{&l.ThisGet, &p.amount}}) {
            *to = filled(*text) ? parsed(*text, &ok) : Money();
            if (!ok)
                return bad(p.SH, *text);
        }
        // Ownership is compared against the trimmed UnitCode, so a bill of another partner is
        // refused before anything is stored; settleTable checks it again at posting.
        const auto owner = owners.find(p.name);
        if (owner == owners.end())
            return Outcome::warning(u"提示：业务单据【%1】不存在。"_s.arg(p.name), u"strGrid"_s);
        if (owner->second.trimmed() != partner)
            return Outcome::warning(u"提示：业务单据【%1】不属于往来单位【%2】。"_s.arg(p.name, partner), u"strGrid"_s);
        out->total += p.amount;
        out->lines.push_back(p);
    }
    for (const auto &l : d.feeLines) {
        if (type.lines != LineModel::Fee || !filled(l.FeeName))
            continue;
        FinanceLines::Line p;
        p.SH = l.SH > 0 ? l.SH : next++;
        p.name = l.FeeName.trimmed();
        p.note = l.FeeNote.trimmed();
        bool ok = true;
        p.amount = parsed(l.FeeMoney, &ok);
        if (!ok)
            return bad(p.SH, l.FeeMoney);
        out->total += p.amount;
        out->lines.push_back(p);
    }
    // For fees, the total of the parsed lines must be above zero; settlements have no such floor
    // here.
    if (type.lines == LineModel::Fee && out->total <= Money())
        return Outcome::warning(type.msg.totalNotPositive, u"strGrid"_s);
    return Outcome::success();
}

// Builds the header columns. BillCode, InputDate and IsSH are flagged insertOnly. IsSH goes in as
// the dialect's false literal rather than a bound value, and InputDate and LastDate share one
// timestamp.
std::vector<HeaderValue> financeHeaderValues(const BillType &type, const BillDraft &d, const Dialect &dialect,
                                             const QString &code, const QString &oper, Money total)
{
    const QDateTime now = QDateTime::currentDateTime();
    const Bank bank = bankOf(d.bank);
    std::vector<HeaderValue> v{{u"BillCode"_s, code, {}, true},
                               {u"dDate"_s, d.dDate, {}, false},
                               {type.personColumn, d.person.trimmed(), {}, false},
                               {u"OperMan"_s, oper, {}, false},
                               {u"InputDate"_s, now, {}, true},
                               {u"LastDate"_s, now, {}, false},
                               {u"IsSH"_s, {}, dialect.boolLiteral(false), true},
                               {type.noteColumn, d.note.trimmed(), {}, false},
                               {u"BankID"_s, bank.id, {}, false},
                               {u"BankName"_s, bank.name, {}, false},
                               {u"BankCode"_s, bank.number, {}, false},
                               {type.totalColumn, total.toVariant(), {}, false}};
    // Types without a remark column leave it out entirely.
    if (!type.remarkColumn.isEmpty())
        v.push_back({type.remarkColumn, d.remark.trimmed(), {}, false});
    // Only settlements carry a partner; "C01)North" splits into UnitCode "C01" and TheUnit
    // "North".
    if (type.lines == LineModel::Settlement) {
        v.push_back({u"UnitCode"_s, partnerCode(d.partner), {}, false});
        v.push_back({u"TheUnit"_s, TextAfter(d.partner.trimmed(), u")"_s).trimmed(), {}, false});
    }
    return v;
}

// Writes all parsed lines in one INSERT ... SELECT over a rows parameter, and writes nothing when
// the list is empty. Each row's fields are packed in the positions the SELECT reads: number, name,
// amount and note, then for settlements the kind and the three business-bill amounts.
void storeFinanceLines(Database &db, const BillType &type, const QString &code, const FinanceLines &fl)
{
    if (fl.lines.empty())
        return;
    // All lines in one statement, whatever their number.
    const bool settle = type.lines == LineModel::Settlement;
    const Dialect &dialect = db.dialect();
    RowsParam rows;
    for (const auto &l : fl.lines) {
        if (settle)
            rows.add({QString::number(l.SH), l.name, l.amount.toSqlText(), l.note, l.kind, l.billMoney.toSqlText(),
                      l.getedMoney.toSqlText(), l.notGetMoney.toSqlText()});
        else
            rows.add({QString::number(l.SH), l.name, l.amount.toSqlText(), l.note});
    }
    // Position 0 is read as an integer and positions 2, 5, 6 and 7 as the dialect's money type;
    // the others stay text. Reordering the fields added above without changing these positions
    // would store values in the wrong columns.
    const QString common = RowsParam::integer(0) + u", "_s + RowsParam::field(1) + u", "_s
                           + RowsParam::money(dialect, 2) + u", "_s + RowsParam::field(3);
    QString columns = u" (BillCode, SH, FeeName, FeeMoney, FeeNote) SELECT :c, "_s + common;
    if (settle)
        columns = u" (BillCode, SH, BusBillCode, ThisGet, GetNote, BillType, BillMoney, GetedMoney, NotGetMoney) "
                  "SELECT :c, "_s
                  + common + u", "_s + RowsParam::field(4) + u", "_s + RowsParam::money(dialect, 5) + u", "_s
                  + RowsParam::money(dialect, 6) + u", "_s + RowsParam::money(dialect, 7);
    db.exec(u"INSERT INTO "_s + type.linesTable() + columns + u" FROM "_s + dialect.rowsFrom(u":rows"_s),
            {{u":c"_s, code}, {u":rows"_s, rows.text()}});
}

// Rebuilds a draft from a stored header record and its lines in SH order, in the text forms that
// bankOf, partnerCode and parsed() read back.
void loadFinance(Database &db, const BillType &type, const QSqlRecord &r, BillDraft *d)
{
    auto text = [&](const QString &col) { return col.isEmpty() ? QString() : r.value(col).toString().trimmed(); };
    // A NULL BankID leaves the bank text empty instead of building one from blank parts.
    d->bank = r.value(u"BankID"_s).isNull()
                  ? QString()
                  : r.value(u"BankID"_s).toString() + u')' + text(u"BankName"_s) + u')' + text(u"BankCode"_s);
    const QString code = text(u"BillCode"_s);
    if (type.lines == LineModel::Settlement) {
        d->partner = text(u"UnitCode"_s) + u')' + text(u"TheUnit"_s);
        QSqlQuery q = db.exec(u"SELECT SH, BusBillCode, BillType, BillMoney, GetedMoney, NotGetMoney, ThisGet, "
                              "GetNote FROM "_s
                                  + type.linesTable() + u" WHERE BillCode = :c ORDER BY SH"_s,
                              {{u":c"_s, code}});
        while (Database::next(q)) {
            SettleLine l;
            l.SH = q.value(0).toInt();
            l.BusBillCode = q.value(1).toString().trimmed();
            l.BillType = q.value(2).toString().trimmed();
            // Amounts go back as plain text, the form the grid edits and parsed() reads.
            l.BillMoney = Money::fromVariant(q.value(3)).toPlainString();
            l.GetedMoney = Money::fromVariant(q.value(4)).toPlainString();
            l.NotGetMoney = Money::fromVariant(q.value(5)).toPlainString();
            l.ThisGet = Money::fromVariant(q.value(6)).toPlainString();
            l.GetNote = q.value(7).toString().trimmed();
            d->settleLines.push_back(l);
        }
        // Settlements stop here; the fee lines below are read only for fee types.
        return;
    }
    QSqlQuery q = db.exec(u"SELECT SH, FeeName, FeeMoney, FeeNote FROM "_s + type.linesTable()
                              + u" WHERE BillCode = :c ORDER BY SH"_s,
                          {{u":c"_s, code}});
    while (Database::next(q)) {
        FeeLine l;
        l.SH = q.value(0).toInt();
        l.FeeName = q.value(1).toString().trimmed();
        l.FeeMoney = Money::fromVariant(q.value(2)).toPlainString();
        l.FeeNote = q.value(3).toString().trimmed();
        d->feeLines.push_back(l);
    }
}

namespace {

// One business bill to settle: its kind, its code and its amount. postFinance sums these per code
// before passing them to settleTable.
struct Settled {
    const SettledKind *kind = nullptr;
    QString code;
    Money amount; // in the business bill's own terms: ThisGet times the kind's sign
};

// Raises (or lowers) the settled amounts of one table's business bills in one statement:
// each bill once, with the sum of its lines, rows locked in code order. An audit refuses a
// bill settled beyond its amount as it stands now, after every other audit that got there
// first. Any missing, unaudited or foreign bill throws.
void settleTable(Database &db, const QString &table, const std::vector<Settled> &bills, const QString &partner,
                 bool reverse)
{
    const Dialect &dialect = db.dialect();
    RowsParam rows;
    for (const Settled &s : bills)
        rows.add({s.code, (reverse ? -s.amount : s.amount).toSqlText()});
    // The CTE picks only this partner's audited bills among the codes and locks them in code
    // order. The UPDATE adds each x to GetedMoney, rounded to four places, and returns the new
    // BillMoney and GetedMoney of every bill it changed.
    QSqlQuery q = db.exec(
        u"WITH s AS (SELECT t.BillCode AS code, "_s + RowsParam::money(dialect, 1) + u" AS x FROM "_s + table
            + u" t JOIN "_s + dialect.rowsFrom(u":rows"_s) + u" ON t.BillCode = "_s + RowsParam::field(0)
            + u" WHERE t.UnitCode = :u AND t.IsSH = "_s + dialect.boolLiteral(true) + u" ORDER BY t.BillCode"_s
            + dialect.lockRowsOf(u"t"_s) + u") UPDATE "_s + table
            + u" SET GetedMoney = ROUND(COALESCE(GetedMoney, 0) + s.x, 4) FROM s WHERE BillCode = s.code "
              "RETURNING BillCode, BillMoney, GetedMoney"_s,
        {{u":rows"_s, rows.text()}, {u":u"_s, partner}});
    std::map<QString, std::pair<Money, Money>> now; // code -> BillMoney, GetedMoney
    while (Database::next(q))
        now[q.value(0).toString()] = {Money::fromVariant(q.value(1)), Money::fromVariant(q.value(2))};
    // A code missing from the returned set changed nothing, so a second lookup finds out why: no
    // row, not audited, or otherwise another partner.
    for (const Settled &s : bills) {
        const auto found = now.find(s.code);
        if (found == now.end()) {
            QSqlQuery w =
                db.exec(u"SELECT UnitCode, IsSH FROM "_s + table + u" WHERE BillCode = :c"_s, {{u":c"_s, s.code}});
            if (!Database::next(w))
                throw DbError(u"业务单据【%1】不存在。"_s.arg(s.code));
            if (!w.value(1).toBool())
                throw DbError(u"业务单据【%1】尚未审核。"_s.arg(s.code));
            throw DbError(u"业务单据【%1】不属于往来单位【%2】。"_s.arg(s.code, partner));
        }
        // Lowering a settlement cannot overshoot, so reversals and non-positive amounts skip the
        // ceiling check.
        if (reverse || s.amount <= Money())
            continue;
        const auto [billMoney, geted] = found->second;
        // The check uses the values after the update. With BillMoney 1000, 800 already settled and
        // 300 now, GetedMoney becomes 1100, which is above 1000, and the open amount reported is
        // 1000 - (1100 - 300) = 200.
        if (geted > billMoney) {
            // Shown as the window shows them: negated for returns.
            const Money open = billMoney - (geted - s.amount);
            auto shown = [&](Money m) { return (s.kind->sign < 0 ? -m : m).toPlainString(); };
            throw DbError(
                u"业务单据【%1】的本次结算金额 %2 超过其未结金额 %3。"_s.arg(s.code, shown(s.amount), shown(open)));
        }
    }
}

} // namespace

// Reads BankID (and UnitCode for settlements) from the header, then the lines in SH order, then
// changes business bills, the partner and the bank in that order. reverse negates every change and
// skips the fee-total floor.
void postFinance(Database &db, const BillType &type, const QString &code, bool reverse)
{
    const bool settle = type.lines == LineModel::Settlement;
    QVariant bankId;
    QString partner;
    {
        // A missing header throws the type's no-bill message before anything is changed.
        QSqlQuery h = db.exec(u"SELECT BankID"_s + (settle ? u", UnitCode"_s : QString()) + u" FROM "_s + type.code
                                  + u" WHERE BillCode = :c"_s,
                              {{u":c"_s, code}});
        if (!Database::next(h))
            throw DbError(type.msg.noBillAudit);
        bankId = h.value(0);
        if (settle)
            partner = h.value(1).toString().trimmed();
    }
    Money total;
    std::vector<Settled> settled;
    {
        QSqlQuery q = db.exec(u"SELECT "_s + (settle ? u"BusBillCode, ThisGet"_s : u"FeeName, FeeMoney"_s) + u" FROM "_s
                                  + type.linesTable() + u" WHERE BillCode = :c ORDER BY SH"_s,
                              {{u":c"_s, code}});
        while (Database::next(q)) {
            // total sums the raw line amounts. Each settled amount is put in the business bill's
            // own terms by negating it for kinds with a negative sign.
            const Money amount = Money::fromVariant(q.value(1));
            total += amount;
            if (!settle)
                continue;
            Settled s;
            s.code = q.value(0).toString().trimmed();
            s.kind = type.settledKind(s.code);
            // A line whose code fits no kind this type settles refuses the whole posting.
            if (!s.kind)
                throw DbError(u"业务单据【%1】不是可结算的单据。"_s.arg(s.code));
            s.amount = s.kind->sign < 0 ? -amount : amount;
            settled.push_back(s);
        }
    }
    if (type.lines == LineModel::Fee && !reverse && total <= Money())
        throw DbError(type.msg.totalNotPositive);
    // Each business bill once, with the sum of its lines; tables and bills in one fixed
    // order, then the partner, then the bank: two audits never wait for each other crosswise.
    std::map<QString, std::map<QString, Settled>> byTable;
    for (const Settled &s : settled) {
        // Lines for the same bill merge: 300 and 200 on one code settle it once, by 500.
        auto [it, fresh] = byTable[s.kind->table].try_emplace(s.code, s);
        if (!fresh)
            it->second.amount += s.amount;
    }
    for (const auto &[table, bills] : byTable) {
        std::vector<Settled> v;
        for (const auto &[code, s] : bills)
            v.push_back(s);
        settleTable(db, table, v, partner, reverse);
    }
    const Money moved = reverse ? -total : total;
    if (settle) {
        // The partner's balance moves opposite to the total: posting a 500 total adds -500 to the
        // balance column, and reversing it adds +500. Any count of updated customer rows other
        // than one throws.
        QSqlQuery p = db.exec(u"UPDATE ZlCustom SET "_s + addTo(db, type.balanceColumn) + u" WHERE CusCode = :u"_s,
                              {{u":x"_s, (-moved).toVariant()}, {u":u"_s, partner}});
        if (Database::affected(p) != 1)
            throw DbError(u"往来单位【%1】不存在。"_s.arg(partner));
    }
    // The bank moves by the total times the type's bankSign. The update runs first; a NULL BankID
    // or an updated count other than one then throws.
    QSqlQuery b = db.exec(u"UPDATE ZlBank SET "_s + addTo(db, u"BankMoney"_s) + u" WHERE iID = :b"_s,
                          {{u":x"_s, (type.bankSign < 0 ? -moved : moved).toVariant()}, {u":b"_s, bankId}});
    if (bankId.isNull() || Database::affected(b) != 1)
        throw DbError(u"银行帐户【%1】不存在。"_s.arg(bankId.toString()));
}

} // namespace mx::bills
