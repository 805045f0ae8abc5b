// Four client processes for five seconds on one account set, on both editions: the mix
// of mxbench-clients (saves, audits, un-audits, deletions, receipts and payments on shared
// goods, warehouses and partners), judged by its invariants only. The full run (16 clients,
// 60 seconds, with figures) is bench/run_clients_bench.sh.
#include "bench/clientsaudit.h"
#include "bench/clientswork.h"
#include "core/data/passwordhash.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestManyClients : public QObject {
    Q_OBJECT
private slots:
    void fourClientsLeaveAConsistentAccountSet()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const int clients = 4;
        QCOMPARE(clients::seed(set.db(), clients), QString());
        const bool server = set.edition() == mx::Edition::Server;
        const QString location = server ? set.params().CurDBName : set.tdm().accountSetFile();
        QTemporaryDir dir;
        const QString go = dir.filePath(u"go"_s);
        auto children = clients::startClients(server, location, go, clients, 5, 1000, dir.path());
        for (auto &p : children) {
            QVERIFY(p->waitForReadyRead(60000));
            QCOMPARE(QString::fromUtf8(p->readLine()).trimmed(), u"ready"_s);
        }
        QFile(go).open(QIODevice::WriteOnly);
        clients::Tally tally;
        for (int i = 0; i < clients; ++i) {
            QVERIFY(children[size_t(i)]->waitForFinished(300000));
            QCOMPARE(children[size_t(i)]->exitCode(), 0);
            QVERIFY(tally.read(dir.filePath(u"client%1.log"_s.arg(i + 1))));
        }
        QString report;
        QTextStream out(&report);
        const int faults = tally.print(out, 5) + clients::checkAccountSet(set.db(), tally, out);
        out.flush();
        if (faults)
            qWarning().noquote() << report;
        QCOMPARE(faults, 0);
        QVERIFY(tally.count(u"ok"_s) > 0);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == u"--child"_s)
        return clients::runClient(app.arguments());
    TestManyClients t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_manyclients.moc"
