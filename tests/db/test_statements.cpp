// Statements with bound values through Database::exec and scalar: every value arrives as it
// was given, whatever it holds (quotes, backslashes, dollar quotes, ":names", very long
// text, NULLs, dates, exact amounts, bytes), placeholders are found only where the server
// would read them, and on the server edition a statement run once is one round trip.
#include "core/data/failure.h"
#include "core/data/money.h"
#include "tests/support/latencyproxy.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using mx::Database;
using mx::DbError;
using mx::Money;

class TestStatements : public QObject {
    Q_OBJECT
private slots:
    void init();
    void valuesArriveWhole_data();
    void valuesArriveWhole();
    void placeholdersOnlyWhereRead_data();
    void placeholdersOnlyWhereRead();
    void zeroInTextRefused();
    void roundTrips();
    void conflictsRetriedThenBusy();

private:
    std::unique_ptr<mx::test::TestAccountSet> m_set;
};

void TestStatements::init()
{
    m_set.reset(); // its connection's name is taken again
    m_set = std::make_unique<mx::test::TestAccountSet>();
    MX_REQUIRE_ACCOUNT_SET(*m_set);
    m_set->db().exec(u"CREATE TABLE probe (t TEXT, n NUMERIC(19,4), d DATE, b BYTEA)"_s.replace(
        u"BYTEA"_s, m_set->edition() == mx::Edition::Server ? u"BYTEA"_s : u"BLOB"_s));
}

void TestStatements::valuesArriveWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << u"O'Brien ''x'' \"y\""_s;
    QTest::newRow("backslashes") << u"a\\b\\\\c\\' \\x41"_s;
    QTest::newRow("statement in a value") << u"x'); DROP TABLE probe; --"_s;
    QTest::newRow("dollar quotes") << u"$$ :t $$ $tag$ x $tag$"_s;
    QTest::newRow("names inside") << u":t ::int :n, :x"_s;
    QTest::newRow("comment marks") << u"/* -- */ --"_s;
    QTest::newRow("chinese") << u"商品“甲”，１２３"_s;
    QTest::newRow("empty") << QString(u""_s);
    QTest::newRow("very long") << QString(300000, u'长') + u"'\\"_s;
}

void TestStatements::valuesArriveWhole()
{
    QFETCH(QString, text);
    Database &db = m_set->db();
    const QByteArray bytes = QByteArray("\0\1'\\\xff$$", 7) + text.toUtf8();
    db.exec(u"INSERT INTO probe (t, n, d, b) VALUES (:t, :n, :d, :b)"_s,
            {{u":t"_s, text},
             {u":n"_s, QVariant::fromValue(Money::fromUnits(-123456789012345))},
             {u":d"_s, QDate(2024, 2, 29)},
             {u":b"_s, bytes}});
    QSqlQuery q = db.exec(u"SELECT t, n, d, b FROM probe WHERE t = :t"_s, {{u"t"_s, text}});
    QVERIFY(Database::next(q));
    QCOMPARE(q.value(0).toString(), text);
    QCOMPARE(Money::fromVariant(q.value(1)).toSqlText(), u"-12345678901.2345"_s);
    QCOMPARE(mx::dateTimeFromSql(q.value(2)).date(), QDate(2024, 2, 29));
    QCOMPARE(q.value(3).toByteArray(), bytes);
    QVERIFY(!Database::next(q));
    // The value compared in SQL, not only stored: the same text found by equality.
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM probe WHERE t = :a AND :a = t"_s, {{u":a"_s, text}}).toInt(), 1);
}

void TestStatements::placeholdersOnlyWhereRead_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("want");
    // ':v' is 'x' in every case.
    QTest::newRow("quoted text") << u"SELECT ':v' || :v"_s << u":vx"_s;
    QTest::newRow("quoted name") << u"SELECT :v AS \":v\""_s << u"x"_s;
    QTest::newRow("line comment") << u"SELECT :v -- :v\n"_s << u"x"_s;
    QTest::newRow("block comment") << u"SELECT /* :v */ :v"_s << u"x"_s;
    QTest::newRow("cast") << u"SELECT :v::text"_s << u"x"_s;
    QTest::newRow("next to names") << u"SELECT upper(:v)||lower(:v)"_s << u"Xx"_s;
    QTest::newRow("missing value is NULL") << u"SELECT COALESCE(:missing, 'none')"_s << u"none"_s;
}

void TestStatements::placeholdersOnlyWhereRead()
{
    QFETCH(QString, sql);
    QFETCH(QString, want);
    QCOMPARE(m_set->db().scalar(sql, {{u":v"_s, u"x"_s}}).toString(), want);
}

