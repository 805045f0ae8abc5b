// A lost connection to the server (a restart, a dropped network, an idle connection cut),
// through the latency proxy: a read goes again on a new connection with the same login; a
// save, audit or un-audit whose connection went on its way is never done twice and never
// lost without a word: the bill's stored state says whether it committed, and the user is
// told which. The bill being entered keeps its lines.
#include "core/bills/billservice.h"
#include "core/data/reconnect.h"
#include "core/data/rowreader.h"
#include "tests/bills/billfixture.h"
#include "tests/support/latencyproxy.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using namespace billtest;
using mx::Database;
using mx::ReconnectState;
using mx::bills::BillService;
using mx::test::LatencyProxy;

namespace {

// Records what the connection tells its user while it reconnects.
struct Told {
    QList<ReconnectState> states;
    void watch(Database &db)
    {
        mx::setReconnectObserver(db, [this](ReconnectState s) { states << s; });
    }
};

} // namespace

class TestLostConnection : public QObject {
    Q_OBJECT
private slots:
    void init();
    void readGoesAgain_data();
    void readGoesAgain();
    void serverOutOfReach();
    void writeInFlight_data();
    void writeInFlight();

private:
    bool startProxy(LatencyProxy &proxy);
    std::unique_ptr<mx::test::TestAccountSet> m_set;
};

void TestLostConnection::init()
{
    m_set.reset();
    m_set = std::make_unique<mx::test::TestAccountSet>();
    MX_REQUIRE_ACCOUNT_SET(*m_set);
}

