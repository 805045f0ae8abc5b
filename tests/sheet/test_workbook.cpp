// Reading workbooks as text for the import: .xls written by our writer, .xlsx written by
// libxlsxwriter (shared and inline strings) and .csv in UTF-8, UTF-8 with BOM and GBK,
// all through the one reader interface.
#include "core/masterdata/goodsimport.h"
#include "spreadsheet/sheetwriter.h"
#include "spreadsheet/workbook.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;
using namespace mx::sheet;
using mx::TextRow;
using mx::TextTable;

namespace {

class TableSource : public RowSource {
public:
    QList<QVariantList> rows;
    int rowCount() const override { return int(rows.size()); }
    QVariant cell(int row, int column) const override { return rows.at(row).value(column); }
};

// A grid of cells for a file of any kind: QString, double, bool, or null for blank.
using Grid = QList<QVariantList>;

bool writeXlsGrid(const QString &path, const Grid &grid)
{
    QList<Column> columns;
    for (const QVariant &v : grid.first())
        columns.append({v.toString(), CellKind::Text, 0, 10});
    TableSource src;
    src.rows = grid.mid(1);
    QString error;
    const bool ok = writeXls(path, u"商品"_s, columns, src, &error);
    if (!ok)
        qWarning() << error;
    return ok;
}

bool writeXlsxGrid(const QString &path, const Grid &grid, bool inlineStrings, const QString &sheet = u"商品"_s)
{
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheet.toUtf8().constData());
    workbook_add_worksheet(wb, "第二页");
    for (int r = 0; r < grid.size(); ++r) {
        for (int c = 0; c < grid[r].size(); ++c) {
            const QVariant &v = grid[r][c];
            if (v.typeId() == QMetaType::Double)
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
            else if (v.typeId() == QMetaType::Bool)
                worksheet_write_boolean(ws, lxw_row_t(r), lxw_col_t(c), v.toBool(), nullptr);
            else if (!v.isNull())
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TextTable readFirst(const QString &path, QString *error = nullptr)
{
    QString err;
    TextTable t;
    auto book = openWorkbook(path, &err);
    if (!book || !book->readSheet(0, &t, &err)) {
        if (error)
            *error = err;
        t.name = u"<failed>"_s;
    }
    return t;
}

QList<int> numbers(const TextTable &t)
{
    QList<int> out;
    for (const TextRow &r : t.rows)
        out << r.number;
    return out;
}

} // namespace

class TestWorkbook : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const QString &name) { return m_dir.filePath(name); }

private slots:
    // Numbers read from a sheet keep the form they were written in, so codes and
    // barcodes stay codes.
    void numbersAsWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const struct {
            double value;
            const char16_t *text;
        } cases[] = {{1001, u"1001"},     {6901234567890, u"6901234567890"},
                     {12.5, u"12.5"},     {-3, u"-3"},
                     {0.1, u"0.1"},       {0, u"0"},
                     {100000, u"100000"}, {123456789012345, u"123456789012345"},
                     {2.675, u"2.675"}};
        for (const char *kind : {"xls", "xlsx"}) {
            for (const auto &c : cases)
                QTest::addRow("%s %s", kind, qPrintable(QString::fromUtf16(c.text)))
                    << QString::fromLatin1(kind) << c.value << QString::fromUtf16(c.text);
        }
    }
    void numbersAsWritten()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(QString, text);
        const QString file = path(u"num."_s + kind);
        QFile::remove(file);
        const Grid grid{{u"商品编码"_s, u"商品名称"_s}, {value, u"x"_s}};
        QVERIFY(kind == u"xls"_s ? writeXlsGrid(file, grid) : writeXlsxGrid(file, grid, false));
        QString error;
        const TextTable t = readFirst(file, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(t.rows.size(), 1);
        QCOMPARE(t.rows[0].cells[0], text);
    }

    // The same sheet in every kind of file reads alike: header, trimmed texts, numbers,
    // Chinese, blank rows skipped with the file's row numbers kept.
    void sameSheetEveryKind_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << u"goods.xls"_s;
        QTest::newRow("xlsx shared strings") << u"goods.xlsx"_s;
        QTest::newRow("xlsx inline strings") << u"inline.xlsx"_s;
        QTest::newRow("csv utf-8") << u"utf8.csv"_s;
        QTest::newRow("csv utf-8 bom") << u"bom.csv"_s;
        QTest::newRow("csv gbk") << u"gbk.csv"_s;
    }
    void sameSheetEveryKind()
    {
        QFETCH(QString, file);
        const Grid grid{{u" 商品编码 "_s, u"商品名称"_s, u"入库价"_s},
                        {1001.0, u"  六角螺丝 "_s, 2.5},
                        {QVariant(), QVariant(), QVariant()},
                        {u"A-02"_s, u"扳手"_s, QVariant()},
                        {QVariant(), u"  "_s, QVariant()},
                        {6901234567890.0, u"铁丝"_s, 12.0}};
        const QByteArray csv = "\" 商品编码 \",商品名称,入库价\r\n"
                               "1001,  六角螺丝 ,2.5\r\n"
                               ",,\r\n"
                               "A-02,扳手,\r\n"
                               ",\"  \",\r\n"
                               "6901234567890,铁丝,12\r\n";
        const QString p = path(file);
        QFile::remove(p);
        if (file == u"goods.xls"_s)
            QVERIFY(writeXlsGrid(p, grid));
        else if (file.endsWith(u".xlsx"_s))
            QVERIFY(writeXlsxGrid(p, grid, file == u"inline.xlsx"_s));
        else if (file == u"utf8.csv"_s)
            QVERIFY(writeBytes(p, csv));
        else if (file == u"bom.csv"_s)
            QVERIFY(writeBytes(p, "\xEF\xBB\xBF" + csv));
        else
            QVERIFY(writeBytes(p, QStringEncoder("GBK").encode(QString::fromUtf8(csv))));

        QString error;
        auto book = openWorkbook(p, &error);
        QVERIFY2(book, qPrintable(error));
        if (file.endsWith(u".csv"_s))
            QCOMPARE(book->sheetNames(), QStringList{QFileInfo(file).completeBaseName()});
        else if (file.endsWith(u".xlsx"_s))
            QCOMPARE(book->sheetNames(), (QStringList{u"商品"_s, u"第二页"_s}));
        else
            QCOMPARE(book->sheetNames(), QStringList{u"商品"_s});
        TextTable t;
        QVERIFY2(book->readSheet(0, &t, &error), qPrintable(error));
        QCOMPARE(t.header, (QStringList{u"商品编码"_s, u"商品名称"_s, u"入库价"_s}));
        QCOMPARE(numbers(t), (QList<int>{2, 4, 6}));
        QCOMPARE(t.rows[0].cells, (QStringList{u"1001"_s, u"六角螺丝"_s, u"2.5"_s}));
        QCOMPARE(t.rows[1].cells, (QStringList{u"A-02"_s, u"扳手"_s})); // a row ends at its last content
        QCOMPARE(t.rows[2].cells, (QStringList{u"6901234567890"_s, u"铁丝"_s, u"12"_s}));
    }

    void duplicateHeadersRefused_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *f : {"dup.xls", "dup.xlsx", "dup.csv"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void duplicateHeadersRefused()
    {
        QFETCH(QString, file);
        const QString p = path(file);
        const Grid grid{{u"商品编码"_s, u"商品名称"_s, u"商品编码 "_s}, {u"A1"_s, u"x"_s, u"B1"_s}};
        if (file.endsWith(u".xls"_s))
            QVERIFY(writeXlsGrid(p, grid));
        else if (file.endsWith(u".xlsx"_s))
            QVERIFY(writeXlsxGrid(p, grid, false));
        else
            QVERIFY(writeBytes(p, "商品编码,商品名称,商品编码 \nA1,x,B1\n"));
        QString error;
        const TextTable t = readFirst(p, &error);
        QCOMPARE(t.name, u"<failed>"_s);
        QCOMPARE(error, u"工作表“%1”中的列名“商品编码”重复，请修改列名后再打开。"_s.arg(
                            file.endsWith(u".csv"_s) ? u"dup"_s : u"商品"_s));
    }

    // Quoted CSV fields keep commas, line breaks and doubled quotes; a record spanning two
    // lines is still one row, numbered by record.
    void csvQuoting()
    {
        const QString p = path(u"quoted.csv"_s);
        QVERIFY(writeBytes(p, "编码,名称,备注\n"
                              "A1,\"螺丝, 六角\",\"第一行\n第二行\"\n"
                              "A2,\"说 \"\"好\"\"\",\n"
                              "A3,末行无换行,x"));
        QString error;
        const TextTable t = readFirst(p, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(t.rows.size(), 3);
        QCOMPARE(t.rows[0].cells, (QStringList{u"A1"_s, u"螺丝, 六角"_s, u"第一行\n第二行"_s}));
        QCOMPARE(t.rows[1].cells, (QStringList{u"A2"_s, u"说 \"好\""_s}));
        QCOMPARE(t.rows[2].cells, (QStringList{u"A3"_s, u"末行无换行"_s, u"x"_s}));
        QCOMPARE(numbers(t), (QList<int>{2, 3, 4}));
    }

    // Booleans, rich text runs and empty header cells of an .xlsx.
    void xlsxCellKinds()
    {
        const QString p = path(u"kinds.xlsx"_s);
        lxw_workbook *wb = workbook_new(QFile::encodeName(p).constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, "S");
        lxw_format *bold = workbook_add_format(wb);
        format_set_bold(bold);
        worksheet_write_string(ws, 0, 0, "编码", nullptr);
        worksheet_write_string(ws, 0, 2, "标志", nullptr);
        worksheet_write_string(ws, 1, 0, "K1", nullptr);
        lxw_rich_string_tuple a{bold, const_cast<char *>("六角")}, b{nullptr, const_cast<char *>("螺丝")};
        lxw_rich_string_tuple *runs[] = {&a, &b, nullptr};
        worksheet_write_rich_string(ws, 1, 1, runs, nullptr);
        worksheet_write_boolean(ws, 1, 2, 1, nullptr);
        worksheet_write_formula_num(ws, 1, 3, "=2*3", nullptr, 6);
        QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
        QString error;
        const TextTable t = readFirst(p, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(t.header, (QStringList{u"编码"_s, u"F2"_s, u"标志"_s, u"F4"_s}));
        QCOMPARE(t.rows[0].cells, (QStringList{u"K1"_s, u"六角螺丝"_s, u"TRUE"_s, u"6"_s}));
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("zip without workbook") << u"x.xlsx"_s << QByteArray("PK\x03\x04 not really a zip")
                                              << u"不是有效的 Excel 工作簿（.xlsx）文件"_s;
        QTest::newRow("text named xls") << u"x.xls"_s << QByteArray("hello") << u"不支持的文件格式"_s;
        QTest::newRow("csv neither utf-8 nor gbk")
            << u"x.csv"_s << QByteArray("\x81\x20\xff\xfe") << u"文字编码无法识别"_s;
    }
    void unreadableFiles()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const QString p = path(file);
        QVERIFY(writeBytes(p, bytes));
        QString err;
        QVERIFY(!openWorkbook(p, &err));
        QVERIFY2(err.contains(error), qPrintable(err));
        QVERIFY(!openWorkbook(path(u"missing.xls"_s), &err));
    }

    // The delivered template reads back through FreeXL with a column for every importable
    // field, titled so that the import maps each one by itself.
    void deliveredTemplate()
    {
        const QString p = qEnvironmentVariable("MX_APP_DIR") + u"/Excel/商品资料模板.xls"_s;
        QVERIFY2(QFile::exists(p), qPrintable(p));
        QString error;
        const TextTable t = readFirst(p, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList labels;
        for (const auto &f : mx::masterdata::goodsImportFields())
            labels << f.label;
        QCOMPARE(t.header, labels);
        QVERIFY(t.rows.isEmpty());
        QCOMPARE(mx::masterdata::defaultColumns(t.header).size(), qsizetype(labels.size()));
    }
};

QTEST_GUILESS_MAIN(TestWorkbook)
#include "test_workbook.moc"
