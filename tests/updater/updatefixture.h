#pragma once

#include "tests/support/localpeer.h"

#include <QByteArray>
#include <QMap>
#include <QTemporaryDir>

namespace mx::test {

// An application folder at version 120 and an update server (Python's
// http.server on 127.0.0.1) offering version 130 of five files under
// UpdateDir/mxck/, with a manifest signed by an Ed25519 key made for the test
// run with the openssl command.
struct UpdateFixture {
    struct FileState {
        QByteArray content;
        int mode;
        bool operator==(const FileState &) const = default;
    };

    QTemporaryDir tmp;
    QString app;     // the application folder, ending in "/"
    QString product; // the server's product folder, ending in "/"
    int port = 0;
    LocalPeer server;

    UpdateFixture();
    QString baseUrl() const;
    // update.ini of the application folder.
    void writeLocalIni(int version, const QString &publicKey, const QString &extra = {});
    void serve(const QString &name, const QByteArray &content);
    // Netupdate.ini and its signature; `keyFile` signs (the trusted key when
    // empty).
    void publish(const QByteArray &manifest, const QString &keyFile = {});
    QByteArray manifest(int version, const QStringList &extraLines = {}) const;
    bool startServer();
    // Files sends half of `name` and the server dies.
    bool startDyingServer(const QString &name);
    // Every file of the application folder but the backup folder: content and
    // mode.
    QMap<QString, FileState> snapshot() const;
    bool clientStarted() const;

    static const QStringList &names();
    static QByteArray newContent(const QString &name);
    static QString trustedKey();
    static QString publicKeyOf(const QString &keyFile);
    static QString makeKey(const QString &path);
};

} // namespace mx::test
