#pragma once

#include <QSqlError>
#include <QString>
#include <functional>

// Why a write or a statement failed, told to the user by its cause: a full disk, a
// read-only folder, a missing folder, a file another program holds, a lost server. The
// user reads one Chinese sentence naming what, where and what to do; the engine's or the
// system's own wording goes to the log (category "mxstock.failure"), never into the box.
namespace mx::failure {

enum class Cause {
    Unknown,        // not one of the causes below: the caller keeps the engine's text
    DiskFull,       // ENOSPC, EDQUOT, SQLITE_FULL, SQLSTATE 53100
    FileTooLarge,   // EFBIG: a size limit on files
    OutOfMemory,    // ENOMEM, SQLITE_NOMEM, SQLSTATE 53200
    ReadOnly,       // EROFS, SQLITE_READONLY, SQLSTATE 25006
    NoAccess,       // EACCES, EPERM, SQLITE_PERM
    Missing,        // ENOENT, ENOTDIR
    CantOpen,       // SQLITE_CANTOPEN
    Locked,         // SQLITE_BUSY/LOCKED, EBUSY, SQLSTATE 55P03
    ConnectionLost, // SQLSTATE 08xxx, 57P01-57P03, a closed server connection
    DiskError,      // EIO, SQLITE_IOERR
};

// What the failed work touched: a file or folder on this machine, or an account set on a
// server ("127.0.0.1:5432 上的账套 xxx").
struct Place {
    QString path;
    QString server;
    bool folder = false; // `path` names a folder (which may be missing)
    static Place ofFolder(const QString &path) { return {path, {}, true}; }
};

Cause causeOf(const QSqlError &error);
Cause causeOfErrno(int code);
// From the words of an engine or a tool that gives no code (pg_dump's complaint, a
// driver's text).
Cause causeOfText(const QString &text);

// The sentence for a cause at a place; a full disk names the free space of the disk the
// place lies on. Empty for Cause::Unknown.
QString text(Cause cause, const Place &place);

// Free space of the disk holding `path` (or its nearest existing parent folder), in bytes;
// -1 when it cannot be told.
qint64 freeBytes(const QString &path);
// "N MB" (at least one decimal below 10 MB), as the messages show free and needed space.
QString megabytes(qint64 bytes);
// Test seam: answers freeBytes() instead of the file system while set. Unset in the program.
void setFreeSpaceSource(std::function<qint64(const QString &path)> source);

// Logs the engine's or system's own text of a failure (never shown to the user).
void logRaw(const QString &what, const QString &raw);

// The user's sentence for a failed file operation on `path` with the system's errno
// `code`: the cause's text, or, when the errno says nothing known, what a look at the
// place finds (a missing or read-only folder, a full disk). The system's text is logged.
QString fileText(int code, const QString &path);

// Why `folder` cannot take new files, or empty when it can: missing, read-only medium,
// no write permission (checked the way the system will check it, for this user).
Cause folderProblem(const QString &folder);
// Why the existing file `path` cannot be written (its folder as above, or the file's own
// permissions); *place tells which of the two is at fault. Unknown when it can.
Cause fileProblem(const QString &path, Place *place);

// Refuses work that needs `needed` bytes in `folder` when the disk has less (plus a
// small margin): the refusal names the figures. Empty when there is room or when the
// free space cannot be told.
QString spaceShortage(const QString &folder, qint64 needed);

} // namespace mx::failure
