/*
 * Checks a database against what its own bills imply and returns readable problem texts, empty
 * when nothing is wrong. On the Access edition it first runs SQLite's integrity check. Next, for
 * each bill type, it counts lines whose header row is gone. It then reads every StockInfo row into
 * one map and rebuilds the expected figures from the two movement queries into another, both keyed
 * by stock id and trimmed item code. Any difference, in either direction, becomes one problem
 * text.
 */
#include "tests/support/wholeness.h"

#include "core/bills/billtype.h"
#include "core/data/money.h"
#include "core/reports/rebuild.h"

#include <map>

using namespace Qt::StringLiterals;

namespace mx::test {

namespace {

struct Figures {
    // Quantity, cost quantity and money of one stock row, compared together, so a single differing
    // figure reports the whole row.
    Money count, costQty, money;
    bool operator==(const Figures &o) const { return count == o.count && costQty == o.costQty && money == o.money; }
};
using Key = std::pair<int, QString>;

} // namespace

QStringList wholenessProblems(Database &db)
{
    QStringList problems;
    if (db.edition() == Edition::Access) {
        const QString check = db.scalar(u"PRAGMA integrity_check"_s).toString();
        if (check != u"ok"_s)
            problems << u"integrity_check: "_s + check;
    }
    for (const auto &t : bills::allBillTypes()) {
        const qint64 n = db.scalar(u"SELECT COUNT(*) FROM "_s + t.linesTable() + u" l WHERE NOT EXISTS (SELECT 1 FROM "_s
                                   + t.code + u" h WHERE h.BillCode = l.BillCode)"_s)
                             .toLongLong();
        if (n)
            problems << u"%1 lines of %2 have no header"_s.arg(n).arg(t.code);
    }
    std::map<Key, Figures> have, want;
    QSqlQuery q = db.exec(u"SELECT StockID, SpCode, SpCount, SpCosQty, SpMoney FROM StockInfo"_s);
    // Codes are trimmed so a padded SpCode still meets the same code from the movement queries.
    while (Database::next(q))
        have[{q.value(0).toInt(), q.value(1).toString().trimmed()}] = {
            Money::fromVariant(q.value(2)), Money::fromVariant(q.value(3)), Money::fromVariant(q.value(4))};
    // The plain query gives the count in column 5, and the cost query gives cost quantity and
    // money in columns 5 and 6. operator[] starts each key at zero, so a key seen by one query
    // only keeps zeros for the other's figures.
    for (const bool cost : {false, true}) {
        QSqlQuery m = db.exec(reports::movementsSql(db.dialect(), cost));
        while (Database::next(m)) {
            Figures &f = want[{m.value(0).toInt(), m.value(1).toString().trimmed()}];
            if (cost) {
                f.costQty = Money::fromVariant(m.value(5));
                f.money = Money::fromVariant(m.value(6));
            } else {
                f.count = Money::fromVariant(m.value(5));
            }
        }
    }
    // A row without movements stands at zero; movements without a row are missing stock.
    for (const auto &[key, f] : want)
        if (!(have[key] == f))
            problems << u"StockInfo %1/%2: %3 %4 %5, the audited bills imply %6 %7 %8"_s.arg(key.first).arg(
                key.second, have[key].count.toPlainString(), have[key].costQty.toPlainString(),
                have[key].money.toPlainString(), f.count.toPlainString(), f.costQty.toPlainString(),
                f.money.toPlainString());
    // have[key] above may insert empty rows for wanted keys; they are skipped here because want
    // holds them.
    for (const auto &[key, f] : have)
        if (!want.count(key) && !(f == Figures{}))
            problems << u"StockInfo %1/%2 holds %3 without an audited bill"_s.arg(key.first).arg(key.second,
                                                                                             f.count.toPlainString());
    return problems;
}

} // namespace mx::test
