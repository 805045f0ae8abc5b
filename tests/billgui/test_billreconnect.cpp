// The bill entry window on the server edition when its connection goes (through the latency
// proxy) in the middle of a save or an audit: the user is told that the program reconnects,
// then exactly whether the work was done; the window keeps its lines and saves or audits
// again; nothing is stored or posted twice.
#include "billguifixture.h"
#include "client/bills/billgrid.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/shell/connectionwatch.h"
#include "tests/support/latencyproxy.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using billgui::Fixture;
using mx::TfrmBaseBillInput;
using mx::test::LatencyProxy;

namespace {

// Cuts every connection of the proxy once one is held at its COMMIT and `ready` holds (read
// on a connection of this thread's own, straight to the server), while the window's thread
// waits inside its click.
class Cutter {
public:
    Cutter(LatencyProxy &proxy, const mx::ServerConfig &direct, const QString &database,
           std::function<bool(mx::Database &)> ready = {})
        : m_thread([&proxy, direct, database, ready, this] {
              mx::Database db(u"cutter"_s);
              QString error;
              const bool open = db.openServer(direct, database, &error);
              QDeadlineTimer deadline(30000);
              while (!deadline.hasExpired() && proxy.heldConnections() < 1)
                  QThread::msleep(5);
              while (open && ready && !deadline.hasExpired() && !ready(db))
                  QThread::msleep(5);
              m_inTime = !deadline.hasExpired();
              proxy.cutAll();
          })
    {}
    ~Cutter() { join(); }
    bool join()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_inTime;
    }

private:
    std::atomic<bool> m_inTime{false};
    std::thread m_thread;
};

int count(mx::Database &db, const QString &sql)
{
    return db.scalar(sql).toInt();
}

} // namespace

class TestBillReconnect : public QObject {
    Q_OBJECT
private slots:
    void saveAndAuditThroughCuts();
};

void TestBillReconnect::saveAndAuditThroughCuts()
{
    Fixture f;
    MX_REQUIRE_ACCOUNT_SET(f.set);
    mx::Database &db = f.set.db();
    const mx::ServerConfig direct = db.serverConfig();
    const QString name = db.databaseName();
    LatencyProxy proxy(direct);
    QString error;
    QVERIFY2(proxy.start(LatencyProxy::Listen::LocalSocket, &error), qPrintable(error));
    // The window's connection (the data module's) goes through the proxy.
    QVERIFY2(db.openServer(proxy.config(direct), name, &error), qPrintable(error));
    mx::ConnectionWatch watch(db);
    QStringList notices;
    connect(&watch, &mx::ConnectionWatch::noticeChanged, this, [&](const QString &t) { notices << t; });

    std::unique_ptr<TfrmBaseBillInput> w(mx::createBillInput(f.ctx, *mx::bills::findBillType(u"CKJH"_s)));
    w->prepareAdd();
    w->show();
    billgui::choose(w->cbbInStock, f.whAText);
    w->btnSelectEmp->click();
    w->btnSelectCustom->click();
    billgui::scan(w.get(), u"G01"_s);
    billgui::scan(w.get(), u"G03"_s);
    QCOMPARE(w->strGrid->cell(2, 1), u"G03"_s);

    // 1. Cut before the COMMIT reached the server: not saved, and the window says so.
    proxy.holdSilentAt("COMMIT");
    {
        Cutter cut(proxy, direct, name);
        w->btnSave->click();
        QVERIFY(cut.join());
    }
    QCOMPARE(f.sink.texts(), (QStringList{u"未保存，请重试"_s, u"保存失败"_s}));
    QCOMPARE(notices, (QStringList{mx::ReconnectingText, QString()}));
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH"_s), 0);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH_2"_s), 0);
    QCOMPARE(w->strGrid->cell(1, 1), u"G01"_s); // the lines are still there
    QCOMPARE(w->strGrid->cell(2, 1), u"G03"_s);
    QVERIFY(w->btnSave->isEnabled());
    QVERIFY(!w->Fifsave);
    f.sink.clear();
    notices.clear();

    // 2. Saved again; the COMMIT went through but its answer is lost: "保存已完成", once.
    proxy.dropAnswerTo("COMMIT");
    {
        Cutter cut(proxy, direct, name, [](mx::Database &d) { return count(d, u"SELECT COUNT(*) FROM CKJH"_s) == 1; });
        w->btnSave->click();
        QVERIFY(cut.join());
    }
    QCOMPARE(f.sink.texts(), QStringList{u"保存已完成"_s});
    QCOMPARE(notices, (QStringList{mx::ReconnectingText, QString()}));
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH"_s), 1);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH_2"_s), 2);
    const QString code = w->edtCode->text();
    QCOMPARE(f.set.db().scalar(u"SELECT BillCode FROM CKJH"_s).toString(), code);
    QVERIFY(w->Fifsave);
    QVERIFY(!w->btnSave->isEnabled());
    f.sink.clear();
    notices.clear();

    // 3. The audit cut before its COMMIT: not audited, nothing posted; audited at the next click.
    proxy.holdSilentAt("COMMIT");
    {
        Cutter cut(proxy, direct, name);
        w->btnSh->click();
        QVERIFY(cut.join());
    }
    QCOMPARE(f.sink.texts(), QStringList{u"未审核，请重试"_s});
    QVERIFY(!f.stockRowExists(f.whA, u"G01"_s));
    QVERIFY(w->btnSh->isEnabled());
    f.sink.clear();
    w->btnSh->click();
    QCOMPARE(f.sink.texts(), QStringList{u"本单审核入账成功！"_s});
    QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(1));
    QCOMPARE(f.stockCount(f.whA, u"G03"_s), mx::Money::fromInt(1));
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH WHERE IsSH = TRUE"_s), 1);
    // The fixture ends on a connection of its own, not through the proxy about to stop.
    w.reset();
    QVERIFY2(db.openServer(direct, name, &error), qPrintable(error));
}

QTEST_MAIN(TestBillReconnect)
#include "test_billreconnect.moc"
