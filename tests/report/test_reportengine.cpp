// The template engine: placeholders, repeated and padded detail rows, formats, page
// header and footer, pagination, and the errors that name the template's place.
#include "core/data/helpers.h"
#include "core/data/money.h"
#include "core/data/sysparams.h"
#include "report/expander.h"
#include "report/renderer.h"

#include "tests/report/pdftext.h"
#include "tests/support/filesizelimit.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace mx::report;

namespace {

// n detail rows: number i, goods name ending in i, quantity 2.0 and amount 10.5 x i.
mx::RowSet lines(int n)
{
    mx::RowSet d;
    d.columns = {u"序号"_s, u"商品名称"_s, u"数量"_s, u"金额"_s};
    for (int i = 1; i <= n; ++i)
        d.rows << QVariantList{i, u"商品%1"_s.arg(i), 2.0, 10.5 * i};
    return d;
}

mx::RowSet header()
{
    mx::RowSet m;
    m.columns = {u"BillCode"_s, u"dDate"_s, u"BillMoney"_s, u"IsSH"_s};
    // BillMoney 63 equals 10.5 x (1 + 2 + 3), the total of three lines; the date is text with a
    // time part.
    m.rows << QVariantList{u"JH.20240315-00001"_s, u"2024-03-15 00:00:00"_s, 63.0, 1};
    return m;
}

// Standard bindings with the master on row 0 and the detail rows; parameters default unless the
// test passes its own.
Bindings bind(int lineCount, const mx::SysParams &p = {})
{
    return Bindings::standard(p, makeSource(header()), 0, makeSource(lines(lineCount)));
}

// The body pads the repeated row to SumRow-1 lines, totals the amounts with a 0.00 format and
// writes BillMoney in capitals.
const QString BillBody = uR"(<p>[CompanyName]</p>
<p>单号：[主表.BillCode] 日期：[主表.dDate|date] 条数：[RecordCount]</p>
<table>
<thead><tr><th>序号</th><th>商品</th><th>金额</th></tr></thead>
<tr><td>[repeat 从表 pad=SumRow-1][Line]</td><td>[从表.商品名称]</td><td>[从表.金额|money]</td></tr>
<tr><td>合计</td><td></td><td>[SUM(从表.金额)|0.00]</td></tr>
</table>
<p>大写：[SmallToBig(主表.BillMoney)]</p>)"_s;

// The parts are composed into full template text and parsed back, so each test runs on the same
// format as a file; a parse failure aborts the run.
ReportTemplate make(const QString &body, const QString &header = {}, const QString &footer = {})
{
    QString err;
    const QString text = ReportTemplate::compose(u"t.html"_s, u"测试"_s, PageSetup(), header, body, footer).toText();
    auto t = ReportTemplate::parse(text, u"t.html"_s, &err);
    if (!t)
        qFatal("%s", qPrintable(err));
    return *t;
}

} // namespace

