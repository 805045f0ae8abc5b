/*
 * Runs the phone-facing HTTPS server on httplib. start opens a public database connection, loads
 * or makes the certificate, requires TLS 1.2 or later, sets up a 32-thread pool and a body limit,
 * registers routes and binds. run then blocks, serving requests until stop. Each API request
 * passes through session(), which sweeps expired sessions, finds the one named by the mxsid
 * cookie, and for POST checks the X-CSRF-Token header; the handler then runs on that session's
 * SessionDb through onSession. login opens a fresh SessionDb per operator and stores it in the new
 * Session. Static files come from the web folder beside the program.
 */
#include "server/floorserver.h"

#include "core/admin/login.h"
#include "core/bills/floorkinds.h"
#include "core/bills/floorlookups.h"
#include "core/data/helpers.h"
#include "server/certificate.h"
#include "server/floorapi.h"
#include "server/requests.h"
#include "server/sessiondb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

using namespace Qt::StringLiterals;

namespace mx::srv {

namespace {

const QString Expired = u"登录已过期，请重新登录。"_s;
const QString BadRequest = u"请求无效，请刷新页面后重试。"_s;
const QString TooManyAttempts = u"登录尝试过多，请稍后再试。"_s;
const QString TooManySessions = u"连接的设备过多，请稍后再试。"_s;

// Served while the web app's build has not been put beside the program.
const char PlaceholderPage[] =
    "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
    "<title>Morvix仓库管理软件</title></head><body><h1>Morvix仓库管理软件</h1>"
    "<p>手机端页面尚未安装：请把网页程序放在服务器程序旁的 web 文件夹中。</p></body></html>";

struct MimeType {
    const char *extension;
    const char *type;
};
// The table is searched linearly by lower-cased suffix. An unlisted suffix is served as
// application/octet-stream.
const MimeType MimeTypes[] = {
    {"html", "text/html; charset=utf-8"}, {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"}, {"css", "text/css; charset=utf-8"},
    {"json", "application/json"}, {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"}, {"png", "image/png"}, {"jpg", "image/jpeg"}, {"ico", "image/x-icon"},
    {"wasm", "application/wasm"}, {"woff2", "font/woff2"}, {"txt", "text/plain; charset=utf-8"},
    {"map", "application/json"},
};

std::string utf8(const QString &s)
{
    return s.toStdString();
}

// A 204 gets no body at all. Any other body is compact JSON. A value that is neither an array nor
// an object, such as null, goes out as "{}", because toObject yields an empty object.
void send(httplib::Response &res, const Reply &r)
{
    res.status = r.status;
    if (r.status == 204)
        return;
    const QByteArray body = r.body.isArray() ? QJsonDocument(r.body.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(r.body.toObject()).toJson(QJsonDocument::Compact);
    res.set_content(body.constData(), size_t(body.size()), "application/json; charset=utf-8");
}

void fail(httplib::Response &res, int status, const QString &text)
{
    send(res, Reply::error(status, text));
}

// Splits the header on ';' and returns the value of the first part that begins with "name=". For
// example, "a=1; mxsid=abc" yields "abc", and "mxsidx=1" does not match. Returns empty when the
// cookie is absent.
QString cookie(const httplib::Request &req, const QString &name)
{
    const QString all = QString::fromStdString(req.get_header_value("Cookie"));
    for (const QString &part : all.split(u';')) {
        const QString p = part.trimmed();
        if (p.startsWith(name + u'='))
            return p.mid(name.size() + 1);
    }
    return {};
}

// Runs a request's work on the session's connection; a database that cannot be reached
// (or fails) answers 503 with the user's sentence for it.
template <typename F>
void onSession(httplib::Response &res, SessionDb &db, F &&work)
{
    // Only DbError is caught here. Any other exception leaves the handler and reaches the server's
    // exception handler, which answers 500.
    try {
        send(res, db.run([&](SessionDb &d) { return work(d); }));
    } catch (const DbError &e) {
        fail(res, 503, e.message());
    }
}

} // namespace

// Adds nothing to SessionDb; the header only forward-declares this name.
class PublicDb : public SessionDb {
public:
    using SessionDb::SessionDb;
};

// m_sessions is built from m_options.limits. This works because m_options is declared before
// m_sessions, so it is initialized first.
FloorServer::FloorServer(ServerOptions options) : m_options(std::move(options)), m_sessions(m_options.limits) {}

FloorServer::~FloorServer()
{
    stop();
}

Outcome FloorServer::start()
{
    m_public = std::make_unique<PublicDb>(m_options.base);
    // The public connection is opened first, so a database that cannot be reached fails start
    // before any certificate work.
    if (const Outcome o = m_public->run([](SessionDb &d) { return d.open(); }); !o)
        return o;
    Certificate cert;
    if (const Outcome o = loadOrMakeCertificate(m_options.base.dataDir() + u"floor"_s, subjectNames(), &cert); !o)
        return o;
    m_fingerprint = cert.fingerprint;
    m_webDir = QDir(m_options.base.programDir() + u"web"_s).absolutePath();
    // The server loads both files itself. is_valid is false when either file cannot be loaded.
    m_http = std::make_unique<httplib::SSLServer>(QFile::encodeName(cert.certPath).constData(),
                                                  QFile::encodeName(cert.keyPath).constData());
    if (!m_http->is_valid())
        return Outcome::error(u"不能读取服务器证书："_s + cert.certPath);
    SSL_CTX_set_min_proto_version(m_http->ssl_context(), TLS1_2_VERSION);
    // Caps concurrent request handling at 32 worker threads.
    m_http->new_task_queue = [] { return new httplib::ThreadPool(32); };
    m_http->set_payload_max_length(MaxBodyBytes);
    // Routes are registered before the port is bound, so the first accepted request already finds
    // them.
    routes();
    const std::string host = utf8(m_options.listen);
    // With port 0 the system chooses a free port, and m_port records it for port(). Otherwise the
    // configured port is used, and a port in use gives an error naming it.
    if (m_options.port == 0) {
        m_port = m_http->bind_to_any_port(host);
        if (m_port <= 0)
            return Outcome::error(u"不能在 %1 上打开端口。"_s.arg(m_options.listen));
    } else {
        if (!m_http->bind_to_port(host, m_options.port))
            return Outcome::error(u"不能在 %1 上打开端口 %2（可能已被其他程序占用）。"_s.arg(m_options.listen)
                                      .arg(m_options.port));
        m_port = m_options.port;
    }
    return {};
}

void FloorServer::run()
{
    // Blocks the calling thread. It needs a successful start, because it uses the socket that
    // start bound.
    m_http->listen_after_bind();
}

void FloorServer::stop()
{
    // Does nothing when start never created the server. The destructor relies on this.
    if (m_http)
        m_http->stop();
}

// Answers 401 when the cookie is missing, unknown or expired. For POST it answers 403 when the
// CSRF header does not match. In both cases it returns null, and the caller must then write
// nothing more. GET requests skip the token check.
std::shared_ptr<Session> FloorServer::session(const httplib::Request &req, httplib::Response &res, bool post)
{
    const Clock::time_point now = Clock::now();
    m_sessions.sweep(now); // the expired ones close here, outside the store's lock
    std::shared_ptr<Session> s = m_sessions.find(cookie(req, u"mxsid"_s), now);
    if (!s) {
        fail(res, 401, Expired);
        return nullptr;
    }
    if (post && !sameToken(QString::fromStdString(req.get_header_value("X-CSRF-Token")), s->csrf)) {
        fail(res, 403, BadRequest);
        return nullptr;
    }
    return s;
}

void FloorServer::sessionAnswer(const std::shared_ptr<Session> &s, httplib::Response &res)
{
    // Checks each floor right against the operator on the session's own connection. "lookup" is
    // always granted. The CSRF token is returned in the body, because the cookie is HttpOnly and
    // scripts cannot read it.
    onSession(res, *s->db, [&](SessionDb &d) {
        QJsonObject rights;
        for (const bills::FloorRight &r : bills::floorRights())
            rights.insert(r.name, bills::holdsFloorRight(d.db(), s->operatorCode, r));
        rights.insert(u"lookup"_s, true);
        return Reply::ok(QJsonObject{{u"operator"_s, QJsonObject{{u"code"_s, s->operatorCode}, {u"name"_s, s->operatorName}}},
                                     {u"csrf"_s, s->csrf},
                                     {u"rights"_s, rights}});
    });
}

// Order of checks: parse the body, then an empty operator code (401), the attempt limiter (429),
// and the session cap after a sweep (503). Then a new connection is opened and the credentials are
// checked. Only a refused password counts as a failed attempt; an unreachable database answers 503
// without counting.
void FloorServer::login(const httplib::Request &req, httplib::Response &res)
{
    LoginRequest in;
    if (const QString e = parseLogin(QByteArray::fromStdString(req.body), &in); !e.isEmpty())
        return fail(res, 400, e);
    if (in.operatorCode.isEmpty())
        return fail(res, 401, u"请键入用户编码。"_s);
    const QString address = QString::fromStdString(req.remote_addr);
    const Clock::time_point now = Clock::now();
    if (m_limiter.blocked(in.operatorCode, address, now))
        return fail(res, 429, TooManyAttempts);
    m_sessions.sweep(now);
    if (m_sessions.size() >= m_options.maxSessions)
        return fail(res, 503, TooManySessions);
    // reached separates a database failure from refused credentials, so that the limiter is fed
    // only by refusals.
    struct Result {
        Outcome outcome;
        bool reached = true;
        login::Operator who;
    };
    auto db = std::make_shared<SessionDb>(m_options.base);
    const Result r = db->run([&](SessionDb &d) {
        Result r;
        if (const Outcome o = d.open(); !o) {
            r.outcome = o;
            r.reached = false;
            return r;
        }
        try {
            r.outcome = login::checkCredentials(d.db(), in.operatorCode, in.password, &r.who);
        } catch (const DbError &e) {
            r.outcome = Outcome::error(e.message());
            r.reached = false;
        }
        // Storing the operator in the connection's params makes later FloorDocs work on this
        // session act as that operator.
        if (r.outcome) {
            d.params().CurUserCode = r.who.code;
            d.params().CurUserName = r.who.name;
        }
        return r;
    });
    if (!r.reached)
        return fail(res, 503, r.outcome.text);
    if (!r.outcome) {
        m_limiter.failed(in.operatorCode, address, now);
        return fail(res, 401, r.outcome.text);
    }
    m_limiter.succeeded(in.operatorCode);
    Session fresh;
    fresh.operatorCode = r.who.code;
    fresh.operatorName = r.who.name;
    fresh.db = db;
    const std::shared_ptr<Session> s = m_sessions.add(std::move(fresh), now);
    // HttpOnly keeps the id out of page scripts. Secure and SameSite=Strict keep it on same-site
    // HTTPS requests only.
    res.set_header("Set-Cookie", utf8(u"mxsid="_s + s->id + u"; HttpOnly; Secure; SameSite=Strict; Path=/"_s));
    // The success reply is the same as GET /api/session, including the CSRF token.
    sessionAnswer(s, res);
}

// A path is plain only if it has no backslash, no leading '/', no empty segment and no segment
// starting with '.'. That rules out "a//b", "js/../x" and ".env". The canonical file, with
// symlinks resolved, must also lie under the canonical web root. A missing web folder leaves the
// root empty and fails every request, except that index.html then gets the placeholder page with
// status 200.
void FloorServer::staticFile(const QString &path, httplib::Response &res)
{
    const QStringList parts = path.split(u'/');
    const bool plain = !path.contains(u'\\') && !path.startsWith(u'/') && !path.isEmpty()
                       && std::none_of(parts.begin(), parts.end(), [](const QString &p) {
                              return p.isEmpty() || p.startsWith(u'.');
                          });
    const QFileInfo file(m_webDir + u'/' + path);
    const QString root = QFileInfo(m_webDir).canonicalFilePath();
    if (!plain || !file.isFile() || root.isEmpty() || !file.canonicalFilePath().startsWith(root + u'/')) {
        if (path == u"index.html"_s) {
            res.set_content(PlaceholderPage, "text/html; charset=utf-8");
            return;
        }
        res.status = 404;
        res.set_content("Not Found", "text/plain; charset=utf-8");
        return;
    }
    QFile f(file.canonicalFilePath());
    if (!f.open(QIODevice::ReadOnly)) {
        res.status = 404;
        return;
    }
    const QByteArray data = f.readAll();
    const QString ext = file.suffix().toLower();
    const char *type = "application/octet-stream";
    // Extensions in the table are unique, so at most one entry matches.
    for (const MimeType &m : MimeTypes)
        if (ext == QLatin1StringView(m.extension))
            type = m.type;
    res.set_content(data.constData(), size_t(data.size()), type);
}

void FloorServer::routes()
{
    httplib::SSLServer &h = *m_http;
    // Runs after every routed response. It adds the same security headers to all of them. API
    // answers are never stored; other files must be revalidated before reuse.
    h.set_post_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        res.set_header("Content-Security-Policy", "default-src 'self'; img-src 'self' data: blob:; "
                                                  "media-src 'self' blob:; connect-src 'self'");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Cache-Control", req.path.rfind("/api/", 0) == 0 ? "no-store" : "no-cache");
    });
    // Only API paths that have no body yet get a JSON error. For example, an unknown /api/x
    // becomes 404 with the no-such-endpoint text, and other statuses get the bad-request text.
    h.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
        if (res.body.empty() && req.path.rfind("/api/", 0) == 0)
            fail(res, res.status, res.status == 404 ? u"没有这个接口。"_s : BadRequest);
    });
    h.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        fail(res, 500, u"服务器内部错误。"_s);
    });

    h.Get("/", [this](const httplib::Request &, httplib::Response &res) { staticFile(u"index.html"_s, res); });
    // Everything after "/app/" is passed on to staticFile's path checks.
    h.Get(R"(/app/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
        staticFile(QString::fromStdString(req.matches[1]), res);
    });

    // Needs no session: it reports the product, the account set, the edition and the version.
    h.Get("/api/info", [this](const httplib::Request &, httplib::Response &res) {
        send(res, Reply::ok(QJsonObject{
                      {u"product"_s, u"Morvix仓库管理软件"_s},
                      {u"accountSet"_s, m_options.base.CurDBName},
                      {u"edition"_s, m_options.base.isNetworkEdition() ? u"network"_s : u"standalone"_s},
                      {u"version"_s, GetFullVersion()}}));
    });
    // Runs on the public connection, so the login page can list operators before anyone logs in.
    h.Get("/api/operators", [this](const httplib::Request &, httplib::Response &res) {
        onSession(res, *m_public, [](SessionDb &d) {
            QJsonArray list;
            for (const login::Operator &o : login::enabledOperators(d.db()))
                list.append(QJsonObject{{u"code"_s, o.code}, {u"name"_s, o.name}});
            return Reply::ok(list);
        });
    });
    h.Post("/api/login", [this](const httplib::Request &req, httplib::Response &res) { login(req, res); });
    h.Get("/api/session", [this](const httplib::Request &req, httplib::Response &res) {
        if (const auto s = session(req, res, false))
            sessionAnswer(s, res);
    });
    // Logout is a POST, so it needs both the cookie and the CSRF token. Status 204 makes it return
    // no body.
    h.Post("/api/logout", [this](const httplib::Request &req, httplib::Response &res) {
        if (const auto s = session(req, res, true)) {
            m_sessions.remove(s->id);
            res.status = 204;
        }
    });

    // Everything below needs a session; its work runs on the session's connection.
    auto get = [this](const char *pattern, Handler handler) {
        // The handler is captured by value into the route lambda, so it outlives this call to
        // routes().
        m_http->Get(pattern, [this, handler](const httplib::Request &req, httplib::Response &res) {
            if (const auto s = session(req, res, false))
                onSession(res, *s->db, [&](SessionDb &d) { return handler(Call{req, d, *s}); });
        });
    };
    auto post = [this](const char *pattern, Handler handler) {
        m_http->Post(pattern, [this, handler](const httplib::Request &req, httplib::Response &res) {
            if (const auto s = session(req, res, true))
                onSession(res, *s->db, [&](SessionDb &d) { return handler(Call{req, d, *s}); });
        });
    };
    // Each table entry is registered as GET or POST according to its post flag, in the order the
    // table lists them.
    for (const Route &r : apiRoutes()) {
        if (r.post)
            post(r.pattern, r.handler);
        else
            get(r.pattern, r.handler);
    }
}

} // namespace mx::srv
