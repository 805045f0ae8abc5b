// Bill numbering: the daily counter per table, its edge cases, and clients saving the same
// bill type at the same moment (threads with their own connections, and separate
// processes: this test program started again with --save-bills).
#include "core/data/numbering.h"
#include "tests/support/testaccountset.h"

#include <QtTest>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A fixed day keeps every expected code deterministic. Only the five-digit counter after the dash
// varies between cases.
const QDate Day(2024, 3, 15);

void insertHeader(mx::Database &db, const QString &table, const QString &code)
{
    // InputDate and LastDate are both bound to :n, so the two columns get the same timestamp.
    // Headers are stored unaudited (IsSH FALSE).
    db.exec(u"INSERT INTO "_s + table + u" (BillCode, dDate, IsSH, OperMan, InputDate, LastDate) "
                                        u"VALUES (:c, :d, FALSE, :o, :n, :n)"_s,
            {{u":c"_s, code}, {u":d"_s, Day}, {u":o"_s, u"测试"_s}, {u":n"_s, QDateTime::currentDateTime()}});
}

// Saves `count` purchase receipts through saveWithFreshCode on its own connection.
int saveBills(mx::Database &db, int count, QString *error)
{
    // Only DbError is caught. Any other exception escapes to the caller.
    try {
        for (int i = 0; i < count; ++i)
            mx::saveWithFreshCode(db, u"CKJH"_s, u"BillCode"_s, u"JH."_s,
                                  [&](const QString &code) { insertHeader(db, u"CKJH"_s, code); }, Day);
    } catch (const mx::DbError &e) {
        *error = e.message();
        // The loop stops at the first failure, so bills after it are never attempted. The message
        // in *error tells which failure happened.
        return 1;
    }
    return 0;
}

// The parent passes the edition as its integer text. Only "929" opens a server connection with the
// test configuration; any other value treats `where` as a file.
bool openSame(mx::Database &db, const QString &edition, const QString &where, QString *err)
{
    if (edition == u"929"_s)
        return db.openServer(mx::test::pgConfig(), where, err);
    return db.openFile(where, err);
}

// The child process: connects, says "ready", waits for the start file, then saves its
// bills and prints when it began and ended (milliseconds since the epoch).
int childMain(const QStringList &args)
{
    // --save-bills EDITION FILE-OR-DATABASE COUNT STARTFILE
    QString err;
    // Expected arguments by index: 0 is the program, 1 is --save-bills, 2 the edition, 3 the file
    // or database, 4 the count and 5 the start file.
    mx::Database db(u"child"_s);
    // Exit code 2 means the connection failed, and 1 means a save failed. The parent requires 0.
    if (!openSame(db, args[2], args[3], &err)) {
        fprintf(stderr, "%s\n", qPrintable(err));
        return 2;
    }
    printf("ready\n");
    // Flushing matters here: without it, "ready" could stay buffered while the child blocks, and
    // the parent's readLine would time out.
    fflush(stdout);
    QElapsedTimer t;
    t.start();
    // Polls every millisecond for the start file. After 30 seconds the child saves anyway, so a
    // lost start file cannot hang it.
    while (!QFile::exists(args[5]) && t.elapsed() < 30000)
        QThread::msleep(1);
    // Times are taken around the saving only, not the waiting, so the parent can check that the
    // two saves overlapped.
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    const int rc = saveBills(db, args[4].toInt(), &err);
    const qint64 end = QDateTime::currentMSecsSinceEpoch();
    if (rc)
        fprintf(stderr, "%s\n", qPrintable(err));
    // The begin and end times are printed even after a failure. The parent reads them only after
    // checking the exit code.
    printf("%lld %lld\n", static_cast<long long>(start), static_cast<long long>(end));
    return rc;
}

} // namespace