class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void padsDetailRows_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("emptyLines");
        // With default parameters the padding comes to 9 rows: 3 lines get 6 empty ones, no lines
        // get 9.
        QTest::newRow("3 lines") << 3 << 6;
        QTest::newRow("none") << 0 << 9;
        QTest::newRow("9 lines") << 9 << 0;
        QTest::newRow("12 lines") << 12 << 0;
    }
    void padsDetailRows()
    {
        QFETCH(int, lineCount);
        QFETCH(int, emptyLines);
        QString err;
        const auto r = RenderedReport::render(make(BillBody), bind(lineCount), &err);
        QVERIFY2(r, qPrintable(err));
        const QString text = r->plainText();
        QVERIFY(text.contains(u"条数：%1"_s.arg(lineCount)));
        // Rows expected are numbered 1 to max(lineCount, 9).
        const int rows = std::max(lineCount, 9);
        for (int i = 1; i <= rows; ++i) {
            // Rows up to lineCount carry data; the rest are padding.
            const bool data = i <= lineCount;
            // A data line shows its goods; a padding line only its number.
            QVERIFY2(text.contains(QRegularExpression(u"\\n%1\\n"_s.arg(i) + (data ? u"商品%1"_s.arg(i) : u"\\n"_s))),
                     qPrintable(text));
        }
        // Nothing is numbered past the last expected row.
        QVERIFY(!text.contains(QRegularExpression(u"\\n%1\\n"_s.arg(rows + 1))));
        // The heading cell "商品" is subtracted, leaving one occurrence per data line.
        QCOMPARE(text.count(u"商品"_s) - 1, lineCount); // the heading "商品" once
        // Padding lines: a number and two empty cells.
        QCOMPARE(text.count(QRegularExpression(u"\\n\\d+\\n\\n(?=\\n)"_s)), emptyLines);
    }

    // The amount in capitals is computed from the exact amount and rounds to the fen as
    // the figures beside it do, whatever form the database hands the amounts over in.
    void capitalsAgreeWithFigures_data()
    {
        QTest::addColumn<QVariantList>("amounts");
        QTest::addColumn<QString>("figures");
        QTest::addColumn<QString>("capitals");
        // Parses the text into a Money and hands it over as a variant, the third form an amount
        // can arrive in.
        const auto money = [](const char *text) {
            mx::Money v;
            mx::Money::parse(QString::fromLatin1(text), &v);
            return v.toVariant();
        };
        // 2.675 held as a double must still round up to 2.68, like its text and Money forms.
        QTest::newRow("half a fen, REAL") << QVariantList{2.675} << u"2.68"_s << u"贰元陆角捌分"_s;
        QTest::newRow("half a fen, NUMERIC text") << QVariantList{u"2.6750"_s} << u"2.68"_s << u"贰元陆角捌分"_s;
        QTest::newRow("half a fen, Money") << QVariantList{money("2.675")} << u"2.68"_s << u"贰元陆角捌分"_s;
        QTest::newRow("1.005") << QVariantList{1.005} << u"1.01"_s << u"壹元零角壹分"_s;
        // Two lines of different forms: 1.005 + 1.67 = 2.675, rounded once on the exact sum to
        // 2.68.
        QTest::newRow("sum of lines") << QVariantList{1.005, money("1.67")} << u"2.68"_s << u"贰元陆角捌分"_s;
        // Just below half a fen rounds down to 0.00; exactly half rounds up to 0.01.
        QTest::newRow("just below half") << QVariantList{0.0049} << u"0.00"_s << u"零元零角零分"_s;
        QTest::newRow("half") << QVariantList{0.005} << u"0.01"_s << u"零元零角壹分"_s;
        QTest::newRow("zero") << QVariantList{0.0} << u"0.00"_s << u"零元零角零分"_s;
        QTest::newRow("negative half") << QVariantList{-2.675} << u"-2.68"_s << u"负贰元陆角捌分"_s;
        QTest::newRow("negative half fen") << QVariantList{-0.005} << u"-0.01"_s << u"负零元零角壹分"_s;
        // A negative amount that rounds to zero prints with no minus sign in figures or capitals.
        QTest::newRow("negative below half") << QVariantList{-0.0049} << u"0.00"_s << u"零元零角零分"_s;
        QTest::newRow("negative sum") << QVariantList{-1.005, money("-1.67")} << u"-2.68"_s << u"负贰元陆角捌分"_s;
        QTest::newRow("large exact") << QVariantList{money("123456789012.3456")} << u"123456789012.35"_s
                                     << u"壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零佰壹拾贰元叁角伍分"_s;
        // Rounding carries into a new digit: 99999999999.995 becomes 100000000000.00, with every
        // lower unit zero.
        QTest::newRow("large rounds up") << QVariantList{u"99999999999.995"_s} << u"100000000000.00"_s
                                         << u"壹仟零佰零拾零亿零仟零佰零拾零万零仟零佰零拾零元零角零分"_s;
    }
    void capitalsAgreeWithFigures()
    {
        QFETCH(QVariantList, amounts);
        QFETCH(QString, figures);
        QFETCH(QString, capitals);
        mx::RowSet d;
        d.columns = {u"金额"_s};
        for (const QVariant &a : amounts)
            d.rows << QVariantList{a};
        const Bindings b = Bindings::standard(mx::SysParams{}, makeSource(header()), 0, makeSource(d));
        QString err;
        // Three lines: the total in money format, the total in capitals, and the field itself in
        // capitals.
        const auto r = RenderedReport::render(
            make(u"<p>[SUM(从表.金额)|money]</p><p>[SmallToBig(SUM(从表.金额))]</p><p>[SmallToBig(从表.金额)]</p>"_s),
            b, &err);
        QVERIFY2(r, qPrintable(err));
        const QStringList lines = r->plainText().split(u'\n');
        QCOMPARE(lines.value(0), figures);
        QCOMPARE(lines.value(1), capitals);
        // Only with a single row is the field's own value the same as the total, so the third line
        // is checked only then.
        if (amounts.size() == 1) {
            QCOMPARE(lines.value(2), capitals);
            // MoneyToChinese takes a double, so it is compared only for amounts given as doubles.
            if (amounts[0].typeId() == QMetaType::Double)
                QCOMPARE(mx::MoneyToChinese(amounts[0].toDouble()), capitals);
        }
    }

    // The setting "大写金额格式" decides how SmallToBig writes: every digit with its unit
    // (the default) or by the banking rules.
    void capitalsFollowTheSetting_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("capitals");
        // For 100.05 the default form writes every unit, while the banking form drops the zero
        // units and writes 零伍分 for the fen.
        QTest::newRow("default, fen only") << 0 << u"100.05"_s << u"壹佰零拾零元零角伍分"_s;
        QTest::newRow("banking, fen only") << 1 << u"100.05"_s << u"壹佰元零伍分"_s;
        QTest::newRow("default, whole") << 0 << u"1"_s << u"壹元零角零分"_s;
        QTest::newRow("banking, whole") << 1 << u"1"_s << u"壹元整"_s;
        // The banking form rounds the total as the default form does: 2.675 gives 8 fen.
        QTest::newRow("banking, sum rounds") << 1 << u"2.675"_s << u"贰元陆角捌分"_s;
    }
    void capitalsFollowTheSetting()
    {
        QFETCH(int, form);
        QFETCH(QString, amount);
        QFETCH(QString, capitals);
        mx::SysParams p;
        p.CapitalsForm = form;
        mx::RowSet d;
        d.columns = {u"金额"_s};
        d.rows << QVariantList{amount}; // as a NUMERIC column gives it
        QString err;
        const auto r = RenderedReport::render(make(u"<p>[SmallToBig(SUM(从表.金额))]</p>"_s),
                                              Bindings::standard(p, makeSource(header()), 0, makeSource(d)), &err);
        QVERIFY2(r, qPrintable(err));
        QCOMPARE(r->plainText(), capitals);
    }

    void fillsValuesAndFormats()
    {
        mx::SysParams p;
        p.CompanyName = u"O'Brien 贸易 <有限>"_s;
        p.MoneySet = u"0.000"_s;
        QString err;
        const auto r = RenderedReport::render(make(BillBody), bind(3, p), &err);
        QVERIFY2(r, qPrintable(err));
        const QString text = r->plainText();
        QVERIFY(text.startsWith(u"O'Brien 贸易 <有限>\n"_s));
        QVERIFY(text.contains(u"单号：JH.20240315-00001 日期：2024-03-15"_s));
        QVERIFY(text.contains(u"31.500"_s)); // money format from the system parameters
        QVERIFY(text.contains(u"63.00"_s));
        QVERIFY(text.contains(u"大写："_s + mx::MoneyToChinese(63)));
    }

    void emptyCompanyPrintsEmpty()
    {
        QString err;
        // With no company set, both fields print empty and the text around them stays.
        const auto r = RenderedReport::render(make(u"<p>名称[CompanyName]|电话[CompanyPhone]|</p>"_s),
                                              bind(0), &err);
        QVERIFY2(r, qPrintable(err));
        QCOMPARE(r->plainText(), u"名称|电话|"_s);
    }

    void formats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("money") << QVariant(1234.5) << u"money"_s << u"1234.50"_s;
        QTest::newRow("grouped") << QVariant(1234567.891) << u"#,##0.00"_s << u"1,234,567.89"_s;
        QTest::newRow("negative grouped") << QVariant(-1234.5) << u"#,##0.0"_s << u"-1,234.5"_s;
        QTest::newRow("postgres numeric text") << QVariant(u"12.3400"_s) << u"0.0"_s << u"12.3"_s;
        // The format "0." keeps no decimals, and 2.5 rounds up to 3.
        QTest::newRow("no decimals") << QVariant(2.5) << u"0."_s << u"3"_s;
        // An empty value stays empty even under the money format.
        QTest::newRow("blank stays blank") << QVariant() << u"money"_s << QString();
        QTest::newRow("date text") << QVariant(u"2024-03-15 10:11:12"_s) << u"date"_s << u"2024-03-15"_s;
        QTest::newRow("date pattern") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(8, 0)))
                                      << u"yyyy年MM月dd日"_s << u"2024年03月05日"_s;
        QTest::newRow("bool yes") << QVariant(true) << u"bool:已审核/未审核"_s << u"已审核"_s;
        QTest::newRow("bool int no") << QVariant(0) << u"bool:已审核/未审核"_s << u"未审核"_s;
        QTest::newRow("plain double") << QVariant(12.5) << QString() << u"12.5"_s;
        QTest::newRow("plain null number") << QVariant(QMetaType::fromType<double>()) << QString() << QString();
        // With no format, a datetime at midnight prints only its date.
        QTest::newRow("plain midnight") << QVariant(QDateTime(QDate(2024, 1, 2), QTime(0, 0))) << QString()
                                        << u"2024-01-02"_s;
    }
    void formats()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QString out;
        // formatValue reports success and writes the formatted text through the out parameter.
        QVERIFY(Expander::formatValue(value, format, NumberFormats{}, &out));
        QCOMPARE(out, expected);
    }

    void errorsNameThePlace_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        // The bad field is on the body's second line, and its "[" is at column 6 after "<p>xx".
        QTest::newRow("unknown field") << u"<p>a</p>\n<p>xx[从表.不存在]</p>"_s << u"第 %1 行第 6 列：从表中没有字段“不存在”"_s;
        QTest::newRow("unknown dataset") << u"<p>[明细.金额]</p>"_s << u"未知的数据集“明细”"_s;
        QTest::newRow("unknown variable") << u"<p>[Nope]</p>"_s << u"未知的变量“Nope”"_s;
        QTest::newRow("unclosed") << u"<p>[主表.BillCode</p>"_s << u"“[”没有对应的“]”"_s;
        QTest::newRow("split by format") << u"<p>[主表.<b>BillCode</b>]</p>"_s << u"“[”没有对应的“]”"_s;
        QTest::newRow("unknown function") << u"<p>[Foo(1)]</p>"_s << u"未知的函数“Foo”"_s;
        QTest::newRow("unknown format") << u"<p>[主表.BillMoney|fancy]</p>"_s << u"未知的格式“fancy”"_s;
        QTest::newRow("repeat misplaced") << u"<p>[repeat 从表]</p>"_s << u"[repeat …] 只能写在表格行第一个单元格的开头"_s;
        QTest::newRow("repeat master") << u"<table><tr><td>[repeat 主表]</td></tr></table>"_s << u"重复行只能用于“从表”"_s;
        QTest::newRow("bad pad") << u"<table><tr><td>[repeat 从表 pad=Nope-1]</td></tr></table>"_s << u"未知的变量“Nope”"_s;
        // Adding the largest int to SumRow cannot give a row count, so the pad expression itself
        // is refused.
        QTest::newRow("pad beyond any count")
            << u"<table><tr><td>[repeat 从表 pad=SumRow+2147483647]</td></tr></table>"_s
            << u"补足行数“SumRow+2147483647”无法识别"_s;
        QTest::newRow("line outside row") << u"<p>[Line]</p>"_s << u"“Line”只能用在重复的表格行中"_s;
        QTest::newRow("page in body") << u"<p>[Page]</p>"_s << u"“Page”只能用在页眉和页脚中"_s;
        QTest::newRow("trailing junk") << u"<p>[SUM(从表.金额) x]</p>"_s << u"无法识别"_s;
    }
    void errorsNameThePlace()
    {
        QFETCH(QString, body);
        QFETCH(QString, message);
        const ReportTemplate t = make(body);
        // Line of the body's last line in the composed file.
        const int line = int(t.source.left(t.source.indexOf(u"xx["_s)).count(u'\n')) + 1;
        QString err;
        // Rendering fails, and the message starts with the file name and the line.
        QVERIFY(!RenderedReport::render(t, bind(2), &err));
        QVERIFY2(err.startsWith(u"t.html 第 "_s), qPrintable(err));
        QVERIFY2(err.contains(message.contains(u"%1"_s) ? message.arg(line) : message), qPrintable(err));
    }

    void badTemplateFilesAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("page size") << u"<html><head>\n<meta name=\"mx-page\" content=\"size=A99\"></head><body></body></html>"_s
                                   << u"t.html 第 2 行第 31 列：页面设置“size=A99”无法识别"_s;
        QTest::newRow("header not closed") << u"<html><body>\n<!--mx:header--><p>x</p></body></html>"_s
                                           << u"t.html 第 2 行第 1 列：页眉没有结束标记 <!--/mx:header-->"_s;
    }
    void badTemplateFilesAreRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QString err;
        QVERIFY(!ReportTemplate::parse(text, u"t.html"_s, &err));
        QCOMPARE(err, message);
    }

    void unboundDatasetPrintsEmpty()
    {
        QString err;
        // With no row sources bound, the body still renders and RecordCount is 0.
        Bindings b = Bindings::standard(mx::SysParams{}, nullptr, 0, nullptr);
        const auto r = RenderedReport::render(make(BillBody), b, &err);
        QVERIFY2(r, qPrintable(err));
        QVERIFY(r->plainText().contains(u"条数：0"_s));
    }

    void paginatesWithHeaderFooterAndRepeatedTableHead()
    {
        QString err;
        // 150 lines under a page header and a page footer with Page and Pages fill at least three
        // pages.
        const auto r = RenderedReport::render(make(BillBody, u"<p>[CompanyName]页眉</p>"_s,
                                                   u"<p>第[Page]页 共[Pages]页</p>"_s),
                                              bind(150), &err);
        QVERIFY2(r, qPrintable(err));
        QVERIFY(r->pageCount() >= 3);
        // Pages in the footer is the final page count, known only after pagination.
        QCOMPARE(r->footerText(2), u"第2页 共%1页"_s.arg(r->pageCount()));
        QVERIFY(r->headerText(1).contains(u"页眉"_s));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"out.pdf"_s);
        QVERIFY2(r->writePdf(pdf, &err), qPrintable(err));
        const QStringList pages = mx::test::pdfPages(pdf);
        // The PDF has as many pages as the rendering, each with its own footer and the repeated
        // table head.
        QCOMPARE(pages.size(), r->pageCount());
        for (int i = 0; i < pages.size(); ++i) {
            QVERIFY2(pages[i].contains(u"第%1页 共%2页"_s.arg(i + 1).arg(r->pageCount())), qPrintable(pages[i]));
            QVERIFY(pages[i].contains(u"序号"_s)); // the table head repeats on every page
        }
        // The last line lands on the last page.
        QVERIFY(pages.last().contains(u"商品150"_s));
    }

    // A PDF appears under its name only when complete; a file standing there stays as it
    // was until then.
    void failedPdfLeavesNoHalfFile()
    {
        QString err;
        const auto r = RenderedReport::render(make(BillBody), bind(150), &err);
        QVERIFY2(r, qPrintable(err));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"bill.pdf"_s);
        const QString kept = dir.filePath(u"kept.pdf"_s);
        {
            QFile old(kept);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an earlier export");
        }
        {
            // The disk fills up half-way through the export.
            mx::test::FileSizeLimit limit(16 * 1024);
            QVERIFY(!r->writePdf(pdf, &err));
            // Told by its cause, with the place, never the system's English.
            QVERIFY2(err.startsWith(u"文件超过了系统允许的大小：无法写入文件“"_s + pdf) || err.startsWith(u"磁盘空间不足："_s),
                     qPrintable(err));
            // Writing over an existing file fails the same way and must leave that file as it was.
            QVERIFY(!r->writePdf(kept, &err));
        }
        // Hidden files are listed too, so a leftover partial file of any name would show here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"kept.pdf"_s});
        QFile old(kept);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("an earlier export"));
        old.close();
        // With room the export replaces the earlier file.
        QVERIFY2(r->writePdf(kept, &err), qPrintable(err));
        QVERIFY(mx::test::pdfPages(kept).last().contains(u"商品150"_s));
        // The replacement leaves no other file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"kept.pdf"_s});
    }
};

QTEST_MAIN(TestReportEngine)
#include "test_reportengine.moc"
