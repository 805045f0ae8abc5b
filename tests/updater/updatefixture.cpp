/*
 * Builds a throwaway tree for each test: an application folder at version 120 whose update.ini
 * names this fixture's loopback URL and public key, and a srv folder, served by Python's
 * http.server, whose product folder holds newContent() of every name plus a signed Netupdate.ini.
 * manifest() always hashes newContent(), so serving other bytes with serve() makes the hash check
 * fail while the manifest stays unchanged. Keys and signatures come from the openssl command, and
 * the key is made once per process. snapshot() and clientStarted() read back what an update did to
 * the application folder.
 */
#include "tests/updater/updatefixture.h"
#include "tests/support/sourcedir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace mx::test {

namespace {
// Creates missing parent folders first, because names such as nav/index.html need them. A failed
// open or a short write stops the whole test process through qFatal. Permissions are set only when
// nonzero, so the default leaves the mode the file was created with.
void writeFile(const QString &path, const QByteArray &content, QFileDevice::Permissions perms = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    f.close();
    if (perms)
        f.setPermissions(perms);
}

// Runs openssl from PATH and returns its standard output. A run longer than 30 seconds or a
// nonzero exit code stops the process and prints openssl's standard error.
QByteArray runOpenssl(const QStringList &args)
{
    QProcess p;
    p.start(u"openssl"_s, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("openssl %s failed: %s", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
    return p.readAllStandardOutput();
}

// Owner read, write and execute; group read and execute; nothing for others, which is mode 0750.
constexpr auto Mode750 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                         | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
} // namespace

const QStringList &UpdateFixture::names()
{
    // The order is used elsewhere: manifest lines and the window's rows follow it, so row 0 is
    // a.txt and row 4 is new.txt. newtool and new.txt do not exist in the application folder, so
    // an update has to create them.
    static const QStringList n{u"a.txt"_s, u"nav/index.html"_s, u"tool"_s, u"newtool"_s, u"new.txt"_s};
    return n;
}

QByteArray UpdateFixture::newContent(const QString &name)
{
    // Any name containing "tool" gets a script: "tool" gives "#!/bin/sh\necho tool 130\n", and
    // "newtool" matches too. "a.txt" gives "version 130 of a.txt\n".
    if (name.contains(u"tool"_s))
        return "#!/bin/sh\necho " + name.toUtf8() + " 130\n";
    return "version 130 of " + name.toUtf8() + "\n";
}

QString UpdateFixture::makeKey(const QString &path)
{
    // Writes an Ed25519 private key in PEM form to path and returns that same path.
    runOpenssl({u"genpkey"_s, u"-algorithm"_s, u"ed25519"_s, u"-out"_s, path});
    return path;
}

QString UpdateFixture::publicKeyOf(const QString &keyFile)
{
    // The DER form of an Ed25519 public key ends in the 32 raw key bytes.
    const QByteArray der = runOpenssl({u"pkey"_s, u"-in"_s, keyFile, u"-pubout"_s, u"-outform"_s, u"DER"_s});
    // The 32 raw key bytes become 44 Base64 characters.
    return QString::fromLatin1(der.right(32).toBase64());
}

QString UpdateFixture::trustedKey()
{
    // Both statics live for the whole process, so every fixture in one run signs with the same key
    // and genpkey runs only once.
    static QTemporaryDir dir;
    static const QString key = makeKey(dir.filePath(u"update-key.pem"_s));
    return key;
}

UpdateFixture::UpdateFixture()
{
    app = tmp.filePath(u"app/"_s);
    product = tmp.filePath(u"srv/UpdateDir/mxck/"_s);
    // The port must be set before writeLocalIni(), because baseUrl() embeds it.
    port = freeLoopbackPort();
    writeFile(app + u"a.txt"_s, "version 120 of a.txt\n");
    writeFile(app + u"nav/index.html"_s, "version 120 of nav/index.html\n");
    writeFile(app + u"tool"_s, "#!/bin/sh\necho tool 120\n", Mode750);
    // Neither file is in names(), so an update must leave both untouched, and snapshot() compares
    // them too.
    writeFile(app + u"data/默认账套.MDB"_s, "the account set\n");
    writeFile(app + u"SysSet.ini"_s, "[SysSet]\r\nDBType=326\r\n");
    // The client stand-in records that it was started.
    writeFile(app + u"mxstock"_s, "#!/bin/sh\ncd \"$(dirname \"$0\")\" && echo started > started.txt\n",
              Mode750 | QFileDevice::ExeOther | QFileDevice::ReadOther);
    // The local VER=120 is below the published 130, so a check finds an update.
    writeLocalIni(120, publicKeyOf(trustedKey()));
    for (const QString &n : names())
        serve(n, newContent(n));
    publish(manifest(130));
}

QString UpdateFixture::baseUrl() const
{
    // The server's root is srv, so UpdateDir/ here maps to srv/UpdateDir/.
    return u"http://127.0.0.1:%1/UpdateDir/"_s.arg(port);
}

void UpdateFixture::writeLocalIni(int version, const QString &publicKey, const QString &extra)
{
    // Lines end in CRLF. extra is appended unchanged after PublicKey, so callers must supply their
    // own line endings.
    writeFile(app + u"update.ini"_s, u"[JXC]\r\nVER=%1\r\n[Server]\r\nBaseUrl=%2\r\nPublicKey=%3\r\n%4"_s.arg(version)
                                         .arg(baseUrl(), publicKey, extra)
                                         .toUtf8());
}

// Overwrites any earlier content of the same name.
void UpdateFixture::serve(const QString &name, const QByteArray &content)
{
    writeFile(product + name, content);
}

QByteArray UpdateFixture::manifest(int version, const QStringList &extraLines) const
{
    // For example, manifest(130) begins "[JXC]\r\nVER=130\r\n[FilesList]\r\n", followed by one
    // name=64-hex-digit SHA-256 line per name.
    QByteArray m = "[JXC]\r\nVER=" + QByteArray::number(version) + "\r\n[FilesList]\r\n";
    for (const QString &n : names())
        m += n.toUtf8() + "=" + QCryptographicHash::hash(newContent(n), QCryptographicHash::Sha256).toHex() + "\r\n";
    // Extra lines land after the file list, still inside the [FilesList] section.
    for (const QString &l : extraLines)
        m += l.toUtf8() + "\r\n";
    return m;
}

void UpdateFixture::publish(const QByteArray &manifest, const QString &keyFile)
{
    const QString path = product + u"Netupdate.ini"_s;
    // The manifest has to be on disk before openssl runs, because openssl signs the file at path.
    serve(u"Netupdate.ini"_s, manifest);
    const QString raw = tmp.filePath(u"sig.bin"_s);
    // -rawin signs the file's raw bytes. An empty keyFile falls back to trustedKey().
    runOpenssl({u"pkeyutl"_s, u"-sign"_s, u"-inkey"_s, keyFile.isEmpty() ? trustedKey() : keyFile, u"-rawin"_s,
                u"-in"_s, path, u"-out"_s, raw});
    QFile f(raw);
    f.open(QIODevice::ReadOnly);
    // The signature is served next to the manifest as one Base64 line.
    serve(u"Netupdate.ini.sig"_s, f.readAll().toBase64() + "\n");
}

bool UpdateFixture::startServer()
{
    return server.start(u"/usr/bin/python3"_s,
                        {u"-m"_s, u"http.server"_s, u"--bind"_s, u"127.0.0.1"_s, QString::number(port),
                         u"--directory"_s, tmp.filePath(u"srv"_s)},
                        port);
}

bool UpdateFixture::startDyingServer(const QString &name)
{
    // The script is given the port, the srv folder and the name of the file to cut short.
    return server.start(u"/usr/bin/python3"_s,
                        {mx::test::sourceDir() + u"/tests/updater/dyingserver.py"_s, QString::number(port),
                         tmp.filePath(u"srv"_s), name},
                        port);
}

QMap<QString, UpdateFixture::FileState> UpdateFixture::snapshot() const
{
    QMap<QString, FileState> out;
    // Hidden files are included and subfolders are walked.
    QDirIterator it(app, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // app ends in "/", so rel looks like "nav/index.html".
        const QString rel = path.mid(app.size());
        // The backup folder is skipped, so snapshots compare only the live files.
        if (rel.startsWith(u"UpdateBakFile/"_s))
            continue;
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // Stores both the bytes and the permission flags, so FileState equality also catches a
        // lost execute bit.
        out.insert(rel, {f.readAll(), int(f.permissions())});
    }
    return out;
}

bool UpdateFixture::clientStarted() const
{
    return QFile::exists(app + u"started.txt"_s);
}

} // namespace mx::test
