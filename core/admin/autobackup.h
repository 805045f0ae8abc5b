#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QDateTime>
#include <QString>

namespace mx::backup {

// The name of the automatic backup taken at `when`: "yyyy-MM-dd hh_mm_ss.MDB".
QString autoBackupName(const QDateTime &when);

// Writes a consistent copy of the open stand-alone account set to `target` with SQLite's
// VACUUM INTO (never a raw copy of a file in use), through a temporary name beside it, so
// a failed or interrupted backup leaves nothing under the target's name. Fails when the
// target exists or its folder is missing; the error's text is returned in the outcome.
Outcome copyAccountSet(Database &db, const QString &target);

// The exit backup: a copy in `backupDir` named after `when`, then the connection closed.
// Any failure gives the warning the user sees at exit.
Outcome autoBackup(Database &db, const QString &backupDir, const QDateTime &when);

} // namespace mx::backup
