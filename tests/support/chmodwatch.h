#pragma once
// Watches how the code under test sets file modes: every chmod and fchmod the process
// makes is recorded with the mode the file had just before. Include in one source file of
// a test program only: it replaces the C library's two functions for the whole program.

#include <QByteArray>
#include <QList>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mx::test {

struct ChmodCall {
    QByteArray path;
    mode_t before = 0; // the permission bits before the call
};

inline QList<ChmodCall> &chmodCalls()
{
    static QList<ChmodCall> calls;
    return calls;
}

} // namespace mx::test

extern "C" int chmod(const char *path, mode_t mode)
{
    using Real = int (*)(const char *, mode_t);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "chmod"));
    struct stat st {};
    if (::stat(path, &st) == 0)
        mx::test::chmodCalls().append({QByteArray(path), mode_t(st.st_mode & 07777)});
    return real(path, mode);
}

extern "C" int fchmod(int fd, mode_t mode)
{
    using Real = int (*)(int, mode_t);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fchmod"));
    struct stat st {};
    char path[4096] = {};
    const ssize_t n = ::readlink(QByteArray(QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd)).constData(), path, sizeof path - 1);
    if (::fstat(fd, &st) == 0)
        mx::test::chmodCalls().append({QByteArray(path, n > 0 ? int(n) : 0), mode_t(st.st_mode & 07777)});
    return real(fd, mode);
}
