// mxstock-cli counting in packing units as a script runs it: "stock --pack" and
// "report --pack" beside the base-unit figures, on both editions.
#include "core/bills/billservice.h"
#include "core/masterdata/packs.h"
#include "tests/bills/billfixture.h"
#include "tests/report/pdftext.h"
#include "tests/support/clirun.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;
using mx::test::runCli;
using Run = mx::test::CliRun;

namespace {

// Water by the bottle (瓶) and by the case of 24 (箱); cups (个) without packs. An audited
// receipt brings 2 cases and 5 bottles of water and 3 cups into warehouse 一号仓.
struct Fixture {
    mx::test::TestAccountSet set;
    // Key of warehouse 一号仓. ready() fills it, and the stock test passes it to --warehouse.
    int w = 0;

    // Returns false if the account set isn't open, a pack can't be saved, or the receipt can't be
    // saved and audited. The tests rely on everything it builds.
    bool ready()
    {
        if (!set.ok())
            return false;
        // The audit runs under this user name.
        set.params().CurUserName = u"审核员"_s;
        mx::Database &db = set.db();
        w = addWarehouse(db, u"一号仓"_s);
        db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState) "
                u"VALUES ('B1', '矿泉水', '550ml', '瓶', '启用')"_s);
        addGoods(db, u"G2"_s, u"杯子"_s);
        // Gives B1 24 per 箱 and G2 6 per 盒. These are the two units --pack can name below.
        if (!mx::masterdata::savePack(db, {0, u"B1"_s, u"箱"_s, u"24"_s, {}, {}, {}}).ok
            || !mx::masterdata::savePack(db, {0, u"G2"_s, u"盒"_s, u"6"_s, {}, {}, {}}).ok)
            return false;
        const auto &t = billType(u"CKJH"_s);
        mx::bills::BillDraft d = draft(t, w);
        // 48 bottles at 4 come to 192 and are also recorded as 2 cases (2 × 24). With the 5 loose
        // bottles, B1 holds 53 bottles.
        mx::bills::BillLine cases = goodsLine(u"B1"_s, u"48"_s, u"4"_s, u"192"_s);
        cases.SpDw = u"瓶"_s;
        cases.PackDw = u"箱"_s;
        cases.PackQty = u"2"_s;
        mx::bills::BillLine bottles = goodsLine(u"B1"_s, u"5"_s, u"4"_s, u"20"_s);
        bottles.SpDw = u"瓶"_s;
        d.lines = {cases, bottles, goodsLine(u"G2"_s, u"3"_s, u"1"_s)};
        mx::bills::BillService service(db, set.params());
        const mx::Outcome saved = service.saveNew(t, d);
        // Audits only after a successful save. Otherwise the failed save's outcome is kept, so its
        // text is what gets logged.
        const mx::Outcome audited = saved ? service.audit(t, d.BillCode) : saved;
        if (!audited)
            qWarning() << audited.text;
        return audited.ok;
    }
};

// ready() runs first and MX_REQUIRE_ACCOUNT_SET checks the set next. Only after that does QVERIFY
// fail on a fixture that didn't build.
#define FIXTURE(f)                                                                                                     \
    Fixture f;                                                                                                         \
    const bool f##Ready = f.ready();                                                                                   \
    MX_REQUIRE_ACCOUNT_SET(f.set);                                                                                     \
    QVERIFY(f##Ready)

// Splits CLI output into rows at newlines and cells at tabs. An empty line becomes a row with one
// empty cell.
QList<QStringList> table(const QString &out)
{
    QList<QStringList> rows;
    for (const QString &line : out.split(u'\n'))
        rows << line.split(u'\t');
    return rows;
}

// The period passed to every report run in these tests.
const QStringList Period{u"--from"_s, u"2024-03-01"_s, u"--to"_s, u"2024-03-31"_s};

} // namespace

