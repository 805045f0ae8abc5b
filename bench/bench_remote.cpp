// What a workstation far from its server waits for, on the LAN and through a latency proxy
// that adds a delay each way (25 ms: a 50 ms round trip, a branch office or a hosted
// server): logging in, the main window with its home page, saving, auditing and
// un-auditing a purchase receipt of 1,000 lines, a summary report and the goods picker over
// 100,000 goods, each with the round trips it took. Operators log in with their own logins
// (server init and an account set of the program's own making).
//
//   bench_remote [--delay 25] [--goods 100000] [--lines 1000] [--runs 3]
//
// Uses the server of PGHOST/PGPORT/PGUSER (tools/pgtest.sh); its account set is dropped at
// the end. Prints one MXBENCH line per operation and network ("ours" only).
#include "benchdb.h"
#include "benchline.h"
#include "benchreceipt.h"
#include "client/shell/context.h"
#include "client/shell/tfrmmain.h"
#include "core/admin/login.h"
#include "core/bills/billservice.h"
#include "core/data/accountsetstore.h"
#include "core/data/processsetup.h"
#include "core/data/serversetup.h"
#include "core/data/settings.h"
#include "core/data/tdm.h"
#include "core/masterdata/pickers.h"
#include "core/reports/reportquery.h"
#include "tests/support/latencyproxy.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

const QString Role = u"mxstock"_s;

[[noreturn]] void fail(const QString &what)
{
    qFatal("%s", qPrintable(what));
}

void check(const mx::Outcome &o)
{
    if (!o)
        fail(o.text);
}

// The server's roles, an account set with its operators' logins, a warehouse, a supplier
// and the goods (written as the superuser, the way an import would leave them).
QString makeAccountSet(const mx::ServerConfig &su, int goods)
{
    check(mx::server::initServer(su, Role, u"bench-role-pw"_s));
    const QString name = u"mxremote_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    check(mx::accountset::createServerAccountSet(su, Role, name, u"pw"_s, QString()));
    mx::Database db(u"remote-fill"_s);
    QString err;
    if (!db.openServer(su, name, &err))
        fail(err);
    db.exec(u"INSERT INTO ZlCKInfo (CKName) VALUES ('总仓')"_s);
    db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, ClassID, SpDw, SpPrice, SpOutPrice, SpState, InputDate) "
            u"SELECT 'B' || lpad(i::text, 6, '0'), '货品' || i, '规格', 0, '个', 1.25, 2.5, '启用', "
            u"'2026-01-01 00:00:00' FROM generate_series(1, :n) AS i"_s,
            {{u":n"_s, goods}});
    db.exec(u"ANALYZE"_s);
    return name;
}

void dropAccountSet(const mx::ServerConfig &su, const QString &name)
{
    mx::Database admin(u"remote-drop"_s);
    QString err;
    if (admin.openServer(su, u"postgres"_s, &err))
        admin.exec(u"DROP DATABASE IF EXISTS "_s + name + u" WITH (FORCE)"_s);
}

