#pragma once

#include "core/data/outcome.h"
#include "core/data/sysparams.h"
#include "server/sessions.h"

#include <QString>
#include <memory>

namespace httplib {
class SSLServer;
struct Request;
struct Response;
} // namespace httplib

namespace mx::srv {

struct ServerOptions {
    SysParams base;             // AppPath, ProgramPath, DBType, MultiDB and CurDBName of the account set
    QString listen = QStringLiteral("0.0.0.0");
    int port = 8443;            // 0: any free port (port() tells which)
    SessionLimits limits;
    int maxSessions = 200;
};

class PublicDb;

// The floor companion: HTTPS with JSON over the core services, the web app's files, and
// the phones' sessions. Each session works on a connection of its own, opened with the
// operator's own login on the network edition; what needs no login (the product, the
// operator list) runs on the workstation's connection, which can read no more than that.
class FloorServer {
public:
    explicit FloorServer(ServerOptions options);
    ~FloorServer();

    // Opens the account set, makes or reads the certificate and binds the port.
    Outcome start();
    int port() const { return m_port; }
    const QString &fingerprint() const { return m_fingerprint; }
    // Answers requests until stop().
    void run();
    void stop();

private:
    void routes();
    std::shared_ptr<Session> session(const httplib::Request &req, httplib::Response &res, bool post);
    void login(const httplib::Request &req, httplib::Response &res);
    void sessionAnswer(const std::shared_ptr<Session> &s, httplib::Response &res);
    void staticFile(const QString &path, httplib::Response &res);

    ServerOptions m_options;
    SessionStore m_sessions;
    LoginLimiter m_limiter;
    std::unique_ptr<PublicDb> m_public;
    std::unique_ptr<httplib::SSLServer> m_http;
    int m_port = 0;
    QString m_fingerprint;
    QString m_webDir;
};

} // namespace mx::srv