class TestPackCli : public QObject {
    Q_OBJECT
private slots:
    // The stock in cases beside the bottles it stays counted in; goods without the unit
    // show nothing in it.
    void stockInAPackingUnit()
    {
        FIXTURE(f);
        const Run plain = runCli(f.set, {u"stock"_s});
        QVERIFY2(plain.code == 0, qPrintable(plain.err));
        // The unit is given with a leading space and still accepted, so it is trimmed; the
        // blank-unit refusal below agrees.
        const Run packed = runCli(f.set, {u"stock"_s, u"--warehouse"_s, QString::number(f.w), u"--pack"_s, u" 箱"_s});
        QVERIFY2(packed.code == 0, qPrintable(packed.err));
        const QList<QStringList> a = table(plain.out), b = table(packed.out);
        // The title row plus one row each for B1 and G2.
        QCOMPARE(b.size(), 3);
        QCOMPARE(b.size(), a.size());
        QCOMPARE(b[0].last(), u"PackText"_s);
        for (int i = 0; i < a.size(); ++i)
            QCOMPARE(b[i].mid(0, a[i].size()), a[i]); // every base-unit figure as without
        // --pack adds exactly one column, PackText, at the end.
        QCOMPARE(b[0].size(), a[0].size() + 1);
        // Cells 2, 6 and 10 hold the code, the quantity in bottles and the pack text. 53 = 2 × 24
        // + 5 gives 2箱5瓶.
        QCOMPARE(b[1].mid(2, 1) + b[1].mid(6, 1) + b[1].mid(10), (QStringList{u"B1"_s, u"53.0000"_s, u"2箱5瓶"_s}));
        // (the output is trimmed: an empty last cell ends the text)
        QCOMPARE(b[2].mid(2, 1) + b[2].mid(6, 1) + QStringList{b[2].value(10)},
                 (QStringList{u"G2"_s, u"3.0000"_s, QString()}));
        // In 盒, 3 cups are fewer than the 6 in one 盒, so only the base unit shows.
        QCOMPARE(table(runCli(f.set, {u"stock"_s, u"--pack"_s, u"盒"_s}).out)[2].value(10), u"3个"_s);
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        // The message also lists the packing units that do exist.
        QTest::newRow("stock: unknown unit") << QStringList{u"stock"_s, u"--pack"_s, u"托"_s}
                                             << u"--pack: no goods has the packing unit 托 (one of 盒, 箱)"_s;
        QTest::newRow("stock: blank unit")
            << QStringList{u"stock"_s, u"--pack"_s, u" "_s} << u"--pack needs a packing unit"_s;
        QTest::newRow("report: unknown unit")
            << (QStringList{u"report"_s, u"TfrmSPCKSum"_s, u"--pack"_s, u"托"_s} + Period)
            << u"--pack: no goods has the packing unit 托 (one of 盒, 箱)"_s;
        // A partner report has no goods quantities, so there is nothing to convert.
        QTest::newRow("report of partners")
            << (QStringList{u"report"_s, u"TfrmGYGHSum"_s, u"--pack"_s, u"箱"_s} + Period)
            << u"--pack needs a packing unit and a report that lists goods quantities"_s;
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        FIXTURE(f);
        const Run r = runCli(f.set, args);
        // Each refusal is a usage error: exit code 2, the message on standard error, nothing on
        // standard output.
        QCOMPARE(r.code, 2);
        // Only the start of the message is checked, so more text may follow it.
        QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    // A report in cases: the base-unit columns and the footer as without, 包装数量 last; its
    // printout carries the cases too, and prints without a unit as before.
    void reportInAPackingUnit()
    {
        FIXTURE(f);
        const QStringList args = QStringList{u"report"_s, u"TfrmSPCKSum"_s} + Period;
        const Run plain = runCli(f.set, args);
        QVERIFY2(plain.code == 0, qPrintable(plain.err));
        const Run packed = runCli(f.set, args + QStringList{u"--pack"_s, u"箱"_s});
        QVERIFY2(packed.code == 0, qPrintable(packed.err));
        const QList<QStringList> a = table(plain.out), b = table(packed.out);
        QCOMPARE(b.size(), 4); // titles, B1, G2, footer
        QCOMPARE(b.size(), a.size());
        for (int i = 0; i < a.size(); ++i)
            QCOMPARE(b[i].mid(0, a[i].size()), a[i]);
        QCOMPARE(b[0].last(), u"包装数量"_s);
        // Cell 4 is the quantity, 53 bottles, and the last cell holds it in cases.
        QCOMPARE(b[1].first() + u' ' + b[1][4] + u' ' + b[1].last(), u"B1 53 2箱5瓶"_s);
        // The bars show that G2's last cell, the pack quantity, is empty.
        QCOMPARE(b[2].first() + u' ' + b[2][4] + u'|' + b[2].last() + u'|', u"G2 3||"_s);

        QTemporaryDir dir;
        // The PDF printout needs the report template in the account set's Reports folder, copied
        // from the built application.
        QDir().mkpath(f.set.appPath() + u"Reports"_s);
        const QString tpl = u"Reports/货品采购汇总表.html"_s;
        QVERIFY(QFile::copy(qEnvironmentVariable("MX_APP_DIR") + u'/' + tpl, f.set.appPath() + tpl));
        for (const bool withPack : {false, true}) {
            const QString pdf = dir.filePath(withPack ? u"packed.pdf"_s : u"plain.pdf"_s);
            const QStringList pack = withPack ? QStringList{u"--pack"_s, u"箱"_s} : QStringList();
            const Run r = runCli(f.set, args + pack + QStringList{u"--format"_s, u"pdf"_s, u"--out"_s, pdf});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            const QStringList pages = mx::test::pdfPages(pdf);
            // Skips when no text can be pulled from the PDF.
            if (pages.isEmpty())
                QSKIP("pdftotext missing (tools/deps.sh installs poppler-utils)");
            const QString text = pages.join(u'\n');
            QString water;
            // Takes the last printed line starting with B1 as water's row.
            for (const QString &line : text.split(u'\n'))
                if (line.trimmed().startsWith(u"B1"_s))
                    water = line;
            QVERIFY2(water.contains(u" 53 "_s), qPrintable(text));
            // The cases are printed exactly when --pack was given.
            QCOMPARE(water.contains(u"2箱5瓶"_s), withPack);
        }
    }
};

QTEST_GUILESS_MAIN(TestPackCli)
#include "test_packcli.moc"
