// The latency proxy itself: it counts a client's statements as round trips, delays each way
// by what it is told, cuts connections (the client sees its connection lost, the server
// ends the session) and holds a connection silent until released.
#include "core/data/failure.h"
#include "tests/support/latencyproxy.h"
#include "tests/support/testaccountset.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using mx::Database;
using mx::DbError;
using mx::test::LatencyProxy;

class TestLatencyProxy : public QObject {
    Q_OBJECT
private slots:
    void init();
    void countsRoundTrips_data();
    void countsRoundTrips();
    void delaysEachWay();
    void cutEndsClientAndSession();
    void holdsSilentUntilReleased();

private:
    bool openThrough(LatencyProxy &proxy, Database &db);
    std::unique_ptr<mx::test::TestAccountSet> m_set;
};

void TestLatencyProxy::init()
{
    m_set.reset(); // its connection's name is taken again
    m_set = std::make_unique<mx::test::TestAccountSet>();
    MX_REQUIRE_ACCOUNT_SET(*m_set);
}

bool TestLatencyProxy::openThrough(LatencyProxy &proxy, Database &db)
{
    QString error;
    if (!proxy.start(LatencyProxy::Listen::LocalSocket, &error) && proxy.port() == 0) {
        qWarning() << error;
        return false;
    }
    if (!db.openServer(proxy.config(mx::test::pgConfig()), m_set->params().CurDBName, &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

void TestLatencyProxy::countsRoundTrips_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("roundTrips");
    QTest::newRow("one") << QStringList{u"SELECT 1"_s} << 1;
    QTest::newRow("three") << QStringList{u"SELECT 1"_s, u"SELECT 2"_s, u"SELECT 3"_s} << 3;
    // A large answer is still one round trip: it is the question that counts.
    QTest::newRow("big result") << QStringList{u"SELECT repeat('x', 1000) FROM generate_series(1, 20000)"_s} << 1;
    // Several statements in one message are one burst.
    QTest::newRow("multi-statement") << QStringList{u"SELECT 1; SELECT 2; SELECT 3"_s} << 1;
    QTest::newRow("transaction") << QStringList{u"BEGIN"_s, u"SELECT 1"_s, u"COMMIT"_s} << 3;
}

void TestLatencyProxy::countsRoundTrips()
{
    QFETCH(QStringList, statements);
    QFETCH(int, roundTrips);
    LatencyProxy proxy(mx::test::pgConfig());
    Database db(u"proxied"_s);
    QVERIFY(openThrough(proxy, db));
    QVERIFY(proxy.roundTrips() > 0); // the log-in's own
    proxy.resetRoundTrips();
    for (const QString &sql : statements) {
        QSqlQuery q = db.exec(sql);
        while (Database::next(q)) {
        }
    }
    QCOMPARE(proxy.roundTrips(), qint64(roundTrips));
    QCOMPARE(proxy.openConnections(), 1);
}

void TestLatencyProxy::delaysEachWay()
{
    LatencyProxy proxy(mx::test::pgConfig());
    Database db(u"proxied"_s);
    QVERIFY(openThrough(proxy, db));
    QElapsedTimer fast;
    fast.start();
    for (int i = 0; i < 5; ++i)
        db.scalar(u"SELECT 1"_s);
    const qint64 lan = fast.elapsed();
    proxy.setDelay(40);
    QElapsedTimer slow;
    slow.start();
    for (int i = 0; i < 5; ++i)
        QCOMPARE(db.scalar(u"SELECT :n"_s, {{u":n"_s, i}}).toInt(), i);
    // Each statement waits at least 40 ms out and 40 ms back.
    QVERIFY2(slow.elapsed() >= 5 * 80, qPrintable(QString::number(slow.elapsed())));
    QVERIFY(slow.elapsed() > lan);
}

void TestLatencyProxy::cutEndsClientAndSession()
{
    LatencyProxy proxy(mx::test::pgConfig());
    Database db(u"proxied"_s);
    QVERIFY(openThrough(proxy, db));
    Database &direct = m_set->db();
    direct.exec(u"CREATE TABLE proxyprobe (n INTEGER)"_s);
    const int pid = db.scalar(u"SELECT pg_backend_pid()"_s).toInt();
    db.begin();
    db.exec(u"INSERT INTO proxyprobe VALUES (1)"_s);
    proxy.cutAll();
    QCOMPARE(proxy.openConnections(), 0);
    try {
        db.exec(u"INSERT INTO proxyprobe VALUES (2)"_s);
        QFAIL("a statement on a cut connection succeeded");
    } catch (const DbError &e) {
        QCOMPARE(e.cause(), mx::failure::Cause::ConnectionLost);
    }
    // The server ends the session and what it had begun goes with it.
    QTRY_COMPARE_WITH_TIMEOUT(
        direct.scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :p"_s, {{u":p"_s, pid}}).toInt(), 0, 10000);
    QCOMPARE(direct.scalar(u"SELECT COUNT(*) FROM proxyprobe"_s).toInt(), 0);
    // A new connection through the proxy works again.
    Database again(u"again"_s);
    QString error;
    QVERIFY2(again.openServer(proxy.config(mx::test::pgConfig()), m_set->params().CurDBName, &error),
             qPrintable(error));
    QCOMPARE(again.scalar(u"SELECT 7"_s).toInt(), 7);
}

void TestLatencyProxy::holdsSilentUntilReleased()
{
    LatencyProxy proxy(mx::test::pgConfig());
    Database first(u"first"_s);
    QVERIFY(openThrough(proxy, first)); // connection 0, never held
    std::atomic<int> step{0};
    std::atomic<int> answer{0};
    const mx::ServerConfig cfg = proxy.config(mx::test::pgConfig());
    const QString name = m_set->params().CurDBName;
    std::thread other([&] {
        Database db(u"other"_s); // connection 1, of this thread
        QString error;
        if (!db.openServer(cfg, name, &error)) {
            step = -1;
            return;
        }
        step = 1;
        while (step.load() == 1)
            QThread::msleep(1);
        try {
            answer = db.scalar(u"SELECT 42"_s).toInt();
        } catch (const DbError &) {
            answer = -1;
        }
    });
    QTRY_VERIFY(step.load() != 0);
    QCOMPARE(step.load(), 1);
    proxy.holdSilent(1);
    step = 2;
    QTest::qWait(400);
    QCOMPARE(answer.load(), 0);                       // held: no answer
    QCOMPARE(first.scalar(u"SELECT 1"_s).toInt(), 1); // the other connection passes
    QCOMPARE(proxy.openConnections(), 2);
    proxy.release();
    QTRY_COMPARE(answer.load(), 42);
    other.join();
}

QTEST_GUILESS_MAIN(TestLatencyProxy)
#include "test_latencyproxy.moc"
