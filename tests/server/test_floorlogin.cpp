// mxstock-server as a phone reaches it: the built program on a test account set, spoken to
// over HTTPS by curl trusting only the certificate the server made. Logins follow the
// desktop's rules and texts; sessions, CSRF tokens and the login limit guard the rest.
#include "tests/server/floorclient.h"
#include "tests/server/floorfixture.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using mx::test::FloorClient;
using mx::test::FloorReply;
using mx::test::FloorServerProcess;

namespace {

// The text for a request without a live session (401).
const QString Expired = u"登录已过期，请重新登录。"_s;
// The text for a POST whose token is missing or wrong (403).
const QString BadRequest = u"请求无效，请刷新页面后重试。"_s;
const QString WrongPassword = u"登陆失败，验证用户和密码错误，请重新输入您的密码。"_s;

// The account set every case starts from: 001 may receive and audit receipts and enter
// deliveries, 002 is stopped, 003 holds no right at all.
void addOperators(mx::Database &db)
{
    mx::test::addOperator(db, u"001"_s, u"张三"_s, u"pw1"_s);
    mx::test::setRight(db, u"001"_s, u"mmCKJH"_s, {}, true);
    mx::test::setRight(db, u"001"_s, u"mmCKJH"_s, {u"btnAdd"_s, u"btnSh"_s}, true);
    mx::test::setRight(db, u"001"_s, u"mmSXCH"_s, {}, true);
    mx::test::setRight(db, u"001"_s, u"mmSXCH"_s, {u"btnAdd"_s}, true);
    // 002 is stopped even though every right is open, so its refusal comes from its state, not
    // from its rights.
    mx::test::addOperator(db, u"002"_s, u"李四"_s, u"pw2"_s, 0, true);
    mx::test::addOperator(db, u"003"_s, u"王五"_s, u"pw3"_s);
}

} // namespace

// The operators go in once; each case starts a server of its own.
class TestFloorLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<mx::test::TestAccountSet> m_set;

    // A server of its own for each case: the login limit counts per server.
    std::unique_ptr<FloorServerProcess> server(const QStringList &extra = {})
    {
        // `extra` carries options such as a shortened idle limit to this one server.
        auto s = std::make_unique<FloorServerProcess>(m_set->appPath(), m_set->params().CurDBName, extra);
        return s;
    }

