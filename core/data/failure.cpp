/*
 * Sorts failures from SQL errors, errno values and folder or file checks into a Cause, and turns a
 * Cause with a Place into a Chinese sentence naming the file, folder or server involved. causeOf
 * tries the native code first, reading SQLite's numeric codes or a PostgreSQL SQLSTATE, and falls
 * back to matching the error's text. Free space comes from freeBytes, which uses a source
 * installed by setFreeSpaceSource before asking the file system. spaceShortage and fileText
 * compare that free space with SpaceMargin. logRaw keeps the engine's or system's raw text in the
 * mxstock.failure log category.
 */
#include "core/data/failure.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcFailure, "mxstock.failure")

namespace mx::failure {

namespace {

// A backup or restore leaves this much besides what it writes, so the account set's own
// log and the system still have room afterwards.
constexpr qint64 SpaceMargin = 8 * 1024 * 1024;

// SQLite's primary result codes (the low byte of an extended code).
enum LiteCode { Perm = 3, Busy = 5, LockedCode = 6, NoMem = 7, ReadOnlyCode = 8, IoErr = 10, Full = 13, CantOpenCode = 14 };

Cause sqliteCause(int code)
{
    // This is checked before masking because 3082's low byte is 10, which the switch would read as
    // a plain DiskError.
    if (code == 3082) // SQLITE_IOERR_NOMEM
        return Cause::OutOfMemory;
    // An extended code keeps its primary code in the low byte: 266 & 0xff is 10, so it becomes
    // DiskError.
    switch (code & 0xff) {
    case Full:
        return Cause::DiskFull;
    case ReadOnlyCode:
        return Cause::ReadOnly;
    case CantOpenCode:
        return Cause::CantOpen;
    case Busy:
    case LockedCode:
        return Cause::Locked;
    case NoMem:
        return Cause::OutOfMemory;
    case IoErr:
        return Cause::DiskError;
    case Perm:
        return Cause::NoAccess;
    default:
        return Cause::Unknown;
    }
}

Cause sqlStateCause(const QString &state)
{
    if (state == u"53100"_s)
        return Cause::DiskFull;
    if (state == u"53200"_s)
        return Cause::OutOfMemory;
    if (state == u"25006"_s)
        return Cause::ReadOnly;
    if (state == u"55P03"_s)
        return Cause::Locked;
    // Class 08 is the connection-exception class, and 57P01 to 57P03 are server shutdowns and
    // refusals. All of them mean the client lost its server.
    if (state.startsWith(u"08"_s) || state == u"57P01"_s || state == u"57P02"_s || state == u"57P03"_s)
        return Cause::ConnectionLost;
    return Cause::Unknown;
}

} // namespace

Cause causeOfText(const QString &text)
{
    // This is a case-insensitive substring test, and the first matching row in table order wins.
    static const struct {
        const char16_t *words;
        Cause cause;
    } table[] = {
        {u"database or disk is full", Cause::DiskFull},
        {u"could not extend file", Cause::DiskFull},
        {u"No space left on device", Cause::DiskFull},
        {u"attempt to write a readonly database", Cause::ReadOnly},
        {u"read-only transaction", Cause::ReadOnly},
        {u"unable to open database file", Cause::CantOpen},
        {u"database is locked", Cause::Locked},
        {u"database table is locked", Cause::Locked},
        {u"disk I/O error", Cause::DiskError},
        {u"out of memory", Cause::OutOfMemory},
        {u"File too large", Cause::FileTooLarge},
        {u"Read-only file system", Cause::ReadOnly},
        {u"server closed the connection unexpectedly", Cause::ConnectionLost},
        {u"no connection to the server", Cause::ConnectionLost},
        {u"terminating connection due to administrator command", Cause::ConnectionLost},
        {u"connection to server was lost", Cause::ConnectionLost},
    };
    for (const auto &row : table)
        if (text.contains(QStringView(row.words), Qt::CaseInsensitive))
            return row.cause;
    return Cause::Unknown;
}

namespace {

std::function<qint64(const QString &)> &freeSpaceSource()
{
    // The source is empty until setFreeSpaceSource installs one, and freeBytes then asks the file
    // system.
    static std::function<qint64(const QString &)> source;
    return source;
}

QString existingAncestor(const QString &path)
{
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // The walk climbs to the nearest existing folder, so free space can be measured for a path not
    // yet created. It returns empty at the root, where the parent equals the path itself.
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return {};
        info = QFileInfo(parent);
    }
    return info.absoluteFilePath();
}

QString where(const Place &place)
{
    if (!place.server.isEmpty())
        return u"数据库服务器 "_s + place.server;
    if (place.path.isEmpty())
        return u"账套"_s;
    const QString native = QDir::toNativeSeparators(place.path);
    // An existing directory gets the folder wording even when place.folder is not set.
    if (place.folder || QFileInfo(place.path).isDir())
        return u"文件夹“"_s + native + u"”"_s;
    return u"文件“"_s + native + u"”"_s;
}

QString freeText(const Place &place)
{
    const qint64 free = freeBytes(place.path);
    // freeBytes returns -1 when the free space cannot be learned.
    return free < 0 ? u"无法得知剩余空间"_s : u"剩余 "_s + megabytes(free);
}

} // namespace

