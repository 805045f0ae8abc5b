/*
 * Shared lookups and maintenance over a Database connection: an existence test, display texts for
 * a warehouse or class, a goods cost price, the stock-warning query and compaction. The display
 * and price lookups swallow DbError and return an empty or zero value, while HaveValue and
 * IfShowStockWarning let errors reach the caller. CompressDB branches on the edition. On a server
 * it vacuums the connected database. For a file it checks the folder and free space, closes `db`
 * when it is connected to that same file, vacuums through a separate uniquely named connection,
 * and then reopens `db`.
 */
#include "core/data/dataservices.h"

#include "core/data/failure.h"
#include "core/data/helpers.h"
#include "core/data/schema.h"

#include <QFileInfo>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace mx {

bool HaveValue(Database &db, const QString &table, const QString &field, const QString &value)
{
    // Names are built into the statement, so only our own tables and columns pass.
    const schema::Table *t = schema::findTable(table.trimmed());
    // The statement is built from the schema's own t->name and c->name, never from the caller's
    // text, so an unknown table or column throws before any SQL exists.
    const schema::Column *c = t ? t->column(field.trimmed()) : nullptr;
    if (!c)
        throw DbError(u"Unknown table or field: "_s + table.trimmed() + u'.' + field.trimmed());
    QSqlQuery q = db.exec(u"SELECT 1 FROM "_s + t->name + u" WHERE "_s + c->name + u" = :v LIMIT 1"_s,
                          {{u":v"_s, value.trimmed()}});
    return Database::next(q);
}

QString GetCKInfo(Database &db, int id)
{
    // A database error gives the same empty text as a missing warehouse.
    try {
        QSqlQuery q = db.exec(u"SELECT ID, CKName FROM ZlCKInfo WHERE ID = :iID"_s, {{u":iID"_s, id}});
        if (Database::next(q))
            return DisplayText(q.value(0).toInt(), q.value(1).toString());
    } catch (const DbError &) {
    }
    return {};
}

QString GetZlClassCodeAndName(Database &db, const QString &classTable, int key)
{
    // The table name goes into the statement, so only these three pass. The match ignores case,
    // but the spelling in this list is the one used.
    static const QStringList classTables{u"ZlSpClass"_s, u"ZlCustomClass"_s, u"ZlEmployeeClass"_s};
    const QString wanted = classTable.trimmed();
    QString table;
    for (const QString &t : classTables)
        if (t.compare(wanted, Qt::CaseInsensitive) == 0)
            table = t;
    // Any other name returns empty without running a query.
    if (table.isEmpty())
        return {};
    try {
        QSqlQuery q = db.exec(u"SELECT ClassName FROM "_s + table + u" WHERE MainID = :k"_s, {{u":k"_s, key}});
        if (Database::next(q))
            return DisplayText(key, q.value(0).toString());
    } catch (const DbError &) {
    }
    return {};
}

Money GetCosPrice(Database &db, const QString &spCode)
{
    try {
        QSqlQuery q = db.exec(u"SELECT SUM(SpCosQty) AS CosQty, SUM(SpMoney) AS CosMoney FROM StockInfo "
                              u"WHERE SpCode = :sCode"_s,
                              {{u":sCode"_s, spCode.trimmed()}});
        if (!Database::next(q))
            return {};
        const Money qty = Money::fromVariant(q.value(0));
        // A zero or negative total quantity returns 0 instead of dividing, so goods with no cost
        // basis never divide by zero. With quantity 3 and money 10, the result is 10 / 3 rounded
        // as divideBankers does.
        if (qty <= Money())
            return {};
        return Money::fromVariant(q.value(1)).divideBankers(qty);
    } catch (const DbError &) {
        return {};
    }
}

QString stockWarningSql()
{
    // Every row needs its goods (the limits live there), so the goods join is inner; the
    // warehouse may have been deleted, so that join is outer.
    return u"SELECT b.StockID, c.CKName, b.SpCode, a.SpName, a.SpKg, a.SpDw AS SpDW, a.SpColor, a.SpPinPai, "
           u"a.SpLow, a.SpHi, b.SpCount "
           u"FROM StockInfo b INNER JOIN ZlSpInfo a ON a.SpCode = b.SpCode "
           u"LEFT JOIN ZlCKInfo c ON c.ID = b.StockID "
           u"WHERE "_s
           + stockWarningCondition() + u" ORDER BY b.StockID, b.SpCode"_s;
}

QString stockWarningCondition()
{
    // A limit of 0 disables that side. With SpLow 5 and SpCount 3 the row is flagged. With SpLow 0
    // a count is never too low.
    return u"(((b.SpCount < a.SpLow) AND (a.SpLow <> 0)) OR ((b.SpCount > a.SpHi) AND (a.SpHi <> 0)))"_s;
}

bool IfShowStockWarning(Database &db)
{
    QSqlQuery q = db.exec(stockWarningSql());
    // One row is enough to answer, and errors are not caught.
    return Database::next(q);
}

namespace {

Outcome vacuumFile(const QString &file)
{
    QString err;
    // A fresh UUID in the connection name keeps this connection apart from `db` and from any other
    // Database open in the process.
    Database work(u"mxcompact-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!work.openFile(file, &err))
        return Outcome::error(err);
    try {
        work.exec(u"VACUUM"_s);
        // Fold the log back into the file, so the file alone is the compacted account set.
        work.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    } catch (const DbError &e) {
        // The work connection is closed on failure too, before the error's message is returned.
        work.close();
        return Outcome::error(e.message());
    }
    work.close();
    return Outcome::success();
}

} // namespace

Outcome CompressDB(Database &db, const QString &file)
{
    // PostgreSQL cannot run VACUUM inside a transaction block, so an open transaction is refused
    // as busy instead.
    if (db.edition() == Edition::Server) {
        if (db.inTransaction())
            return Outcome::error(u"系统正忙。。。请稍后再试。"_s);
        try {
            db.exec(u"VACUUM"_s);
        } catch (const DbError &e) {
            return Outcome::error(e.message());
        }
        return Outcome::success();
    }
    const QFileInfo target(file);
    // A missing file fails with no text, and the caller supplies its own message.
    if (!target.exists())
        return Outcome{false, MessageKind::None, {}, {}};
    // Canonical paths make two spellings of one file compare equal.
    const bool ours = db.isOpen() && QFileInfo(db.filePath()).canonicalFilePath() == target.canonicalFilePath();
    // The connection cannot be closed under an open transaction.
    if (ours && db.inTransaction())
        return Outcome::error(u"系统正忙。。。请稍后再试。"_s);
    // VACUUM writes the whole account set once more into its log beside the file before it
    // folds it back.
    const QString folder = target.absolutePath();
    if (const failure::Cause c = failure::folderProblem(folder); c != failure::Cause::Unknown)
        return Outcome::error(failure::text(c, failure::Place::ofFolder(folder)));
    // The file's size is what VACUUM writes again, and spaceShortage adds its margin on top.
    if (const QString shortage = failure::spaceShortage(folder, target.size()); !shortage.isEmpty())
        return Outcome::error(shortage);
    // Closing hands the file to vacuumFile's own connection alone.
    if (ours)
        db.close();
    const Outcome done = vacuumFile(target.absoluteFilePath());
    if (ours) {
        QString err;
        // Reopening is always tried. Its error is reported only when the vacuum succeeded,
        // otherwise the vacuum's error is returned.
        if (!db.reopen(&err) && done)
            return Outcome::error(err);
    }
    return done;
}

} // namespace mx
