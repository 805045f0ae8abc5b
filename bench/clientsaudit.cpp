/*
 * Sums up the clients' tab-separated logs and then checks the account set they wrote. Tally::read
 * takes one log at a time and keeps counts and latencies per operation kind, refusal and retryable
 * texts grouped by wording, and a net count of audits per "TABLE:CODE". checkAccountSet then runs
 * four checks in order: codes and orphan lines, each bill's net postings against its IsSH flag,
 * settled amounts and partner and bank balances rebuilt from the audited receipts and payments,
 * and last the stock rebuild. Each check prints every violation through violation() and returns
 * how many it found. A DbError from any check counts as one violation and skips the checks after
 * it.
 */
#include "clientsaudit.h"

#include "core/bills/billtype.h"
#include "core/data/money.h"
#include "core/reports/rebuild.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;
using mx::Money;

namespace clients {

namespace {

// The tables the clients write: the stock bills, then the receipts and payments.
const QStringList StockTables{u"CKJH"_s, u"SXCH"_s, u"CKDB"_s};
const QStringList FinanceTables{u"SXSK"_s, u"JHFK"_s};

// Takes the vector by value, so sorting leaves the Kind's own samples alone. The index is p ×
// size, capped at the last element: with 10 samples p = 0.5 picks index 5 and p = 0.95 picks index
// 9. Microseconds become ms. An empty list gives 0.
double percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return double(v[std::min(v.size() - 1, size_t(p * double(v.size())))]) / 1000.0;
}

// Returns 1 so that callers can add the result straight onto their fault count.
int violation(QTextStream &out, const QString &what)
{
    out << "FAULT: " << what << Qt::endl;
    return 1;
}

using StockRows = std::map<QString, QString>; // "StockID/SpCode" -> "count cosQty money"

// Keys use the trimmed SpCode. The three amounts are joined as plain text, so two snapshots are
// compared as strings.
StockRows stockRows(mx::Database &db)
{
    StockRows rows;
    QSqlQuery q = db.exec(u"SELECT StockID, SpCode, SpCount, SpCosQty, SpMoney FROM StockInfo"_s);
    while (mx::Database::next(q))
        rows[q.value(0).toString() + u'/' + q.value(1).toString().trimmed()] =
            Money::fromVariant(q.value(2)).toPlainString() + u' ' + Money::fromVariant(q.value(3)).toPlainString()
            + u' ' + Money::fromVariant(q.value(4)).toPlainString();
    return rows;
}

// A rebuild of stock and of cost must change nothing: what the audits posted is what the
// audited lines say.
int checkStock(mx::Database &db, QTextStream &out)
{
    // The snapshot is taken before the rebuilds, so any row they alter shows up as a difference.
    const StockRows before = stockRows(db);
    int faults = 0;
    // Both rebuilds run even when the first fails, and each failure adds its own fault.
    for (const mx::Outcome &o : {mx::reports::rebuildStock(db), mx::reports::rebuildCost(db)})
        if (!o.ok)
            faults += violation(out, u"rebuild failed: "_s + o.text);
    const StockRows after = stockRows(db);
    for (const auto &[key, value] : after) {
        const auto it = before.find(key);
        const QString was = it == before.end() ? u"(none)"_s : it->second;
        // A row the rebuild newly adds is accepted only when its plain text is "0 0 0".
        if (was != value && !(it == before.end() && value == u"0 0 0"_s))
            faults += violation(out, u"StockInfo %1 was %2, the audited lines give %3"_s.arg(key, was, value));
    }
    // The printed count also includes any rebuild failures, not only changed rows.
    out << "stock rows " << after.size() << ", rebuild of stock and cost changed " << faults << Qt::endl;
    return faults;
}

int checkCodes(mx::Database &db, QTextStream &out)
{
    int faults = 0;
    // Covers all five tables: the three stock bills followed by the two finance bills.
    for (const QString &t : StockTables + FinanceTables) {
        QSqlQuery q = db.exec(u"SELECT BillCode, COUNT(*) FROM "_s + t + u" GROUP BY BillCode HAVING COUNT(*) > 1"_s);
        while (mx::Database::next(q))
            faults +=
                violation(out, u"%1 code %2 stored %3 times"_s.arg(t, q.value(0).toString(), q.value(1).toString()));
        // A table's lines live in the same name with "_2" appended. This counts the lines whose
        // BillCode has no header row.
        const int orphans = db.scalar(u"SELECT COUNT(*) FROM "_s + t + u"_2 l WHERE NOT EXISTS (SELECT 1 FROM "_s + t
                                      + u" h WHERE h.BillCode = l.BillCode)"_s)
                                .toInt();
        if (orphans)
            faults += violation(out, u"%1 lines without their bill: %2"_s.arg(t).arg(orphans));
        out << t << ": " << db.scalar(u"SELECT COUNT(*) FROM "_s + t).toInt() << " bills, "
            << db.scalar(u"SELECT COUNT(*) FROM "_s + t + u" WHERE IsSH = TRUE"_s).toInt() << " audited" << Qt::endl;
    }
    return faults;
}

// Each bill's successful audits minus un-audits is 1 when it stands audited, else 0: no
// bill was posted twice, none taken back twice.
int checkPostings(mx::Database &db, const Tally &tally, QTextStream &out)
{
    int faults = 0;
    for (const auto &[bill, net] : tally.netPostings()) {
        // The key is split at the first colon into the table and the code.
        const QString table = bill.section(u':', 0, 0), code = bill.section(u':', 1);
        const QVariant sh = db.scalar(u"SELECT IsSH FROM "_s + table + u" WHERE BillCode = :c"_s, {{u":c"_s, code}});
        // A bill that has since been deleted has no row, so the query gives an invalid value and 0
        // is expected. For example, audit then unaudit then delete nets 0 and passes, while audit,
        // unaudit, audit nets 1 and needs IsSH true.
        const int expected = sh.isValid() && sh.toBool() ? 1 : 0;
        if (net != expected)
            faults += violation(out, u"%1 audited %2 times net, stands %3"_s.arg(bill).arg(net).arg(expected));
    }
    return faults;
}

// Settled amounts, partner balances and bank balances from the audited receipts and
// payments (all started at zero).
int checkMoney(mx::Database &db, QTextStream &out)
{
    // The keys are "TABLE:CODE" for settled amounts, balance column plus ":" plus partner for
    // partner balances, and the bank ID for banks.
    std::map<QString, Money> geted, partner, bank; // "TABLE:CODE", "YsMoney:S01", "BankID"
    for (const QString &code : FinanceTables) {
        const auto &t = *mx::bills::findBillType(code);
        // Only lines whose header is audited count toward the expected figures.
        QSqlQuery q = db.exec(u"SELECT h.UnitCode, h.BankID, l.BusBillCode, l.ThisGet FROM "_s + code + u" h JOIN "_s
                              + code + u"_2 l ON l.BillCode = h.BillCode WHERE h.IsSH = TRUE"_s);
        while (mx::Database::next(q)) {
            const Money amount = Money::fromVariant(q.value(3));
            const QString bus = q.value(2).toString().trimmed();
            const auto *kind = t.settledKind(bus);
            // A business code with no settled kind is filed under "?" and is then reported at the
            // end as missing. A negative sign subtracts the amount.
            geted[(kind ? kind->table : u"?"_s) + u':' + bus] += kind && kind->sign < 0 ? -amount : amount;
            // Every audited line lowers the partner's balance in the column this bill type names.
            partner[t.balanceColumn + u':' + q.value(0).toString().trimmed()] -= amount;
            bank[q.value(1).toString()] += t.bankSign < 0 ? -amount : amount;
        }
    }
    int faults = 0;
    auto compare = [&](const QString &what, Money stored, Money expected) {
        if (stored != expected)
            faults += violation(out, u"%1 is %2, the audited receipts and payments give %3"_s.arg(
                                         what, stored.toPlainString(), expected.toPlainString()));
    };
    for (const QString &table : {u"SXCH"_s, u"CKJH"_s}) {
        QSqlQuery q = db.exec(u"SELECT BillCode, GetedMoney, BillMoney, IsSH FROM "_s + table);
        while (mx::Database::next(q)) {
            const QString key = table + u':' + q.value(0).toString().trimmed();
            const auto it = geted.find(key);
            // A business bill that no audited line settles must show a GetedMoney of zero.
            compare(key + u" GetedMoney"_s, Money::fromVariant(q.value(1)), it == geted.end() ? Money() : it->second);
            if (Money::fromVariant(q.value(1)) > Money::fromVariant(q.value(2)))
                faults += violation(out, key + u" settled beyond its amount"_s);
            if (it != geted.end() && !it->second.isZero() && !q.value(3).toBool())
                faults += violation(out, key + u" settled but not audited"_s);
            // Matched keys are erased, so whatever remains afterwards names a settled bill that
            // has no row in either business table.
            if (it != geted.end())
                geted.erase(it);
        }
    }
    for (const auto &[key, m] : geted)
        faults += violation(out, key + u" settled by audited lines but missing"_s);
    QSqlQuery p = db.exec(u"SELECT CusCode, YsMoney, YfMoney FROM ZlCustom"_s);
    while (mx::Database::next(p)) {
        const QString c = p.value(0).toString().trimmed();
        // operator[] creates zero entries, so a partner with no audited receipts or payments must
        // stand at 0 in both columns.
        compare(c + u" YsMoney"_s, Money::fromVariant(p.value(1)), partner[u"YsMoney:"_s + c]);
        compare(c + u" YfMoney"_s, Money::fromVariant(p.value(2)), partner[u"YfMoney:"_s + c]);
    }
    QSqlQuery b = db.exec(u"SELECT iID, BankMoney FROM ZlBank"_s);
    // As with partners, a bank that no audited line touched is expected to hold 0.
    while (mx::Database::next(b))
        compare(u"bank "_s + b.value(0).toString() + u" BankMoney"_s, Money::fromVariant(b.value(1)),
                bank[b.value(0).toString()]);
    return faults;
}

} // namespace

