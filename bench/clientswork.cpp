/*
 * Runs the benchmark's concurrent clients. seed fills a fresh account set with three warehouses,
 * six goods, three partners, two banks and the operators. startClients relaunches this executable
 * once per client with "--child" and an argument list, and runClient is what each child runs: it
 * opens the database, logs in as its own operator, loads warehouses and banks, prints "ready",
 * waits for the go file, then performs random operations until its time is up. Client::step picks
 * each operation by weight and writes one tab-separated line per outcome, which Tally::read later
 * parses. verdictOf sorts failures into refusals and retryable lock or conflict errors.
 */
#include "clientswork.h"

#include "benchdb.h"
#include "core/admin/login.h"
#include "core/admin/operators.h"
#include "core/bills/billservice.h"
#include "core/data/helpers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <functional>
#include <random>

using namespace Qt::StringLiterals;
using mx::Money;
using mx::Outcome;
using mx::bills::BillDraft;
using mx::bills::BillType;

namespace clients {

namespace {

// seed gives every operator this password, and runClient logs in with the same one.
const QString Password = u"mx_bench.7"_s;

QString operatorCode(int n)
{
    // Two-digit padding: 7 gives "op07" and 12 gives "op12".
    return u"op"_s + QString::number(n).rightJustified(2, u'0');
}

QString partnerText(int n)
{
    // For n = 2 this gives "S02)" followed by the name. The part before ")" matches the CusCode
    // that seed inserts, for n from 1 to 3.
    return u"S0%1)往来单位%1"_s.arg(n);
}

const BillType &type(const QString &code)
{
    return *mx::bills::findBillType(code);
}

// One Client per child process. Each has its own seed, so the clients' mixes of operations differ.
class Client {
public:
    Client(mx::Database &db, mx::SysParams &params, quint32 seed, QTextStream &log)
        : m_db(db), m_params(params), m_service(db, params), m_rng(seed), m_log(log)
    {}

    void load()
    {
        // A warehouse's display text carries its ID with its name, the form that drafts take.
        QSqlQuery w = m_db.exec(u"SELECT ID, CKName FROM ZlCKInfo ORDER BY ID"_s);
        while (mx::Database::next(w))
            m_warehouses << mx::DisplayText(w.value(0).toInt(), w.value(1).toString().trimmed());
        QSqlQuery b = m_db.exec(u"SELECT iID FROM ZlBank ORDER BY iID"_s);
        while (mx::Database::next(b))
            m_banks << b.value(0).toString() + u")银行)6222"_s;
    }

    // One operation of the mix, chosen by weight.
    void step()
    {
        // Weights out of 100: 15 purchase receipts, 15 deliveries, 8 transfers, 24 audits, 10
        // unaudits, 7 deletes, 11 receipts and 10 payments. The audit list names CKJH and SXCH
        // twice each, so each of those gets 2/7 of the audits.
        const int r = pick(100);
        if (r < 15)
            saveStock(u"CKJH"_s, 5, 30);
        else if (r < 30)
            saveStock(u"SXCH"_s, 1, 6);
        else if (r < 38)
            saveStock(u"CKDB"_s, 1, 4);
        else if (r < 62)
            audit(pickOf({u"CKJH"_s, u"CKJH"_s, u"SXCH"_s, u"SXCH"_s, u"CKDB"_s, u"SXSK"_s, u"JHFK"_s}));
        else if (r < 72)
            unaudit(pickOf({u"CKJH"_s, u"SXCH"_s, u"CKDB"_s, u"SXSK"_s, u"JHFK"_s}));
        else if (r < 79)
            remove(pickOf({u"CKJH"_s, u"SXCH"_s, u"CKDB"_s, u"SXSK"_s, u"JHFK"_s}));
        else if (r < 90)
            settle(u"SXSK"_s, u"SXCH"_s);
        else
            settle(u"JHFK"_s, u"CKJH"_s);
    }

private:
    // Uniform over 0 to n−1, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    QString pickOf(const QStringList &l) { return l.at(pick(int(l.size()))); }

    void record(const QString &kind, const Outcome &o, qint64 nanos, const QString &bill)
    {
        QString text = o.text;
        // Tabs and line breaks are flattened so each outcome stays one line of exactly five
        // columns.
        text.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
        m_log << kind << '\t' << verdictName(verdictOf(o)) << '\t' << nanos / 1000 << '\t' << bill << '\t' << text
              << '\n';
    }

