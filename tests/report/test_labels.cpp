// Goods labels: the bar codes of the produced PDFs are decoded by zbar and compared with the
// goods' codes; the store-internal codes are valid EAN-13 and never handed out twice.
#include "core/masterdata/barcodes.h"
#include "core/reports/labels.h"
#include "report/renderer.h"
#include "tests/report/barcodescan.h"
#include "tests/support/clirun.h"
#include "tests/support/testaccountset.h"

#include <QtTest>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Inserts one goods row with fixed unit, prices, class and state. A null `sn` is stored as SQL
// NULL, while an empty but non-null string is stored as empty text; `generatesInternalCodes`
// relies on both forms (A2 and A3) counting as "no code".
void addGoods(mx::Database &db, const QString &code, const QString &name, const QString &sn, double outPrice = 9.5)
{
    db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpSN, SpOutPrice, SpPrice, ClassID, SpState, SpCount) "
            u"VALUES (:c, :n, '500ml', '瓶', :sn, :p, 5, 1, '启用', 0)"_s,
            {{u":c"_s, code}, {u":n"_s, name}, {u":sn"_s, sn.isNull() ? QVariant() : QVariant(sn)},
             {u":p"_s, outPrice}});
}

void copyTemplates(const mx::test::TestAccountSet &set)
{
    // The CLI tests resolve label templates under the account set's Reports directory, so the
    // directory is created first to give the copies a target.
    QDir().mkpath(set.appPath() + u"Reports"_s);
    for (const auto &t : mx::labelTemplates())
        QFile::copy(qEnvironmentVariable("MX_APP_DIR") + u"/Reports/"_s + t.name + u".html"_s,
                    set.appPath() + u"Reports/"_s + t.name + u".html"_s);
}

// Wrapped in do/while(0) so it behaves as one statement after an `if`. QSKIP returns from the
// enclosing function, so the macro only skips when used directly in a test slot.
#define REQUIRE_BARCODE_TOOLS()                                                                   \
    do {                                                                                          \
        if (!mx::test::barcodeToolsPresent())                                                     \
            QSKIP("zbarimg or pdftoppm missing (tools/deps.sh installs zbar-tools, poppler-utils)"); \
    } while (0)

} // namespace

