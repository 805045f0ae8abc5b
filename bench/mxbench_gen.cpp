// mxbench-gen: builds a large stand-alone account set for the benchmarks.
//   mxbench-gen --out FILE [--goods 100000] [--classes 200] [--template mxSale.MDB] [--seed 1]
//               [--lines 0] [--partners 1000] [--warehouses 10] [--finance 0] [--banks 10]
// The account set is a copy of the delivered empty template with goods classes (a tenth
// of them top-level, the rest below them) and goods spread over the classes, with
// Chinese names, specifications, units, prices and input dates. With --lines N it also
// holds partners, warehouses, departments and N bill lines (ten per bill) of all fifteen
// stock bill types over the two years before today, nine in ten audited, and the stock
// those audits post (through the rebuilds). With --finance N it holds N income, expense,
// receipt and payment headers over the same two years in --banks accounts.
#include "core/data/database.h"
#include "core/bills/billtype.h"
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
    QTextStream(stderr) << "usage: mxbench-gen --out FILE [--goods N] [--classes N] [--template FILE] [--seed N]\n";
    return 2;
}

const QStringList Colours = {u"红"_s, u"橙"_s, u"黄"_s, u"绿"_s, u"青"_s, u"蓝"_s, u"紫"_s, u"黑"_s, u"白"_s, u"灰"_s};
const QStringList Materials = {u"棉布"_s, u"不锈钢"_s, u"塑料"_s, u"实木"_s, u"玻璃"_s, u"陶瓷"_s, u"铝合金"_s, u"皮革"_s};
const QStringList Things = {u"衬衫"_s, u"水杯"_s, u"餐盘"_s, u"书架"_s, u"台灯"_s, u"背包"_s, u"螺丝"_s,
                            u"电线"_s, u"插座"_s, u"扳手"_s, u"毛巾"_s, u"键盘"_s, u"鼠标"_s, u"茶壶"_s};
const QStringList Units = {u"件"_s, u"个"_s, u"箱"_s, u"套"_s, u"只"_s, u"米"_s};
const QStringList Brands = {u"恒达"_s, u"金星"_s, u"华美"_s, u"远航"_s, u"同心"_s};