    Outcome timed(const QString &kind, const QString &bill, const std::function<Outcome()> &work)
    {
        // The time covers the service call alone, whether it succeeds or fails.
        QElapsedTimer t;
        t.start();
        const Outcome o = work();
        record(kind, o, t.nsecsElapsed(), bill);
        return o;
    }

    Money price()
    {
        // pick gives 0 to 9899, so the price runs from 100 to 9999 cents times 100 units. For
        // example, 0 gives 10000 units, which is 1.00.
        return Money::fromUnits(qint64(100 + pick(9900)) * 100); // 1.00 .. 99.99
    }

    void saveStock(const QString &code, int minQty, int maxQty)
    {
        const BillType &t = type(code);
        BillDraft d;
        d.BillCode = t.prefix + u"new"_s;
        d.person = u"操作员"_s + m_params.CurUserCode;
        const int in = pick(int(m_warehouses.size()));
        d.warehouse = m_warehouses.at(in);
        if (t.isTransfer())
            d.outWarehouse = m_warehouses.at((in + 1 + pick(int(m_warehouses.size()) - 1)) % m_warehouses.size());
        else
            d.partner = partnerText(1 + pick(3));
        QList<int> goods{1, 2, 3, 4, 5, 6};
        // Shuffling the six goods and taking the first one to three keeps a bill's lines on
        // distinct goods.
        std::shuffle(goods.begin(), goods.end(), m_rng);
        const int lines = 1 + pick(3);
        for (int i = 0; i < lines; ++i) {
            mx::bills::BillLine l;
            l.SpCode = u"G%1"_s.arg(goods[i]);
            l.SpName = u"货品"_s + l.SpCode;
            l.SpKg = u"K"_s;
            l.SpDw = u"个"_s;
            // The quantity is a whole number from minQty to maxQty, both included.
            const Money q = Money::fromInt(minQty + pick(maxQty - minQty + 1));
            const Money p = price();
            l.SpQty = q.toPlainString();
            l.SpPrice = p.toPlainString();
            l.SpMoney = (q * p).toPlainString();
            d.lines.push_back(l);
        }
        // No code exists before the save, so only the table is logged as the bill.
        timed(u"save."_s + code, code, [&] { return m_service.saveNew(t, d); });
    }

    // One of the newest bills of the table in the state asked for: clients crowd on the
    // same few bills.
    QString recentBill(const QString &table, bool audited)
    {
        QStringList codes;
        // The six highest codes in the requested audited state. An empty table yields an empty
        // code, and the callers then skip the operation.
        QSqlQuery q = m_db.exec(u"SELECT BillCode FROM "_s + table + u" WHERE IsSH = "_s
                                + m_db.dialect().boolLiteral(audited) + u" ORDER BY BillCode DESC LIMIT 6"_s);
        while (mx::Database::next(q))
            codes << q.value(0).toString().trimmed();
        return codes.isEmpty() ? QString() : pickOf(codes);
    }

    void audit(const QString &table)
    {
        const QString code = recentBill(table, false);
        if (!code.isEmpty())
            timed(u"audit"_s, table + u':' + code, [&] { return m_service.audit(type(table), code); });
    }

    void unaudit(const QString &table)
    {
        const QString code = recentBill(table, true);
        if (!code.isEmpty())
            timed(u"unaudit"_s, table + u':' + code, [&] { return m_service.unaudit(type(table), code); });
    }

    void remove(const QString &table)
    {
        // Only unaudited bills are picked for deletion.
        const QString code = recentBill(table, false);
        if (!code.isEmpty())
            timed(u"delete"_s, table + u':' + code, [&] { return m_service.remove(type(table), code); });
    }

