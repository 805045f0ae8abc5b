// mxbench-gen: builds a large account set for the benchmarks.
//   mxbench-gen --out FILE [--goods 100000] [--classes 200] [--template mxSale.MDB] [--seed 1]
//               [--lines 0] [--partners 1000] [--warehouses 10] [--finance 0] [--banks 10]
//   mxbench-gen --server DBNAME [same options]   network edition, on the server of
//               PGHOST/PGPORT/PGUSER/PGPASSWORD (the database must not exist)
// The account set is a copy of the delivered empty template (on the server: a new
// database with the schema and the template rows) with goods classes (a tenth
// of them top-level, the rest below them) and goods spread over the classes, with
// Chinese names, specifications, units, prices and input dates. With --lines N it also
// holds partners, warehouses, departments and N bill lines (ten per bill) of all fifteen
// stock bill types over the two years before today, nine in ten audited, and the stock
// those audits post (through the rebuilds). With --finance N it holds N income, expense,
// receipt and payment headers over the same two years in --banks accounts. Rows go in as multi-row INSERTs in one
// transaction per table group, so a million lines take minutes on either edition; the
// same seed gives the same data on both.
#include "benchdb.h"
#include "core/bills/billtype.h"
#include "core/data/accountsetstore.h"
#include "core/data/database.h"
#include "core/data/money.h"
#include "core/reports/rebuild.h"
#include "financegen.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

int usage()
{
    QTextStream(stderr) << "usage: mxbench-gen --out FILE | --server DBNAME [--goods N] [--classes N] "
                           "[--template FILE] [--seed N] [--lines N] [--partners N] [--warehouses N] "
                           "[--finance N] [--banks N]\n";
    return 2;
}

const QStringList Colours = {u"红"_s, u"橙"_s, u"黄"_s, u"绿"_s, u"青"_s, u"蓝"_s, u"紫"_s, u"黑"_s, u"白"_s, u"灰"_s};
const QStringList Materials = {u"棉布"_s, u"不锈钢"_s, u"塑料"_s,   u"实木"_s,
                               u"玻璃"_s, u"陶瓷"_s,   u"铝合金"_s, u"皮革"_s};
const QStringList Things = {u"衬衫"_s, u"水杯"_s, u"餐盘"_s, u"书架"_s, u"台灯"_s, u"背包"_s, u"螺丝"_s,
                            u"电线"_s, u"插座"_s, u"扳手"_s, u"毛巾"_s, u"键盘"_s, u"鼠标"_s, u"茶壶"_s};
const QStringList Units = {u"件"_s, u"个"_s, u"箱"_s, u"套"_s, u"只"_s, u"米"_s};
const QStringList Brands = {u"恒达"_s, u"金星"_s, u"华美"_s, u"远航"_s, u"同心"_s};

// Rows of one table written `perStatement` at a time as one multi-row INSERT with bound
// values: a million lines reach the server in a few thousand statements instead of a
// million round trips.
class BatchInsert {
public:
    BatchInsert(mx::Database &db, const QString &table, const QStringList &columns, int perStatement = 100)
        : m_db(db), m_table(table), m_columns(columns), m_per(perStatement)
    {}
    BatchInsert(BatchInsert &&) = default;
    void add(QVariantList row)
    {
        m_rows.push_back(std::move(row));
        if (int(m_rows.size()) == m_per)
            flush();
    }
    void flush()
    {
        if (m_rows.empty())
            return;
        if (int(m_rows.size()) == m_per && !m_full)
            m_full = std::make_unique<QSqlQuery>(m_db.prepare(sql(m_per)));
        std::unique_ptr<QSqlQuery> rest;
        if (int(m_rows.size()) != m_per)
            rest = std::make_unique<QSqlQuery>(m_db.prepare(sql(int(m_rows.size()))));
        QSqlQuery &q = rest ? *rest : *m_full;
        int i = 0;
        for (const QVariantList &row : m_rows)
            for (const QVariant &v : row)
                q.bindValue(i++, m_db.toSql(v));
        if (!q.exec())
            throw mx::DbError(q.lastError().text(), q.lastError());
        m_rows.clear();
    }

private:
    QString sql(int rows) const
    {
        const QString one = u'(' + QStringList(m_columns.size(), u"?"_s).join(u", "_s) + u')';
        return u"INSERT INTO "_s + m_table + u" ("_s + m_columns.join(u", "_s) + u") VALUES "_s
               + QStringList(rows, one).join(u", "_s);
    }