Cause causeOf(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return Cause::Unknown;
    const QString code = error.nativeErrorCode().trimmed();
    Cause cause = Cause::Unknown;
    bool numeric = false;
    const int n = code.toInt(&numeric);
    // "3082" is numeric, has at most four characters and no leading zero, so it goes to SQLite.
    // "40001" has five characters, so it is read as an SQLSTATE.
    if (numeric && code.size() <= 4 && !code.startsWith(u'0'))
        cause = sqliteCause(n); // SQLite's codes are plain numbers, SQLSTATEs five characters
    else if (code.size() == 5)
        cause = sqlStateCause(code);
    // The text is tried when the code gave nothing, including drivers whose code is empty.
    if (cause == Cause::Unknown)
        cause = causeOfText(error.databaseText() + u' ' + error.driverText());
    return cause;
}

Cause causeOfErrno(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return Cause::DiskFull;
    case EFBIG:
        return Cause::FileTooLarge;
    case ENOMEM:
        return Cause::OutOfMemory;
    case EROFS:
        return Cause::ReadOnly;
    case EACCES:
    case EPERM:
        return Cause::NoAccess;
    case ENOENT:
    case ENOTDIR:
        return Cause::Missing;
    case EBUSY:
    case ETXTBSY:
        return Cause::Locked;
    case EIO:
        return Cause::DiskError;
    default:
        return Cause::Unknown;
    }
}

void setFreeSpaceSource(std::function<qint64(const QString &path)> source)
{
    freeSpaceSource() = std::move(source);
}

qint64 freeBytes(const QString &path)
{
    // An installed source answers every path, with no file-system check.
    if (freeSpaceSource())
        return freeSpaceSource()(path);
    const QString dir = existingAncestor(path);
    if (dir.isEmpty())
        return -1;
    const QStorageInfo storage(dir);
    if (!storage.isValid())
        return -1;
    return storage.bytesAvailable();
}

QString megabytes(qint64 bytes)
{
    const double mb = double(bytes) / (1024.0 * 1024.0);
    if (mb < 10.0)
        return QString::number(mb, 'f', 1) + u" MB"_s;
    // Below 10 MB one decimal is shown, so 5 MiB reads "5.0 MB". Above that the value is rounded
    // to a whole number, so 123.6 reads "124 MB".
    return QString::number(qint64(mb + 0.5)) + u" MB"_s;
}

QString text(Cause cause, const Place &place)
{
    const bool server = !place.server.isEmpty();
    const QString at = where(place);
    switch (cause) {
    case Cause::Unknown:
        return {};
    case Cause::DiskFull:
        // The wording depends on the place: a server names its disk, no path names only the
        // account set, and a path adds the disk's free space.
        if (server)
            return u"磁盘空间不足："_s + at + u" 的磁盘已满，请服务器管理员清理后重试。"_s;
        if (place.path.isEmpty())
            return u"磁盘空间不足：无法写入账套，请清理磁盘后重试。"_s;
        return u"磁盘空间不足：无法写入"_s + at + u"，所在磁盘"_s + freeText(place) + u"，请清理后重试。"_s;
    case Cause::FileTooLarge:
        if (place.path.isEmpty())
            return u"文件超过了系统允许的大小：无法写入账套，请放宽文件大小限制后重试。"_s;
        return u"文件超过了系统允许的大小：无法写入"_s + at + u"（所在磁盘"_s + freeText(place)
               + u"），请放宽文件大小限制或改存到其他位置后重试。"_s;
    case Cause::OutOfMemory:
        if (server)
            return u"内存不足："_s + at + u" 的内存不够用，请稍后重试或请服务器管理员检查。"_s;
        return u"内存不足：请关闭其他程序后重试。"_s;
    case Cause::ReadOnly:
        if (server)
            return at + u" 当前只允许读取，不能写入：请服务器管理员检查后重试。"_s;
        return at + u"是只读的，不能写入：请取消写保护或改用可以写入的位置后重试。"_s;
    case Cause::NoAccess:
        return u"没有写入"_s + at + u"的权限：请检查文件和文件夹的权限，或改用有权限的位置后重试。"_s;
    case Cause::Missing:
        return u"找不到"_s + at + u"：请确认它存在后重试。"_s;
    case Cause::CantOpen:
        return u"无法打开"_s + at + u"：请确认文件存在，且它和所在的文件夹都可以读写。"_s;
    case Cause::Locked:
        return at + u"正被其他程序占用：请稍后再试。"_s;
    case Cause::ConnectionLost:
        return u"与"_s + (server ? at : u"数据库服务器"_s) + u"的连接已断开：请检查网络和服务器后重试。"_s;
    case Cause::DiskError:
        return u"读写"_s + at + u"时磁盘出错：请检查磁盘后重试。"_s;
    }
    // This is reached only for a value outside the enum.
    return {};
}

