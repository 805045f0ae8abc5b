#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/data/rowreader.h"

#include <QStringList>
#include <functional>

// The SQL tool: a power tool for the administrator, with guards so that a query cannot
// write and a run of updates applies all of its lines or none.
namespace mx::sqltool {

// The statements of update mode: every line of the editor that is not blank after
// trimming, trimmed, one statement each.
QStringList updateStatements(const QString &text);

// The question asked once before an update run.
QString confirmText(int statements);

// Runs `sql` read-only (SQLite: query_only; PostgreSQL: a READ ONLY transaction) and
// hands its rows to `consume`, which reads them before the guard ends (through the
// engine's own handle, as the lists read theirs).
// Refused while a transaction is open; an error gives "查询失败：" + message.
Outcome runQuery(Database &db, const QString &sql, const std::function<void(RowReader &)> &consume);

// Runs the statements in order in one transaction: the first error rolls every line
// back and gives "更新失败：" + line number + message; success gives "更新成功。".
// Refused while a transaction is open.
Outcome runUpdates(Database &db, const QStringList &statements);

} // namespace mx::sqltool