// Partners, warehouses, departments and bills of every stock type, then the stock their
// audits post. Half the partners are suppliers (S...), half customers (C...).
void addBills(mx::Database &db, QRandomGenerator &rng, int goods, int lines, int partners, int warehouses)
{
    {
        mx::Transaction tx(db);
        QSqlQuery cus = db.prepare(u"INSERT INTO ZlCustom (CusCode, CusName, CusType, CusState, ClassID) "
                                   u"VALUES (:c, :n, :t, '启用', 1)"_s);
        for (int p = 1; p <= partners; ++p) {
            const bool supplier = p % 2;
            db.run(cus, {{u":c"_s, (supplier ? u"S%1"_s : u"C%1"_s).arg(p, 5, 10, QChar(u'0'))},
                         {u":n"_s, (supplier ? u"供应商%1"_s : u"客户%1"_s).arg(p)},
                         {u":t"_s, supplier ? u"供应商"_s : u"客户"_s}});
        }
        QSqlQuery ck = db.prepare(u"INSERT INTO ZlCKInfo (ID, CKName) VALUES (:i, :n)"_s);
        for (int w = 1; w <= warehouses; ++w)
            db.run(ck, {{u":i"_s, w}, {u":n"_s, u"%1号仓"_s.arg(w)}});
        QSqlQuery dept = db.prepare(u"INSERT INTO ZlEmployeeClass (MainID, ParentID, ClassName) VALUES (:i, 0, :n)"_s);
        for (int d = 1; d <= 5; ++d)
            db.run(dept, {{u":i"_s, d}, {u":n"_s, u"部门%1"_s.arg(d)}});
        tx.commit();
    }
    const auto &types = mx::bills::billTypes();
    const int perBill = 10;
    const int bills = (lines + perBill - 1) / perBill;
    const QDate first = QDate::currentDate().addYears(-2);
    const int days = int(first.daysTo(QDate::currentDate()));
    std::vector<QSqlQuery> headers, rows;
    mx::Transaction tx(db);
    for (const auto &t : types) {
        QString cols = u"BillCode, dDate, IsSH, OperMan, "_s + t.personColumn;
        QString vals = u":c, :d, :sh, 'admin', '张三'"_s;
        if (t.isTransfer()) {
            cols += u", InCK, OutCK, InCKName, OutCKName"_s;
            vals += u", :w, :w2, :wn, :w2n"_s;
        } else {
            cols += u", CKid"_s;
            vals += u", :w"_s;
        }
        if (t.group == mx::bills::BillGroup::Trading) {
            cols += u", UnitCode, TheUnit"_s;
            vals += u", :pc, :pn"_s;
        } else if (t.group == mx::bills::BillGroup::Department) {
            cols += u", DeptID, DeptName"_s;
            vals += u", :dp, :dn"_s;
        } else if (t.group == mx::bills::BillGroup::Counterpart) {
            cols += u", CusCode, CusName"_s;
            vals += u", :pc, :pn"_s;
        }
        headers.push_back(db.prepare(u"INSERT INTO "_s + t.code + u" ("_s + cols + u") VALUES ("_s + vals + u')'));
        rows.push_back(db.prepare(
            t.isStockTake()
                ? u"INSERT INTO KCPD_2 (BillCode, SH, SpCode, SpName, SpKg, SpDw, SpPDQty, SpSysQty, SpQty) VALUES "
                  u"(:c, :sh, :sp, :n, :k, '个', :q, 0, :q)"_s
                : u"INSERT INTO "_s + t.linesTable()
                      + u" (BillCode, SH, SpCode, SpName, SpKg, SpDw, SpQty, SpPrice, SpMoney) VALUES "
                        u"(:c, :sh, :sp, :n, :k, '个', :q, :p, :m)"_s));
    }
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
        db.run(headers[ti], {{u":c"_s, code},
                             {u":d"_s, first.addDays(rng.bounded(days)).startOfDay()},
                             {u":sh"_s, rng.bounded(10) != 0},
                             {u":w"_s, w},
                             {u":w2"_s, w % warehouses + 1},
                             {u":wn"_s, u"%1号仓"_s.arg(w)},
                             {u":w2n"_s, u"%1号仓"_s.arg(w % warehouses + 1)},
                             {u":pc"_s, (supplier ? u"S%1"_s : u"C%1"_s).arg(pp, 5, 10, QChar(u'0'))},
                             {u":pn"_s, (supplier ? u"供应商%1"_s : u"客户%1"_s).arg(pp)},
                             {u":dp"_s, dp},
                             {u":dn"_s, u"部门%1"_s.arg(dp)}});
        for (int l = 1; l <= perBill && b * perBill + l <= lines; ++l) {
            const int g = 1 + int(rng.bounded(goods));
            const auto qty = mx::Money::fromInt(1 + rng.bounded(50));
            const auto price = mx::Money::fromUnits(qint64(rng.bounded(100, 1000000)));
            db.run(rows[ti], {{u":c"_s, code},
                              {u":sh"_s, l},
                              {u":sp"_s, u"SP%1"_s.arg(g, 6, 10, QChar(u'0'))},
                              {u":n"_s, u"商品%1"_s.arg(g)},
                              {u":k"_s, u"%1号"_s.arg(g % 60)},
                              {u":q"_s, qty.toVariant()},
                              {u":p"_s, price.toVariant()},
                              {u":m"_s, (qty * price).toVariant()}});
        }
    }
    tx.commit();
    if (const auto o = mx::reports::rebuildStock(db); !o)
        throw mx::DbError(o.text);
    if (const auto o = mx::reports::rebuildCost(db); !o)
        throw mx::DbError(o.text);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString out, templ = QStringLiteral(MX_APP_DIR) + u"/data/mxSale.MDB"_s;
    int goods = 100000, classes = 200, lines = 0, partners = 1000, warehouses = 10, finance = 0, banks = 10;
    quint32 seed = 1;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        const QString v = args.value(i + 1);
        if (a == u"--out"_s)
            out = v;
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
    if (out.isEmpty() || goods < 0 || classes < 1)
        return usage();
    QFile::remove(out);
    if (!QFile::copy(templ, out)) {
        QTextStream(stderr) << "cannot copy the template " << templ << " to " << out << "\n";
        return 1;
    }
    QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    QElapsedTimer timer;
    timer.start();
    mx::Database db(u"mxbench-gen"_s);
    QString error;
    if (!db.openFile(out, &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    QRandomGenerator rng(seed);
    try {
        mx::Transaction tx(db);
        const int top = qMax(1, classes / 10);
        QSqlQuery cls = db.prepare(u"INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (:id, :p, :n)"_s);
        for (int c = 1; c <= classes; ++c) {
            const int parent = c <= top ? 0 : 1 + int(rng.bounded(top));
            db.run(cls, {{u":id"_s, c}, {u":p"_s, parent}, {u":n"_s, u"类别%1"_s.arg(c, 3, 10, QChar(u'0'))}});
        }
        QSqlQuery ins = db.prepare(
            u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, ClassID, SpDw, SpPrice, SpOutPrice, SpNote, "
            "SpCount, InputDate, LastModDate, OperMan, SpState, SpCosPrice, SpLow, SpHi, SpColor, SpPinPai, SpSN) "
            "VALUES (:code, :name, :kg, :cls, :dw, :price, :out, :note, 0, :input, :input, 'admin', '启用', "
            ":cost, :low, :hi, :colour, :brand, :sn)"_s);
        const QDateTime base(QDate(2020, 1, 1), QTime(8, 0));
        for (int g = 1; g <= goods; ++g) {
            const QString colour = Colours[int(rng.bounded(Colours.size()))];
            const QString name = colour + u"色"_s + Materials[int(rng.bounded(Materials.size()))]
                                 + Things[int(rng.bounded(Things.size()))];
            const auto price = mx::Money::fromUnits(qint64(rng.bounded(100, 10000000)));
            db.run(ins, {{u":code"_s, u"SP%1"_s.arg(g, 6, 10, QChar(u'0'))},
                         {u":name"_s, name},
                         {u":kg"_s, u"%1号"_s.arg(1 + rng.bounded(60))},
                         {u":cls"_s, 1 + int(rng.bounded(classes))},
                         {u":dw"_s, Units[int(rng.bounded(Units.size()))]},
                         {u":price"_s, price.toVariant()},
                         {u":out"_s, (price * mx::Money::fromUnits(12500)).toVariant()},
                         {u":note"_s, g % 7 == 0 ? u"常用商品"_s : QString()},
                         {u":input"_s, base.addSecs(qint64(rng.bounded(4 * 365 * 86400)))},
                         {u":cost"_s, price.toVariant()},
                         {u":low"_s, double(rng.bounded(10))},
                         {u":hi"_s, double(100 + rng.bounded(1000))},
                         {u":colour"_s, colour},
                         {u":brand"_s, Brands[int(rng.bounded(Brands.size()))]},
                         {u":sn"_s, u"69%1"_s.arg(g, 11, 10, QChar(u'0'))}});
        }
        tx.commit();
        if (lines > 0 && goods > 0)
            addBills(db, rng, goods, lines, qMax(2, partners), qMax(1, warehouses));
        if (finance > 0)
            benchgen::addFinanceBills(db, rng, finance, qMax(1, banks), qMax(2, partners));
    } catch (const mx::DbError &e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    db.close();
    QTextStream(stdout) << "wrote " << out << ": " << goods << " goods in " << classes << " classes, " << lines
                        << " bill lines, " << finance << " finance bills in " << timer.elapsed() << " ms\n";
    return 0;
}
