#include "core/bills/financebills.h"

#include "core/data/helpers.h"

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace mx::bills {

namespace {

bool filled(const QString &s)
{
    return !s.trimmed().isEmpty();
}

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
    b.name = (rest.contains(u')') ? TextBefore(rest, u")"_s) : rest).trimmed();
    b.number = rest.contains(u')') ? TextAfter(rest, u")"_s).trimmed() : QString();
    return b;
}

QString partnerCode(const QString &partner)
{
    return TextBefore(partner.trimmed(), u")"_s).trimmed();
}

// Adds :x to a money column in the database itself, rounded as stored.
QString addTo(const Database &db, const QString &column)
{
    const QString type = db.edition() == Edition::Server ? u"NUMERIC(19,4)"_s : u"REAL"_s;
    return column + u" = ROUND(COALESCE("_s + column + u", 0) + CAST(:x AS "_s + type + u"), 4)"_s;
}

Money parsed(const QString &text, bool *ok)
{
    Money m;
    *ok = Money::parse(text.trimmed(), &m);
    return m;
}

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

Outcome parseFinanceLines(Database &db, const BillType &type, const BillDraft &d, FinanceLines *out)
{
    auto bad = [](int sh, const QString &text) {
        return Outcome::warning(u"提示：第%1行的金额不是有效的数字：%2"_s.arg(sh).arg(text.trimmed()), u"strGrid"_s);
    };
    int next = 1;
    for (const auto &l : d.settleLines)
        next = std::max(next, l.SH + 1);
    for (const auto &l : d.feeLines)
        next = std::max(next, l.SH + 1);
    const QString partner = partnerCode(d.partner);
    for (const auto &l : d.settleLines) {
        if (type.lines != LineModel::Settlement || !filled(l.BusBillCode))
            continue;
        FinanceLines::Line p;
        p.SH = l.SH > 0 ? l.SH : next++;
        p.name = l.BusBillCode.trimmed();
        p.kind = l.BillType.trimmed();
        p.note = l.GetNote.trimmed();
        bool ok = true;
        for (auto [text, to] : {std::pair{&l.BillMoney, &p.billMoney}, std::pair{&l.GetedMoney, &p.getedMoney},
                                std::pair{&l.NotGetMoney, &p.notGetMoney}, std::pair{&l.ThisGet, &p.amount}}) {
            *to = filled(*text) ? parsed(*text, &ok) : Money();
            if (!ok)
                return bad(p.SH, *text);
        }
        const SettledKind *kind = type.settledKind(p.name);
        const QVariant owner =
            kind ? db.scalar(u"SELECT UnitCode FROM "_s + kind->table + u" WHERE BillCode = :c"_s, {{u":c"_s, p.name}})
                 : QVariant();
        if (!owner.isValid())
            return Outcome::warning(u"提示：业务单据【%1】不存在。"_s.arg(p.name), u"strGrid"_s);
        if (owner.toString().trimmed() != partner)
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
    if (type.lines == LineModel::Fee && out->total <= Money())
        return Outcome::warning(type.msg.totalNotPositive, u"strGrid"_s);
    return Outcome::success();
}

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
    if (!type.remarkColumn.isEmpty())
        v.push_back({type.remarkColumn, d.remark.trimmed(), {}, false});
    if (type.lines == LineModel::Settlement) {
        v.push_back({u"UnitCode"_s, partnerCode(d.partner), {}, false});
        v.push_back({u"TheUnit"_s, TextAfter(d.partner.trimmed(), u")"_s).trimmed(), {}, false});
    }
    return v;
}

void storeFinanceLines(Database &db, const BillType &type, const QString &code, const FinanceLines &fl)
{
    const bool settle = type.lines == LineModel::Settlement;
    QSqlQuery ins = db.prepare(
        u"INSERT INTO "_s + type.linesTable()
        + (settle ? u" (BillCode, SH, BusBillCode, BillType, BillMoney, GetedMoney, NotGetMoney, ThisGet, GetNote) "
                    "VALUES (:c, :sh, :name, :kind, :bm, :gm, :ngm, :amount, :note)"_s
                  : u" (BillCode, SH, FeeName, FeeMoney, FeeNote) VALUES (:c, :sh, :name, :amount, :note)"_s));
    for (const auto &l : fl.lines) {
        QVariantMap p{{u":c"_s, code},
                      {u":sh"_s, l.SH},
                      {u":name"_s, l.name},
                      {u":amount"_s, l.amount.toVariant()},
                      {u":note"_s, l.note}};
        if (settle) {
            p.insert(u":kind"_s, l.kind);
            p.insert(u":bm"_s, l.billMoney.toVariant());
            p.insert(u":gm"_s, l.getedMoney.toVariant());
            p.insert(u":ngm"_s, l.notGetMoney.toVariant());
        }
        db.run(ins, p);
    }
}

void loadFinance(Database &db, const BillType &type, const QSqlRecord &r, BillDraft *d)
{
    auto text = [&](const QString &col) { return col.isEmpty() ? QString() : r.value(col).toString().trimmed(); };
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
            l.BillMoney = Money::fromVariant(q.value(3)).toPlainString();
            l.GetedMoney = Money::fromVariant(q.value(4)).toPlainString();
            l.NotGetMoney = Money::fromVariant(q.value(5)).toPlainString();
            l.ThisGet = Money::fromVariant(q.value(6)).toPlainString();
            l.GetNote = q.value(7).toString().trimmed();
            d->settleLines.push_back(l);
        }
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

struct Settled {
    const SettledKind *kind = nullptr;
    QString code;
    Money amount; // in the business bill's own terms: ThisGet times the kind's sign
};

// The two statements of one business bill table, prepared once per audit: on PostgreSQL a
// statement run with values is otherwise prepared, run and dropped again for every line.
struct SettleStatements {
    QSqlQuery update, read;
};

SettleStatements prepareSettle(Database &db, const QString &table)
{
    return {db.prepare(u"UPDATE "_s + table + u" SET "_s + addTo(db, u"GetedMoney"_s)
                       + u" WHERE BillCode = :c AND UnitCode = :u AND IsSH = "_s + db.dialect().boolLiteral(true)),
            db.prepare(u"SELECT BillMoney, GetedMoney FROM "_s + table + u" WHERE BillCode = :c"_s)};
}

// Raises (or lowers) one business bill's settled amount. An audit refuses a line beyond
// the bill's open amount as it stands now, after every other audit that got there first.
void settleOne(Database &db, SettleStatements &st, const Settled &s, const QString &partner, bool reverse)
{
    const Money delta = reverse ? -s.amount : s.amount;
    const QString t = s.kind->table;
    db.run(st.update, {{u":x"_s, delta.toVariant()}, {u":c"_s, s.code}, {u":u"_s, partner}});
    if (Database::affected(st.update) != 1) {
        QSqlQuery w = db.exec(u"SELECT UnitCode, IsSH FROM "_s + t + u" WHERE BillCode = :c"_s, {{u":c"_s, s.code}});
        if (!Database::next(w))
            throw DbError(u"业务单据【%1】不存在。"_s.arg(s.code));
        if (!w.value(1).toBool())
            throw DbError(u"业务单据【%1】尚未审核。"_s.arg(s.code));
        throw DbError(u"业务单据【%1】不属于往来单位【%2】。"_s.arg(s.code, partner));
    }
    if (reverse || s.amount <= Money())
        return;
    db.run(st.read, {{u":c"_s, s.code}});
    if (!Database::next(st.read))
        throw DbError(u"业务单据【%1】不存在。"_s.arg(s.code));
    const Money billMoney = Money::fromVariant(st.read.value(0));
    const Money geted = Money::fromVariant(st.read.value(1));
    st.read.finish(); // the connection runs the next statement only once this one is done
    if (geted > billMoney) {
        // Shown as the window shows them: negated for returns.
        const Money open = billMoney - (geted - s.amount);
        auto shown = [&](Money m) { return (s.kind->sign < 0 ? -m : m).toPlainString(); };
        throw DbError(
            u"业务单据【%1】的本次结算金额 %2 超过其未结金额 %3。"_s.arg(s.code, shown(s.amount), shown(open)));
    }
}

} // namespace

