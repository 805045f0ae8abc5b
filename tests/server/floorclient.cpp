/*
 * Starts a local instance of the stock server for tests and talks to it over HTTPS through the
 * curl command-line tool. FloorServerProcess launches the server binary, or the CLI's serve
 * command, and reads its stdout until it prints its port and certificate fingerprint; FloorClient
 * uses that port and certificate for every request. Each request runs a separate curl process that
 * shares one cookie file, so the session survives between calls. Call login first: a successful
 * login saves the CSRF token that later POSTs send by default.
 */
#include "tests/server/floorclient.h"

#include <QJsonDocument>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace mx::test {

FloorServerProcess::FloorServerProcess(const QString &appPath, const QString &accountSet, const QStringList &extraArgs,
                                       bool viaCli)
    : m_appPath(appPath)
{
    // The binary is looked up in the directory named by MX_APP_DIR, not in appPath.
    const QString program = qEnvironmentVariable("MX_APP_DIR") + (viaCli ? u"/mxstock-cli"_s : u"/mxstock-server"_s);
    QStringList args{u"--app-dir"_s, appPath, u"--account-set"_s, accountSet};
    if (viaCli)
        args << u"serve"_s;
    // Port 0 lets the system pick a free port; the real port is read back from the server's
    // output.
    args << u"--port"_s << u"0"_s << u"--listen"_s << u"127.0.0.1"_s << extraArgs;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, args);
    if (!m_process.waitForStarted(30000)) {
        m_error = u"mxstock-server did not start: "_s + m_process.errorString();
        return;
    }
    // Ready once it prints its port and fingerprint.
    QByteArray out;
    static const QRegularExpression ready(u"listening on port (\\d+)\\s+certificate sha256 ([0-9a-f]{64})"_s);
    // Stdout can arrive in pieces, so the whole buffer is matched again after each read, starting
    // with the empty buffer.
    while (true) {
        const auto m = ready.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            m_port = m.captured(1).toInt();
            m_fingerprint = m.captured(2);
            return;
        }
        // The server has failed if it exits or prints nothing for 60 seconds; the error keeps all
        // output seen so far.
        if (m_process.state() != QProcess::Running || !m_process.waitForReadyRead(60000)) {
            m_process.waitForFinished(1000);
            m_error = u"mxstock-server did not come up: "_s + QString::fromUtf8(out);
            return;
        }
        out += m_process.readAllStandardOutput();
    }
}

FloorServerProcess::~FloorServerProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The server gets 30 seconds to stop on its own before it is killed.
    m_process.terminate();
    if (!m_process.waitForFinished(30000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

FloorClient::FloorClient(const FloorServerProcess &server) : m_server(server) {}

FloorReply FloorClient::request(const QString &method, const QString &path, const QByteArray *body,
                                const QString *token, bool asIs)
{
    // The same file is read and written, so cookies set by one request go with the next.
    const QString jar = m_dir.filePath(u"cookies"_s);
    QStringList args{u"-sS"_s, u"-i"_s, u"--cacert"_s, m_server.certificate(), u"--cookie"_s, jar,
                     u"--cookie-jar"_s, jar, u"-X"_s, method, u"--max-time"_s, u"120"_s};
    if (asIs)
        args << u"--path-as-is"_s;
    // With "@-", curl reads the body from its stdin, which is written once the process starts.
    if (body)
        args << u"-H"_s << u"Content-Type: application/json"_s << u"--data-binary"_s << u"@-"_s;
    // A passed token wins, even an empty one; with no token and no login, m_csrf is null and no
    // header is sent.
    const QString t = token ? *token : m_csrf;
    if (method == u"POST"_s && !t.isNull())
        args << u"-H"_s << u"X-CSRF-Token: "_s + t;
    args << u"https://localhost:%1%2"_s.arg(m_server.port()).arg(path);
    QProcess curl;
    curl.start(u"curl"_s, args);
    curl.waitForStarted(30000);
    if (body)
        curl.write(*body);
    curl.closeWriteChannel();
    curl.waitForFinished(180000);
    FloorReply r;
    const QByteArray all = curl.readAllStandardOutput();
    // With -i, curl prints the headers first; the first blank line ends them. Without one, the
    // reply stays default-constructed.
    const qsizetype split = all.indexOf("\r\n\r\n");
    if (split < 0)
        return r;
    const QList<QByteArray> lines = all.left(split).split('\n');
    // In "HTTP/1.1 200 OK", the second space-separated field gives 200.
    r.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Header names are lowercased, and repeated headers add to one list.
        if (colon > 0)
            r.headers[QString::fromLatin1(line.left(colon)).toLower()] << QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    r.body = all.mid(split + 4);
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    r.json = doc.isArray() ? QJsonValue(doc.array()) : doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
    return r;
}

FloorReply FloorClient::get(const QString &path)
{
    return request(u"GET"_s, path, nullptr, nullptr);
}

FloorReply FloorClient::getAsIs(const QString &path)
{
    return request(u"GET"_s, path, nullptr, nullptr, true);
}

FloorReply FloorClient::post(const QString &path, const QJsonValue &body, const QString *token)
{
    const QByteArray bytes = body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    return postRaw(path, bytes, token);
}

FloorReply FloorClient::postRaw(const QString &path, const QByteArray &body, const QString *token)
{
    return request(u"POST"_s, path, &body, token);
}

FloorReply FloorClient::login(const QString &code, const QString &password)
{
    const FloorReply r = post(u"/api/login"_s, QJsonObject{{u"operator"_s, code}, {u"password"_s, password}});
    // The token is kept only after a 200 reply; a failed login leaves the old one.
    if (r.status == 200)
        m_csrf = r.object().value(u"csrf"_s).toString();
    return r;
}

} // namespace mx::test
