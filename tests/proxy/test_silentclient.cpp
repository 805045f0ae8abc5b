// A stalled workstation does not freeze its colleagues: client B's network goes silent just
// before his audit commits (his transaction open, its row locks held, nothing passing). A's
// audit of a bill sharing a goods item waits only for the lock limit, says so and does
// nothing; the server drops B's transaction, idle too long, with its locks; A's retry goes
// through, and B's audit, never committed, left nothing behind.
#include "core/bills/billservice.h"
#include "tests/bills/billfixture.h"
#include "tests/support/latencyproxy.h"
#include "tests/support/testaccountset.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using namespace billtest;
using mx::bills::BillService;

class TestSilentClient : public QObject {
    Q_OBJECT
private slots:
    void stalledAuditFreezesNobody();
};

void TestSilentClient::stalledAuditFreezesNobody()
{
    mx::test::TestAccountSet set;
    MX_REQUIRE_ACCOUNT_SET(set);
    set.params().CurUserName = u"甲"_s;
    const auto &t = billType(u"CKJH"_s);
    const int w = addWarehouse(set.db(), u"总仓"_s);
    addGoods(set.db(), u"G1"_s, u"螺丝"_s);
    BillService ours(set.db(), set.params());
    mx::bills::BillDraft mine = draft(t, w), his = draft(t, w);
    mine.lines = {goodsLine(u"G1"_s, u"2"_s, u"3"_s)};
    his.lines = {goodsLine(u"G1"_s, u"5"_s, u"3"_s)};
    QVERIFY(ours.saveNew(t, mine).ok);
    QVERIFY(ours.saveNew(t, his).ok);

    mx::test::LatencyProxy proxy(mx::test::pgConfig());
    QString error;
    QVERIFY2(proxy.start(mx::test::LatencyProxy::Listen::LocalSocket, &error), qPrintable(error));
    proxy.holdSilentAt("COMMIT");
    // Client B on a thread of its own, through the proxy.
    const mx::ServerConfig through = proxy.config(mx::test::pgConfig());
    const QString name = set.params().CurDBName;
    mx::SysParams hisParams = set.params();
    hisParams.CurUserName = u"乙"_s;
    std::atomic<int> hisPid{0};
    std::atomic<bool> hisDone{false}, hisOk{false};
    std::thread b([&] {
        mx::Database db(u"b"_s);
        QString err;
        if (db.openServer(through, name, &err)) {
            // The server drops a transaction left idle this long (server init sets the
            // role's limit; shortened here).
            db.exec(u"SET idle_in_transaction_session_timeout = '2s'"_s);
            hisPid = db.scalar(u"SELECT pg_backend_pid()"_s).toInt();
            BillService svc(db, hisParams);
            hisOk = svc.audit(t, his.BillCode).ok;
        }
        hisDone = true;
    });
    auto finishB = qScopeGuard([&] {
        proxy.cutAll();
        b.join();
    });
    QTRY_COMPARE_WITH_TIMEOUT(proxy.heldConnections(), 1, 20000);
    QVERIFY(!hisDone);
    const int pid = hisPid;
    QVERIFY(pid != 0);
    // B's transaction is open, holding what his audit wrote.
    QCOMPARE(set.db()
                 .scalar(u"SELECT state FROM pg_stat_activity WHERE pid = :p"_s, {{u":p"_s, pid}})
                 .toString(),
             u"idle in transaction"_s);

    // A's audit waits no longer than his lock limit, says so, and does nothing.
    set.db().exec(u"SET lock_timeout = '1s'"_s);
    QElapsedTimer timer;
    timer.start();
    const mx::Outcome busy = ours.audit(t, mine.BillCode);
    const qint64 waited = timer.elapsed();
    QCOMPARE(busy.text, u"其他用户正在处理相关单据，请稍后再试。"_s);
    QCOMPARE(busy.kind, mx::MessageKind::Warning);
    QVERIFY2(waited >= 900 && waited < 4000, qPrintable(QString::number(waited)));
    QVERIFY(!ours.state(t, mine.BillCode).IsSH);
    QVERIFY(!stock(set.db(), w, u"G1"_s).exists);

    // The server ends B's idle transaction and its locks go with it.
    QTRY_COMPARE_WITH_TIMEOUT(
        set.db().scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :p"_s, {{u":p"_s, pid}}).toInt(), 0,
        15000);
    QVERIFY(!hisDone); // B still waits on his silent network
    const mx::Outcome retried = ours.audit(t, mine.BillCode);
    QVERIFY2(retried.ok, qPrintable(retried.text));
    QVERIFY(ours.state(t, mine.BillCode).IsSH);

    // B's link comes back dead: his audit failed, and nothing of it was stored.
    finishB.dismiss();
    proxy.cutAll();
    b.join();
    QVERIFY(!hisOk);
    QVERIFY(!ours.state(t, his.BillCode).IsSH);
    QCOMPARE(stock(set.db(), w, u"G1"_s).count, m("2"));
}

QTEST_GUILESS_MAIN(TestSilentClient)
#include "test_silentclient.moc"
