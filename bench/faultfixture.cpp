// The master account sets of the crash trials. Bills are entered and audited through
// BillService, as the bill windows do; master data goes in as plain rows.
#include "faultfixture.h"

#include "benchdb.h"
#include "financegen.h"

#include "core/admin/maintenance.h"
#include "core/admin/serverbackup.h"
#include "core/bills/billservice.h"
#include "core/data/accountsetstore.h"
#include "core/data/inifile.h"
#include "core/data/settings.h"
#include "core/data/sysparams.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;
using mx::Database;
using mx::DbError;

namespace faults {

namespace {

// Sizes that keep one trial within a few seconds on a shared machine while the operation
// still takes a good part of the program's run (its start-up and log-in take the rest).
constexpr int BillLines = 2000;      // lines of the audited or un-audited bill
// Bills of BillLines lines behind a rebuild: the server edition rebuilds so fast that a
// smaller set would end before most kills could land inside it.
constexpr int RebuildBills = 10, RebuildBillsServer = 60;
constexpr int SettledBills = 1000;   // deliveries one receipt settles
constexpr int ImportRows = 4000;     // rows of the import sheet
constexpr int FillerGoods = 30000;   // goods with long notes: a backup of tens of MB
constexpr int RestoreDropped = 1000; // goods the live set lacks against the restore source

QString accountSetFile(const QString &dir)
{
    return dir + u"/data/"_s + mx::accountset::DefaultName + u".MDB"_s;
}

QString goodsCode(int i)
{
    return u"G%1"_s.arg(i, 6, 10, QChar(u'0'));
}

// The settings file, the delivered account set lists and an empty account set.
bool makeFolder(const QString &dir, const QString &server, QString *error)
{
    const QString app = dir + u'/';
    for (const QString &sub : {u"data"_s, u"Backup"_s})
        QDir().mkpath(app + sub);
    const QString delivered = QStringLiteral(MX_APP_DIR) + u"/data/"_s;
    for (const QString &f : {u"mxSale.MDB"_s, u"MultiDB.MDB"_s})
        QFile::copy(delivered + f, app + u"data/"_s + f);
    mx::sysset::writeFirstRun(app);
    if (server.isEmpty()) {
        if (!QFile::copy(delivered + u"mxSale.MDB"_s, accountSetFile(dir))) {
            *error = u"cannot copy the delivered template from "_s + delivered;
            return false;
        }
        QFile::setPermissions(accountSetFile(dir), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else {
        const mx::ServerConfig cfg = benchdb::serverConfig();
        {
            Database admin(u"faults-admin"_s);
            if (!admin.openServer(cfg, u"postgres"_s, error))
                return false;
            admin.exec(u"CREATE DATABASE "_s + server + u" ENCODING 'UTF8' TEMPLATE template0"_s);
        }
        Database db(u"faults-build"_s);
        if (!db.openServer(cfg, server, error))
            return false;
        mx::accountset::createTables(db);
        mx::accountset::seedTemplate(db);
        if (!mx::sysset::writeServerConfig(app, 1, cfg, error))
            return false;
    }
    mx::IniFile ini(mx::sysset::path(app));
    ini.load();
    ini.writeInteger(u"SysSet"_s, u"DBType"_s, server.isEmpty() ? 326 : 929);
    return ini.save(error);
}

// A class, a warehouse, a supplier, a customer, a bank and `goods` goods; `note` fills
// each goods row's note so the set grows to a realistic size.
void addMasterData(Database &db, int goods, const QString &note)
{
    mx::Transaction tx(db);
    db.exec(u"INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (1, 0, '五金')"_s);
    db.exec(u"INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '1号仓')"_s);
    db.exec(u"INSERT INTO ZlCustom (CusCode, CusName, CusType, CusState, ClassID, YsMoney, YfMoney) VALUES "
            u"('S00001', '供应商1', '供应商', '启用', 1, 0, 0), ('C00001', '客户1', '客户', '启用', 1, 0, 0)"_s);
    db.exec(u"INSERT INTO ZlBank (iID, BankName, BankCode, BankMoney, BankInitMoney) "
            u"VALUES (1, '银行1', '622200000001', 0, 0)"_s);
    QSqlQuery ins = db.prepare(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, ClassID, SpState, SpNote, SpCount) "
                               u"VALUES (:c, :n, '个', 1, '启用', :note, 0)"_s);
    for (int i = 1; i <= goods; ++i)
        db.run(ins, {{u":c"_s, goodsCode(i)}, {u":n"_s, u"螺丝%1"_s.arg(i)}, {u":note"_s, note}});
    tx.commit();
}

// A purchase receipt of BillLines goods through the bill service; audited when asked.
QString enterPurchase(Database &db, bool audit, int quantity)
{
    mx::SysParams params;
    params.CurUserName = u"faults"_s;
    mx::bills::BillService service(db, params);
    const auto &type = *mx::bills::findBillType(u"CKJH"_s);
    mx::bills::BillDraft d;
    d.BillCode = service.newCode(type);
    d.person = u"张三"_s;
    d.partner = u"S00001)供应商1"_s;
    d.warehouse = u"1)1号仓"_s;
    for (int i = 1; i <= BillLines; ++i) {
        mx::bills::BillLine l;
        l.SpCode = goodsCode(i);
        l.SpName = u"螺丝%1"_s.arg(i);
        l.SpDw = u"个"_s;
        l.SpQty = QString::number(quantity);
        l.SpPrice = u"%1.25"_s.arg(i % 50);
        d.lines.push_back(l);
    }
    mx::bills::BillService::computeAmounts(type, d, u"0.00"_s, u"0."_s);
    if (const mx::Outcome o = service.saveNew(type, d); !o)
        throw DbError(o.text);
    if (audit)
        if (const mx::Outcome o = service.audit(type, d.BillCode); !o)
            throw DbError(o.text);
    return d.BillCode;
}

// SettledBills audited deliveries of the customer and one receipt settling each of them.
QString enterReceipt(Database &db)
{
    const std::vector<QString> bills = benchgen::addDeliveries(db, SettledBills);
    mx::SysParams params;
    params.CurUserName = u"faults"_s;
    mx::bills::BillService service(db, params);
    const auto &type = *mx::bills::findBillType(u"SXSK"_s);
    mx::bills::BillDraft d = benchgen::settlingReceipt(service.newCode(type), bills);
    if (const mx::Outcome o = service.saveNew(type, d); !o)
        throw DbError(o.text);
    return d.BillCode;
}

bool writeImportSheet(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = f.errorString();
        return false;
    }
    QTextStream out(&f);
    out << "商品编码,商品名称,规格型号,单位,入库价,出库价\n";
    for (int i = 1; i <= ImportRows; ++i)
        out << "I" << QString::number(i).rightJustified(6, u'0') << ",导入商品" << i << ",M" << (i % 12) << ",箱,"
            << (i % 90) << ".5," << (i % 90 + 3) << "\n";
    return true;
}

qint64 goodsCount(Database &db)
{
    return db.scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toLongLong();
}

// The restore source: the set as it is now (a copy taken through the backup service);
// afterwards the live set loses RestoreDropped goods so the two are told apart.
bool prepareRestore(Database &db, const QString &dir, Fixture *fx, QString *error)
{
    const bool server = db.edition() == mx::Edition::Server;
    const QString source = dir + (server ? u"/source.dump"_s : u"/source.MDB"_s);
    const mx::Outcome o = server ? mx::maintenance::backupServerAccountSet(db, source)
                                 : mx::maintenance::backupAccountSet(db, accountSetFile(dir), source);
    if (!o) {
        *error = o.text;
        return false;
    }
    fx->values[u"newGoods"_s] = QString::number(goodsCount(db));
    db.exec(u"DELETE FROM ZlSpInfo WHERE SpCode > :c"_s, {{u":c"_s, goodsCode(FillerGoods - RestoreDropped)}});
    fx->values[u"oldGoods"_s] = QString::number(goodsCount(db));
    fx->args = QStringList{u"restore"_s, QFileInfo(source).fileName()};
    return true;
}

} // namespace

const QStringList &operations()
{
    static const QStringList ops{u"audit"_s,  u"unaudit"_s, u"receipt"_s, u"rebuild"_s,
                                 u"import"_s, u"backup"_s,  u"restore"_s};
    return ops;
}

bool Fixture::save(const QString &dir, QString *error) const
{
    QFile f(dir + u"/fixture.txt"_s);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = f.errorString();
        return false;
    }
    QTextStream out(&f);
    // The harness reads the operation's arguments from the first line, tab-separated.
    out << args.join(u'\t') << '\n';
    for (auto it = values.begin(); it != values.end(); ++it)
        out << it.key() << '=' << it.value() << '\n';
    return true;
}

