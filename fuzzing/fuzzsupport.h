#pragma once

// Shared by every fuzz target: the Qt application object some readers need, the input as
// a file for the readers that open paths, and property checks that stop the run.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace mx::fuzz {

inline void ensureApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "mxfuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A failed property: prints what broke and aborts, so libFuzzer keeps the input as a crash
// and a replay fails.
[[noreturn]] inline void broken(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "property broken: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

#define MX_FUZZ_CHECK(cond, detail)                                                                                    \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            ::mx::fuzz::broken(#cond, (detail));                                                                       \
    } while (0)

// The input written to one file per process, named with the suffix the reader expects.
inline QString inputFile(const QByteArray &data, const QString &suffix)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/input.") + suffix;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        broken("the input file could not be written", path);
    return path;
}

} // namespace mx::fuzz