    // A receipt (payment) settling part of one or two open audited deliveries (receipts)
    // of a partner, saved and audited at once.
    void settle(const QString &table, const QString &businessTable)
    {
        const BillType &t = type(table);
        const int partner = 1 + pick(3);
        // The newest eight audited business bills of one partner from 1 to 3, matched by CusCode.
        QSqlQuery q =
            m_db.exec(u"SELECT BillCode, BillMoney, GetedMoney FROM "_s + businessTable + u" WHERE IsSH = "_s
                          + m_db.dialect().boolLiteral(true) + u" AND UnitCode = :u ORDER BY BillCode DESC LIMIT 8"_s,
                      {{u":u"_s, QString(u"S0"_s + QString::number(partner))}});
        BillDraft d;
        // At most two settle lines. Each bill with money still open is taken on a coin flip, so a
        // query can yield no lines at all.
        while (mx::Database::next(q) && d.settleLines.size() < 2) {
            const Money open = Money::fromVariant(q.value(1)) - Money::fromVariant(q.value(2));
            if (open <= Money() || pick(2))
                continue;
            mx::bills::SettleLine l;
            l.BusBillCode = q.value(0).toString().trimmed();
            l.BillType = t.settles[0].text;
            l.BillMoney = l.GetedMoney = l.NotGetMoney = u"0"_s;
            // Between a third and all of what is open, in whole cents.
            const qint64 cents = std::max<qint64>(1, open.units() / 100 * (34 + pick(67)) / 100);
            l.ThisGet = Money::fromUnits(cents * 100).toPlainString();
            d.settleLines.push_back(l);
        }
        // Finishing releases the read before the save and audit start writing.
        q.finish();
        if (d.settleLines.empty())
            return;
        d.BillCode = t.prefix + u"new"_s;
        d.person = u"操作员"_s + m_params.CurUserCode;
        d.partner = partnerText(partner);
        d.bank = pickOf(m_banks);
        // A failed save is logged and nothing is audited.
        if (!timed(u"save."_s + table, table, [&] { return m_service.saveNew(t, d); }))
            return;
        timed(u"audit"_s, table + u':' + d.BillCode,
              [&] { return m_service.audit(t, d.BillCode, mx::bills::AuditOrigin::EntryWindow); });
    }

    mx::Database &m_db;
    mx::SysParams &m_params;
    mx::bills::BillService m_service;
    std::mt19937 m_rng;
    QTextStream &m_log;
    QStringList m_warehouses, m_banks;
};

} // namespace

QString seed(mx::Database &db, int operators)
{
    try {
        // The reference rows go in within one transaction. A DbError returns its message instead
        // of an empty string.
        mx::Transaction tx(db);
        for (int i = 1; i <= 3; ++i)
            db.exec(u"INSERT INTO ZlCKInfo (CKName) VALUES (:n)"_s, {{u":n"_s, u"仓库%1"_s.arg(i)}});
        for (int i = 1; i <= 6; ++i)
            db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState) VALUES (:c, :n, 'K', '个', '启用')"_s,
                    {{u":c"_s, u"G%1"_s.arg(i)}, {u":n"_s, u"货品G%1"_s.arg(i)}});
        for (int i = 1; i <= 3; ++i)
            db.exec(u"INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES (:c, :n, 0, 0)"_s,
                    {{u":c"_s, u"S0%1"_s.arg(i)}, {u":n"_s, u"往来单位%1"_s.arg(i)}});
        for (int i = 1; i <= 2; ++i)
            db.exec(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney, BankInitMoney) VALUES (:n, '6222', 0, 0)"_s,
                    {{u":n"_s, u"银行%1"_s.arg(i)}});
        tx.commit();
    } catch (const mx::DbError &e) {
        return e.message();
    }
    // Operators are added one by one after the commit. The first failure's text is returned, and
    // an empty string means everything succeeded.
    for (int i = 1; i <= operators; ++i) {
        mx::operators::OperatorInput in;
        in.code = operatorCode(i);
        in.name = u"操作员"_s + in.code;
        in.password = in.repeated = Password;
        in.state = mx::operators::StateInUse;
        if (const Outcome o = mx::operators::addOperator(db, in, false); !o)
            return o.text;
    }
    return {};
}

Verdict verdictOf(const Outcome &o)
{
    if (o.ok)
        return Verdict::Ok;
    // Case-insensitive substring matches on the lock, busy, serialization and duplicate-key texts
    // of SQLite, PostgreSQL and the program itself. A match means another try could succeed.
    static const QStringList transient{u"database is locked"_s,
                                       u"database table is locked"_s,
                                       u"SQLITE_BUSY"_s,
                                       u"deadlock"_s,
                                       u"could not serialize"_s,
                                       u"40P01"_s,
                                       u"40001"_s,
                                       u"duplicate key"_s,
                                       u"UNIQUE constraint"_s,
                                       u"单据编号多次被其他用户同时占用"_s,
                                       u"系统正忙"_s,
                                       u"系统正在忙"_s,
                                       u"其他用户正在处理相关单据"_s}; // a lock wait ran out
    for (const QString &t : transient)
        if (o.text.contains(t, Qt::CaseInsensitive))
            return Verdict::Retryable;
    return Verdict::Refused;
}