struct Operation {
    QString name;
    benchline::Series times;
    qint64 roundTrips = -1;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    mx::setUpProcess();
    const QStringList args = QCoreApplication::arguments();
    auto option = [&](const QString &name, const QString &def) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : def;
    };
    const int delay = option(u"--delay"_s, u"25"_s).toInt();
    const int goods = option(u"--goods"_s, u"100000"_s).toInt();
    const int lines = option(u"--lines"_s, u"1000"_s).toInt();
    const int runs = option(u"--runs"_s, u"3"_s).toInt();
    if (lines > goods)
        fail(u"--lines may not exceed --goods"_s);

    const mx::ServerConfig su = benchdb::serverConfig();
    const QString name = makeAccountSet(su, goods);
    mx::test::LatencyProxy proxy(su);
    QString err;
    if (!proxy.start(mx::test::LatencyProxy::Listen::LocalSocket, &err))
        fail(err);

    // A workstation's folder: the network edition, reaching the server through the proxy
    // with the login role every workstation keeps.
    QTemporaryDir dir;
    mx::SysParams base;
    base.AppPath = dir.path() + u'/';
    base.DBType = 929;
    base.CurDBName = name;
    QDir().mkpath(base.AppPath + u"data"_s);
    QDir().mkpath(base.AppPath + u"GridDB"_s);
    mx::ServerConfig ws = proxy.config(su);
    ws.user = Role;
    ws.password = u"bench-role-pw"_s;
    mx::sysset::writeFirstRun(base.AppPath);
    mx::sysset::writeServerConfig(base.AppPath, 2, ws);

    const mx::bills::BillType &type = *mx::bills::findBillType(u"CKJH"_s);
    const mx::reports::ReportDef *report = mx::reports::findReport(u"TfrmGYGHSum"_s);
    if (!report)
        fail(u"no report TfrmGYGHSum"_s);

    out << "PostgreSQL through a latency proxy: " << goods << " goods, a receipt of " << lines << " lines, " << runs
        << " runs; LAN and " << delay << " ms each way\n";
    out.flush();
    int warehouse = 0;
    for (const int d : {0, delay}) {
        proxy.setDelay(d);
        const QString net = d == 0 ? u"LAN"_s : u"%1 ms round trip"_s.arg(2 * d);
        std::vector<Operation> ops{{u"log in"_s},     {u"main window"_s},    {u"save receipt"_s},
                                   {u"audit receipt"_s}, {u"unaudit receipt"_s}, {u"summary report"_s},
                                   {u"goods picker"_s}};
        auto timed = [&](Operation &op, auto &&work) {
            proxy.resetRoundTrips();
            op.times.add(benchline::measure(work));
            op.roundTrips = proxy.roundTrips();
        };
        for (int r = 0; r < runs; ++r) {
            mx::SysParams params = base;
            std::unique_ptr<mx::Tdm> tdm;
            timed(ops[0], [&] {
                tdm = std::make_unique<mx::Tdm>(params, u"remote-%1-%2"_s.arg(d).arg(r));
                check(tdm->DataModuleCreate());
                mx::login::Operator who;
                check(mx::login::checkCredentials(tdm->db(), u"admin"_s, QString(), &who));
                params.CurUserCode = who.code;
                params.CurUserName = who.name;
            });
            mx::Database &db = tdm->db();
            if (warehouse == 0)
                warehouse = db.scalar(u"SELECT MIN(ID) FROM ZlCKInfo"_s).toInt();
            {
                mx::ClientContext ctx{*tdm, params};
                std::unique_ptr<mx::TfrmMain> main;
                timed(ops[1], [&] {
                    main = std::make_unique<mx::TfrmMain>(ctx);
                    main->resize(1280, 800);
                    main->show();
                    QApplication::processEvents();
                });
            }
            mx::bills::BillService service(db, params);
            mx::bills::BillDraft bill = benchreceipt::bigReceipt(u"JH.remote-%1-%2"_s.arg(d).arg(r), lines, warehouse);
            timed(ops[2], [&] { check(service.saveNew(type, bill)); });
            timed(ops[3], [&] { check(service.audit(type, bill.BillCode)); });
            timed(ops[4], [&] { check(service.unaudit(type, bill.BillCode)); });
            timed(ops[5], [&] {
                mx::reports::ReportResult result;
                check(mx::reports::runReport(db, *report,
                                             {QDate(2026, 1, 1), QDate(2026, 12, 31), mx::reports::BillState::All, {}},
                                             &result));
            });
            timed(ops[6], [&] {
                mx::masterdata::PickerService picker(db, mx::masterdata::PickerKind::Goods);
                if (picker.list().size() != goods)
                    fail(u"the picker does not list every goods item"_s);
            });
            db.close();
        }
        for (Operation &op : ops) {
            out << "  " << net << "  " << op.name << "  " << op.times.text() << "  round trips " << op.roundTrips
                << "\n";
            benchline::emitLine(op.name + u" ("_s + net + u')', true, op.times, {});
        }
        out.flush();
    }
    proxy.stop();
    dropAccountSet(su, name);
    return 0;
}