private slots:
    void initTestCase()
    {
        m_set = std::make_unique<mx::test::TestAccountSet>();
        MX_REQUIRE_ACCOUNT_SET(*m_set);
        addOperators(m_set->db());
    }
    void cleanupTestCase() { m_set.reset(); }

    void infoAndHeaders()
    {
        const auto s = server();
        QVERIFY2(s->ok(), qPrintable(s->error()));
        // The certificate's fingerprint as a peer computes it.
        QProcess openssl;
        // The fingerprint printed by openssl has the hash after "=" as colon-separated hex; with
        // the colons removed and lower-cased it must equal what the server reports.
        openssl.start(u"openssl"_s, {u"x509"_s, u"-in"_s, s->certificate(), u"-noout"_s, u"-fingerprint"_s, u"-sha256"_s});
        QVERIFY(openssl.waitForFinished(30000));
        QCOMPARE(QString::fromLatin1(openssl.readAllStandardOutput()).section(u'=', 1).trimmed().remove(u':').toLower(),
                 s->fingerprint());
        // Masking with 0x0077 keeps the group and other permission bits of the private key file;
        // none may be set.
        QCOMPARE(QFile::permissions(m_set->appPath() + u"data/floor/key.pem"_s) & 0x0077, QFileDevice::Permissions());
        FloorClient phone(*s);
        const FloorReply r = phone.get(u"/api/info"_s);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(u"product"_s).toString(), u"Morvix仓库管理软件"_s);
        QCOMPARE(r.object().value(u"accountSet"_s).toString(), m_set->params().CurDBName);
        // A Server edition reports "network", every other edition "standalone".
        QCOMPARE(r.object().value(u"edition"_s).toString(),
                 m_set->edition() == mx::Edition::Server ? u"network"_s : u"standalone"_s);
        QCOMPARE(r.header(u"Content-Security-Policy"_s),
                 u"default-src 'self'; img-src 'self' data: blob:; media-src 'self' blob:; connect-src 'self'"_s);
        QCOMPARE(r.header(u"X-Content-Type-Options"_s), u"nosniff"_s);
        QCOMPARE(r.header(u"Cache-Control"_s), u"no-store"_s);
        // The web app's page at "/" is served as HTML with nosniff as well.
        const FloorReply page = phone.get(u"/"_s);
        QCOMPARE(page.status, 200);
        QVERIFY(page.header(u"Content-Type"_s).startsWith(u"text/html"_s));
        QCOMPARE(page.header(u"X-Content-Type-Options"_s), u"nosniff"_s);
    }

    // `mxstock-cli serve` starts the same server on the account set the CLI is given.
    void servedByTheCli()
    {
        // The last argument starts the server through `mxstock-cli serve`.
        FloorServerProcess s(m_set->appPath(), m_set->params().CurDBName, {}, true);
        QVERIFY2(s.ok(), qPrintable(s.error()));
        FloorClient phone(s);
        const FloorReply r = phone.get(u"/api/info"_s);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(u"accountSet"_s).toString(), m_set->params().CurDBName);
        QCOMPARE(phone.login(u"001"_s, u"pw1"_s).status, 200);
    }

    // Nothing but the web app's own files: no way out of its folder to the key or the data.
    void staticFilesStayInTheirFolder_data()
    {
        // Each path is sent without the client folding "/../", so the server alone decides; every
        // one must be a 404 that leaks neither a PEM key nor passwd lines.
        QTest::addColumn<QString>("path");
        QTest::newRow("dot-dot") << u"/app/../data/floor/key.pem"_s;
        QTest::newRow("encoded dot-dot") << u"/app/%2e%2e/data/floor/key.pem"_s;
        QTest::newRow("two levels") << u"/app/../../etc/passwd"_s;
        QTest::newRow("absolute") << u"/app//etc/passwd"_s;
        QTest::newRow("hidden file") << u"/app/.env"_s;
        // The account set's file reached by an encoded "../" and an encoded slash.
        QTest::newRow("account set") << u"/app/..%2fdata%2f"_s + QString::fromUtf8(QUrl::toPercentEncoding(u"默认账套.MDB"_s));
    }
    void staticFilesStayInTheirFolder()
    {
        QFETCH(QString, path);
        const auto s = server();
        QVERIFY2(s->ok(), qPrintable(s->error()));
        FloorClient phone(*s);
        const FloorReply r = phone.getAsIs(path);
        QCOMPARE(r.status, 404);
        QVERIFY(!r.body.contains("PRIVATE KEY"));
        QVERIFY(!r.body.contains("root:"));
    }

    void operatorList()
    {
        const auto s = server();
        QVERIFY2(s->ok(), qPrintable(s->error()));
        FloorClient phone(*s);
        // The list is open before any login.
        const FloorReply r = phone.get(u"/api/operators"_s);
        QCOMPARE(r.status, 200);
        QStringList codes;
        for (const QJsonValue &v : r.array()) {
            // Each entry has exactly the keys code and name.
            QCOMPARE(v.toObject().keys(), QStringList({u"code"_s, u"name"_s})); // never a hash or a hint
            codes << v.toObject().value(u"code"_s).toString();
        }
        QVERIFY(codes.contains(u"001"_s));
        QVERIFY(codes.contains(u"003"_s));
        QVERIFY(!codes.contains(u"002"_s)); // stopped
    }

    void login_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("right password") << u"001"_s << u"pw1"_s << 200 << QString();
        // Blanks around the code and the password are trimmed, as on the desktop.
        QTest::newRow("right password, blanks around") << u" 001 "_s << u" pw1 "_s << 200 << QString();
        QTest::newRow("wrong password") << u"001"_s << u"pw2"_s << 401 << WrongPassword;
        QTest::newRow("stopped operator") << u"002"_s << u"pw2"_s << 401 << u"该用户已经被停用，请您联系管理员开通用户。"_s;
        QTest::newRow("unknown operator") << u"999"_s << u"pw1"_s << 401 << u"此用户编码不存在。"_s;
        QTest::newRow("no operator") << u"  "_s << u"pw1"_s << 401 << u"请键入用户编码。"_s;
        // A code shaped like SQL is simply an unknown code.
        QTest::newRow("hostile code") << u"001' OR '1'='1"_s << u"x"_s << 401 << u"此用户编码不存在。"_s;
    }
    void login()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, text);
        const auto s = server();
        QVERIFY2(s->ok(), qPrintable(s->error()));
        FloorClient phone(*s);
        const FloorReply r = phone.login(code, password);
        QCOMPARE(r.status, status);
        if (status != 200) {
            QCOMPARE(r.error(), text);
            // A refused login sets no cookie and opens no session.
            QVERIFY(r.header(u"Set-Cookie"_s).isEmpty());
            QCOMPARE(phone.get(u"/api/session"_s).status, 401);
            return;
        }
        const QString cookie = r.header(u"Set-Cookie"_s);
        // The session id is 64 hex digits in a cookie that is HttpOnly, Secure and SameSite=Strict
        // for the whole site.
        QVERIFY2(QRegularExpression(u"^mxsid=[0-9a-f]{64}; HttpOnly; Secure; SameSite=Strict; Path=/$"_s).match(cookie).hasMatch(),
                 qPrintable(cookie));
        QCOMPARE(r.object().value(u"operator"_s).toObject(),
                 QJsonObject({{u"code"_s, u"001"_s}, {u"name"_s, u"张三"_s}}));
        // The token kept from the login is the one the session reports.
        QCOMPARE(phone.csrf().size(), 64);
        const FloorReply again = phone.get(u"/api/session"_s);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object().value(u"csrf"_s).toString(), phone.csrf());
    }

    // The login answer carries the desktop's rights of the operator, read at each request.
    void rights_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QJsonObject>("rights");
        // 001's rights come from its open menus and buttons: receipts with audit, deliveries
        // without audit, no stock-take. Look-ups are open to everyone, even 003.
        QTest::newRow("receipts and deliveries")
            << u"001"_s << u"pw1"_s
            << QJsonObject{{u"receive"_s, true}, {u"receiveAudit"_s, true}, {u"issue"_s, true},
                           {u"issueAudit"_s, false}, {u"count"_s, false}, {u"lookup"_s, true}};
        QTest::newRow("no right") << u"003"_s << u"pw3"_s
                                  << QJsonObject{{u"receive"_s, false}, {u"receiveAudit"_s, false}, {u"issue"_s, false},
                                                 {u"issueAudit"_s, false}, {u"count"_s, false}, {u"lookup"_s, true}};
        QTest::newRow("administrator") << u"admin"_s << QString()
                                       << QJsonObject{{u"receive"_s, true}, {u"receiveAudit"_s, true}, {u"issue"_s, true},
                                                      {u"issueAudit"_s, true}, {u"count"_s, true}, {u"lookup"_s, true}};
    }
    void rights()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QJsonObject, rights);
        const auto s = server();
        QVERIFY2(s->ok(), qPrintable(s->error()));
        FloorClient phone(*s);
        const FloorReply r = phone.login(code, password);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(u"rights"_s).toObject(), rights);
        if (code != u"001"_s)
            return;
        // The administrator closes the receipt's audit on the desktop: the next look says so.
        mx::test::setRight(m_set->db(), code, u"mmCKJH"_s, {u"btnSh"_s}, false);
        const FloorReply later = phone.get(u"/api/session"_s);
        mx::test::setRight(m_set->db(), code, u"mmCKJH"_s, {u"btnSh"_s}, true);
        QCOMPARE(later.status, 200);
        QCOMPARE(later.object().value(u"rights"_s).toObject().value(u"receiveAudit"_s).toBool(), false);
    }

    // Every POST but the login carries the session's token; the cookie alone is not enough.
    void csrfAndLogout()
    {
        const auto s = server();
        QVERIFY2(s->ok(), qPrintable(s->error()));
        FloorClient phone(*s);
        FloorReply r = phone.get(u"/api/session"_s);
        QCOMPARE(r.status, 401);
        QCOMPARE(r.error(), Expired);
        QCOMPARE(phone.login(u"001"_s, u"pw1"_s).status, 200);
        // `wrong` is a fresh, never logged-in client's token followed by 64 zeros, so it cannot
        // match the session's token.
        const QString missing, wrong = mx::test::FloorClient(*s).csrf() + QString(64, u'0');
        for (const QString *token : {&missing, &wrong}) {
            r = phone.post(u"/api/logout"_s, QJsonObject{}, token);
            QCOMPARE(r.status, 403);
            QCOMPARE(r.error(), BadRequest);
        }
        // Another phone's token does not open this session either.
        FloorClient other(*s);
        QCOMPARE(other.login(u"003"_s, u"pw3"_s).status, 200);
        const QString othersToken = other.csrf();
        // A valid token of another session is refused too, and this session stays alive.
        QCOMPARE(phone.post(u"/api/logout"_s, QJsonObject{}, &othersToken).status, 403);
        QCOMPARE(phone.get(u"/api/session"_s).status, 200);
        r = phone.post(u"/api/logout"_s, QJsonObject{});
        // Logging out answers 204 and ends only this session: every later request of it is 401,
        // while the other phone keeps its own.
        QCOMPARE(r.status, 204);
        r = phone.get(u"/api/session"_s);
        QCOMPARE(r.status, 401);
        QCOMPARE(r.error(), Expired);
        QCOMPARE(phone.get(u"/api/warehouses"_s).status, 401);
        QCOMPARE(other.get(u"/api/session"_s).status, 200);
    }

    // A session left without a request longer than the idle limit is gone (the limit is
    // shortened to a second here; the full limits are checked in test_floorparts).
    void idleSessionExpires()
    {
        const auto s = server({u"--session-idle"_s, u"1"_s});
        QVERIFY2(s->ok(), qPrintable(s->error()));
        FloorClient phone(*s);
        QCOMPARE(phone.login(u"001"_s, u"pw1"_s).status, 200);
        // Two seconds is past the one-second idle limit.
        QTest::qWait(2000);
        const FloorReply r = phone.get(u"/api/session"_s);
        QCOMPARE(r.status, 401);
        QCOMPARE(r.error(), Expired);
        // On an expired session even a POST answers 401, before any token check.
        QCOMPARE(phone.post(u"/api/logout"_s, QJsonObject{}).status, 401);
    }

    // Five wrong passwords: the sixth attempt is refused even with the right one, and so is
    // another operator from the same address.
    void loginLimit()
    {
        const auto s = server();
        QVERIFY2(s->ok(), qPrintable(s->error()));
        FloorClient phone(*s);
        // Five wrong passwords, each with the desktop's text.
        for (int i = 0; i < 5; ++i) {
            const FloorReply r = phone.login(u"001"_s, u"guess"_s + QString::number(i));
            QCOMPARE(r.status, 401);
            QCOMPARE(r.error(), WrongPassword);
        }
        // The same client (and so the same address) is now refused with 429 and no cookie, both
        // for the right password and for another operator.
        for (const auto &[code, password] : {std::pair{u"001"_s, u"pw1"_s}, std::pair{u"003"_s, u"pw3"_s}}) {
            const FloorReply r = phone.login(code, password);
            QCOMPARE(r.status, 429);
            QCOMPARE(r.error(), u"登录尝试过多，请稍后再试。"_s);
            QVERIFY(r.header(u"Set-Cookie"_s).isEmpty());
        }
    }

    void badLoginBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("not JSON") << QByteArray("operator=001&password=pw1") << 400;
        QTest::newRow("operator a number") << QByteArray("{\"operator\":1,\"password\":\"pw1\"}") << 400;
        // A body of more than 512 KiB is refused as too large.
        QTest::newRow("huge") << ("{\"operator\":\"001\",\"password\":\"pw1\",\"x\":\"" + QByteArray(512 * 1024, 'x') + "\"}")
                              << 413;
    }
    void badLoginBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const auto s = server();
        QVERIFY2(s->ok(), qPrintable(s->error()));
        FloorClient phone(*s);
        const FloorReply r = phone.postRaw(u"/api/login"_s, body);
        QCOMPARE(r.status, status);
        // No rejected body opens a session, and the server still accepts a good login afterwards.
        QVERIFY(r.header(u"Set-Cookie"_s).isEmpty());
        // The server still answers.
        QCOMPARE(phone.login(u"001"_s, u"pw1"_s).status, 200);
    }
};

QTEST_GUILESS_MAIN(TestFloorLogin)
#include "test_floorlogin.moc"