QString verdictName(Verdict v)
{
    // These names are exactly the verdict strings Tally::read compares against.
    switch (v) {
    case Verdict::Ok:
        return u"ok"_s;
    case Verdict::Refused:
        return u"refused"_s;
    case Verdict::Retryable:
        return u"retryable"_s;
    }
    return {};
}

int runClient(const QStringList &args)
{
    // The indices match the list startClients passes when args begins with the program path: 2 is
    // the edition marker, 3 the location, 4 the go file, 5 the client number, 6 the seconds, 7 the
    // seed and 8 the log path.
    const bool server = args.value(2) == u"929"_s;
    const int number = args.value(5).toInt();
    QTextStream out(stdout);
    mx::Database db(u"client"_s);
    QString err;
    mx::ServerConfig config = benchdb::serverConfig();
    // A script may put the clients behind the latency proxy (tools/faults.sh cuts their
    // connections while they work); the parent reaches the server directly.
    if (qEnvironmentVariableIsSet("MXBENCH_CLIENT_PGHOST")) {
        config.host = qEnvironmentVariable("MXBENCH_CLIENT_PGHOST");
        config.port = qEnvironmentVariableIntValue("MXBENCH_CLIENT_PGPORT");
    }
    if (!(server ? db.openServer(config, args.value(3), &err) : db.openFile(args.value(3), &err))) {
        out << "error " << err << Qt::endl;
        return 1;
    }
    mx::SysParams params;
    try {
        mx::login::Operator who;
        // Client n logs in as operator n, so seed must have created at least as many operators as
        // there are clients.
        if (const Outcome o = mx::login::checkCredentials(db, operatorCode(number), Password, &who); !o) {
            out << "login refused " << o.text << Qt::endl;
            return 1;
        }
        params.CurUserCode = who.code;
        params.CurUserName = who.name;
    } catch (const mx::DbError &e) {
        out << "login failed " << e.message() << Qt::endl;
        return 1;
    }
    params.IfZeroStock = 1; // no negative stock: issues beyond the stock are refused
    QFile file(args.value(8));
    if (!file.open(QIODevice::WriteOnly)) {
        out << "cannot write " << file.fileName() << Qt::endl;
        return 1;
    }
    QTextStream log(&file);
    Client client(db, params, args.value(7).toUInt(), log);
    try {
        client.load();
    } catch (const mx::DbError &e) {
        out << "error " << e.message() << Qt::endl;
        return 1;
    }
    // The parent reads this line from the child's standard output.
    out << "ready" << Qt::endl;
    QDeadlineTimer start(120000);
    // Polls every 2 ms so that all clients start at once. After 120 s the client starts anyway.
    while (!QFile::exists(args.value(4)) && !start.hasExpired())
        QThread::msleep(2);
    // The working time counts from the go signal, not from launch.
    QDeadlineTimer end(qint64(args.value(6).toInt()) * 1000);
    while (!end.hasExpired()) {
        try {
            client.step();
        } catch (const mx::DbError &e) {
            // A read of the client itself failed (choosing a bill): that is a fault too.
            log << "pick\t" << verdictName(verdictOf(Outcome::error(e.message()))) << "\t0\t-\t" << e.message() << '\n';
        }
    }
    log.flush();
    return 0;
}

std::vector<std::unique_ptr<QProcess>> startClients(bool server, const QString &location, const QString &goFile,
                                                    int count, int seconds, quint32 firstSeed, const QString &logDir)
{
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 1; i <= count; ++i) {
        auto p = std::make_unique<QProcess>();
        // Only stderr is forwarded. Stdout stays readable so the parent can catch "ready".
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {u"--child"_s, server ? u"929"_s : u"326"_s, location, goFile, QString::number(i),
                  QString::number(seconds), QString::number(firstSeed + quint32(i)),
                  QDir(logDir).filePath(u"client%1.log"_s.arg(i))});
        children.push_back(std::move(p));
    }
    return children;
}

} // namespace clients