bool Fixture::load(const QString &dir, QString *error)
{
    QFile f(dir + u"/fixture.txt"_s);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString() + u": "_s + f.fileName();
        return false;
    }
    QTextStream in(&f);
    args = in.readLine().split(u'\t');
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            values[line.left(eq)] = line.mid(eq + 1);
    }
    return true;
}

bool prepare(const QString &dir, const QString &op, const QString &server, QString *error)
{
    if (!operations().contains(op)) {
        *error = u"unknown operation "_s + op;
        return false;
    }
    if (!makeFolder(dir, server, error))
        return false;
    Database db(u"faults"_s);
    if (!(server.isEmpty() ? db.openFile(accountSetFile(dir), error)
                           : db.openServer(benchdb::serverConfig(), server, error)))
        return false;
    const bool big = op == u"backup"_s || op == u"restore"_s;
    addMasterData(db, big ? FillerGoods : BillLines, big ? QString(250, QChar(u'货')) : QString());
    Fixture fx;
    if (op == u"audit"_s || op == u"unaudit"_s) {
        fx.args = QStringList{op, u"CKJH"_s, enterPurchase(db, op == u"unaudit"_s, 7)};
    } else if (op == u"receipt"_s) {
        fx.args = QStringList{u"audit"_s, u"SXSK"_s, enterReceipt(db)};
    } else if (op == u"rebuild"_s) {
        for (int b = 0, n = server.isEmpty() ? RebuildBills : RebuildBillsServer; b < n; ++b)
            enterPurchase(db, true, b + 1);
        // The rows are off by one, as after a lost posting: the rebuild sets every one.
        db.exec(u"UPDATE StockInfo SET SpCount = SpCount + 1"_s);
        fx.args = QStringList{u"rebuild-stock"_s};
    } else if (op == u"import"_s) {
        if (!writeImportSheet(dir + u"/goods.csv"_s, error))
            return false;
        fx.values[u"rows"_s] = QString::number(ImportRows);
        fx.args = QStringList{u"import-goods"_s, u"goods.csv"_s, u"--class"_s, u"1"_s};
    } else if (op == u"backup"_s) {
        fx.args = QStringList{u"backup"_s, server.isEmpty() ? u"backup.MDB"_s : u"backup.dump"_s};
    } else if (!prepareRestore(db, dir, &fx, error)) {
        return false;
    }
    return fx.save(dir, error);
}

} // namespace faults
