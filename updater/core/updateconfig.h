#pragma once

#include <QString>

namespace mx::update {

// update.ini beside the program: [JXC] VER is the installed version; [Server]
// BaseUrl is the update server's folder ("http://host:port/UpdateDir/"),
// PublicKey the base64 of the raw 32-byte Ed25519 key that signs the server's
// manifest, MaxBytes the download cap.
struct LocalConfig {
    QString verText;
    QString baseUrl;
    QString publicKey;
    qint64 maxBytes = 0;
};

inline constexpr qint64 DefaultMaxBytes = qint64(512) * 1024 * 1024;

QString localIniPath(const QString &appPath);
// Reads update.ini; a file without [JXC] gets VER=100 written first, as on
// every start.
LocalConfig openLocalConfig(const QString &appPath);
// The installed version is recorded last, once every file is in place.
bool writeVersion(const QString &appPath, int version, QString *error = nullptr);

} // namespace mx::update
