// Round trips of the user's actions on the network edition, counted at the latency proxy
// between a workstation and the server: log-in with the operator's own login, the main
// window with its home page, a bill list, the goods picker, save / audit / un-audit of a
// bill of 1 and of 1,000 lines, a summary report, the stock view. Each count is pinned: a
// change that adds round trips fails here. The counts print as a table (README, "往返次数").
#include "client/masterdata/pickerwindows.h"
#include "client/shell/context.h"
#include "client/shell/tfrmlogin.h"
#include "client/shell/tfrmmain.h"
#include "core/bills/billservice.h"
#include "core/data/accountsetstore.h"
#include "core/data/inifile.h"
#include "core/data/serversetup.h"
#include "core/data/settings.h"
#include "core/reports/reportdef.h"
#include "core/reports/reportquery.h"
#include "tests/bills/billfixture.h"
#include "tests/support/latencyproxy.h"
#include "tests/support/recordingsink.h"
#include "tests/support/testaccountset.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;

namespace {

const QString Role = u"mxstock"_s;
const QString RolePassword = u"station pw"_s;

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

class TestRoundTrips : public QObject {
    Q_OBJECT

    mx::Database m_admin{u"admin"_s};
    QString m_set;
    QString m_group;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void actionsTakeAHandful();
};

void TestRoundTrips::initTestCase()
{
    if (mx::test::testEdition() != mx::Edition::Server)
        QSKIP("round trips are the server edition's");
    if (!mx::test::pgAvailable() && qEnvironmentVariableIsEmpty("MX_TEST_REQUIRE_PG"))
        QSKIP("no PostgreSQL test server (run ./test)");
    QString err;
    QVERIFY2(m_admin.openServer(mx::test::pgConfig(), u"postgres"_s, &err), qPrintable(err));
    const mx::Outcome o = mx::server::initServer(mx::test::pgConfig(), Role, RolePassword);
    QVERIFY2(o, qPrintable(o.text));
    m_set = u"mxrt_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const mx::Outcome made = mx::accountset::createServerAccountSet(mx::test::pgConfig(), Role, m_set, u"pw"_s, QString());
    QVERIFY2(made, qPrintable(made.text));
    m_group = u"mx"_s
              + m_admin.scalar(u"SELECT oid::text FROM pg_database WHERE datname = :d"_s, {{u":d"_s, m_set}}).toString();
    // A thousand goods and a warehouse, written as the server's administrator.
    mx::Database data(u"data"_s);
    QVERIFY2(data.openServer(mx::test::pgConfig(), m_set, &err), qPrintable(err));
    data.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState) "
              u"SELECT 'G' || lpad(i::text, 4, '0'), '商品' || i, 'K', '个', '启用' FROM generate_series(1, 1000) i"_s);
    addWarehouse(data, u"总仓"_s);
}

void TestRoundTrips::cleanupTestCase()
{
    if (m_set.isEmpty())
        return;
    m_admin.exec(u"DROP DATABASE IF EXISTS "_s + mx::server::quotedIdent(m_set) + u" WITH (FORCE)"_s);
    QSqlQuery q = m_admin.exec(u"SELECT rolname FROM pg_roles WHERE rolname LIKE :g ORDER BY length(rolname) DESC"_s,
                               {{u":g"_s, QString(m_group + u"%"_s)}});
    QStringList roles;
    while (mx::Database::next(q))
        roles << q.value(0).toString();
    for (const QString &r : roles)
        m_admin.exec(u"DROP ROLE "_s + mx::server::quotedIdent(r));
}