    mx::Database &m_db;
    QString m_table;
    QStringList m_columns;
    int m_per;
    std::vector<QVariantList> m_rows;
    std::unique_ptr<QSqlQuery> m_full;
};

// Partners, warehouses, departments and bills of every stock type, then the stock their
// audits post. Half the partners are suppliers (S...), half customers (C...).
void addBills(mx::Database &db, QRandomGenerator &rng, int goods, int lines, int partners, int warehouses)
{
    {
        mx::Transaction tx(db);
        BatchInsert cus(db, u"ZlCustom"_s, {u"CusCode"_s, u"CusName"_s, u"CusType"_s, u"CusState"_s, u"ClassID"_s});
        for (int p = 1; p <= partners; ++p) {
            const bool supplier = p % 2;
            cus.add({(supplier ? u"S%1"_s : u"C%1"_s).arg(p, 5, 10, QChar(u'0')),
                     (supplier ? u"供应商%1"_s : u"客户%1"_s).arg(p), supplier ? u"供应商"_s : u"客户"_s, u"启用"_s,
                     1});
        }
        cus.flush();
        BatchInsert ck(db, u"ZlCKInfo"_s, {u"ID"_s, u"CKName"_s});
        for (int w = 1; w <= warehouses; ++w)
            ck.add({w, u"%1号仓"_s.arg(w)});
        ck.flush();
        BatchInsert dept(db, u"ZlEmployeeClass"_s, {u"MainID"_s, u"ParentID"_s, u"ClassName"_s});
        for (int d = 1; d <= 5; ++d)
            dept.add({d, 0, u"部门%1"_s.arg(d)});
        dept.flush();
        tx.commit();
    }
    const auto &types = mx::bills::billTypes();
    const int perBill = 10;
    const int bills = (lines + perBill - 1) / perBill;
    const QDate first = QDate::currentDate().addYears(-2);
    const int days = int(first.daysTo(QDate::currentDate()));
    std::vector<BatchInsert> headers, rows;
    for (const auto &t : types) {
        QStringList cols{u"BillCode"_s, u"dDate"_s, u"IsSH"_s, u"OperMan"_s, t.personColumn};
        if (t.isTransfer())
            cols << u"InCK"_s << u"OutCK"_s << u"InCKName"_s << u"OutCKName"_s;
        else
            cols << u"CKid"_s;
        if (t.group == mx::bills::BillGroup::Trading)
            cols << u"UnitCode"_s << u"TheUnit"_s;
        else if (t.group == mx::bills::BillGroup::Department)
            cols << u"DeptID"_s << u"DeptName"_s;
        else if (t.group == mx::bills::BillGroup::Counterpart)
            cols << u"CusCode"_s << u"CusName"_s;
        headers.emplace_back(db, t.code, cols);
        rows.emplace_back(db, t.linesTable(),
                          t.isStockTake() ? QStringList{u"BillCode"_s, u"SH"_s, u"SpCode"_s, u"SpName"_s, u"SpKg"_s,
                                                        u"SpDw"_s, u"SpPDQty"_s, u"SpSysQty"_s, u"SpQty"_s}
                                          : QStringList{u"BillCode"_s, u"SH"_s, u"SpCode"_s, u"SpName"_s, u"SpKg"_s,
                                                        u"SpDw"_s, u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s});
    }
    mx::Transaction tx(db);
    for (int b = 0; b < bills; ++b) {
        const int ti = b % int(types.size());
        const auto &t = types[ti];
        const QString code = t.prefix + u"B%1"_s.arg(b, 7, 10, QChar(u'0'));
        const int w = 1 + int(rng.bounded(warehouses));
        // Customers hold the even numbers, suppliers the odd ones.
        int pp = 1 + int(rng.bounded(partners));
        if (t.partner == mx::bills::PartnerKind::Customer && pp % 2)
            pp = pp == partners ? pp - 1 : pp + 1;
        else if (t.partner != mx::bills::PartnerKind::Customer && pp % 2 == 0)
            pp -= 1;
        const bool supplier = pp % 2;
        const int dp = 1 + int(rng.bounded(5));
        const QDateTime when = first.addDays(rng.bounded(days)).startOfDay();
        const bool audited = rng.bounded(10) != 0;
        QVariantList h{code, when, audited, u"admin"_s, u"张三"_s};
        if (t.isTransfer())
            h << w << (w % warehouses + 1) << u"%1号仓"_s.arg(w) << u"%1号仓"_s.arg(w % warehouses + 1);
        else
            h << w;
        if (t.group == mx::bills::BillGroup::Trading || t.group == mx::bills::BillGroup::Counterpart)
            h << (supplier ? u"S%1"_s : u"C%1"_s).arg(pp, 5, 10, QChar(u'0'))
              << (supplier ? u"供应商%1"_s : u"客户%1"_s).arg(pp);
        else if (t.group == mx::bills::BillGroup::Department)
            h << dp << u"部门%1"_s.arg(dp);
        headers[size_t(ti)].add(h);
        for (int l = 1; l <= perBill && b * perBill + l <= lines; ++l) {
            const int g = 1 + int(rng.bounded(goods));
            const auto qty = mx::Money::fromInt(1 + rng.bounded(50));
            const auto price = mx::Money::fromUnits(qint64(rng.bounded(100, 1000000)));
            const QString sp = u"SP%1"_s.arg(g, 6, 10, QChar(u'0'));
            if (t.isStockTake())
                rows[size_t(ti)].add({code, l, sp, u"商品%1"_s.arg(g), u"%1号"_s.arg(g % 60), u"个"_s, qty.toVariant(),
                                      0, qty.toVariant()});
            else
                rows[size_t(ti)].add({code, l, sp, u"商品%1"_s.arg(g), u"%1号"_s.arg(g % 60), u"个"_s, qty.toVariant(),
                                      price.toVariant(), (qty * price).toVariant()});
        }
    }
    for (auto &h : headers)
        h.flush();
    for (auto &r : rows)
        r.flush();
    tx.commit();
    if (const auto o = mx::reports::rebuildStock(db); !o)
        throw mx::DbError(o.text);
    if (const auto o = mx::reports::rebuildCost(db); !o)
        throw mx::DbError(o.text);
}

