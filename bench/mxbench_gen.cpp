// mxbench-gen: builds a large stand-alone account set for the benchmarks.
//   mxbench-gen --out FILE [--goods 100000] [--classes 200] [--template mxSale.MDB] [--seed 1]
// The account set is a copy of the delivered empty template with goods classes (a tenth
// of them top-level, the rest below them) and goods spread over the classes, with
// Chinese names, specifications, units, prices and input dates.
#include "core/data/database.h"
#include "core/data/money.h"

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString out, templ = QStringLiteral(MX_APP_DIR) + u"/data/mxSale.MDB"_s;
    int goods = 100000, classes = 200;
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
    } catch (const mx::DbError &e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    db.close();
    QTextStream(stdout) << "wrote " << out << ": " << goods << " goods in " << classes << " classes in "
                        << timer.elapsed() << " ms\n";
    return 0;
}
