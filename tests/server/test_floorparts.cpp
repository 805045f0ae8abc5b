// The floor server's parts that need no network: session limits and login limits against a
// clock the test moves, and the request bodies a hostile client may send.
#include "server/requests.h"
#include "server/sessions.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using mx::srv::Clock;

// Holds every test as a private slot; QTest runs each slot, and a slot ending in _data fills the
// rows for the slot of the same name, which reads each column with QFETCH.
class TestFloorParts : public QObject {
    Q_OBJECT
private slots:
    // A session ends after 30 minutes without a request and after 12 hours whatever its use.
    void sessionLimits_data()
    {
        // Minutes after the session's creation at t0 at which it is looked up; an empty list means
        // it is never used before the final look.
        QTest::addColumn<QList<int>>("requestsAtMinutes"); // each request keeps the session going
        QTest::addColumn<int>("lookAtSeconds");
        QTest::addColumn<bool>("live");
        // These two rows fix the idle limit to exactly 30 * 60 seconds: at 1799 s the session is
        // still live, and at 1800 s it has ended.
        QTest::newRow("idle just under 30 minutes") << QList<int>{} << (30 * 60 - 1) << true;
        QTest::newRow("idle 30 minutes") << QList<int>{} << 30 * 60 << false;
        // The request at minute 20 leaves 25 minutes of idle time at minute 45, though 45 minutes
        // have passed since creation, so idle time counts from the last successful find.
        QTest::newRow("a request restarts the idle time") << QList<int>{20} << (45 * 60) << true;
        // Requests every 20 minutes from minute 20 to minute 700 (35 of them) keep the idle time
        // under 30 minutes. At 43199 s the last request is 1199 s old, so only the 12-hour cap can
        // end the session.
        QTest::newRow("busy all day: live before 12 hours")
            << [] { QList<int> m; for (int i = 20; i < 12 * 60; i += 20) m << i; return m; }() << (12 * 3600 - 1) << true;
        // The idle time here is only 1200 s (43200 - 42000), so the session is refused by the
        // 12-hour cap alone.
        QTest::newRow("busy all day: ended at 12 hours")
            << [] { QList<int> m; for (int i = 20; i < 12 * 60; i += 20) m << i; return m; }() << 12 * 3600 << false;
    }
    void sessionLimits()
    {
        QFETCH(QList<int>, requestsAtMinutes);
        QFETCH(int, lookAtSeconds);
        QFETCH(bool, live);
        mx::srv::SessionStore store;
        // A default time_point is the clock's epoch; the store takes every time as an argument, so
        // the test sets the clock and never waits.
        const Clock::time_point t0{};
        const auto s = store.add(mx::srv::Session{}, t0);
        // Both tokens are 64 characters and must differ, so the CSRF token can never be used as
        // the session id.
        QCOMPARE(s->id.size(), 64);
        QCOMPARE(s->csrf.size(), 64);
        QVERIFY(s->id != s->csrf);
        // Each of these finds must succeed, and each one restarts the idle time for the next.
        for (int m : requestsAtMinutes)
            QVERIFY(store.find(s->id, t0 + std::chrono::minutes(m)));
        QCOMPARE(bool(store.find(s->id, t0 + std::chrono::seconds(lookAtSeconds))), live);
        // An expired session is gone for good, also for a later look.
        if (!live)
            QVERIFY(!store.find(s->id, t0 + std::chrono::seconds(lookAtSeconds)));
        // An empty id matches nothing.
        QVERIFY(!store.find(QString(), t0));
        // One character appended to a live id must not match, so the lookup needs the whole id and
        // not just a prefix.
        QVERIFY(!store.find(s->id + u'0', t0));
    }

    // The old session is idle for 31 minutes at the sweep and the fresh one for 11. Only the old
    // one passes the 30-minute limit, and sweep returns the sessions it removed.
    void sweepTakesOnlyExpired()
    {
        mx::srv::SessionStore store;
        const Clock::time_point t0{};
        const auto old = store.add(mx::srv::Session{}, t0);
        const auto fresh = store.add(mx::srv::Session{}, t0 + 20min);
        const auto gone = store.sweep(t0 + 31min);
        QCOMPARE(int(gone.size()), 1);
        QCOMPARE(gone[0]->id, old->id);
        QCOMPARE(store.size(), 1);
        // The survivor can still be found after the sweep, so sweep leaves live sessions
        // untouched.
        QVERIFY(store.find(fresh->id, t0 + 31min));
    }