bool TestLostConnection::startProxy(LatencyProxy &proxy)
{
    QString error;
    if (!proxy.start(LatencyProxy::Listen::LocalSocket, &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

void TestLostConnection::readGoesAgain_data()
{
    QTest::addColumn<QString>("how"); // how the connection goes: "cut" (the proxy) or "terminated" (the server)
    QTest::addColumn<QString>("read"); // "statement", "row reader", "transaction" (a write begun after the loss)
    for (const char *how : {"cut", "terminated"})
        for (const char *read : {"statement", "row reader", "transaction"})
            QTest::addRow("%s, %s", how, read) << QString::fromLatin1(how) << QString::fromLatin1(read);
}

void TestLostConnection::readGoesAgain()
{
    QFETCH(QString, how);
    QFETCH(QString, read);
    LatencyProxy proxy(mx::test::pgConfig());
    QVERIFY(startProxy(proxy));
    Database db(u"client"_s);
    QString error;
    QVERIFY2(db.openServer(proxy.config(mx::test::pgConfig()), m_set->params().CurDBName, &error), qPrintable(error));
    Told told;
    told.watch(db);
    m_set->db().exec(u"CREATE TABLE lostprobe (n INTEGER)"_s);
    m_set->db().exec(u"INSERT INTO lostprobe VALUES (1), (2), (3)"_s);
    const int pid = db.scalar(u"SELECT pg_backend_pid()"_s).toInt();
    if (how == u"cut"_s) {
        proxy.cutAll();
    } else {
        m_set->db().exec(u"SELECT pg_terminate_backend(:p)"_s, {{u":p"_s, pid}});
        QTRY_COMPARE(m_set->db()
                         .scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :p"_s, {{u":p"_s, pid}})
                         .toInt(),
                     0);
    }

    if (read == u"statement"_s) {
        QCOMPARE(db.scalar(u"SELECT SUM(n) FROM lostprobe"_s).toInt(), 6);
    } else if (read == u"row reader"_s) {
        mx::RowReader r(db, u"SELECT n FROM lostprobe WHERE n >= :m ORDER BY n"_s, {{u":m"_s, 2}});
        QList<int> seen;
        while (r.next())
            seen << r.value(0).toInt();
        QCOMPARE(seen, (QList<int>{2, 3}));
    } else {
        mx::Transaction tx(db);
        db.exec(u"INSERT INTO lostprobe VALUES (4)"_s);
        tx.commit();
        QCOMPARE(m_set->db().scalar(u"SELECT COUNT(*) FROM lostprobe"_s).toInt(), 4);
    }
    QVERIFY(db.scalar(u"SELECT pg_backend_pid()"_s).toInt() != pid); // a new session
    QCOMPARE(proxy.accepted(), 2);
    QCOMPARE(told.states, (QList<ReconnectState>{ReconnectState::Trying, ReconnectState::Restored}));
    QCOMPARE(mx::ReconnectingText, u"与服务器的连接已断开，正在重新连接……"_s);
}

// The server cannot be reached again: the read fails with the sentence naming the lost
// server, after a few tries, each one told.
void TestLostConnection::serverOutOfReach()
{
    LatencyProxy proxy(mx::test::pgConfig());
    QVERIFY(startProxy(proxy));
    Database db(u"client"_s);
    QString error;
    QVERIFY2(db.openServer(proxy.config(mx::test::pgConfig()), m_set->params().CurDBName, &error), qPrintable(error));
    Told told;
    told.watch(db);
    QCOMPARE(db.scalar(u"SELECT 1"_s).toInt(), 1);
    proxy.stop();
    try {
        db.scalar(u"SELECT 2"_s);
        QFAIL("a read succeeded with the server out of reach");
    } catch (const mx::DbError &e) {
        QVERIFY(mx::connectionLost(e));
        QVERIFY2(e.message().startsWith(u"与数据库服务器 "_s) && e.message().contains(u"的连接已断开"_s),
                 qPrintable(e.message()));
    }
    QVERIFY(told.states.size() >= 3);
    QCOMPARE(told.states.last(), ReconnectState::Failed);
    QVERIFY(!told.states.contains(ReconnectState::Restored));
    QCOMPARE(told.states.count(ReconnectState::Trying), told.states.size() - 1);
}

void TestLostConnection::writeInFlight_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("committed"); // the cut comes after the server committed, before its answer
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::newRow("save new, cut before commit") << u"saveNew"_s << false << false << u"未保存，请重试"_s;
    QTest::newRow("save new, answer lost") << u"saveNew"_s << true << true << u"保存已完成"_s;
    QTest::newRow("save edit, cut before commit") << u"saveEdit"_s << false << false << u"未保存，请重试"_s;
    QTest::newRow("save edit, answer lost") << u"saveEdit"_s << true << true << u"保存已完成"_s;
    QTest::newRow("audit, cut before commit") << u"audit"_s << false << false << u"未审核，请重试"_s;
    QTest::newRow("audit, answer lost") << u"audit"_s << true << true << u"单据审核成功。"_s;
    QTest::newRow("unaudit, cut before commit") << u"unaudit"_s << false << false << u"未完成去审，请重试"_s;
    QTest::newRow("unaudit, answer lost") << u"unaudit"_s << true << true << u"单据去审成功。"_s;
}

void TestLostConnection::writeInFlight()
{
    QFETCH(QString, action);
    QFETCH(bool, committed);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    Database &direct = m_set->db();
    const auto &t = billType(u"CKJH"_s);
    const int w = addWarehouse(direct, u"总仓"_s);
    addGoods(direct, u"G1"_s, u"螺丝"_s);
    BillService setup(direct, m_set->params());
    mx::bills::BillDraft stored = draft(t, w);
    stored.lines = {goodsLine(u"G1"_s, u"2"_s, u"3"_s)};
    if (action != u"saveNew"_s) {
        QVERIFY(setup.saveNew(t, stored).ok);
        if (action == u"unaudit"_s)
            QVERIFY(setup.audit(t, stored.BillCode).ok);
    }
    const mx::Money stockBefore = stock(direct, w, u"G1"_s).count;
    // The bill as the client's window holds it: for a save, one more line.
    mx::bills::BillDraft entered = stored;
    entered.lines.push_back(goodsLine(u"G1"_s, u"5"_s, u"3"_s));

    LatencyProxy proxy(mx::test::pgConfig());
    QVERIFY(startProxy(proxy));
    if (committed)
        proxy.dropAnswerTo("COMMIT");
    else
        proxy.holdSilentAt("COMMIT");
    const mx::ServerConfig through = proxy.config(mx::test::pgConfig());
    const QString name = m_set->params().CurDBName;
    mx::SysParams params = m_set->params();
    params.CurUserName = u"乙"_s;
    mx::Outcome result;
    std::atomic<bool> finished{false};
    QList<ReconnectState> states;
    std::thread client([&] {
        Database db(u"client"_s);
        QString err;
        if (!db.openServer(through, name, &err)) {
            result = mx::Outcome::error(err);
            finished = true;
            return;
        }
        mx::setReconnectObserver(db, [&](ReconnectState s) { states << s; });
        BillService svc(db, params);
        if (action == u"saveNew"_s)
            result = svc.saveNew(t, entered);
        else if (action == u"saveEdit"_s)
            result = svc.saveEdit(t, entered);
        else if (action == u"audit"_s)
            result = svc.audit(t, entered.BillCode);
        else
            result = svc.unaudit(t, entered.BillCode);
        finished = true;
    });
    auto joined = qScopeGuard([&] {
        proxy.cutAll();
        client.join();
    });
    QTRY_COMPARE_WITH_TIMEOUT(proxy.heldConnections(), 1, 30000);
    if (committed) {
        // The COMMIT reached the server: its effect shows to everyone; only its answer is lost.
        const bool audits = action == u"audit"_s;
        QTRY_VERIFY_WITH_TIMEOUT(
            action == u"saveNew"_s ? direct.scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt() == 1
            : action == u"saveEdit"_s
                ? direct.scalar(u"SELECT COUNT(*) FROM CKJH_2"_s).toInt() == 2
                : setup.state(t, stored.BillCode).IsSH == audits,
            20000);
    }
    QVERIFY(!finished);
    proxy.cutAll();
    joined.dismiss();
    client.join();

    QCOMPARE(result.text, text);
    QCOMPARE(result.ok, ok);
    QCOMPARE(states, (QList<ReconnectState>{ReconnectState::Trying, ReconnectState::Restored}));
    // The bill being entered keeps every line, to be saved again.
    QCOMPARE(entered.lines.size(), stored.lines.size() + 1);
    QCOMPARE(entered.lines.back().SpQty, u"5"_s);

    // Done once or not at all, as told.
    const int bills = direct.scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt();
    const int lines = direct.scalar(u"SELECT COUNT(*) FROM CKJH_2"_s).toInt();
    const mx::Money stockAfter = stock(direct, w, u"G1"_s).count;
    if (action == u"saveNew"_s) {
        QCOMPARE(bills, ok ? 1 : 0);
        QCOMPARE(lines, ok ? 2 : 0);
        if (ok) {
            QCOMPARE(direct.scalar(u"SELECT BillCode FROM CKJH"_s).toString(), entered.BillCode);
            QCOMPARE(entered.version, 0);
        }
    } else if (action == u"saveEdit"_s) {
        QCOMPARE(bills, 1);
        QCOMPARE(lines, ok ? 2 : 1);
        QCOMPARE(setup.state(t, stored.BillCode).version, stored.version + (ok ? 1 : 0));
        QCOMPARE(entered.version, stored.version + (ok ? 1 : 0));
    } else {
        const bool audited = action == u"audit"_s ? ok : !ok;
        QCOMPARE(setup.state(t, stored.BillCode).IsSH, audited);
        const mx::Money moved = action == u"audit"_s ? m("2") : -m("2");
        QCOMPARE(stockAfter, ok ? stockBefore + moved : stockBefore);
    }
    // No lock was left behind: another client changes the same bill at once.
    direct.exec(u"SET lock_timeout = '2s'"_s);
    direct.exec(u"UPDATE CKJH SET LastDate = LastDate"_s);
    direct.exec(u"UPDATE StockInfo SET SpCount = SpCount"_s);
}

QTEST_GUILESS_MAIN(TestLostConnection)
#include "test_lostconnection.moc"
