#include "core/data/filewrite.h"

#include "core/data/failure.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace mx::files {

namespace {

std::function<void(const QString &)> &syncObserver()
{
    static std::function<void(const QString &)> observer;
    return observer;
}

// The user's sentence for a failed system call on `path` (the system's words go to the log).
QString systemError(int code, const QString &path)
{
    return failure::fileText(code, path);
}

// The data of a file (or the entry of a folder) on disk before anything relies on it.
bool syncPath(const QString &path, int flags, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        *error = systemError(errno, path);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    if (syncObserver())
        syncObserver()(path);
    return true;
}

bool moveIntoPlace(const QString &tmp, const QString &target, Existing mode, QString *error)
{
    const QByteArray from = QFile::encodeName(tmp), to = QFile::encodeName(target);
    int rc = 0;
    if (mode == Existing::Replace) {
        rc = ::rename(from.constData(), to.constData());
    } else {
        // link() fails when the target exists, atomically (a plain rename would replace
        // it); file systems without hard links get the same from renameat2().
        rc = ::link(from.constData(), to.constData());
        if (rc != 0 && errno != EEXIST)
            rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    }
    if (rc != 0) {
        *error = systemError(errno, target);
        return false;
    }
    return true;
}

} // namespace

void setSyncObserver(std::function<void(const QString &path)> observer)
{
    syncObserver() = std::move(observer);
}

bool writeThenRename(const QString &target, Existing mode, const FileStep &write, QString *error,
                     const FileStep &beforeRename)
{
    const QString tmp = target + u'.' + QUuid::createUuid().toString(QUuid::Id128) + u".tmp"_s;
    QString err;
    bool ok = write(tmp, &err) && QFile::exists(tmp) && syncPath(tmp, O_RDONLY, &err)
              && (!beforeRename || beforeRename(tmp, &err)) && moveIntoPlace(tmp, target, mode, &err);
    // After a rename nothing is left under the temporary name; after a link both names
    // point at the file and the temporary one goes.
    QFile::remove(tmp);
    // The new name itself survives a crash only once its folder is on disk (best effort:
    // the file is complete either way).
    QString ignored;
    if (ok)
        syncPath(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY, &ignored);
    if (!ok && error)
        *error = err.isEmpty() ? failure::fileText(0, target) : err;
    return ok;
}

bool copyFile(const QString &source, const QString &target, QString *error)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        const int code = errno;
        *error = code == ENOENT ? failure::text(failure::Cause::Missing, {source, {}})
                                : failure::fileText(code, source);
        return false;
    }
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        *error = systemError(errno, target);
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = failure::fileText(errno, source);
            ok = false;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                // A write that takes nothing with no error is a full disk too.
                *error = systemError(put < 0 ? errno : ENOSPC, target);
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok)
            break;
    }
    ::close(in);
    if (::close(out) != 0 && ok) {
        *error = systemError(errno, target);
        ok = false;
    }
    if (!ok)
        QFile::remove(target);
    return ok;
}

QString unusedName(const QString &path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString stem = info.path() + u'/' + info.completeBaseName() + u" ("_s;
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = stem + QString::number(n) + u')' + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace mx::files
