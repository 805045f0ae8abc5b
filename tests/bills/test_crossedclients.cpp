// Two clients crossing on the server: another client holds the stock row an audit (or
// un-audit) is about to post and then asks for the very bill that audit has just flagged.
// Each waits for the other; the server ends one transaction (a deadlock). The audit is the
// one ended, so it goes again after the other client is through, and posts the bill once.
#include "core/bills/billservice.h"
#include "tests/bills/billfixture.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using namespace billtest;
using mx::bills::BillService;
using mx::bills::RaceMoment;

class TestCrossedClients : public QObject {
    Q_OBJECT
private slots:
    void deadlockGoesAgain_data();
    void deadlockGoesAgain();
};

void TestCrossedClients::deadlockGoesAgain_data()
{
    QTest::addColumn<bool>("unaudit");
    QTest::addColumn<QString>("done");
    QTest::addColumn<QString>("stockAfter");
    QTest::newRow("audit") << false << u"单据审核成功。"_s << u"12"_s;
    QTest::newRow("unaudit") << true << u"单据去审成功。"_s << u"10"_s;
}

void TestCrossedClients::deadlockGoesAgain()
{
    QFETCH(bool, unaudit);
    QFETCH(QString, done);
    QFETCH(QString, stockAfter);
    mx::test::TestAccountSet set;
    MX_REQUIRE_ACCOUNT_SET(set);
    const auto &t = billType(u"CKJH"_s);
    const int w = addWarehouse(set.db(), u"总仓"_s);
    addGoods(set.db(), u"G1"_s, u"螺丝"_s);
    setStock(set.db(), w, u"G1"_s, m("10"), m("10"), m("30"));
    BillService setup(set.db(), set.params());
    mx::bills::BillDraft bill = draft(t, w);
    bill.lines = {goodsLine(u"G1"_s, u"2"_s, u"3"_s)};
    QVERIFY(setup.saveNew(t, bill).ok);
    if (unaudit)
        QVERIFY(setup.audit(t, bill.BillCode).ok);
    const QString stockAt = unaudit ? u"12"_s : u"10"_s;
    QCOMPARE(stock(set.db(), w, u"G1"_s).count, m(stockAt.toLatin1().constData()));

    // The other client: it never looks for deadlocks itself, so the server ends the
    // audit's transaction, not its own (setting that limit needs the test server's superuser).
    const QString name = set.params().CurDBName;
    mx::Database other(u"other"_s);
    QString error;
    QVERIFY2(other.openServer(mx::test::pgConfig(), name, &error), qPrintable(error));
    other.exec(u"SET deadlock_timeout = '10min'"_s);
    other.exec(u"SET lock_timeout = 0"_s);
    const int otherPid = other.scalar(u"SELECT pg_backend_pid()"_s).toInt();
    other.begin();
    other.exec(u"UPDATE StockInfo SET SpCount = SpCount WHERE StockID = :w AND SpCode = 'G1'"_s, {{u":w"_s, w}});

    // Our client on a thread of its own: its audit flips the flag, then waits (at the race
    // moment, the first time only) until the other client waits for that bill's row.
    std::atomic<int> flipped{0};
    mx::Outcome result;
    std::thread ours([&] {
        mx::Database db(u"ours"_s);
        QString err;
        if (!db.openServer(mx::test::pgConfig(), name, &err)) {
            result = mx::Outcome::error(err);
            flipped = -1;
            return;
        }
        db.exec(u"SET deadlock_timeout = '200ms'"_s);
        BillService svc(db, set.params());
        svc.setRaceHook([&](RaceMoment moment, const QString &) {
            if (moment != RaceMoment::FlagFlipped || ++flipped > 1)
                return;
            QDeadlineTimer deadline(30000);
            while (!deadline.hasExpired()
                   && db.scalar(u"SELECT COUNT(*) FROM pg_locks WHERE pid = :p AND NOT granted"_s, {{u":p"_s, otherPid}})
                              .toInt()
                          == 0)
                QThread::msleep(5);
        });
        result = unaudit ? svc.unaudit(t, bill.BillCode) : svc.audit(t, bill.BillCode);
    });
    QTRY_VERIFY_WITH_TIMEOUT(flipped != 0, 30000);
    QCOMPARE(flipped.load(), 1);
    // The other client now asks for the flagged bill: it waits until the server has ended
    // our transaction for the deadlock, then commits.
    other.exec(u"UPDATE "_s + t.code + u" SET LastDate = LastDate WHERE BillCode = :c"_s, {{u":c"_s, bill.BillCode}});
    other.commit();
    ours.join();

    QVERIFY2(result.ok, qPrintable(result.text));
    QCOMPARE(result.text, done);
    QCOMPARE(flipped.load(), 2); // the flag was flipped again, in the second transaction
    QCOMPARE(setup.state(t, bill.BillCode).IsSH, !unaudit);
    QCOMPARE(stock(set.db(), w, u"G1"_s).count, m(stockAfter.toLatin1().constData()));
    // The server counted the deadlock (its statistics arrive a moment later).
    QTRY_VERIFY_WITH_TIMEOUT(
        set.db().scalar(u"SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()"_s).toInt() >= 1,
        15000);
}

QTEST_GUILESS_MAIN(TestCrossedClients)
#include "test_crossedclients.moc"
