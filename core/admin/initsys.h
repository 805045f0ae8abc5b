#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QDateTime>
#include <QString>
#include <vector>

// System initialisation: clearing whole tables of the account set, chosen from a fixed
// list. Only the list's own table names ever reach a statement.
namespace mx::initsys {

struct Row {
    QString table;
    QString description;
};

// The rows of the list in their order (ZlSpClass stands twice, as rows 3 and 10).
const std::vector<Row> &rows();

// The lines table cleared together with a row's table: a stock bill's header goes with
// its lines, so a later bill drawing the same code inherits nothing. Empty for the
// register tables and StockInfo.
QString linesTableOf(const Row &row);

// Clears the row `index` of rows(): its table and its lines table in one transaction.
// Throws nothing; a failure is returned with the database's message.
Outcome clearRow(Database &db, int index);

// The stand-alone edition's safety copy before clearing: a verified backup in
// `backupDir` named "清除前 yyyy-MM-dd hh_mm_ss.MDB"; its path in *path.
Outcome safetyCopy(Database &db, const QString &liveFile, const QString &backupDir, const QDateTime &when,
                   QString *path);

} // namespace mx::initsys
