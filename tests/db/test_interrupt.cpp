// Long work beside the windows: a statement running on a connection of its own thread is
// stopped from another thread at once, on both editions, and the connection goes on.
#include "core/data/interrupter.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

class TestInterrupt : public QObject {
    Q_OBJECT
private slots:
    void statementStoppedFromAnotherThread()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database own(u"own"_s);
        QString err;
        QVERIFY2(mx::openTarget(own, mx::targetOf(set.db()), &err), qPrintable(err));
        mx::StatementInterrupter interrupter;
        QVERIFY(!interrupter.interrupted());
        interrupter.attach(own);
        // A statement of minutes: a count to two billions, or a sleep.
        const QString endless = set.edition() == mx::Edition::Server
                                    ? u"SELECT pg_catalog.pg_sleep(120)"_s
                                    : u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                      u"WHERE x < 2000000000) SELECT COUNT(*) FROM c"_s;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            interrupter.interrupt();
        });
        QString failure;
        try {
            own.exec(endless);
        } catch (const mx::DbError &e) {
            failure = e.message();
        }
        stopper.join();
        // Stopped by the request, not by a timeout of the connection.
        QVERIFY2(failure.contains(set.edition() == mx::Edition::Server ? u"canceling statement due to user request"_s
                                                                       : u"interrupted"_s),
                 qPrintable(failure));
        QVERIFY(interrupter.interrupted());
        interrupter.detach();
        // The connection answers the next statement; interrupting with nothing attached
        // touches nothing.
        interrupter.interrupt();
        QCOMPARE(own.scalar(u"SELECT 1 + 1"_s).toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestInterrupt)
#include "test_interrupt.moc"