void logRaw(const QString &what, const QString &raw)
{
    qCWarning(lcFailure).noquote() << what << raw;
}

Cause folderProblem(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return Cause::Missing;
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    struct statvfs fs{};
    // The read-only mount flag is checked first. After that, write and search rights are needed to
    // create files in the folder.
    if (::statvfs(name.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        return Cause::ReadOnly;
    if (::access(name.constData(), W_OK | X_OK) != 0)
        return errno == EROFS ? Cause::ReadOnly : Cause::NoAccess;
    return Cause::Unknown;
}

Cause fileProblem(const QString &path, Place *place)
{
    const QString folder = QFileInfo(path).absolutePath();
    // A fault in the folder wins, and the place becomes the folder.
    if (const Cause c = folderProblem(folder); c != Cause::Unknown) {
        *place = Place::ofFolder(folder);
        return c;
    }
    *place = {path, {}};
    // Once the folder passes, the file itself must be writable: ENOENT gives Missing and other
    // refusals give NoAccess.
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return errno == EROFS ? Cause::ReadOnly : errno == ENOENT ? Cause::Missing : Cause::NoAccess;
    return Cause::Unknown;
}

QString fileText(int code, const QString &path)
{
    // EEXIST gets its own sentence and is not logged.
    if (code == EEXIST)
        return u"文件“"_s + QDir::toNativeSeparators(path) + u"”已存在。"_s;
    if (code != 0)
        logRaw(path, QString::fromLocal8Bit(strerror(code)));
    Cause cause = causeOfErrno(code);
    Place place{path, {}};
    const QString folder = QFileInfo(path).absolutePath();
    if (cause == Cause::Missing || cause == Cause::Unknown || cause == Cause::NoAccess || cause == Cause::ReadOnly) {
        // The folder is what the user can mend; name it when it is the one at fault.
        if (const Cause c = folderProblem(folder); c != Cause::Unknown) {
            cause = c;
            place = Place::ofFolder(folder);
        } else if (cause == Cause::Missing) {
            // The folder is there: a file being written cannot be missing, the errno is stale.
            cause = Cause::Unknown;
        }
    }
    // An unexplained failure with less than SpaceMargin free in the folder is reported as a full
    // disk.
    if (cause == Cause::Unknown && freeBytes(folder) >= 0 && freeBytes(folder) < SpaceMargin)
        cause = Cause::DiskFull;
    if (cause == Cause::Unknown)
        return u"无法写入文件“"_s + QDir::toNativeSeparators(path) + u"”。"_s;
    return text(cause, place);
}

QString spaceShortage(const QString &folder, qint64 needed)
{
    const qint64 free = freeBytes(folder);
    // Unknown free space reports no shortage. With 100 MB needed, 108 MB is required: 50 MB free
    // gives the message quoting 50 and 108, while 120 MB free gives an empty text.
    if (free < 0 || free >= needed + SpaceMargin)
        return {};
    return u"磁盘空间不足：文件夹“"_s + QDir::toNativeSeparators(folder) + u"”所在磁盘剩余 "_s + megabytes(free)
           + u"，这项操作约需 "_s + megabytes(needed + SpaceMargin) + u"，请清理后重试。"_s;
}

} // namespace mx::failure