void TestRoundTrips::actionsTakeAHandful()
{
    mx::test::LatencyProxy proxy(mx::test::pgConfig());
    QString err;
    QVERIFY2(proxy.start(mx::test::LatencyProxy::Listen::LocalSocket, &err), qPrintable(err));
    mx::test::RecordingSink sink;

    // A workstation whose settings name the proxy as the server.
    auto workstation = [&](QTemporaryDir &dir, mx::SysParams &params) {
        params.AppPath = dir.path() + u'/';
        params.DBType = 929;
        params.CurDBName = m_set;
        mx::sysset::writeFirstRun(params.AppPath);
        mx::ServerConfig c = proxy.config(mx::test::pgConfig());
        c.user = Role;
        c.password = RolePassword;
        mx::sysset::writeServerConfig(params.AppPath, 1, c);
        mx::IniFile::writeValue(mx::sysset::path(params.AppPath), u"SysSet"_s, u"DBType"_s, u"929"_s);
    };
    auto logIn = [&](mx::Tdm &tdm, mx::ClientContext &ctx) {
        const mx::Outcome created = tdm.DataModuleCreate();
        if (!created)
            return created.text;
        // As the user does it: the dialog shows, the code typed, the field left, the
        // (empty) password, the button.
        mx::TfrmLogin login(ctx);
        login.show();
        if (!QTest::qWaitForWindowExposed(&login))
            return u"the login window never showed"_s;
        login.findChild<QLineEdit *>(u"edtCode"_s)->setText(u"admin"_s);
        login.edtCodeExit();
        login.findChild<QLineEdit *>(u"edtPassWord"_s)->setText(QString());
        login.findChild<QPushButton *>(u"btnLogin"_s)->click();
        return login.CanLogin() ? QString() : sink.lastText() + u" (no log-in)"_s;
    };

    // The administrator's first log-in moves his password to his login; counted is a
    // log-in of every day after.
    {
        QTemporaryDir dir;
        mx::SysParams params;
        workstation(dir, params);
        mx::Tdm tdm(params, u"first"_s);
        mx::ClientContext ctx{tdm, params};
        const QString failed = logIn(tdm, ctx);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    struct Count {
        QString action;
        qint64 roundTrips;
        qint64 pinned;
    };
    QList<Count> counts;
    auto measure = [&](const QString &action, qint64 pinned, const std::function<void()> &what) {
        proxy.resetRoundTrips();
        what();
        counts.append({action, proxy.roundTrips(), pinned});
    };

    // The pins are today's counts. The log-in connects twice (the workstations' login reads
    // the operator list, then the operator's own), and the driver spends five round trips
    // on each connection before the first statement of ours. A bill's save, audit and
    // un-audit take as many for 1,000 lines as for one.
    QTemporaryDir dir;
    mx::SysParams params;
    workstation(dir, params);
    mx::Tdm tdm(params, u"ws"_s);
    mx::ClientContext ctx{tdm, params};
    QString failed;
    measure(u"登录（连接、参数、登录窗口、密码验证）"_s, 26, [&] { failed = logIn(tdm, ctx); });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    std::unique_ptr<mx::TfrmMain> main;
    measure(u"打开主窗口和首页"_s, 2, [&] {
        main = std::make_unique<mx::TfrmMain>(ctx);
        main->ShowMPIForm(u"TfrmUI"_s);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        settle();
    });
    measure(u"打开单据列表（商品采购入库单）"_s, 2, [&] {
        main->chooseMenuItem(u"mmCKJH"_s);
        settle();
    });
    QVERIFY(main->openPage(u"TfrmCKJH"_s));
    const int w = mx::test::pgAvailable() ? ctx.db().scalar(u"SELECT ID FROM ZlCKInfo"_s).toInt() : 0;
    measure(u"商品选择窗口（1,000 种商品）"_s, 6, [&] {
        mx::TfrmSelectRecord picker(ctx, mx::masterdata::PickerKind::Goods);
        picker.BillType = u"JH"_s;
        picker.FCKID = w;
        picker.prepare();
    });

    const auto &t = billType(u"CKJH"_s);
    mx::bills::BillService bills(ctx.db(), params);
    for (const int lines : {1, 1000}) {
        mx::bills::BillDraft d = draft(t, w);
        for (int i = 1; i <= lines; ++i)
            d.lines.push_back(goodsLine(u"G"_s + QString::number(i).rightJustified(4, u'0'), u"2"_s, u"3"_s));
        const QString n = QString::number(lines);
        mx::Outcome o;
        measure(u"保存 "_s + n + u" 行的单据"_s, 8, [&] { o = bills.saveNew(t, d); });
        QVERIFY2(o, qPrintable(o.text));
        measure(u"审核 "_s + n + u" 行的单据"_s, 6, [&] { o = bills.audit(t, d.BillCode); });
        QVERIFY2(o, qPrintable(o.text));
        measure(u"反审核 "_s + n + u" 行的单据"_s, 8, [&] { o = bills.unaudit(t, d.BillCode); });
        QVERIFY2(o, qPrintable(o.text));
    }

    measure(u"汇总报表（供应商供货汇总报表）"_s, 1, [&] {
        const mx::reports::ReportDef *def = mx::reports::findReport(u"TfrmGYGHSum"_s);
        QVERIFY(def);
        mx::reports::ReportResult result;
        const mx::Outcome o =
            mx::reports::runReport(ctx.db(), *def, mx::reports::ReportQuery::opening(*def, QDate::currentDate()), &result);
        QVERIFY2(o, qPrintable(o.text));
    });
    // The stock rows, the warehouses and the packing units offered for 按包装显示.
    measure(u"库存查询窗口"_s, 4, [&] {
        main->ShowMPIForm(u"TfrmViewStock"_s);
        settle();
    });
    main.reset();

    QString table;
    for (const Count &c : counts)
        table += u"| "_s + c.action + u" | "_s + QString::number(c.roundTrips) + u" |\n"_s;
    qInfo().noquote() << "\n" << table;
    for (const Count &c : counts)
        QVERIFY2(c.roundTrips <= c.pinned,
                 qPrintable(c.action + u": "_s + QString::number(c.roundTrips) + u" round trips, pinned at "_s
                            + QString::number(c.pinned)));
    QVERIFY2(sink.boxes.isEmpty(), qPrintable(sink.texts().join(u" / "_s)));
}

QTEST_MAIN(TestRoundTrips)
#include "test_roundtrips.moc"
