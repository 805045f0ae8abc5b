// "mxstock-cli print KIND CODE --out FILE.pdf" as a user runs it, on both editions.
#include "core/data/helpers.h"
#include "tests/report/pdftext.h"
#include "tests/support/clirun.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using mx::test::runCli;
using Run = mx::test::CliRun;

} // namespace

// Each test drives the command line through runCli and judges a run only by its exit code and its
// out and err texts, so nothing here reaches into the program's state.
class TestPrintCli : public QObject {
    Q_OBJECT
private slots:
    void printsABillToPdf()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const QString code = u"SX.20240315-00007"_s;
        // The company row supplies the heading that the page text is later searched for.
        set.db().exec(u"INSERT INTO ZlCompany (CompanyName) VALUES ('北方商贸')"_s);
        // A bill with one detail line of 3 x 10 = 30, so the bill's money and the line's money
        // agree at 30, the amount whose capitals are checked below.
        set.db().exec(u"INSERT INTO SXCH (BillCode, dDate, IsSH, SXMan, TheUnit, "
                      u"CKid, BillMoney) "
                      u"VALUES (:c, :d, FALSE, '李四', '东方客户', 1, 30)"_s,
                      {{u":c"_s, code}, {u":d"_s, QDate(2024, 3, 15)}});
        set.db().exec(u"INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpQty, "
                      u"SpPrice, SpMoney) "
                      u"VALUES (:c, 1, 'A1', '面粉', 3, 10, 30)"_s,
                      {{u":c"_s, code}});
        // Every run names the test's own application folder and account set, so the command works
        // on this fixture's database and templates only.
        const QStringList base{u"--app-dir"_s, set.appPath(), u"--account-set"_s, set.params().CurDBName};

        // Without the Reports folder the template is missing.
        const QString pdf = set.appPath() + u"bill.pdf"_s;
        // The Reports folder does not exist yet, so this run must fail for the missing template,
        // not for the bill.
        Run r = runCli(base + QStringList{u"print"_s, u"btSXCH"_s, code, u"--out"_s, pdf});
        // Exit code 1 marks a failure while printing, unlike the 2 that refusesWrongUsage expects
        // for wrong usage.
        QVERIFY2(r.code == 1, qPrintable(r.err));
        // The message may come alone or as the last line after other error text, so both forms are
        // accepted.
        QVERIFY2(r.err.endsWith(u"\n报表文件不存在，请联系软件开发商。"_s) ||
                     r.err == u"报表文件不存在，请联系软件开发商。"_s,
                 qPrintable(r.err));

        QDir().mkpath(set.appPath() + u"Reports"_s);
        // The delivered sales template is copied from the folder named by MX_APP_DIR, the only
        // template this test needs.
        QVERIFY(QFile::copy(qEnvironmentVariable("MX_APP_DIR") + u"/Reports/销售出货.html"_s,
                            set.appPath() + u"Reports/销售出货.html"_s));
        // The kind is written in lower case here and in mixed case above, and the test expects
        // both to print the same bill.
        r = runCli(base + QStringList{u"print"_s, u"btsxch"_s, code, u"--out"_s, pdf});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Standard output is the PDF path, a tab, then the page count: one page for this bill.
        QCOMPARE(r.out, pdf + u"\t1"_s);
        const QStringList pages = mx::test::pdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        for (const QString &t :
             {u"北方商贸"_s, u"销售出货单"_s, code, u"东方客户"_s, u"面粉"_s, mx::MoneyToChinese(30)})
            QVERIFY2(pages[0].contains(t), qPrintable(t + u"\n"_s + pages[0]));
        // The default form writes every unit even when its digit is zero, so 30 comes out with
        // zero jiao and zero fen spelled out.
        QVERIFY2(pages[0].contains(u"叁拾零元零角零分"_s), qPrintable(pages[0]));

        // With the banking rules chosen, the same bill prints its capitals by them.
        r = runCli(base + QStringList{u"settings"_s, u"set"_s, u"大写金额格式"_s, u"1"_s});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The setting is written under its Chinese name and read back under CapitalsForm, so both
        // names must reach the same value.
        r = runCli(base + QStringList{u"settings"_s, u"get"_s, u"CapitalsForm"_s});
        QCOMPARE(r.out, u"1"_s);
        r = runCli(base + QStringList{u"print"_s, u"btsxch"_s, code, u"--out"_s, pdf});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString banking = mx::test::pdfPages(pdf).value(0);
        // With the banking form 30 ends in the whole-amount mark and no zero jiao appears.
        QVERIFY2(banking.contains(u"叁拾元整"_s) && !banking.contains(u"零角"_s), qPrintable(banking));

        // An unknown bill code also gives exit code 1, with the message that the bill cannot be
        // found.
        r = runCli(base + QStringList{u"print"_s, u"btSXCH"_s, u"SX.20240315-99999"_s, u"--out"_s, pdf});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.endsWith(u"不能执行打印，系统找不到该单据，请保存本单据再执行打印。"_s));
    }

    // Each row is one command line that must be refused as wrong usage before anything is printed.
    void refusesWrongUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown kind") << QStringList{u"print"_s, u"btNothing"_s, u"X"_s, u"--out"_s, u"a.pdf"_s};
        // A report kind is not a bill, so print does not accept it.
        QTest::newRow("report kind") << QStringList{u"print"_s, u"btGYGHSum"_s, u"X"_s, u"--out"_s, u"a.pdf"_s};
        QTest::newRow("no output") << QStringList{u"print"_s, u"btCKJH"_s, u"X"_s};
        QTest::newRow("no code") << QStringList{u"print"_s, u"btCKJH"_s, u"--out"_s, u"a.pdf"_s};
    }
    void refusesWrongUsage()
    {
        QFETCH(QStringList, args);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const Run r =
            runCli(QStringList{u"--app-dir"_s, set.appPath(), u"--account-set"_s, set.params().CurDBName} + args);
        // Exit code 2 and a usage text that names the print command or its KIND argument.
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.contains(u"print"_s) || r.err.contains(u"KIND"_s));
    }
};

QTEST_MAIN(TestPrintCli)
#include "test_printcli.moc"
