#pragma once

#include "core/admin/maintenance.h"
#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/data/progress.h"

#include <QDateTime>
#include <QString>

// Backup and restore of a network-edition account set with PostgreSQL's own tools:
// pg_dump in its custom format (-Fc) and pg_restore. The tools get the connection through
// their environment and the password through a private password file (PGPASSFILE), never
// on a command line, which every local user can read.
namespace mx::maintenance {

// The name a network backup is written to: ".dump" is appended unless the name already
// contains it, in any letter case.
QString serverBackupFileName(const QString &chosen);
// Whether the file is a pg_dump archive (it starts with "PGDMP").
bool isServerDump(const QString &path);

// Checks a backup with pg_restore --list: a readable archive holding every table of the
// schema with its data (and, for a restore, nothing but the account set's tables, keys,
// indexes and sequences). Changes nothing.
Outcome verifyServerDump(const QString &path, FileUse use = FileUse::Backup);

// Dumps the account set of `db` to `target` (refused when it exists), verifies the dump and
// only then reports "已成功备份当前账套。"; nothing is left under `target` otherwise.
Outcome backupServerAccountSet(Database &db, const QString &target);
// The same on a connection of its own, for a worker thread: `progress` hears each step
// (the tables copied so far among them) and may stop the backup, which then leaves no file.
Outcome backupServerAccountSet(const ServerConfig &server, const QString &database, const QString &target,
                               const WorkProgress &progress);

// Replaces the account set's tables with those of the backup `source`: the file is copied
// and verified first, refused while other clients are connected to the account set, a
// safety dump of the current data goes to `backupDir` (its path in *safetyCopy), and the
// restore runs as one transaction, so a failure leaves the data as they were. The
// connection is closed meanwhile and opened again whatever happened.
Outcome restoreServerAccountSet(Database &db, const QString &source, const QString &backupDir, const QDateTime &when,
                                QString *safetyCopy = nullptr);
// The same on a connection of its own, for a worker thread, while every other connection of
// the program to the account set is closed (the caller opens his again afterwards).
// `progress` hears each step; the restore can be stopped until its transaction starts and
// then changes nothing and leaves no safety dump.
Outcome restoreServerAccountSet(const ServerConfig &server, const QString &database, const QString &source,
                                const QString &backupDir, const QDateTime &when, QString *safetyCopy,
                                const WorkProgress &progress);

// The name of the safety dump taken before a restore at `when`.
QString serverSafetyCopyName(const QDateTime &when);

} // namespace mx::maintenance