// A new network-edition account set on the server of PGHOST/PGPORT/PGUSER/PGPASSWORD:
// the database, the schema and the template rows, as account-set creation builds them.
bool createServerDatabase(mx::Database &db, const QString &name, QString *error)
{
    const mx::ServerConfig cfg = benchdb::serverConfig();
    try {
        {
            mx::Database admin(u"mxbench-gen-admin"_s);
            if (!admin.openServer(cfg, u"postgres"_s, error))
                return false;
            // The name is the caller's own; quoting keeps it one identifier.
            admin.exec(u"CREATE DATABASE \""_s + QString(name).replace(u'"', u"\"\""_s)
                       + u"\" ENCODING 'UTF8' TEMPLATE template0"_s);
        }
        if (!db.openServer(cfg, name, error))
            return false;
        mx::accountset::createTables(db);
        mx::accountset::seedTemplate(db);
    } catch (const mx::DbError &e) {
        *error = e.message();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString out, server, templ = QStringLiteral(MX_APP_DIR) + u"/data/mxSale.MDB"_s;
    int goods = 100000, classes = 200, lines = 0, partners = 1000, warehouses = 10, finance = 0, banks = 10;
    quint32 seed = 1;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        const QString v = args.value(i + 1);
        if (a == u"--out"_s)
            out = v;
        else if (a == u"--server"_s)
            server = v;
        else if (a == u"--goods"_s)
            goods = v.toInt();
        else if (a == u"--classes"_s)
            classes = v.toInt();
        else if (a == u"--template"_s)
            templ = v;
        else if (a == u"--seed"_s)
            seed = v.toUInt();
        else if (a == u"--lines"_s)
            lines = v.toInt();
        else if (a == u"--partners"_s)
            partners = v.toInt();
        else if (a == u"--warehouses"_s)
            warehouses = v.toInt();
        else if (a == u"--finance"_s)
            finance = v.toInt();
        else if (a == u"--banks"_s)
            banks = v.toInt();
        else
            return usage();
        ++i;
    }
    if ((out.isEmpty() == server.isEmpty()) || goods < 0 || classes < 1)
        return usage();

    QElapsedTimer timer;
    timer.start();
    mx::Database db(u"mxbench-gen"_s);
    QString error;
    if (server.isEmpty()) {
        QFile::remove(out);
        if (!QFile::copy(templ, out)) {
            QTextStream(stderr) << "cannot copy the template " << templ << " to " << out << "\n";
            return 1;
        }
        QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        if (!db.openFile(out, &error)) {
            QTextStream(stderr) << error << "\n";
            return 1;
        }
    } else if (!createServerDatabase(db, server, &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    QRandomGenerator rng(seed);
    try {
        mx::Transaction tx(db);
        const int top = qMax(1, classes / 10);
        BatchInsert cls(db, u"ZlSpClass"_s, {u"MainID"_s, u"ParentID"_s, u"ClassName"_s});
        for (int c = 1; c <= classes; ++c) {
            const int parent = c <= top ? 0 : 1 + int(rng.bounded(top));
            cls.add({c, parent, u"类别%1"_s.arg(c, 3, 10, QChar(u'0'))});
        }
        cls.flush();
        BatchInsert ins(db, u"ZlSpInfo"_s,
                        {u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"ClassID"_s, u"SpDw"_s, u"SpPrice"_s, u"SpOutPrice"_s,
                         u"SpNote"_s, u"SpCount"_s, u"InputDate"_s, u"LastModDate"_s, u"OperMan"_s, u"SpState"_s,
                         u"SpCosPrice"_s, u"SpLow"_s, u"SpHi"_s, u"SpColor"_s, u"SpPinPai"_s, u"SpSN"_s});
        const QDateTime base(QDate(2020, 1, 1), QTime(8, 0));
        for (int g = 1; g <= goods; ++g) {
            // Drawn in the order of the first version of this generator, so a seed keeps its data.
            const QString colour = Colours[int(rng.bounded(Colours.size()))];
            const QString name = colour + u"色"_s + Materials[int(rng.bounded(Materials.size()))]
                                 + Things[int(rng.bounded(Things.size()))];
            const auto price = mx::Money::fromUnits(qint64(rng.bounded(100, 10000000)));
            const QString kg = u"%1号"_s.arg(1 + rng.bounded(60));
            const int classId = 1 + int(rng.bounded(classes));
            const QString unit = Units[int(rng.bounded(Units.size()))];
            const QDateTime input = base.addSecs(qint64(rng.bounded(4 * 365 * 86400)));
            const double low = double(rng.bounded(10));
            const double high = double(100 + rng.bounded(1000));
            const QString brand = Brands[int(rng.bounded(Brands.size()))];
            ins.add({u"SP%1"_s.arg(g, 6, 10, QChar(u'0')), name, kg, classId, unit, price.toVariant(),
                     (price * mx::Money::fromUnits(12500)).toVariant(), g % 7 == 0 ? u"常用商品"_s : QString(), 0,
                     input, input, u"admin"_s, u"启用"_s, price.toVariant(), low, high, colour, brand,
                     u"69%1"_s.arg(g, 11, 10, QChar(u'0'))});
        }
        ins.flush();
        tx.commit();
        if (lines > 0 && goods > 0)
            addBills(db, rng, goods, lines, qMax(2, partners), qMax(1, warehouses));
        if (finance > 0)
            benchgen::addFinanceBills(db, rng, finance, qMax(1, banks), qMax(2, partners));
        if (!server.isEmpty())
            db.exec(u"ANALYZE"_s); // the planner's figures for the new rows
    } catch (const mx::DbError &e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    db.close();
    QTextStream(stdout) << "wrote " << (server.isEmpty() ? out : server) << ": " << goods << " goods in " << classes
                        << " classes, " << lines << " bill lines, " << finance << " finance bills in "
                        << timer.elapsed() << " ms\n";
    return 0;
}
