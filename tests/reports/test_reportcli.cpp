// mxstock-cli's report, ledger and rebuild commands as a script runs them, on
// both editions.
#include "core/data/passwordhash.h"
#include "core/bills/billtype.h"
#include "core/reports/bankreports.h"
#include "core/reports/ledger.h"
#include "core/reports/partnerstatement.h"
#include "tests/reports/reportfixture.h"
#include "tests/support/clirun.h"
#include "tests/support/officecsv.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace reporttest;

namespace {

using mx::Money;
using mx::test::runCli;
using Run = mx::test::CliRun;

void receipt(mx::Database &db, const QString &code, const QDateTime &when, bool audited, const QString &unit,
             const char *qty, const char *price)
{
    // The amount slot is left empty here and filled on the next line, so it always equals quantity
    // × price; for "2.5" and "4" it becomes 10.
    FLine l{1, u"G1"_s, u"甲"_s, u"K"_s, money(QString::fromLatin1(qty)), money(QString::fromLatin1(price)), {}};
    l.amount = l.qty * l.price;
    insertReceipt(db, code, when, audited, unit, {l});
}

} // namespace

class TestReportCli : public QObject {
    Q_OBJECT
private slots:
    // Four receipts feed the January runs: JH1 and JH2 are audited and from S01, JH3 is unaudited
    // and from a partner whose code holds a quote, % and _, and JH4 falls on 1 February, just
    // outside the period. Each receipt carries one line of G1 whose amount is quantity times
    // price.
    void reportToTsv()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        receipt(set.db(), u"JH1"_s, QDateTime(QDate(2024, 1, 2), QTime(0, 0)), true, u"S01"_s, "2.5", "4");
        receipt(set.db(), u"JH2"_s, QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)), true, u"S01"_s, "1", "0.3333");
        receipt(set.db(), u"JH3"_s, QDateTime(QDate(2024, 1, 9), QTime(0, 0)), false, u"S'%_"_s, "7", "1");
        receipt(set.db(), u"JH4"_s, QDateTime(QDate(2024, 2, 1), QTime(0, 0)), true, u"S01"_s, "100", "1");
        const QStringList period{u"--from"_s, u"2024-01-01"_s, u"--to"_s, u"2024-01-31"_s};
        // Without --state only audited bills count, so JH3 drops out, and JH4 lies after the
        // period's last day.
        Run r = runCli(set, QStringList{u"report"_s, u"TfrmGYGHSum"_s} + period);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The output is tab-separated, with the header, one row per supplier and the 合计 footer. It
        // has no trailing newline, since the split gives exactly three items. Worked: 2.5 + 1 =
        // 3.5 and 10 + 0.3333 = 10.3333. JH2 at 23:59:59 on the last day still counts.
        QCOMPARE(r.out.split(u'\n'), (QStringList{u"供应商编码\t供应商名称\t供货总数量\t供货总金额"_s,
                                                  u"S01\tS01名\t3.5\t10.3333"_s, u"合计\t\t3.5\t10.3333"_s}));
        // By the menu caption; all states; a partner code with a quote, % and _.
        r = runCli(set, QStringList{u"report"_s, u"供应商供货汇总表"_s, u"--state"_s, u"all"_s, u"--filter"_s,
                                 u"UnitCode=S'%_"_s}
                         + period);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Only JH3 passes, because it is the single bill of that partner: 7 × 1 gives quantity 7
        // and money 7. The quote, % and _ match literally and do not pull in S01.
        QCOMPARE(r.out.split(u'\n').value(1), u"S'%_\tS'%_名\t7\t7"_s);
        // Three lines, which are the header, the one partner row and the footer.
        QCOMPARE(r.out.split(u'\n').size(), 3);
        // A blank filter value adds no condition, as a blank box in the window does.
        for (const QString &blank : {u"UnitCode="_s, u"UnitCode= "_s}) {
            // "UnitCode=" and "UnitCode= " must give the same text as the unfiltered run, so a
            // value that is blank once trimmed is ignored.
            r = runCli(set, QStringList{u"report"_s, u"TfrmGYGHSum"_s, u"--filter"_s, blank} + period);
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QCOMPARE(r.out.split(u'\n'), (QStringList{u"供应商编码\t供应商名称\t供货总数量\t供货总金额"_s,
                                                      u"S01\tS01名\t3.5\t10.3333"_s, u"合计\t\t3.5\t10.3333"_s}));
        }
        // The same holds for the bank movement report: an empty BankID filter gives output
        // identical to a run without --filter.
        r = runCli(set, QStringList{u"report"_s, u"TfrmBankDetail"_s, u"--filter"_s, u"BankID="_s} + period);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, runCli(set, QStringList{u"report"_s, u"TfrmBankDetail"_s} + period).out);
        // A detail report: one line per bill line, the footer sums quantity and
        // money only.
        r = runCli(set, QStringList{u"report"_s, u"TfrmGYGHDetail"_s} + period);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList lines = r.out.split(u'\n');
        QCOMPARE(lines.size(), 4);
        // A bill at midnight shows its date alone, while JH2, which carries a time of day, shows
        // that time in the next check.
        QVERIFY(lines[1].contains(u"\tJH1\t2024-01-02\t"_s));
        QVERIFY(lines[2].contains(u"\tJH2\t2024-01-31 23:59:59\t"_s));
        // The footer fills only the quantity column (3.5) and the money column (10.3333). The unit
        // price between them stays blank, like every other column.
        QCOMPARE(lines[3], u"合计\t\t\t\t\t\t\t\t\t\t\t\t\t3.5\t\t10.3333"_s);
        // Start after end: the header and an empty footer.
        r = runCli(set, {u"report"_s, u"TfrmGYGHSum"_s, u"--from"_s, u"2024-02-01"_s, u"--to"_s, u"2024-01-01"_s});
        QCOMPARE(r.code, 0);
        // Two lines: the header and a footer with nothing summed.
        QCOMPARE(r.out.split(u'\n').size(), 2);
    }

    // A day's bill stored as "yyyy-MM-dd 00:00:00" and a payment of that day stored as
    // "yyyy-MM-dd" (as other programs and older versions wrote it) are the same day: the bill
    // comes first and each row's balance follows it.
    void statementOrdersDaysAsDates()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        // Customer C09 has a receipt SK1 of 30, stored with a date-only text, and a sale CH1 of
        // 100, stored with a midnight time, both on 1 March.
        db.exec(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES ('C09', '九号客户')"_s);
        db.exec(u"INSERT INTO SXSK (BillCode, dDate, UnitCode, IsSH) VALUES ('SK1', '2025-03-01', 'C09', TRUE)"_s);
        db.exec(u"INSERT INTO SXSK_2 (BillCode, ThisGet) VALUES ('SK1', 30)"_s);
        db.exec(u"INSERT INTO SXCH (BillCode, dDate, UnitCode, IsSH, BillMoney) "
                u"VALUES ('CH1', '2025-03-01 00:00:00', 'C09', TRUE, 100)"_s);
        mx::reports::StatementResult r;
        // The statement of TfrmYSCount runs for C09 over March; the period and partner go in as
        // one braced argument.
        const mx::Outcome o = mx::reports::runStatement(db, *mx::reports::findStatement(u"TfrmYSCount"_s),
                                                        {QDate(2025, 3, 1), QDate(2025, 3, 31), u"C09"_s}, &r);
        QVERIFY2(o.ok, qPrintable(o.text));
        // Four rows in all; rows 1 and 2 are the two bills, and the checks below show the sale
        // before the receipt on the same day.
        QCOMPARE(r.rows.rowCount(), 4);
        QCOMPARE(r.rows.rows[1][0].toString(), u"CH1"_s);
        // Column 7 is the running balance: 100 after CH1, then 100 − 30 = 70 after SK1. Here
        // 1000000 units stands for CH1's 100.
        QCOMPARE(r.rows.rows[1][7].value<Money>(), Money::fromUnits(1000000));
        QCOMPARE(r.rows.rows[2][0].toString(), u"SK1"_s);
        QCOMPARE(r.rows.rows[2][7].value<Money>(), Money::fromUnits(700000));
        // The closing balance equals the last bill row's 70.
        QCOMPARE(r.closing, Money::fromUnits(700000));
    }

    // Within a day, the goods ledger and the bank movements list their rows by bill code
    // whether the day was stored as "yyyy-MM-dd 00:00:00" or as "yyyy-MM-dd" (as other
    // programs and older versions wrote it): the same day, not two texts.
    void ledgerAndBankMovementsOrderDaysAsDates()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        // Both receipts are written at midnight of 1 March; JH2 is rewritten below to the
        // date-only text.
        receipt(db, u"JH1"_s, QDateTime(QDate(2025, 3, 1), QTime(0, 0)), true, u"S01"_s, "2", "1");
        receipt(db, u"JH2"_s, QDateTime(QDate(2025, 3, 1), QTime(0, 0)), true, u"S01"_s, "3", "1");
        // The money column of SXSK comes from its bill type rather than being spelled out, so the
        // insert writes whatever column that type declares as its total.
        const QString total = mx::bills::findBillType(u"SXSK"_s)->totalColumn;
        // SK1 and SK2 are two money receipts of 10 each, into bank 1, both at midnight of 1 March.
        for (const QString &code : {u"SK1"_s, u"SK2"_s})
            db.exec(u"INSERT INTO SXSK (BillCode, dDate, UnitCode, IsSH, BankID, "_s + total
                        + u") VALUES (:c, '2025-03-01 00:00:00', 'C09', TRUE, 1, 10)"_s,
                    {{u":c"_s, code}});
        // The later bill of each pair stored without its time.
        db.exec(u"UPDATE CKJH SET dDate = '2025-03-01' WHERE BillCode = 'JH2'"_s);
        // As text, "2025-03-01" sorts before "2025-03-01 00:00:00", so a plain text order would
        // put JH2 and SK2 first. The expected JH1/JH2 and SK1/SK2 order holds only if the days are
        // compared as dates and then by bill code.
        db.exec(u"UPDATE SXSK SET dDate = '2025-03-01' WHERE BillCode = 'SK2'"_s);
        // Collects the BillCode column of each row in order. If the column is absent, indexOf
        // gives −1 and value(−1) yields an empty string for every row.
        const auto codes = [](const mx::reports::ReportResult &r) {
            QStringList out;
            const qsizetype col = r.fields.indexOf(u"BillCode"_s);
            for (const QVariantList &row : r.rows)
                out << row.value(col).toString();
            return out;
        };
        // The ledger covers the single day for goods G1, which is the goods both receipts carry.
        mx::reports::LedgerQuery lq;
        lq.from = lq.to = QDate(2025, 3, 1);
        lq.SpCode = u"G1"_s;
        mx::reports::ReportResult ledger;
        mx::Outcome o = mx::reports::runLedger(db, lq, &ledger);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(codes(ledger), (QStringList{u"JH1"_s, u"JH2"_s}));
        mx::reports::ReportResult bank;
        // The bank movements of the same day, with no bank chosen (nullopt).
        o = mx::reports::runBankDetail(db, {QDate(2025, 3, 1), QDate(2025, 3, 1), std::nullopt}, &bank);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(codes(bank), (QStringList{u"SK1"_s, u"SK2"_s}));
    }

    void reportFiles_data()
    {
        // Each row names an export format and the bytes its file must begin with.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("xls") << u"xls"_s << QByteArray("\xD0\xCF\x11\xE0", 4);
        QTest::newRow("xlsx") << u"xlsx"_s << QByteArray("PK");
        QTest::newRow("pdf") << u"pdf"_s << QByteArray("%PDF");
    }
    // Writes the detail report to a file in each format and checks only the file's leading bytes,
    // not its cells.
    void reportFiles()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, magic);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        receipt(set.db(), u"JH1"_s, QDateTime(QDate(2024, 1, 2), QTime(0, 0)), true, u"S01"_s, "2.5", "4");
        // The report's delivered template, as the program folder holds it.
        QDir().mkpath(set.appPath() + u"Reports"_s);
        // The copy fails, and so fails the test, if MX_APP_DIR does not point at a folder holding
        // the template or if the target already exists.
        QVERIFY(QFile::copy(qEnvironmentVariable("MX_APP_DIR") + u"/Reports/供应商供货明细表.html"_s,
                            set.appPath() + u"Reports/供应商供货明细表.html"_s));
        const QString out = set.appPath() + u"report."_s + format;
        const Run r = runCli(set, {u"report"_s, u"TfrmGYGHDetail"_s, u"--from"_s, u"2024-01-01"_s, u"--to"_s,
                                u"2024-01-31"_s, u"--format"_s, format, u"--out"_s, out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // With --out, stdout is the path, a tab and the row count; JH1 has a single line, hence 1.
        QCOMPARE(r.out, out + u"\t1"_s);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Reads exactly as many bytes as the signature holds and compares them.
        QVERIFY(f.read(magic.size()) == magic);
    }

    // Exported numbers carry the decimals of the settings as the window shows them, in
    // .xls and .xlsx alike, as LibreOffice reads the file: quantities with CountSet, money
    // with MoneySet (this report's prices too).
    void sheetNumbersUseTheDecimals_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("xls") << u"xls"_s;
        QTest::newRow("xlsx") << u"xlsx"_s;
    }
    // One line of 8 at 121.8, so the amount is 8 × 121.8 = 974.4. Each case sets the settings
    // through the CLI, exports, then reads the cells as a spreadsheet would display them.
    void sheetNumbersUseTheDecimals()
    {
        QFETCH(QString, format);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        receipt(set.db(), u"JH1"_s, QDateTime(QDate(2024, 1, 2), QTime(0, 0)), true, u"S01"_s, "8", "121.8");
        struct Case {
            int count, money;
            QStringList shown; // 数量, 单价, 金额
        };
        for (const Case &c : {Case{0, 2, {u"8"_s, u"121.80"_s, u"974.40"_s}},
                              Case{2, 3, {u"8.00"_s, u"121.800"_s, u"974.400"_s}}}) {
            // PriceSet is 5 in both cases, yet the expected prices show MoneySet's places (121.80,
            // 121.800), so this report's price must follow MoneySet.
            for (const auto &[key, value] : {std::pair{u"CountSet"_s, c.count}, std::pair{u"MoneySet"_s, c.money},
                                             std::pair{u"PriceSet"_s, 5}}) {
                const Run s = runCli(set, {u"settings"_s, u"set"_s, key, QString::number(value)});
                QVERIFY2(s.code == 0, qPrintable(s.err));
            }
            // The file name carries both settings, so each case writes its own file, e.g.
            // "numbers02.xls".
            const QString out = set.appPath() + u"numbers%1%2."_s.arg(c.count).arg(c.money) + format;
            const Run r = runCli(set, {u"report"_s, u"TfrmGYGHDetail"_s, u"--from"_s, u"2024-01-01"_s, u"--to"_s,
                                       u"2024-01-31"_s, u"--format"_s, format, u"--out"_s, out});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QList<QStringList> rows;
            QString why;
            // When the workbook cannot be read back as shown, the reason lands in why and the case
            // is skipped rather than failed.
            if (!mx::test::workbookAsShown(out, &rows, &why))
                QSKIP(qPrintable(why));
            QVERIFY(rows.size() >= 2);
            QStringList shown;
            for (const QString &title : {u"数量"_s, u"单价"_s, u"金额"_s}) {
                // Columns are found by their title in row 0; row 1 is the single bill line.
                const qsizetype col = rows[0].indexOf(title);
                QVERIFY2(col >= 0, qPrintable(rows[0].join(u',')));
                shown << rows[1].value(col);
            }
            QCOMPARE(shown, c.shown);
        }
    }

    void refusals()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const QStringList period{u"--from"_s, u"2024-01-01"_s, u"--to"_s, u"2024-01-31"_s};
        // Each bad invocation must exit with code 2. The bad invocations are an unknown report, a
        // missing period, month 13, a filter key the summary does not offer, an unknown state
        // word, pdf without --out, a ledger without --goods, and rebuild-stock with an extra word.
        for (const QStringList &bad :
             {QStringList{u"report"_s, u"TfrmNothing"_s} + period, QStringList{u"report"_s, u"TfrmGYGHSum"_s},
              QStringList{u"report"_s, u"TfrmGYGHSum"_s, u"--from"_s, u"2024-13-01"_s, u"--to"_s, u"2024-01-31"_s},
              QStringList{u"report"_s, u"TfrmGYGHSum"_s, u"--filter"_s, u"SpCode=G1"_s} + period,
              QStringList{u"report"_s, u"TfrmGYGHSum"_s, u"--state"_s, u"some"_s} + period,
              QStringList{u"report"_s, u"TfrmGYGHSum"_s, u"--format"_s, u"pdf"_s} + period,
              QStringList{u"ledger"_s, u"--from"_s, u"2024-01-01"_s, u"--to"_s, u"2024-01-31"_s},
              QStringList{u"rebuild-stock"_s, u"now"_s}}) {
            const Run r = runCli(set, bad);
            // On failure the message shows the arguments and the error text.
            QVERIFY2(r.code == 2, qPrintable(bad.join(u' ') + u" -> "_s + r.err));
        }
        // Rights of the menu item that opens the report.
        set.db().exec(
            u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState) VALUES ('op', '操作员', :p, 1)"_s,
            {{u":p"_s, mx::password::hash(u"pw"_s)}});
        // op first gets every function module with CanPop = 1.
        set.db().exec(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, "
                      u"ModuleChName, IfForm, CanPop) "
                      "SELECT 'op', MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, 1 FROM ZlFunModule"_s);
        // Then mmGYSum and mmViewStock are withdrawn. The checks below show that the summary and
        // rebuild-stock are refused while the detail is not.
        set.db().exec(u"UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'op' "
                      u"AND ModuleEnName IN ('mmGYSum', "
                      u"'mmViewStock')"_s);
        Run r = runCli(set, QStringList{u"report"_s, u"TfrmGYGHSum"_s} + period, u"op"_s, u"pw"_s);
        // A refusal for rights exits with 1, not 2, and prints the fixed message.
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"没有分配此权限。"_s);
        // The detail report hangs on a menu item op still holds, so it runs.
        QCOMPARE(runCli(set, QStringList{u"report"_s, u"TfrmGYGHDetail"_s} + period, u"op"_s, u"pw"_s).code, 0);
        QCOMPARE(runCli(set, {u"rebuild-stock"_s}, u"op"_s, u"pw"_s).code, 1);
    }

    void ledgerAndRebuilds()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // JH2 is unaudited; the results below show it counted neither in the ledger rows nor in
        // stock and cost.
        receipt(set.db(), u"JH1"_s, QDateTime(QDate(2024, 1, 2), QTime(0, 0)), true, u"S01"_s, "2.5", "4");
        receipt(set.db(), u"JH2"_s, QDateTime(QDate(2024, 1, 3), QTime(0, 0)), false, u"S01"_s, "9", "4");
        Run r =
            runCli(set, {u"ledger"_s, u"--goods"_s, u"G1"_s, u"--from"_s, u"2024-01-01"_s, u"--to"_s, u"2024-01-31"_s});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Three lines in all, the second being JH1's row.
        QCOMPARE(r.out.split(u'\n').size(), 3);
        // The row begins with its sequence 1, the bill code, the date, the bill type name, the
        // state, the quantity 2.5 and the goods code.
        QVERIFY(r.out.split(u'\n')[1].startsWith(u"1\tJH1\t2024-01-02\t采购入库单\t已审核\t2.5\tG1"_s));
        // The rebuild prints the same notice the window shows.
        r = runCli(set, {u"rebuild-stock"_s});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, u"计算完成，请点击本窗口的刷新按钮查看最新库存状态。"_s);
        r = runCli(set, {u"rebuild-cost"_s});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = runCli(set, {u"stock"_s});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // From column 6 on, the stock row reflects JH1 alone: quantity 2.5 twice, amount 10 and
        // cost 10 / 2.5 = 4, each with four decimals. If JH2 counted, the quantity would be 11.5.
        QCOMPARE(r.out.split(u'\n').value(1).split(u'\t').mid(6),
                 (QStringList{u"2.5000"_s, u"2.5000"_s, u"10.0000"_s, u"4.0000"_s}));
    }
};

QTEST_GUILESS_MAIN(TestReportCli)
#include "test_reportcli.moc"