    // Two tokens drawn in a row must differ. sameToken needs equal length, since a 63-character
    // prefix fails. It also refuses two empty strings even though they are equal.
    void tokens()
    {
        const QString a = mx::srv::randomToken(), b = mx::srv::randomToken();
        QVERIFY(a != b);
        QVERIFY(mx::srv::sameToken(a, a));
        QVERIFY(!mx::srv::sameToken(a, b));
        QVERIFY(!mx::srv::sameToken(a, a.left(63)));
        QVERIFY(!mx::srv::sameToken(QString(), QString()));
    }

    // Five failures in five minutes per operator and per address, then refusal until the
    // oldest ages out.
    void loginLimits_data()
    {
        // Each entry is split at the '@': the operator comes before it and the address after it.
        // Entry i fails at minute i.
        QTest::addColumn<QStringList>("failures"); // "operator@address" at one minute each
        QTest::addColumn<QString>("tryOperator");
        QTest::addColumn<QString>("tryAddress");
        QTest::addColumn<int>("atMinute");
        QTest::addColumn<bool>("blocked");
        const QStringList fourOf001{u"001@a"_s, u"001@a"_s, u"001@a"_s, u"001@a"_s};
        const QStringList fiveOf001 = fourOf001 + QStringList{u"001@a"_s};
        QTest::newRow("four failures") << fourOf001 << u"001"_s << u"a"_s << 5 << false;
        // Five failures block operator 001 and address a together; the next two rows show that
        // either match alone is enough.
        QTest::newRow("five failures") << fiveOf001 << u"001"_s << u"a"_s << 5 << true;
        QTest::newRow("the operator from another address") << fiveOf001 << u"001"_s << u"b"_s << 5 << true;
        QTest::newRow("another operator from the address") << fiveOf001 << u"002"_s << u"a"_s << 5 << true;
        // Neither operator 002 nor address b has any failures, so the refusal covers only the
        // operator and address that failed.
        QTest::newRow("another operator elsewhere") << fiveOf001 << u"002"_s << u"b"_s << 5 << false;
        // The failures fall at minutes 0 to 4 and the check runs at 5:59. The failure at minute 0
        // is then 5:59 old and outside the window, leaving four; at minute 5 (4:59) all five
        // count.
        QTest::newRow("the first failure aged out") << fiveOf001 << u"001"_s << u"a"_s << 6 << false;
        // Each operator has one failure, but the address has five, so a sixth operator from it is
        // refused.
        QTest::newRow("one address guessing five operators")
            << QStringList{u"1@a"_s, u"2@a"_s, u"3@a"_s, u"4@a"_s, u"5@a"_s} << u"6"_s << u"a"_s << 5 << true;
    }
    void loginLimits()
    {
        QFETCH(QStringList, failures);
        QFETCH(QString, tryOperator);
        QFETCH(QString, tryAddress);
        QFETCH(int, atMinute);
        QFETCH(bool, blocked);
        mx::srv::LoginLimiter limiter;
        const Clock::time_point t0{};
        for (int i = 0; i < failures.size(); ++i)
            limiter.failed(failures[i].section(u'@', 0, 0), failures[i].section(u'@', 1), t0 + std::chrono::minutes(i));
        // The one-second step back puts the check just before the minute boundary, inside the
        // window of the last failure.
        QCOMPARE(limiter.blocked(tryOperator, tryAddress, t0 + std::chrono::minutes(atMinute) - 1s), blocked);
    }

    // Four failures for 001 from a, then a success for 001. That resets the operator's count but
    // not address a's, so one later failure from b leaves 001 allowed.
    void rightPasswordClearsTheOperatorOnly()
    {
        mx::srv::LoginLimiter limiter;
        const Clock::time_point t0{};
        for (int i = 0; i < 4; ++i)
            limiter.failed(u"001"_s, u"a"_s, t0);
        limiter.succeeded(u"001"_s);
        limiter.failed(u"001"_s, u"b"_s, t0);
        QVERIFY(!limiter.blocked(u"001"_s, u"b"_s, t0));
        // The address keeps its four failures: one more and it is refused.
        limiter.failed(u"009"_s, u"a"_s, t0);
        // The fifth failure at address a came from a different operator, yet it blocks any
        // operator there.
        QVERIFY(limiter.blocked(u"002"_s, u"a"_s, t0));
    }