bool Tally::read(const QString &logFile)
{
    QFile f(logFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    while (!f.atEnd()) {
        // Each line is kind, verdict, microseconds, bill and text, as Client::record writes them.
        // Lines with fewer than five columns are skipped.
        const QStringList cols = QString::fromUtf8(f.readLine()).trimmed().split(u'\t');
        if (cols.size() < 5)
            continue;
        Kind &k = m_kinds[cols[0]];
        // Refusals grouped by their wording: codes and figures left out.
        static const QRegularExpression codes(u"[A-Z]{2}\\.\\d{8}-\\d{5}"_s), figures(u"-?\\d+(\\.\\d+)?"_s);
        // Bill codes are masked before numbers, so a code becomes "#" and is not broken up into
        // several "n". The text is capped at 160 characters.
        const QString text =
            cols[0] + u": "_s + QString(cols[4]).replace(codes, u"#"_s).replace(figures, u"n"_s).left(160);
        if (cols[1] == u"ok"_s) {
            ++k.ok;
            k.okMicros.push_back(cols[2].toLongLong());
            // Only successful audits and unaudits change a bill's net. Saves, deletes and
            // settlements do not.
            if (cols[0] == u"audit"_s)
                ++m_net[cols[3]];
            else if (cols[0] == u"unaudit"_s)
                --m_net[cols[3]];
        } else if (cols[1] == u"refused"_s) {
            ++k.refused;
            ++m_refusals[text];
        } else {
            ++k.retryable;
            ++m_retryable[text];
        }
    }
    return true;
}

int Tally::count(const QString &verdict) const
{
    int n = 0;
    for (const auto &[name, k] : m_kinds)
        n += verdict == u"ok"_s ? k.ok : verdict == u"refused"_s ? k.refused : k.retryable;
    return n;
}

int Tally::print(QTextStream &out, int seconds) const
{
    out << "kind\tattempts\tdone\trefused\tretryable\tdone/s\tp50 ms\tp95 ms" << Qt::endl;
    for (const auto &[name, k] : m_kinds)
        out << name << '\t' << (k.ok + k.refused + k.retryable) << '\t' << k.ok << '\t' << k.refused << '\t'
            << k.retryable << '\t' << QString::number(double(k.ok) / std::max(1, seconds), 'f', 1) << '\t'
            << QString::number(percentile(k.okMicros, 0.5), 'f', 1) << '\t'
            << QString::number(percentile(k.okMicros, 0.95), 'f', 1) << Qt::endl;
    out << "total done " << count(u"ok"_s) << " ("
        << QString::number(double(count(u"ok"_s)) / std::max(1, seconds), 'f', 1) << "/s)" << Qt::endl;
    out << "refusals the program gives:" << Qt::endl;
    // The QMap lists the refusal texts in text order, each with its count.
    for (auto it = m_refusals.cbegin(); it != m_refusals.cend(); ++it)
        out << "  " << it.value() << "\t" << it.key() << Qt::endl;
    int faults = 0;
    for (auto it = m_retryable.cbegin(); it != m_retryable.cend(); ++it) {
        out << "FAULT: shown to a user, a retry would have avoided it (" << it.value() << "x): " << it.key()
            << Qt::endl;
        // Faults count every occurrence, not just the distinct texts.
        faults += it.value();
    }
    return faults;
}

int checkAccountSet(mx::Database &db, const Tally &tally, QTextStream &out)
{
    try {
        // checkStock runs last and is the only check that calls the rebuilds.
        int faults = checkCodes(db, out);
        faults += checkPostings(db, tally, out);
        faults += checkMoney(db, out);
        faults += checkStock(db, out);
        return faults;
    } catch (const mx::DbError &e) {
        return violation(out, u"checking failed: "_s + e.message());
    }
}

} // namespace clients
