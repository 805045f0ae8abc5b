#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QDateTime>
#include <QString>

// Backup and restore of a stand-alone account set, as the menu and mxstock-cli run them.
namespace mx::maintenance {

// The name a manual backup is written to: ".mdb" is appended unless the name already
// contains ".mdb" anywhere, in any letter case.
QString backupFileName(const QString &chosen);

// What a checked file is for: a backup is checked as written; a file to restore from
// comes from outside and must hold nothing but the account set's tables and indexes (a
// trigger or a view in it would act in the live account set).
enum class FileUse { Backup, Restore };

// Checks that `path` is a sound account set: an SQLite file that passes the integrity
// check and holds every table and column of the schema (and, for a restore, nothing
// else). Opens the file read-only and changes nothing. A refusal names what is wrong.
Outcome verifyAccountSetFile(const QString &path, FileUse use = FileUse::Backup);

// Writes a consistent copy of the open account set to `target` (with the connection
// open, so what sits in the log is included), verifies the copy and only then reports
// "已成功备份当前账套。". A copy that does not verify is removed again.
Outcome backupAccountSet(Database &db, const QString &liveFile, const QString &target);

// Replaces the account set with `source`: the file is refused unless it verifies and is
// not the live file itself; a safety copy of the live account set goes to `backupDir`
// first (its path in *safetyCopy); the new file takes the live name in one rename while
// the connection is closed. The connection is opened again whatever happened. Nothing is
// changed on any refusal.
Outcome restoreAccountSet(Database &db, const QString &liveFile, const QString &source, const QString &backupDir,
                          const QDateTime &when, QString *safetyCopy = nullptr);

// Opens the connection again after work that closed it; a failure there is what the user
// must hear, after the result's own text.
Outcome reopened(Database &db, const Outcome &result);

// The name of the safety copy taken before a restore at `when`.
QString safetyCopyName(const QDateTime &when);

} // namespace mx::maintenance