void postFinance(Database &db, const BillType &type, const QString &code, bool reverse)
{
    const bool settle = type.lines == LineModel::Settlement;
    QVariant bankId;
    QString partner;
    {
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
            const Money amount = Money::fromVariant(q.value(1));
            total += amount;
            if (!settle)
                continue;
            Settled s;
            s.code = q.value(0).toString().trimmed();
            s.kind = type.settledKind(s.code);
            if (!s.kind)
                throw DbError(u"业务单据【%1】不是可结算的单据。"_s.arg(s.code));
            s.amount = s.kind->sign < 0 ? -amount : amount;
            settled.push_back(s);
        }
    }
    if (type.lines == LineModel::Fee && !reverse && total <= Money())
        throw DbError(type.msg.totalNotPositive);
    // Business bills in one fixed order, then the partner, then the bank: two audits never
    // wait for each other crosswise.
    std::sort(settled.begin(), settled.end(), [](const Settled &a, const Settled &b) {
        return a.kind->table != b.kind->table ? a.kind->table < b.kind->table : a.code < b.code;
    });
    std::map<QString, SettleStatements> prepared;
    for (const auto &s : settled) {
        auto it = prepared.find(s.kind->table);
        if (it == prepared.end())
            it = prepared.emplace(s.kind->table, prepareSettle(db, s.kind->table)).first;
        settleOne(db, it->second, s, partner, reverse);
    }
    const Money moved = reverse ? -total : total;
    if (settle) {
        QSqlQuery p = db.exec(u"UPDATE ZlCustom SET "_s + addTo(db, type.balanceColumn) + u" WHERE CusCode = :u"_s,
                              {{u":x"_s, (-moved).toVariant()}, {u":u"_s, partner}});
        if (Database::affected(p) != 1)
            throw DbError(u"往来单位【%1】不存在。"_s.arg(partner));
    }
    QSqlQuery b = db.exec(u"UPDATE ZlBank SET "_s + addTo(db, u"BankMoney"_s) + u" WHERE iID = :b"_s,
                          {{u":x"_s, (type.bankSign < 0 ? -moved : moved).toVariant()}, {u":b"_s, bankId}});
    if (bankId.isNull() || Database::affected(b) != 1)
        throw DbError(u"银行帐户【%1】不存在。"_s.arg(bankId.toString()));
}

} // namespace mx::bills
