#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace mx::test {

// The built mxstock-server started on an application folder, on a free port. The test
// talks to it over real HTTPS with curl, trusting only the certificate the server made.
class FloorServerProcess {
public:
    // Starts the server (through `mxstock-cli serve` when `viaCli`); ok() tells whether it
    // came up, error() why not.
    FloorServerProcess(const QString &appPath, const QString &accountSet, const QStringList &extraArgs = {},
                       bool viaCli = false);
    ~FloorServerProcess();
    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    int port() const { return m_port; }
    QString certificate() const { return m_appPath + QStringLiteral("data/floor/cert.pem"); }
    const QString &fingerprint() const { return m_fingerprint; }
    const QString &appPath() const { return m_appPath; }

private:
    QString m_appPath;
    QProcess m_process;
    int m_port = 0;
    QString m_fingerprint;
    QString m_error;
};

struct FloorReply {
    int status = 0; // 0: curl could not reach the server
    QMap<QString, QStringList> headers; // names in lower case
    QByteArray body;
    QJsonValue json;
    QString error() const { return json.toObject().value(QStringLiteral("error")).toString(); }
    QJsonObject object() const { return json.toObject(); }
    QJsonArray array() const { return json.toArray(); }
    QString header(const QString &name) const { return headers.value(name.toLower()).value(0); }
};

// One phone: its own cookie jar and the CSRF token of its login.
class FloorClient {
public:
    explicit FloorClient(const FloorServerProcess &server);
    FloorReply get(const QString &path);
    // A POST with the session's token (or `token` instead when given).
    FloorReply post(const QString &path, const QJsonValue &body, const QString *token = nullptr);
    FloorReply postRaw(const QString &path, const QByteArray &body, const QString *token = nullptr);
    // Logs in and keeps the token of the answer.
    FloorReply login(const QString &code, const QString &password);
    // A path sent as it is (no "/../" folding by the client).
    FloorReply getAsIs(const QString &path);
    const QString &csrf() const { return m_csrf; }

private:
    FloorReply request(const QString &method, const QString &path, const QByteArray *body, const QString *token,
                       bool asIs = false);
    const FloorServerProcess &m_server;
    QTemporaryDir m_dir;
    QString m_csrf;
};

} // namespace mx::test