class TestNumbering : public QObject {
    Q_OBJECT
private slots:
    // Each row lists codes already stored in CKJH and the code expected next. For example, "carry"
    // stores 00009 and expects 00010, and "gap kept" stores 00001 and 00005 and expects 00006, not
    // 00002. Codes of other days or another prefix start the counter at 00001.
    void nextCode_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first ever") << QStringList{} << u"JH.20240315-00001"_s;
        QTest::newRow("first of the day") << QStringList{u"JH.20240314-00007"_s, u"JH.20240316-00003"_s}
                                          << u"JH.20240315-00001"_s;
        QTest::newRow("next") << QStringList{u"JH.20240315-00001"_s} << u"JH.20240315-00002"_s;
        QTest::newRow("carry") << QStringList{u"JH.20240315-00009"_s} << u"JH.20240315-00010"_s;
        // Zero-padding makes the text maximum the numeric maximum: 00010 sorts above 00009, so the
        // next code is 00011.
        QTest::newRow("text maximum") << QStringList{u"JH.20240315-00009"_s, u"JH.20240315-00010"_s}
                                      << u"JH.20240315-00011"_s;
        QTest::newRow("gap kept") << QStringList{u"JH.20240315-00001"_s, u"JH.20240315-00005"_s}
                                  << u"JH.20240315-00006"_s;
        QTest::newRow("other prefix") << QStringList{u"TH.20240315-00004"_s} << u"JH.20240315-00001"_s;
    }

    void nextCode()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, expected);
        // Each data row gets a fresh account set, so only that row's stored codes are present.
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        for (const QString &c : stored)
            insertHeader(set.db(), u"CKJH"_s, c);
        QCOMPARE(mx::GetBillCode(set.db(), u"CKJH"_s, u"BillCode"_s, u"JH."_s, Day), expected);
        // Blanks around the arguments do not matter.
        QCOMPARE(mx::GetBillCode(set.db(), u" CKJH "_s, u" BillCode"_s, u"JH. "_s, Day), expected);
    }

    void blankArgumentsGiveNothing()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // Per the test, a blank prefix, table or column yields a null string rather than an
        // exception.
        QCOMPARE(mx::GetBillCode(set.db(), u"CKJH"_s, u"BillCode"_s, u"  "_s, Day), QString());
        QCOMPARE(mx::GetBillCode(set.db(), u""_s, u"BillCode"_s, u"JH."_s, Day), QString());
        QCOMPARE(mx::GetBillCode(set.db(), u"CKJH"_s, u""_s, u"JH."_s, Day), QString());
    }

    void sharedPrefixCountedPerTable()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // Per the test, the counter is kept per table: JHCH already holds 00003 and gets 00004,
        // while JCRK, sharing the prefix, starts at 00001.
        insertHeader(set.db(), u"JHCH"_s, u"JC.20240315-00003"_s);
        QCOMPARE(mx::GetBillCode(set.db(), u"JCRK"_s, u"BillCode"_s, u"JC."_s, Day), u"JC.20240315-00001"_s);
        QCOMPARE(mx::GetBillCode(set.db(), u"JHCH"_s, u"BillCode"_s, u"JC."_s, Day), u"JC.20240315-00004"_s);
        // The same code may stand once in each table.
        insertHeader(set.db(), u"JCRK"_s, u"JC.20240315-00003"_s);
    }

    void malformedMaximumIsAnError()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // The only stored code has a non-digit counter. The test expects an error rather than a
        // guessed next number.
        insertHeader(set.db(), u"CKJH"_s, u"JH.20240315-0000x"_s);
        QVERIFY_THROWS_EXCEPTION(mx::DbError, mx::GetBillCode(set.db(), u"CKJH"_s, u"BillCode"_s, u"JH."_s, Day));
    }

    void unknownNamesRefused()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // Names carrying SQL fragments are expected to be refused with DbError, for the table
        // argument and for the column argument alike.
        QVERIFY_THROWS_EXCEPTION(mx::DbError, mx::GetBillCode(set.db(), u"CKJH; DROP TABLE CKJH"_s,
                                                              u"BillCode"_s, u"JH."_s, Day));
        QVERIFY_THROWS_EXCEPTION(mx::DbError, mx::GetBillCode(set.db(), u"CKJH"_s, u"1) FROM CKJH --"_s,
                                                              u"JH."_s, Day));
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), 0); // still there
    }

    void failedStoreLeavesNothing()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        // An error that is not a taken code is passed on, with the bill rolled back.
        QVERIFY_THROWS_EXCEPTION(mx::DbError, mx::saveWithFreshCode(db, u"CKJH"_s, u"BillCode"_s, u"JH."_s,
                                                                    [&](const QString &code) {
                                                                        // The header insert succeeds, then the second
                                                                        // statement fails. Both must be undone together.
                                                                        insertHeader(db, u"CKJH"_s, code);
                                                                        db.exec(u"INSERT INTO NoSuchTable VALUES (1)"_s);
                                                                    },
                                                                    Day));
        // No transaction may be left open after the failure, or later statements on this
        // connection would run inside it.
        QVERIFY(!db.inTransaction());
        // So is any other exception.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, mx::saveWithFreshCode(db, u"CKJH"_s, u"BillCode"_s, u"JH."_s,
                                                                         [&](const QString &code) {
                                                                             insertHeader(db, u"CKJH"_s, code);
                                                                             throw std::logic_error("stop");
                                                                         },
                                                                         Day));
        QVERIFY(!db.inTransaction());
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), 0);
        // Inside the caller's transaction only the bill's own work is undone.
        {
            // In the caller's transaction, a failed save undoes only its own row. The CKTH header
            // survives, and the next save still gets 00001, because the failed CKJH row is gone.
            mx::Transaction tx(db);
            insertHeader(db, u"CKTH"_s, u"TH.20240315-00001"_s);
            QVERIFY_THROWS_EXCEPTION(std::logic_error, mx::saveWithFreshCode(db, u"CKJH"_s, u"BillCode"_s, u"JH."_s,
                                                                             [&](const QString &code) {
                                                                                 insertHeader(db, u"CKJH"_s, code);
                                                                                 throw std::logic_error("stop");
                                                                             },
                                                                             Day));
            const QString code = mx::saveWithFreshCode(db, u"CKJH"_s, u"BillCode"_s, u"JH."_s,
                                                       [&](const QString &c) { insertHeader(db, u"CKJH"_s, c); }, Day);
            QCOMPARE(code, u"JH.20240315-00001"_s);
            tx.commit();
        }
        // After commit, one row each proves that the caller's work and the good bill were kept.
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM CKTH"_s).toInt(), 1);
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), 1);
    }

    void twoConnectionsNeverShareACode()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const int perClient = 40;
        // Each thread writes only its own slot, so the strings need no lock.
        QString errors[2];
        std::atomic<int> ready{0};
        auto client = [&](int i) {
            // A connection belongs to the thread that opens it.
            mx::Database db(u"client"_s + QString::number(i));
            QString err;
            const bool opened = set.edition() == mx::Edition::Access
                                    ? db.openFile(set.tdm().accountSetFile(), &err)
                                    : db.openServer(mx::test::pgConfig(), set.params().CurDBName, &err);
            // A two-thread barrier, so both connections are open before either saves. The counter
            // rises even when the open fails, so the other thread never waits forever.
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            if (!opened)
                errors[i] = err;
            else
                saveBills(db, perClient, &errors[i]);
        };
        std::thread a(client, 0), b(client, 1);
        a.join();
        b.join();
        QVERIFY2(errors[0].isEmpty(), qPrintable(errors[0]));
        QVERIFY2(errors[1].isEmpty(), qPrintable(errors[1]));
        checkCodes(set.db(), 2 * perClient);
    }

    void twoProcessesNeverShareACode()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const int perClient = 40;
        // The child processes need the same target: the account-set file for the Access edition,
        // the database name for the server edition.
        const QString where = set.edition() == mx::Edition::Access ? set.tdm().accountSetFile()
                                                                  : set.params().CurDBName;
        const QString startFile = set.appPath() + u"go"_s;
        QProcess p[2];
        for (auto &proc : p) {
            // The children's stderr goes straight to the test output. Their stdout stays readable
            // for "ready" and the timing line.
            proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            proc.start(QCoreApplication::applicationFilePath(),
                       {u"--save-bills"_s, QString::number(int(set.edition())), where,
                        QString::number(perClient), startFile});
            QVERIFY(proc.waitForStarted());
        }
        // Both are connected and waiting before either starts.
        for (auto &proc : p) {
            // The line may already be buffered, so canReadLine is checked before waiting.
            QVERIFY(proc.canReadLine() || proc.waitForReadyRead(30000));
            QCOMPARE(proc.readLine().trimmed(), QByteArray("ready"));
        }
        QFile go(startFile);
        // Only the file's existence matters to the children, so it is created empty.
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        qint64 span[2][2] = {}; // per process: began, ended
        for (int i = 0; i < 2; ++i) {
            QVERIFY(p[i].waitForFinished(120000));
            QCOMPARE(p[i].exitStatus(), QProcess::NormalExit);
            QCOMPARE(p[i].exitCode(), 0);
            const QList<QByteArray> times = p[i].readAllStandardOutput().trimmed().split(' ');
            QCOMPARE(times.size(), 2);
            span[i][0] = times[0].toLongLong();
            span[i][1] = times[1].toLongLong();
        }
        checkCodes(set.db(), 2 * perClient);
        // The two saved at the same time: each began before the other had ended.
        QVERIFY2(span[0][0] <= span[1][1] && span[1][0] <= span[0][1],
                 qPrintable(u"saving did not overlap: %1-%2 and %3-%4"_s.arg(span[0][0]).arg(span[0][1]).arg(span[1][0]).arg(span[1][1])));
    }

private:
    // Equal total and distinct counts mean no code was given twice. The text maximum then pins the
    // last number; with 80 bills it must end in 00080.
    static void checkCodes(mx::Database &db, int expected)
    {
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), expected);
        QCOMPARE(db.scalar(u"SELECT COUNT(DISTINCT BillCode) FROM CKJH"_s).toInt(), expected);
        // Numbers run 00001 .. expected without a hole.
        QCOMPARE(db.scalar(u"SELECT MAX(BillCode) FROM CKJH"_s).toString(),
                 u"JH.20240315-"_s + QString::number(expected).rightJustified(5, u'0'));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Six arguments means the program plus the five child arguments. Any other command line runs
    // the test slots.
    if (args.size() == 6 && args[1] == u"--save-bills"_s)
        return childMain(args);
    TestNumbering t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_numbering.moc"
