// The checks of a crash trial: the account set opens and is sound, what the audited
// bills imply is what stands in the stock, settled and balance columns, and the
// operation happened wholly or not at all.
#include "faultfixture.h"

#include "benchdb.h"

#include "core/admin/maintenance.h"
#include "core/admin/serverbackup.h"
#include "core/bills/billtype.h"
#include "core/data/accountsetstore.h"
#include "core/data/money.h"
#include "core/reports/rebuild.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QUuid>
#include <map>

using namespace Qt::StringLiterals;
using mx::Database;
using mx::DbError;
using mx::Money;

namespace faults {

namespace {

// Figures of one StockInfo row, compared field by field: the count on its own through a shared
// offset, the cost quantity and money exactly.
struct StockFigures {
    Money count, costQty, money;
};
using StockMap = std::map<std::pair<int, QString>, StockFigures>;

// Keys every row by warehouse and trimmed goods code, the same key stockOffset builds from the
// movements query, so padded codes still meet.
StockMap stockRows(Database &db)
{
    StockMap rows;
    QSqlQuery q = db.exec(u"SELECT StockID, SpCode, SpCount, SpCosQty, SpMoney FROM StockInfo"_s);
    while (Database::next(q))
        rows[{q.value(0).toInt(), q.value(1).toString().trimmed()}] = {
            Money::fromVariant(q.value(2)), Money::fromVariant(q.value(3)), Money::fromVariant(q.value(4))};
    return rows;
}

// Compares StockInfo with what both rebuilds would make of the audited bills (their own
// statements of the movements, read only). Returns the difference of SpCount every row
// shares (0 when none), or nullopt when the rows differ unevenly or in their cost.
std::optional<Money> stockOffset(Database &db, QStringList *problems)
{
    const StockMap before = stockRows(db);
    // Every existing row is seeded with zero figures, so a row the audited bills never mention is
    // compared against zero instead of being skipped; rebuilt can then only grow past before,
    // never lack one of its keys.
    StockMap rebuilt;
    for (const auto &[key, have] : before)
        rebuilt[key] = {};
    // The pass without cost fills the count from column 5; the cost pass fills cost quantity and
    // money from columns 5 and 6 of the same key.
    for (const bool cost : {false, true}) {
        QSqlQuery q = db.exec(mx::reports::movementsSql(db.dialect(), cost));
        while (Database::next(q)) {
            StockFigures &f = rebuilt[{q.value(0).toInt(), q.value(1).toString().trimmed()}];
            if (cost) {
                f.costQty = Money::fromVariant(q.value(5));
                f.money = Money::fromVariant(q.value(6));
            } else {
                f.count = Money::fromVariant(q.value(5));
            }
        }
    }
    std::optional<Money> offset;
    bool uneven = before.size() != rebuilt.size();
    if (uneven)
        *problems << u"StockInfo has %1 rows, the audited bills imply %2"_s.arg(before.size()).arg(rebuilt.size());
    // Keys found only in rebuilt are skipped here, since the size message above already covers
    // them.
    for (const auto &[key, want] : rebuilt) {
        const auto it = before.find(key);
        if (it == before.end())
            continue;
        const StockFigures &have = it->second;
        const Money diff = have.count - want.count;
        // The first row sets the offset and every later row must match it: counts of 8, 8 and 8
        // against 7 give 1, but one row of 9 against 7 gives 2, which makes the table uneven. Only
        // the first mismatch is listed, and none at all once the sizes differ.
        if (!offset)
            offset = diff;
        if (diff != *offset || have.costQty != want.costQty || have.money != want.money) {
            if (!uneven)
                *problems << u"StockInfo %1/%2: %3 %4 %5, the audited bills imply %6 %7 %8"_s.arg(key.first).arg(
                    key.second, have.count.toPlainString(), have.costQty.toPlainString(), have.money.toPlainString(),
                    want.count.toPlainString(), want.costQty.toPlainString(), want.money.toPlainString());
            uneven = true;
        }
    }
    if (uneven)
        return std::nullopt;
    // With no rows at all the offset is zero.
    return offset.value_or(Money());
}

// Lines whose header is missing, in every bill table.
void orphanLines(Database &db, QStringList *problems)
{
    // Counts, per bill type, the lines whose BillCode has no row in the header table of the same
    // code.
    for (const auto &t : mx::bills::allBillTypes()) {
        const qint64 n =
            db.scalar(u"SELECT COUNT(*) FROM "_s + t.linesTable() + u" l WHERE NOT EXISTS (SELECT 1 FROM "_s + t.code
                      + u" h WHERE h.BillCode = l.BillCode)"_s)
                .toLongLong();
        if (n)
            *problems << u"%1 lines of %2 have no header"_s.arg(n).arg(t.code);
    }
}

// Settled amounts, the customer's receivable and the bank's balance against the audited
// receipts.
void settlements(Database &db, QStringList *problems)
{
    // The filter is built from the dialect's literal for true, so the same SQL runs on both
    // editions.
    const QString audited = u"s.IsSH = "_s + db.dialect().boolLiteral(true);
    QSqlQuery q = db.exec(u"SELECT h.BillCode, h.GetedMoney, (SELECT SUM(l.ThisGet) FROM SXSK_2 l JOIN SXSK s ON "
                          u"s.BillCode = l.BillCode WHERE "_s
                          + audited + u" AND l.BusBillCode = h.BillCode) FROM SXCH h"_s);
    // Every mismatch is counted but only the first three are listed. With five wrong deliveries:
    // three lines, then a total line giving 5.
    int wrong = 0;
    while (Database::next(q)) {
        const Money have = Money::fromVariant(q.value(1)), want = Money::fromVariant(q.value(2));
        if (have != want && wrong++ < 3)
            *problems << u"GetedMoney of %1 is %2, the audited receipts imply %3"_s.arg(
                q.value(0).toString(), have.toPlainString(), want.toPlainString());
    }
    if (wrong > 3)
        *problems << u"GetedMoney of %1 deliveries wrong in all"_s.arg(wrong);
    const Money received = Money::fromVariant(
        db.scalar(u"SELECT SUM(l.ThisGet) FROM SXSK_2 l JOIN SXSK s ON s.BillCode = l.BillCode WHERE "_s + audited));
    // Only customer C00001 and bank 1 are checked. The receipt trial settles 1.25 on each of 1000
    // deliveries, so once it is audited, received is 1250, YsMoney must be -1250 and BankMoney
    // 1250.
    const Money ys = Money::fromVariant(db.scalar(u"SELECT YsMoney FROM ZlCustom WHERE CusCode = 'C00001'"_s));
    const Money bank = Money::fromVariant(db.scalar(u"SELECT BankMoney FROM ZlBank WHERE iID = 1"_s));
    if (ys != -received)
        *problems << u"YsMoney is %1, the audited receipts imply %2"_s.arg(ys.toPlainString(),
                                                                           (-received).toPlainString());
    if (bank != received)
        *problems << u"BankMoney is %1, the audited receipts imply %2"_s.arg(bank.toPlainString(),
                                                                             received.toPlainString());
}

bool audited(Database &db, const QString &table, const QString &code)
{
    return db.scalar(u"SELECT IsSH FROM "_s + table + u" WHERE BillCode = :c"_s, {{u":c"_s, code}}).toBool();
}

// "old" or "done" when the count is one of the two, a violation otherwise.
QString wholeOrNone(qint64 have, qint64 old, qint64 done, const QString &what, QStringList *problems)
{
    // "old" is tested first, so it wins when old and done are equal. For an import from 0 to 4000
    // goods, 1500 gives "mixed" and a violation.
    if (have == old)
        return u"old"_s;
    if (have == done)
        return u"done"_s;
    *problems << u"%1: %2, neither %3 (before) nor %4 (after)"_s.arg(what).arg(have).arg(old).arg(done);
    return u"mixed"_s;
}

// The goods in a SQLite file, read-only.
qint64 goodsInFile(const QString &path)
{
    // A fresh connection name keeps calls from clashing with one another. The connection lives in
    // an inner scope so it is gone before removeDatabase runs. A file that does not open, or has
    // no readable ZlSpInfo, yields -1.
    const QString name = u"faults-"_s + QUuid::createUuid().toString(QUuid::Id128);
    qint64 n = -1;
    {
        QSqlDatabase con = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        con.setDatabaseName(path);
        con.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (con.open()) {
            QSqlQuery q(con);
            if (q.exec(u"SELECT COUNT(*) FROM ZlSpInfo"_s) && Database::next(q))
                n = q.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

// A restored set needs the safety copy of the set it replaced.
void safetyCopy(const QString &dir, bool server, qint64 oldGoods, QStringList *problems)
{
    // The first copy that verifies is accepted. A SQLite copy must also hold exactly the goods the
    // live set had before the restore; a server dump is accepted on its verification alone.
    const QFileInfoList copies = QDir(dir + u"/Backup"_s).entryInfoList({u"恢复前 *"_s}, QDir::Files);
    for (const QFileInfo &f : copies) {
        const QString path = f.absoluteFilePath();
        const mx::Outcome v =
            server ? mx::maintenance::verifyServerDump(path) : mx::maintenance::verifyAccountSetFile(path);
        if (v && (server || goodsInFile(path) == oldGoods))
            return;
    }
    *problems << u"the account set was replaced but no sound safety copy of the old one is in Backup/"_s;
}

} // namespace

// Runs the common checks (opening, SQLite integrity, orphan lines, settlements, stock), then
// decides the state from the figures the fixture recorded for op. A fixture that does not load
// throws; a set that does not open is a violation with an empty state.
Verdict check(const QString &dir, const QString &op, const QString &server)
{
    Verdict v;
    Fixture fx;
    QString err;
    if (!fx.load(dir, &err))
        throw DbError(err);
    Database db(u"faults-check"_s);
    const QString file = dir + u"/data/"_s + mx::accountset::DefaultName + u".MDB"_s;
    if (!(server.isEmpty() ? db.openFile(file, &err) : db.openServer(benchdb::serverConfig(), server, &err))) {
        v.violations << u"the account set does not open: "_s + err;
        return v;
    }
    if (server.isEmpty()) {
        // SQLite reports a sound file as one row "ok". Any other result is a violation, listing at
        // most its first three rows.
        QSqlQuery q = db.exec(u"PRAGMA integrity_check"_s);
        QStringList result;
        while (Database::next(q))
            result << q.value(0).toString();
        if (result != QStringList{u"ok"_s})
            v.violations << u"integrity_check: "_s + result.mid(0, 3).join(u"; "_s);
    }
    orphanLines(db, &v.violations);
    settlements(db, &v.violations);
    // Runs for every operation; only the rebuild trial is prepared with stock deliberately off.
    const std::optional<Money> offset = stockOffset(db, &v.violations);
    if (op == u"rebuild"_s) {
        // Every row still one off (nothing rebuilt) or none (all rebuilt).
        if (offset && *offset == Money::fromInt(1))
            v.state = u"old"_s;
        else if (offset && offset->isZero())
            v.state = u"done"_s;
        else if (offset)
            v.violations << u"StockInfo off by "_s + offset->toPlainString();
    } else if (offset && !offset->isZero()) {
        // Outside the rebuild trial the stock must match the audited bills exactly. An uneven
        // table has already been reported inside stockOffset.
        v.violations << u"StockInfo off by "_s + offset->toPlainString() + u" against the audited bills"_s;
    }
    if (op == u"audit"_s || op == u"unaudit"_s || op == u"receipt"_s) {
        // The fixture's args are operation, table and bill code; the receipt trial stores "audit"
        // SXSK code. IsSH set means done for audit and receipt, and cleared means done for
        // unaudit.
        const bool sh = audited(db, fx.args.value(1), fx.args.value(2));
        v.state = sh == (op != u"unaudit"_s) ? u"done"_s : u"old"_s;
    } else if (op == u"import"_s) {
        // Only the goods of the import sheet have codes beginning with I, so 0 means nothing
        // imported yet.
        const qint64 n = db.scalar(u"SELECT COUNT(*) FROM ZlSpInfo WHERE SpCode LIKE 'I%'"_s).toLongLong();
        v.state = wholeOrNone(n, 0, fx.values.value(u"rows"_s).toLongLong(), u"imported goods"_s, &v.violations);
    } else if (op == u"backup"_s) {
        // The file itself is checked by `backup FILE --verify` in the harness.
        v.state = QFileInfo::exists(dir + u'/' + fx.args.value(1)) ? u"done"_s : u"old"_s;
    } else if (op == u"restore"_s) {
        const qint64 n = db.scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toLongLong();
        // oldGoods is the live set after the goods were dropped; newGoods is the count of the
        // restore source.
        const qint64 oldGoods = fx.values.value(u"oldGoods"_s).toLongLong();
        v.state = wholeOrNone(n, oldGoods, fx.values.value(u"newGoods"_s).toLongLong(), u"goods"_s, &v.violations);
        // A safety copy is demanded only once the restore has replaced the set.
        if (v.state == u"done"_s)
            safetyCopy(dir, !server.isEmpty(), oldGoods, &v.violations);
    }
    // No state was decided, for example a rebuild whose rows are uneven or off by some other
    // amount, so the copy counts as mixed.
    if (v.state.isEmpty())
        v.state = u"mixed"_s;
    return v;
}

} // namespace faults