class TestLabels : public QObject {
    Q_OBJECT
private slots:
    void checkDigits_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("warns");
        // EAN-13 check digit worked for this row: digits in odd places 6+0+2+4+6+8=26, in even
        // places (9+1+3+5+7+9)×3=102, total 128, check (10−8)%10=2, matching the last digit.
        QTest::newRow("EAN-13") << u"6901234567892"_s << true << false;
        QTest::newRow("EAN-13 wrong digit") << u"6901234567891"_s << false << true;
        QTest::newRow("EAN-8") << u"96385074"_s << true << false;
        QTest::newRow("EAN-8 wrong digit") << u"96385075"_s << false << true;
        QTest::newRow("UPC-A") << u"036000291452"_s << true << false;
        QTest::newRow("UPC-A wrong digit") << u"036000291453"_s << false << true;
        // Odd places sum to 20 and even places to 20×3=60, total 80, so the check digit is
        // (10−0)%10=0. This pins the case where the result must wrap to 0 rather than 10.
        QTest::newRow("check digit 0") << u"4006381333900"_s << true << false;
        // The store-internal form (leading 2): 2 + 1×3 = 5, check digit 5.
        QTest::newRow("internal code") << u"2000000000015"_s << true << false;
        // The validator does not trim, so padded digits are invalid. No warning is expected
        // either, so a warning is raised only for a digit string of a bar code length whose check
        // digit fails.
        QTest::newRow("spaces around") << u" 6901234567892 "_s << false << false;
        QTest::newRow("a goods code") << u"SP0001"_s << false << false;
        QTest::newRow("13 characters with a letter") << u"690123456789X"_s << false << false;
        QTest::newRow("ten digits") << u"1234567890"_s << false << false;
    }
    void checkDigits()
    {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QFETCH(bool, warns);
        QCOMPARE(mx::masterdata::isValidEanUpc(code), valid);
        const QString warning = mx::masterdata::barcodeEntryWarning(code);
        QCOMPARE(!warning.isEmpty(), warns);
        // A warning must quote the entered code so the user sees which entry is wrong.
        if (warns)
            QVERIFY2(warning.contains(code.trimmed()), qPrintable(warning));
    }

    // Every kind of code a goods carries prints as a bar code that scans back to the same
    // text, on the roll and on the A4 sheet; a goods without a code gets a label without one.
    void labelsScanBack()
    {
        // Skips before an account set is created, so a machine without the tools does no database
        // work.
        REQUIRE_BARCODE_TOOLS();
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        copyTemplates(set);
        addGoods(set.db(), u"A1"_s, u"矿泉水"_s, u"6901234567892"_s);
        addGoods(set.db(), u"A2"_s, u"果汁"_s, u"96385074"_s);
        addGoods(set.db(), u"A3"_s, u"茶叶"_s, u"TEA-2024/07"_s);
        addGoods(set.db(), u"A4"_s, u"饼干"_s, QString());
        addGoods(set.db(), u"A5"_s, u"可乐"_s, u"6901234567891"_s); // a wrong check digit: Code 128

        const QString roll = set.appPath() + u"roll.pdf"_s;
        auto r = mx::test::runCli(set, {u"labels"_s, u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s, u"--template"_s,
                                        u"标签40x30"_s, u"--out"_s, roll});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The CLI prints the PDF path, the number of labels and the number of pages,
        // tab-separated. Here that is 5 labels on 5 roll pages.
        QCOMPARE(r.out, roll + u"\t5\t5"_s);
        const QList<QStringList> rollPages = mx::test::decodePdfBarcodes(roll);
        // One roll page per goods, in the order given. A4's page decodes to an empty list because
        // its label carries no bar code.
        const QList<QStringList> expected{{u"6901234567892"_s}, {u"96385074"_s}, {u"TEA-2024/07"_s}, {}, {u"6901234567891"_s}};
        QCOMPARE(rollPages, expected);

        const QString sheet = set.appPath() + u"sheet.pdf"_s;
        r = mx::test::runCli(set, {u"labels"_s, u"A1"_s, u"A3"_s, u"A2"_s, u"--copies"_s, u"9"_s, u"--template"_s,
                                   u"标签A4-3x8"_s, u"--out"_s, sheet});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Nine copies of three goods give 27 labels. At 24 labels to a sheet, that fills 2 pages.
        QCOMPARE(r.out, sheet + u"\t27\t2"_s);
        // 24 labels to a page: nine of A1, nine of A3, six of A2, then three of A2.
        const QList<QStringList> sheetPages = mx::test::decodePdfBarcodes(sheet);
        // decodePdfBarcodes reports a repeated code once per page and sorts each page's codes, so
        // page 1 holds one entry per goods in ASCII order: digits sort before 'T', and '6' before
        // '9'.
        QCOMPARE(sheetPages, (QList<QStringList>{{u"6901234567892"_s, u"96385074"_s, u"TEA-2024/07"_s}, {u"96385074"_s}}));
    }

    // Wrong usage and refusals of "mxstock-cli labels": exit code and the reason, no file.
    void cliRefuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        const QStringList out{u"--out"_s, u"x.pdf"_s};
        // Exit code 2 marks a malformed command line, whose message contains "usage". Exit code 1
        // marks a well-formed request that is refused, with the reason in its message.
        QTest::newRow("no goods") << (QStringList{u"--template"_s, u"标签40x30"_s} + out) << 2 << u"usage"_s;
        QTest::newRow("no template") << (QStringList{u"A1"_s} + out) << 2 << u"usage"_s;
        QTest::newRow("copies not a number")
            << (QStringList{u"A1"_s, u"--copies"_s, u"two"_s, u"--template"_s, u"标签40x30"_s} + out) << 2
            << u"--copies"_s;
        QTest::newRow("copies zero") << (QStringList{u"A1"_s, u"--copies"_s, u"0"_s, u"--template"_s, u"标签40x30"_s} + out)
                                     << 1 << u"每个商品的标签数应在 1 到 1000 之间。"_s;
        QTest::newRow("unknown goods") << (QStringList{u"NOPE"_s, u"--template"_s, u"标签40x30"_s} + out) << 1
                                       << u"没有找到商品编码为“NOPE”的商品。"_s;
        QTest::newRow("unknown template") << (QStringList{u"A1"_s, u"--template"_s, u"标签99"_s} + out) << 1
                                          << u"标签模板“标签99”不存在"_s;
        // A name containing a path is refused as invalid rather than looked up.
        QTest::newRow("a path for a name") << (QStringList{u"A1"_s, u"--template"_s, u"../Reports/标签40x30"_s} + out)
                                           << 1 << u"标签模板名称“../Reports/标签40x30”无效。"_s;
        // This template is copied into Reports in `cliRefuses`, so the refusal tested here is
        // about its kind, not its absence.
        QTest::newRow("a bill template") << (QStringList{u"A1"_s, u"--template"_s, u"采购进货"_s} + out) << 1
                                         << u"不是标签模板"_s;
        QTest::newRow("receipt and goods")
            << (QStringList{u"A1"_s, u"--receipt"_s, u"JH.1"_s, u"--template"_s, u"标签40x30"_s} + out) << 2
            << u"usage"_s;
        QTest::newRow("unknown receipt") << (QStringList{u"--receipt"_s, u"JH.1"_s, u"--template"_s, u"标签40x30"_s} + out)
                                         << 1 << u"系统找不到该单据"_s;
    }
    void cliRefuses()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, error);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        copyTemplates(set);
        QFile::copy(qEnvironmentVariable("MX_APP_DIR") + u"/Reports/采购进货.html"_s,
                    set.appPath() + u"Reports/采购进货.html"_s);
        addGoods(set.db(), u"A1"_s, u"矿泉水"_s, u"6901234567892"_s);
        // Makes the relative "x.pdf" resolve inside the account set's directory, which is where
        // the absence check below looks.
        QDir::setCurrent(set.appPath());
        const auto r = mx::test::runCli(set, QStringList{u"labels"_s} + args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        // Every refusal must leave no output file behind.
        QVERIFY(!QFile::exists(set.appPath() + u"x.pdf"_s));
    }

    // The engine's bar code field: each kind named, QR with Chinese text; data a kind cannot
    // hold stops the printout with the template's place.
    void barcodeField_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("error");
        // The format is "barcode KIND WxH". The rows show the kind is matched without regard to
        // case or a hyphen ("ean-8"), and an "mm" suffix on the size is accepted.
        QTest::newRow("EAN-13") << u"barcode EAN13 40x15"_s << u"6901234567892"_s << QString();
        QTest::newRow("EAN-8") << u"barcode ean-8 30x15mm"_s << u"96385074"_s << QString();
        // left(7) keeps "SP-0001", dropping the space and the Chinese character, so the Code 128
        // data is plain ASCII.
        QTest::newRow("Code 128") << u"barcode CODE128 50x15"_s << u"SP-0001 箱"_s.left(7) << QString();
        QTest::newRow("QR") << u"barcode QR 25x25"_s << u"商品 SP0001 矿泉水 500ml"_s << QString();
        // For a wrong check digit, the error only has to quote the data itself.
        QTest::newRow("EAN-13 wrong check digit") << u"barcode EAN13 40x15"_s << u"6901234567891"_s << u"6901234567891"_s;
        QTest::newRow("EAN-13 letters") << u"barcode EAN13 40x15"_s << u"69012345678AB"_s << u"只能是数字"_s;
        QTest::newRow("EAN-8 too long") << u"barcode EAN8 40x15"_s << u"6901234567892"_s << u"8 位"_s;
        QTest::newRow("unknown kind") << u"barcode PDF417 40x15"_s << u"123"_s << u"条码格式应为"_s;
        QTest::newRow("no size") << u"barcode EAN13"_s << u"6901234567892"_s << u"条码格式应为"_s;
    }
    void barcodeField()
    {
        QFETCH(QString, format);
        QFETCH(QString, data);
        QFETCH(QString, error);
        REQUIRE_BARCODE_TOOLS();
        QString why;
        // The page meta lays out one A6 label. The field token sits on the template's second line
        // with its "[" at column 4, which is the place the error check below expects.
        const auto tpl = mx::report::ReportTemplate::parse(
            u"<html><head><meta name=\"mx-page\" content=\"size=A6; margins=5; labels=1x1\"></head><body>\n"
            u"<p>[主表.X|"_s + format + u"]</p></body></html>"_s,
            u"t.html"_s, &why);
        QVERIFY2(tpl, qPrintable(why));
        // One column X with a single row holding `data`, bound as the master source that "主表.X"
        // reads.
        mx::RowSet rows{{u"X"_s}, {{data}}};
        mx::report::Bindings b;
        b.master = mx::report::makeSource(rows);
        const auto r = mx::report::RenderedReport::render(*tpl, b, &why);
        if (!error.isEmpty()) {
            QVERIFY(!r);
            QVERIFY2(why.startsWith(u"t.html 第 2 行第 4 列："_s) && why.contains(error), qPrintable(why));
            return;
        }
        QVERIFY2(r, qPrintable(why));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"one.pdf"_s);
        QVERIFY2(r->writePdf(pdf, &why), qPrintable(why));
        // A field that renders must scan back to exactly its data, on a single page.
        QCOMPARE(mx::test::decodePdfBarcodes(pdf), QList<QStringList>{{data}});
    }

    // A receipt prints one label per received piece (a part piece counts whole) or per line.
    void receiptLabels()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addGoods(set.db(), u"A1"_s, u"矿泉水"_s, u"6901234567892"_s, 2.5);
        addGoods(set.db(), u"A2"_s, u"果汁"_s, u"96385074"_s);
        const QString code = u"JH.20240315-00001"_s;
        // The receipt header is left unaudited; the label queries below read its lines regardless.
        set.db().exec(u"INSERT INTO CKJH (BillCode, dDate, IsSH) VALUES (:c, :d, FALSE)"_s,
                      {{u":c"_s, code}, {u":d"_s, QDate(2024, 3, 15)}});
        set.db().exec(u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, SpMoney) VALUES "
                      u"(:c, 1, 'A1', '矿泉水', 24, 1, 24), (:c, 2, 'A2', '果汁', 2.5, 1, 2.5), "
                      u"(:c, 3, 'A2', '果汁', 0, 1, 0)"_s,
                      {{u":c"_s, code}});
        mx::RowSet rows;
        QVERIFY(mx::loadReceiptLabels(set.db(), code, mx::ReceiptLabels::PerPiece, &rows));
        QCOMPARE(rows.rowCount(), 27);
        QCOMPARE(rows.value(0, u"条码"_s).toString(), u"6901234567892"_s);
        QCOMPARE(rows.value(26, u"商品编码"_s).toString(), u"A2"_s);
        QCOMPARE(rows.value(0, u"单据编号"_s).toString(), code);
        QVERIFY(mx::loadReceiptLabels(set.db(), code, mx::ReceiptLabels::PerLine, &rows));
        QCOMPARE(rows.rowCount(), 3);
        // An unknown receipt fails and empties `rows`, which still held 3 rows from the call
        // before.
        const mx::Outcome missing = mx::loadReceiptLabels(set.db(), u"JH.X"_s, mx::ReceiptLabels::PerLine, &rows);
        QVERIFY(!missing);
        QVERIFY(rows.isEmpty());

        // Zero copies and an unknown goods code are both refused.
        QVERIFY(!mx::loadGoodsLabels(set.db(), {{u"A1"_s, 0}}, &rows));
        QVERIFY(!mx::loadGoodsLabels(set.db(), {{u"NOPE"_s, 1}}, &rows));
        // Three requests at the per-goods limit, with A1 requested twice, must be refused whenever
        // they exceed the total limit. The `||` keeps the check passing when MaxLabels is large
        // enough to allow them.
        QVERIFY(!mx::loadGoodsLabels(set.db(), {{u"A1"_s, mx::MaxLabelsPerGoods}, {u"A2"_s, mx::MaxLabelsPerGoods},
                                                {u"A1"_s, mx::MaxLabelsPerGoods}},
                                     &rows)
                 || mx::MaxLabels >= 3 * mx::MaxLabelsPerGoods);
        // Rows follow the request order (two of A2, then one of A1), so the last row, index 2, is
        // A1.
        QVERIFY(mx::loadGoodsLabels(set.db(), {{u"A2"_s, 2}, {u"A1"_s, 1}}, &rows));
        QCOMPARE(rows.rowCount(), 3);
        QCOMPARE(rows.value(2, u"商品编码"_s).toString(), u"A1"_s);
    }

    // "生成条码": valid internal EAN-13 codes above every stored one, only for goods without
    // a code, each raising the row's version.
    void generatesInternalCodes()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addGoods(set.db(), u"A1"_s, u"矿泉水"_s, u"6901234567892"_s);
        addGoods(set.db(), u"A2"_s, u"果汁"_s, QString());
        addGoods(set.db(), u"A3"_s, u"茶叶"_s, u""_s);
        // The highest stored internal code ends in 041, so generation continues from 042. For
        // 200000000042: odd places give 6, even places 2×3=6, total 12, check digit 8, giving
        // 2000000000428. The next, 043, gives 6+9=15, check digit 5.
        addGoods(set.db(), u"A4"_s, u"饼干"_s, u"2000000000411"_s); // typed in the internal form before
        addGoods(set.db(), u"A5"_s, u"可乐"_s, u"200000000099X"_s); // not a number: ignored
        QList<mx::masterdata::GeneratedBarcode> made;
        // A1 already has a code and NOPE does not exist, so only A2 and A3 receive codes, in that
        // order.
        const mx::Outcome o = mx::masterdata::generateBarcodes(set.db(), {u"A1"_s, u"A2"_s, u"A3"_s, u"NOPE"_s}, &made);
        QVERIFY2(o, qPrintable(o.text));
        QCOMPARE(o.text, u"已为 2 个商品生成店内条码。"_s);
        QCOMPARE(made.size(), 2);
        QCOMPARE(made[0].spCode, u"A2"_s);
        QCOMPARE(made[0].barcode, u"2000000000428"_s);
        QCOMPARE(made[1].barcode, u"2000000000435"_s);
        for (const auto &m : made)
            QVERIFY(mx::masterdata::isValidEanUpc(m.barcode));
        QCOMPARE(set.db().scalar(u"SELECT SpSN FROM ZlSpInfo WHERE SpCode = 'A3'"_s).toString(), u"2000000000435"_s);
        // Each code written raises the row's version; here A2's reads back as 1.
        QCOMPARE(set.db().scalar(u"SELECT RowVersion FROM ZlSpInfo WHERE SpCode = 'A2'"_s).toInt(), 1);
        QCOMPARE(set.db().scalar(u"SELECT SpSN FROM ZlSpInfo WHERE SpCode = 'A1'"_s).toString(), u"6901234567892"_s);
        // Every requested goods now has a code, so the call fails with the fixed "none" text.
        const mx::Outcome again = mx::masterdata::generateBarcodes(set.db(), {u"A1"_s, u"A2"_s}, &made);
        QVERIFY(!again);
        QCOMPARE(again.text, mx::masterdata::BarcodesNoneText);
    }

    // Two clients generating at the same moment never hand out one code twice.
    void twoClientsNeverShareACode()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // Sixty codeless goods, split between two clients that each request codes only for their
        // own half.
        const int perClient = 30;
        QStringList codes[2];
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < perClient; ++i) {
                codes[c] << u"C%1-%2"_s.arg(c).arg(i);
                addGoods(set.db(), codes[c].last(), u"商品"_s, QString());
            }
        QString errors[2];
        std::atomic<int> ready = 0;
        auto client = [&](int c) {
            mx::Database db(u"client"_s + QString::number(c));
            QString err;
            // Each client opens its own connection: the account set file in the Access edition,
            // otherwise the server database.
            const bool opened = set.edition() == mx::Edition::Access
                                    ? db.openFile(set.tdm().accountSetFile(), &err)
                                    : db.openServer(mx::test::pgConfig(), set.params().CurDBName, &err);
            // The counter is raised before the open result is checked, so a failed open still
            // releases the other thread from the wait below. Neither thread starts generating
            // until both connections exist.
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            if (!opened) {
                errors[c] = err;
                return;
            }
            // One goods a call, so the two clients' transactions interleave.
            for (const QString &code : codes[c]) {
                QList<mx::masterdata::GeneratedBarcode> made;
                const mx::Outcome o = mx::masterdata::generateBarcodes(db, {code}, &made);
                if (!o)
                    errors[c] = o.text;
            }
        };
        std::thread a(client, 0), b(client, 1);
        a.join();
        b.join();
        QVERIFY2(errors[0].isEmpty(), qPrintable(errors[0]));
        QVERIFY2(errors[1].isEmpty(), qPrintable(errors[1]));
        // Every goods row in this set is one of the sixty, so sixty distinct valid codes prove
        // that no code was handed out twice.
        QSqlQuery q = set.db().exec(u"SELECT SpSN FROM ZlSpInfo"_s);
        QSet<QString> seen;
        while (mx::Database::next(q)) {
            const QString sn = q.value(0).toString();
            QVERIFY2(mx::masterdata::isValidEanUpc(sn), qPrintable(sn));
            QVERIFY2(!seen.contains(sn), qPrintable(sn));
            seen << sn;
        }
        QCOMPARE(seen.size(), 2 * perClient);
    }
};

QTEST_MAIN(TestLabels)
#include "test_labels.moc"