void TestStatements::zeroInTextRefused()
{
    Database &db = m_set->db();
    const QString text = u"ab"_s + QChar(0) + u"cd"_s;
    if (m_set->edition() == mx::Edition::Access) {
        // SQLite keeps the whole text.
        db.exec(u"INSERT INTO probe (t) VALUES (:t)"_s, {{u":t"_s, text}});
        QCOMPARE(db.scalar(u"SELECT t FROM probe"_s).toString(), text);
        return;
    }
    // The server keeps no zero in a text: refused, never stored cut short.
    QVERIFY_THROWS_EXCEPTION(DbError, db.exec(u"INSERT INTO probe (t) VALUES (:t)"_s, {{u":t"_s, text}}));
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM probe"_s).toInt(), 0);
    // Negative numbers stay numbers next to a minus.
    QCOMPARE(db.scalar(u"SELECT 10 -:v"_s, {{u":v"_s, -5}}).toInt(), 15);
    // Dollar-quoted texts keep their ":names" on the server.
    QCOMPARE(db.scalar(u"SELECT $$:v$$ || :v || $q$ :v $q$"_s, {{u":v"_s, u"x"_s}}).toString(), u":vx :v "_s);
}

void TestStatements::roundTrips()
{
    if (m_set->edition() != mx::Edition::Server)
        QSKIP("round trips are the server edition's");
    mx::test::LatencyProxy proxy(mx::test::pgConfig());
    QString error;
    QVERIFY2(proxy.start(mx::test::LatencyProxy::Listen::LocalSocket, &error), qPrintable(error));
    Database db(u"proxied"_s);
    QVERIFY2(db.openServer(proxy.config(mx::test::pgConfig()), m_set->params().CurDBName, &error), qPrintable(error));
    proxy.resetRoundTrips();
    // A statement with values run once: one round trip each.
    db.exec(u"INSERT INTO probe (t, n) VALUES (:t, :n)"_s, {{u":t"_s, u"a"_s}, {u":n"_s, 1}});
    QCOMPARE(proxy.roundTrips(), 1);
    QCOMPARE(db.scalar(u"SELECT n FROM probe WHERE t = :t"_s, {{u":t"_s, u"a"_s}}).toInt(), 1);
    QCOMPARE(proxy.roundTrips(), 2);
    // A statement prepared once and run many times: one round trip to prepare it, one per
    // run (and one to let it go).
    proxy.resetRoundTrips();
    {
        QSqlQuery q = db.prepare(u"INSERT INTO probe (t, n) VALUES (:t, :n)"_s);
        for (int i = 0; i < 5; ++i)
            db.run(q, {{u":t"_s, u"b"_s}, {u":n"_s, i}});
    }
    QVERIFY2(proxy.roundTrips() <= 7, qPrintable(QString::number(proxy.roundTrips())));
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM probe WHERE t = 'b'"_s).toInt(), 5);
}

// A transaction the server ends for a conflict goes again a bounded number of times and is
// then reported as busy; inside another transaction, or for any other error, it runs once.
void TestStatements::conflictsRetriedThenBusy()
{
    Database &db = m_set->db();
    const bool server = m_set->edition() == mx::Edition::Server;
    for (const QString &state : {u"40P01"_s, u"40001"_s, u"23505"_s}) {
        const QSqlError crossed(u"QPSQL"_s, u"deadlock detected"_s, QSqlError::StatementError, state);
        int runs = 0;
        try {
            mx::retryConflicts(db, [&] {
                ++runs;
                mx::Transaction tx(db);
                db.exec(u"INSERT INTO probe (t) VALUES ('x')"_s);
                throw DbError(crossed.text(), crossed);
            });
            QFAIL("the conflict did not reach the caller");
        } catch (const DbError &e) {
            const bool conflict = server && state.startsWith(u"40"_s);
            QCOMPARE(runs, conflict ? mx::ConflictAttempts : 1);
            QCOMPARE(db.dialect().isLockWait(e.sqlError()), conflict);
        }
        QVERIFY(!db.inTransaction());
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM probe"_s).toInt(), 0); // every run rolled back
    }
    // Inside another transaction only the outermost could be done again.
    const QSqlError crossed(u"QPSQL"_s, u"deadlock detected"_s, QSqlError::StatementError, u"40P01"_s);
    int runs = 0;
    mx::Transaction outer(db);
    QVERIFY_THROWS_EXCEPTION(DbError, mx::retryConflicts(db, [&] {
                                 ++runs;
                                 throw DbError(crossed.text(), crossed);
                             }));
    QCOMPARE(runs, 1);
    // A run that succeeds gives its result.
    QCOMPARE(mx::retryConflicts(db, [] { return 7; }), 7);
}

QTEST_GUILESS_MAIN(TestStatements)
#include "test_statements.moc"
