#pragma once

#include "core/data/outcome.h"

#include <QString>

class QFile;

// The network edition's password file: PostgreSQL's own .pgpass format
// (host:port:database:user:password, ':' and '\' escaped), readable by its owner only, so
// libpq tools (pg_dump, pg_restore) can be pointed at it through PGPASSFILE.
namespace mx::credentials {

// One line of the file; "*" matches anything when read.
QString entry(const QString &host, const QString &port, const QString &database, const QString &user,
              const QString &password);

// Refuses a file that anyone but its owner may read or write (as libpq ignores one): the
// refusal names the file (`what`: what it holds, "服务器密码文件" by default) and the
// command that mends it. A missing file is no refusal.
Outcome checkPrivate(const QString &path, const QString &what = {});

// Creates `file`'s path anew (it must not exist) with mode 0600 from the first moment and
// opens it for writing: a file for secrets is never readable by others, not even between
// its creation and a chmod. False with the reason otherwise.
bool createPrivate(QFile &file, QString *error);

// The password of the first line matching host, port, database and user ("*" matches
// anything). *found tells whether a line matched. Refuses a file others can read.
Outcome readPassword(const QString &path, const QString &host, int port, const QString &database, const QString &user,
                     QString *password, bool *found);

// Puts "host:port:*:user:password" first in the file, replacing the line of the same host,
// port and user and keeping every other line. The file is written under a temporary name
// with mode 0600 and renamed into place, so it is never readable by others, not even for
// a moment, and never half-written.
bool writePassword(const QString &path, const QString &host, int port, const QString &user, const QString &password,
                   QString *error);

} // namespace mx::credentials