    void loginBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        // An empty string means parseLogin accepted the body. Otherwise it is the exact message it
        // returns.
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::addColumn<QString>("code");
        // The operator is padded with spaces but comes back as "001", so parseLogin trims it.
        QTest::newRow("sound") << QByteArray(R"({"operator":" 001 ","password":" pw "})") << QString() << u"001"_s;
        // The password may be left out; its absence is not refused.
        QTest::newRow("no password") << QByteArray(R"({"operator":"001"})") << QString() << u"001"_s;
        QTest::newRow("not JSON") << QByteArray("operator=001") << u"请求内容无效。"_s << QString();
        QTest::newRow("an array") << QByteArray(R"(["001"])") << u"请求内容无效。"_s << QString();
        QTest::newRow("no operator") << QByteArray(R"({"password":"x"})") << u"请求缺少“operator”。"_s << QString();
        QTest::newRow("operator a number") << QByteArray(R"({"operator":1})") << u"“operator”必须是文本。"_s << QString();
        QTest::newRow("password an object") << QByteArray(R"({"operator":"1","password":{}})")
                                            << u"“password”必须是不超过 128 个字符的文本。"_s << QString();
        // A 65-character operator is refused with the same message as a control character.
        QTest::newRow("operator too long") << (R"({"operator":")" + QByteArray(65, 'a') + R"("})")
                                           << u"“operator”过长或含有控制字符。"_s << QString();
        // The JSON escape puts a NUL character inside the operator, so the body is valid JSON but
        // is still refused.
        QTest::newRow("control character") << QByteArray(R"({"operator":"0\u00001"})")
                                           << u"“operator”过长或含有控制字符。"_s << QString();
        // The JSON is well formed and holds an operator, but the body is over 300 KiB, so it is
        // refused before its fields are checked.
        QTest::newRow("body too large") << (R"({"operator":"1","x":")" + QByteArray(300 * 1024, 'a') + R"("})")
                                        << u"请求内容无效。"_s << QString();
    }
    // parseLogin returns its refusal text, which is empty on success. The operator code is checked
    // only for accepted bodies.
    void loginBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, refusal);
        QFETCH(QString, code);
        mx::srv::LoginRequest r;
        QCOMPARE(mx::srv::parseLogin(body, &r), refusal);
        if (refusal.isEmpty()) {
            QCOMPARE(r.operatorCode, code);
        }
    }

    void batchBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("scans");
        // The batch id is given in upper case; the accepted row expects it back in lower case.
        const QByteArray id = "\"batchId\":\"0F8FAD5B-D9CB-469F-A165-70867728950E\"";
        // Two scans, with the quantity as JSON text; the second scan has no unit.
        QTest::newRow("sound") << QByteArray("{" + id + R"(,"scans":[{"goods":"G1","qty":"2","unit":"箱"},{"goods":"G2","qty":"1"}]})")
                               << QString() << 2;
        QTest::newRow("no scans") << QByteArray("{" + id + "}") << u"请求缺少“scans”。"_s << 0;
        // A quantity sent as a JSON number is refused; only text is accepted.
        QTest::newRow("quantity a JSON number") << QByteArray("{" + id + R"(,"scans":[{"goods":"G1","qty":2}]})")
                                                << u"“qty”必须是文本。"_s << 0;
        QTest::newRow("scan not an object") << QByteArray("{" + id + R"(,"scans":["G1"]})") << u"请求内容无效。"_s << 0;
        // Any text that is not a UUID is refused by its own message, before the scans could
        // matter.
        QTest::newRow("batch id not a UUID") << QByteArray(R"({"batchId":"1; DROP TABLE x","scans":[]})")
                                             << u"“batchId”不是有效的编号。"_s << 0;
        // Builds 501 valid scans, one more than the limit named in the refusal.
        QByteArray many = "{" + id + R"(,"scans":[)";
        for (int i = 0; i < 501; ++i)
            many += QByteArray(i ? "," : "") + R"({"goods":"G1","qty":"1"})";
        many += "]}";
        QTest::newRow("501 scans") << many << u"一批最多 500 条扫描记录。"_s << 0;
    }
    // The checks for an accepted body index scans 0 and 1, so they fit only the one sound row,
    // which has two scans.
    void batchBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, refusal);
        QFETCH(int, scans);
        mx::srv::BatchRequest r;
        QCOMPARE(mx::srv::parseBatch(body, &r), refusal);
        if (refusal.isEmpty()) {
            QCOMPARE(r.batchId, u"0f8fad5b-d9cb-469f-a165-70867728950e"_s);
            QCOMPARE(int(r.scans.size()), scans);
            QCOMPARE(r.scans[0].unit, u"箱"_s);
            // A scan with no unit reads back as a null QString, not as missing data.
            QCOMPARE(r.scans[1].unit, QString());
        }
    }
};

// QTEST_GUILESS_MAIN supplies main() without a GUI application. The .moc include is needed because
// a Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestFloorParts)
#include "test_floorparts.moc"
