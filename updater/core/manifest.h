#pragma once

#include "core/data/outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace mx::update {

// The server's Netupdate.ini: [JXC] VER and [FilesList] with one line per file,
// "relative/path=sha256 in hex". It is signed as a whole (Netupdate.ini.sig).
struct ManifestFile {
    QString name;
    QByteArray sha256; // lower-case hex
};
struct Manifest {
    int version = 100;
    QList<ManifestFile> files;
};

// Why a listed name may not be written into the application folder, or empty
// when it may: it must stay inside the folder and never touch the account sets,
// the settings, the credentials or the updater's own version file and work
// folders.
QString refusedName(const QString &name);

// A version text: a whole number in decimal, nothing else.
bool parseVersion(const QString &text, int *version);

// Parses checked manifest bytes; refuses a bad version, a bad name or a bad
// hash.
Outcome parseManifest(const QByteArray &bytes, Manifest *out);

// Checks a detached Ed25519 signature (base64) over the exact bytes against a
// base64 raw 32-byte public key.
bool verifySignature(const QByteArray &data, const QByteArray &signatureBase64, const QString &publicKeyBase64);

} // namespace mx::update
