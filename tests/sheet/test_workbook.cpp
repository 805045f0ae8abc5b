// Reading workbooks as text for the import: .xls written by our writer, .xlsx written by
// libxlsxwriter (shared and inline strings) and .csv in UTF-8, UTF-8 with BOM and GBK,
// all through the one reader interface.
#include "core/masterdata/goodsimport.h"
#include "spreadsheet/compoundfile.h"
#include "spreadsheet/numberformat.h"
#include "spreadsheet/sheetwriter.h"
#include "spreadsheet/workbook.h"


#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;
using namespace mx::sheet;
using mx::TextRow;
using mx::TextTable;

namespace {

// Serves rows that are already in memory to the writer; cell() goes through value(), so a column
// past the end of a short row gives a null QVariant, which the writer gets as a blank cell.
class TableSource : public RowSource {
public:
    QList<QVariantList> rows;
    int rowCount() const override { return int(rows.size()); }
    QVariant cell(int row, int column) const override { return rows.at(row).value(column); }
};

// A grid of cells for a file of any kind: QString, double, bool, or null for blank.
using Grid = QList<QVariantList>;

// Builds an .xls through the program's own writer: the first grid row becomes the column titles,
// all of kind Text, and every later row becomes data. The grid must not be empty, because its
// first row is taken unchecked.
bool writeXlsGrid(const QString &path, const Grid &grid)
{
    QList<Column> columns;
    for (const QVariant &v : grid.first())
        columns.append({v.toString(), CellKind::Text, 0, 10});
    TableSource src;
    src.rows = grid.mid(1);
    QString error;
    const bool ok = writeXls(path, u"商品"_s, columns, src, &error);
    // Print the writer's reason, so a failed QVERIFY on the result shows why.
    if (!ok)
        qWarning() << error;
    return ok;
}

// Writes the grid with libxlsxwriter. Constant-memory mode stores strings inline in the sheet
// rather than in the shared string table, so one flag gives both .xlsx string layouts. That mode
// also needs cells written row by row in order, which the nested loop keeps.
bool writeXlsxGrid(const QString &path, const Grid &grid, bool inlineStrings, const QString &sheet = u"商品"_s)
{
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        return false;
    // The requested sheet comes first and a second one is always added after it, so readers must
    // pick sheet 0 by position and not assume a single sheet.
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheet.toUtf8().constData());
    workbook_add_worksheet(wb, "第二页");
    for (int r = 0; r < grid.size(); ++r) {
        for (int c = 0; c < grid[r].size(); ++c) {
            const QVariant &v = grid[r][c];
            // Cell kind is chosen from the QVariant type: double becomes a number, bool a boolean,
            // null is skipped so the cell stays blank, and anything else is written as its string
            // form.
            if (v.typeId() == QMetaType::Double)
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
            else if (v.typeId() == QMetaType::Bool)
                worksheet_write_boolean(ws, lxw_row_t(r), lxw_col_t(c), v.toBool(), nullptr);
            else if (!v.isNull())
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
    }
    // The file is only written out on close, so this result is the one that says whether the
    // workbook exists.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Succeeds only when the file opens and every byte is written; a short write counts as failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Opens a file and reads its first sheet. On any failure the table's name is set to "<failed>", a
// mark the refusal tests compare against. The error is copied out only when the caller passed
// somewhere to put it.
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

// A Compound File holding one stream of `content`, padded as a workbook stream is.
bool writeCompound(const QString &path, const QString &stream, QByteArray content)
{
    // The stream is padded with zeros to at least 4096 bytes, the Compound File cutoff below which
    // a stream would go into the mini stream instead of ordinary sectors.
    content.resize(std::max<qsizetype>(content.size(), 4096), '\0');
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString error;
    // The declared size must match what the callback writes; the callback reports success only
    // when the whole padded content was written.
    return writeCompoundFile(&f, stream, content.size(), [&](QIODevice *out) { return out->write(content) == content.size(); },
                             &error);
}

// One BIFF record.
QByteArray record(quint16 id, const QByteArray &data)
{
    // Four-byte header, record id then body length, both little-endian. The length is cut to 16
    // bits, so the body must stay under 65536 bytes.
    QByteArray r(4, '\0');
    qToLittleEndian<quint16>(id, r.data());
    qToLittleEndian<quint16>(quint16(data.size()), r.data() + 2);
    return r + data;
}

QByteArray bof(quint16 version)
{
    // Sixteen-byte body with the version in its first two bytes; the rest stays zero.
    QByteArray d(16, '\0');
    qToLittleEndian<quint16>(version, d.data());
    qToLittleEndian<quint16>(0x0005, d.data() + 2);
    return record(0x0809, d);
}

// Collects the row numbers the reader kept from the file, so tests can see which rows were
// skipped.
QList<int> numbers(const TextTable &t)
{
    QList<int> out;
    for (const TextRow &r : t.rows)
        out << r.number;
    return out;
}

} // namespace

// All cases share one temporary directory that is removed with the test object. Some file names
// are reused between data rows, which is why several tests remove the file before writing it.
class TestWorkbook : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const QString &name) { return m_dir.filePath(name); }

private slots:
    // Numbers read from a sheet keep the form they were written in, so codes and
    // barcodes stay codes.
    void numbersAsWritten_data()
    {
        // Each case is run once for .xls and once for .xlsx. The cases include 13- and 15-digit
        // codes that must not turn into exponent form, and 0.1 and 2.675, which have no exact
        // binary value but must read back with no extra digits.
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
        // A header row and one data row, with the number under the first column.
        const Grid grid{{u"商品编码"_s, u"商品名称"_s}, {value, u"x"_s}};
        // The .xlsx variant uses shared strings here.
        QVERIFY(kind == u"xls"_s ? writeXlsGrid(file, grid) : writeXlsxGrid(file, grid, false));
        QString error;
        const TextTable t = readFirst(file, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The header is not counted as a row, so one data row is expected.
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
        // Rows three and five are blank or whitespace only and must be skipped. Header and name
        // texts carry spaces that must be trimmed. A missing price is a null cell.
        const Grid grid{{u" 商品编码 "_s, u"商品名称"_s, u"入库价"_s},
                        {1001.0, u"  六角螺丝 "_s, 2.5},
                        {QVariant(), QVariant(), QVariant()},
                        {u"A-02"_s, u"扳手"_s, QVariant()},
                        {QVariant(), u"  "_s, QVariant()},
                        {6901234567890.0, u"铁丝"_s, 12.0}};
        // The same grid as CSV with CRLF line ends. The header and the whitespace-only field are
        // quoted so their spaces belong to the field.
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
        // A CSV's one sheet is named after the file's base name, for example "utf8". The .xlsx
        // lists two sheets because writeXlsxGrid always adds a second one.
        if (file.endsWith(u".csv"_s))
            QCOMPARE(book->sheetNames(), QStringList{QFileInfo(file).completeBaseName()});
        else if (file.endsWith(u".xlsx"_s))
            QCOMPARE(book->sheetNames(), (QStringList{u"商品"_s, u"第二页"_s}));
        else
            QCOMPARE(book->sheetNames(), QStringList{u"商品"_s});
        TextTable t;
        QVERIFY2(book->readSheet(0, &t, &error), qPrintable(error));
        QCOMPARE(t.header, (QStringList{u"商品编码"_s, u"商品名称"_s, u"入库价"_s}));
        // Numbers count the header as row 1; rows 3 and 5 were skipped, which leaves 2, 4 and 6.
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
        // The third title differs from the first only by a trailing space, so the duplicate is
        // found only after trimming.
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
        // The message names the sheet: for the CSV that is its base name "dup", otherwise the
        // sheet name the writers used.
        QCOMPARE(error, u"工作表“%1”中的列名“商品编码”重复，请修改列名后再打开。"_s.arg(
                            file.endsWith(u".csv"_s) ? u"dup"_s : u"商品"_s));
    }

    // Quoted CSV fields keep commas, line breaks and doubled quotes; a record spanning two
    // lines is still one row, numbered by record.
    void csvQuoting()
    {
        const QString p = path(u"quoted.csv"_s);
        // LF line ends. The first record spans two text lines, the second has doubled quotes and
        // an empty last field, and the last record has no final newline.
        QVERIFY(writeBytes(p, "编码,名称,备注\n"
                              "A1,\"螺丝, 六角\",\"第一行\n第二行\"\n"
                              "A2,\"说 \"\"好\"\"\",\n"
                              "A3,末行无换行,x"));
        QString error;
        const TextTable t = readFirst(p, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(t.rows.size(), 3);
        QCOMPARE(t.rows[0].cells, (QStringList{u"A1"_s, u"螺丝, 六角"_s, u"第一行\n第二行"_s}));
        // The doubled quotes become one each, and the empty trailing field is dropped as in other
        // rows.
        QCOMPARE(t.rows[1].cells, (QStringList{u"A2"_s, u"说 \"好\""_s}));
        QCOMPARE(t.rows[2].cells, (QStringList{u"A3"_s, u"末行无换行"_s, u"x"_s}));
        QCOMPARE(numbers(t), (QList<int>{2, 3, 4}));
    }

    // Booleans, rich text runs and empty header cells of an .xlsx.
    void xlsxCellKinds()
    {
        const QString p = path(u"kinds.xlsx"_s);
        // No options, so strings go to the shared string table.
        lxw_workbook *wb = workbook_new(QFile::encodeName(p).constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, "S");
        lxw_format *bold = workbook_add_format(wb);
        format_set_bold(bold);
        worksheet_write_string(ws, 0, 0, "编码", nullptr);
        // Header cells exist only in columns 1 and 3, so the reader has to invent titles for
        // columns 2 and 4.
        worksheet_write_string(ws, 0, 2, "标志", nullptr);
        worksheet_write_string(ws, 1, 0, "K1", nullptr);
        lxw_rich_string_tuple a{bold, const_cast<char *>("六角")}, b{nullptr, const_cast<char *>("螺丝")};
        lxw_rich_string_tuple *runs[] = {&a, &b, nullptr};
        worksheet_write_rich_string(ws, 1, 1, runs, nullptr);
        worksheet_write_boolean(ws, 1, 2, 1, nullptr);
        // The formula is stored with its cached result 6, and that result is what is expected to
        // be read.
        worksheet_write_formula_num(ws, 1, 3, "=2*3", nullptr, 6);
        QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
        QString error;
        const TextTable t = readFirst(p, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Untitled columns get "F" plus their 1-based column number; column 4 has no header cell
        // at all but holds data, so the header grows to four.
        QCOMPARE(t.header, (QStringList{u"编码"_s, u"F2"_s, u"标志"_s, u"F4"_s}));
        // The rich text runs are joined into one text and the boolean reads as TRUE.
        QCOMPARE(t.rows[0].cells, (QStringList{u"K1"_s, u"六角螺丝"_s, u"TRUE"_s, u"6"_s}));
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // Starts with the zip signature but is no zip, so detection by content alone is not
        // enough.
        QTest::newRow("zip without workbook") << u"x.xlsx"_s << QByteArray("PK\x03\x04 not really a zip")
                                              << u"不是有效的 Excel 工作簿（.xlsx）文件"_s;
        QTest::newRow("text named xls") << u"x.xls"_s << QByteArray("hello") << u"不支持的文件格式"_s;
        // Bytes that decode neither as UTF-8 nor as GBK.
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
        // A file that does not exist must also be refused; its message is not checked.
        QVERIFY(!openWorkbook(path(u"missing.xls"_s), &err));
    }

    // A number under its cell's format: what a spreadsheet program shows, and its value.
    void numberFormats_data()
    {
        QTest::addColumn<QString>("code");
        // Either a built-in format number is given or the format code string is parsed.
        QTest::addColumn<int>("builtin"); // -1: the code itself
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown"); // empty: as the value
        const struct {
            const char *name;
            const char16_t *code;
            int builtin;
            double number;
            bool date1904;
            const char16_t *value, *shown;
        } cases[] = {
            {"zeros from the format", u"000000", -1, 456, false, u"456", u"000456"},
            {"zeros, longer number", u"000", -1, 123456, false, u"123456", u""},
            {"decimals", u"0.00", -1, 1.5, false, u"1.5", u"1.50"},
            {"decimals rounded", u"0.0", -1, 1.875, false, u"1.875", u"1.9"},
            {"thousands", u"#,##0", -1, 1234567, false, u"1234567", u"1,234,567"},
            {"thousands and decimals", u"#,##0.00", -1, 1234.5, false, u"1234.5", u"1,234.50"},
            {"percent", u"0%", -1, 0.25, false, u"0.25", u"25%"},
            {"literal between digits", u"000-0000", -1, 1234567, false, u"1234567", u"123-4567"},
            {"quoted prefix", u"\"No.\"000", -1, 5, false, u"5", u"No.005"},
            {"currency and locale", u"[$¥-804]#,##0.00", -1, 12.5, false, u"12.5", u"¥12.50"},
            {"negative section", u"0;(0)", -1, -5, false, u"-5", u"(5)"},
            {"negative with colour", u"0.00;[Red]-0.00", -1, -3, false, u"-3", u"-3.00"},
            {"scientific", u"0.00E+00", -1, 12345, false, u"12345", u"1.23E+04"},
            {"text format", u"@", -1, 12, false, u"12", u""},
            {"general keeps a barcode", u"General", -1, 6901234567890, false, u"6901234567890", u""},
            {"date", u"yyyy/m/d", -1, 46096, false, u"2026-03-15", u""},
            {"Chinese date", u"yyyy\"年\"m\"月\"d\"日\"", -1, 46096, false, u"2026-03-15", u""},
            {"date and time", u"yyyy-mm-dd hh:mm", -1, 46096.5, false, u"2026-03-15 12:00:00", u""},
            {"time", u"h:mm:ss", -1, 0.75, false, u"18:00:00", u""},
            {"minutes are no month", u"[h]:mm", -1, 1.5, false, u"12:00:00", u""},
            {"built-in date 14", u"", 14, 46096, false, u"2026-03-15", u""},
            {"built-in date 22", u"", 22, 46096.25, false, u"2026-03-15 06:00:00", u""},
            {"built-in Chinese date 31", u"", 31, 46096, false, u"2026-03-15", u""},
            {"built-in zeros-free 1", u"", 1, 2.5, false, u"2.5", u"3"},
            {"1904 date system", u"yyyy-mm-dd", -1, 0, true, u"1904-01-01", u""},
            {"before 1 March 1900", u"yyyy-mm-dd", -1, 59, false, u"1900-02-28", u""},
        };
        for (const auto &c : cases)
            QTest::newRow(c.name) << QString::fromUtf16(c.code) << c.builtin << c.number << c.date1904
                                  << QString::fromUtf16(c.value) << QString::fromUtf16(c.shown);
    }
    void numberFormats()
    {
        QFETCH(QString, code);
        QFETCH(int, builtin);
        QFETCH(double, number);
        QFETCH(bool, date1904);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        // Built-in formats are looked up by number; otherwise the code is parsed, so both paths
        // reach formatNumber as a NumberFormat.
        const NumberFormat f = builtin >= 0 ? builtinFormat(builtin) : numberFormat(code);
        QString v, s;
        // Fills both outputs at once; date1904 moves the serial's zero point, as the 1904 case
        // shows with serial 0.
        formatNumber(number, f, date1904, &v, &s);
        QCOMPARE(v, value);
        QCOMPARE(s, shown);
    }

    // A sheet as wide as its widest row reads whole: one header cell far right and many
    // short rows (bench_goodsimport --wide measures the memory it takes); content beyond
    // the widest sheet the import reads is refused by its place, before the rows are
    // padded out.
    void wideSheets_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("farColumn");
        QTest::addColumn<QString>("refusal");
        // The first two rows must read whole; the last two put their far cell past what the import
        // accepts, and the refusal must name that cell's row and column.
        QTest::newRow("xlsx, header at column 1000") << u"wide.xlsx"_s << 999 << QString();
        QTest::newRow("csv, header at column 1000") << u"wide.csv"_s << 999 << QString();
        QTest::newRow("xlsx, header at XFD") << u"xfd.xlsx"_s << 16383 << u"第 1 行第 16384 列（XFD 列）"_s;
        QTest::newRow("csv, header at column 5000") << u"far.csv"_s << 4999 << u"第 1 行第 5000 列（GJH 列）"_s;
    }
    void wideSheets()
    {
        QFETCH(QString, file);
        QFETCH(int, farColumn);
        QFETCH(QString, refusal);
        // Many short rows under one wide header; any per-row padding to full width would show up
        // as work and memory across them.
        const int rows = 60000;
        const QString p = path(file);
        if (file.endsWith(u".xlsx"_s)) {
            lxw_workbook_options options{};
            // Constant-memory mode needs row order, so the whole header row, far cell included, is
            // written before any data row.
            options.constant_memory = LXW_TRUE;
            lxw_workbook *wb = workbook_new_opt(QFile::encodeName(p).constData(), &options);
            lxw_worksheet *ws = workbook_add_worksheet(wb, "S");
            worksheet_write_string(ws, 0, 0, "商品编码", nullptr);
            worksheet_write_string(ws, 0, 1, "商品名称", nullptr);
            worksheet_write_string(ws, 0, lxw_col_t(farColumn), "备注", nullptr);
            for (int r = 1; r <= rows; ++r) {
                worksheet_write_number(ws, lxw_row_t(r), 0, r, nullptr);
                worksheet_write_string(ws, lxw_row_t(r), 1, "螺丝", nullptr);
            }
            QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
        } else {
            // The header already has one comma, and farColumn-1 more follow, giving farColumn+1
            // fields with the title last: for 999 that is 1000 fields, the last at index 999.
            QByteArray csv = "商品编码,商品名称" + QByteArray(farColumn - 1, ',') + "备注\n";
            for (int r = 1; r <= rows; ++r)
                csv += QByteArray::number(r) + ",螺丝\n";
            QVERIFY(writeBytes(p, csv));
        }
        QString error;
        const TextTable t = readFirst(p, &error);
        if (!refusal.isEmpty()) {
            QCOMPARE(t.name, u"<failed>"_s);
            // Besides naming the cell, the message must contain 1024.
            QVERIFY2(error.contains(refusal) && error.contains(u"1024"_s), qPrintable(error));
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // What the read takes in memory is measured by bench_goodsimport --wide.
        QCOMPARE(t.header.size(), farColumn + 1);
        QCOMPARE(t.header.constLast(), u"备注"_s);
        QCOMPARE(t.rows.size(), rows);
        QCOMPARE(t.rows.constLast().cells, (QStringList{QString::number(rows), u"螺丝"_s}));
    }

    // A CSV's encoding decided from the whole file: GB18030 text whose bytes happen to be
    // valid UTF-8 reads as GB18030; a BOM means UTF-8; a named encoding decides.
    void csvEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("used"); // empty: refused
        QTest::addColumn<QString>("name"); // the first row's name, or a part of the refusal
        QStringEncoder gb("GB18030");
        // Text chosen so its GB18030 bytes are also valid UTF-8; the guard in csvEncodings checks
        // that premise.
        const QByteArray ambiguous = gb.encode(u"code,name\nA1,砂纸\nA2,铜\nA3,木\n"_s);
        QTest::newRow("GB18030 that is valid UTF-8") << ambiguous << QString() << u"GB18030"_s << u"砂纸"_s;
        // Forcing UTF-8 on the same bytes must be obeyed, so the name reads as the UTF-8 decoding
        // of those bytes.
        QTest::newRow("the same, named UTF-8") << ambiguous << u"utf-8"_s << u"UTF-8"_s << u"ɰֽ"_s;
        QTest::newRow("UTF-8") << u"code,name\nA1,砂纸\n"_s.toUtf8() << QString() << u"UTF-8"_s << u"砂纸"_s;
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF" + u"code,name\nA1,六角螺丝\n"_s.toUtf8())
                                        << QString() << u"UTF-8"_s << u"六角螺丝"_s;
        const QByteArray gbk = gb.encode(u"商品编码,商品名称\nA1,六角螺丝\n"_s);
        QTest::newRow("GBK") << gbk << QString() << u"GB18030"_s << u"六角螺丝"_s;
        // GBK is both named and reported as GB18030.
        QTest::newRow("GBK named GBK") << gbk << u"GBK"_s << u"GB18030"_s << u"六角螺丝"_s;
        QTest::newRow("GBK named UTF-8") << gbk << u"UTF-8"_s << QString() << u"不是有效的 UTF-8"_s;
        QTest::newRow("unknown encoding") << gbk << u"latin9"_s << QString() << u"不支持的文字编码“latin9”"_s;
    }
    void csvEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, used);
        QFETCH(QString, name);
        // The data row is only meaningful if its bytes really pass a strict UTF-8 decode, which
        // this checks before the reader is tested.
        if (QTest::currentDataTag() == QByteArray("GB18030 that is valid UTF-8")) {
            QStringDecoder strict(QStringDecoder::Utf8);
            strict.decode(bytes);
            QVERIFY(!strict.hasError()); // the case holds only if the bytes are valid UTF-8
        }
        const QString p = path(u"enc.csv"_s);
        QFile::remove(p);
        QVERIFY(writeBytes(p, bytes));
        QString error;
        // An empty encoding leaves the choice to the reader; a named one decides.
        const auto book = openWorkbook(p, &error, encoding);
        if (used.isEmpty()) {
            QVERIFY(!book);
            QVERIFY2(error.contains(name), qPrintable(error));
            return;
        }
        QVERIFY2(book, qPrintable(error));
        QCOMPARE(book->encoding(), used);
        TextTable t;
        QVERIFY2(book->readSheet(0, &t, &error), qPrintable(error));
        // value() returns empty on a missing row or cell, so a short table fails the comparison
        // instead of crashing.
        QCOMPARE(t.rows.value(0).cells.value(1), name);
    }

    // An .xls that can't be read says why.
    void xlsRefusals_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("cut"); // bytes of the file kept, 0: all
        QTest::addColumn<QString>("error");
        // A record with an empty body ends each content built here, except the last case.
        const QByteArray eof = record(0x000A, {});
        // A BIFF5 stream under the stream name "Book" and the same stream under "Workbook" must
        // give two different refusals.
        QTest::newRow("Excel 95 workbook") << u"Book"_s << QByteArray(bof(0x0500) + eof) << 0 << u"Excel 5.0/95"_s;
        QTest::newRow("other Office document") << u"WordDocument"_s << QByteArray("x") << 0 << u"其它 Office 文档"_s;
        QTest::newRow("BIFF5 in a Workbook stream")
            << u"Workbook"_s << QByteArray(bof(0x0500) + eof) << 0 << u"不支持的 Excel 工作簿版本（BIFF 0x0500）"_s;
        // The record id used by the encrypted case, with six bytes of 1 as its body.
        QTest::newRow("encrypted") << u"Workbook"_s << QByteArray(bof(0x0600) + record(0x002F, QByteArray(6, '\1')) + eof)
                                   << 0 << u"密码保护"_s;
        // The file is cut to its first 1536 bytes, so the padded stream's sectors are no longer
        // there.
        QTest::newRow("cut short") << u"Workbook"_s << QByteArray(bof(0x0600) + eof) << 1536 << u"文件不完整或已损坏"_s;
        QTest::newRow("no end of the globals")
            << u"Workbook"_s << QByteArray(bof(0x0600) + record(0x0022, QByteArray(2, '\0'))) + QByteArray(4096, '\xFF')
            << 0 << u"文件不完整或已损坏"_s;
    }
    void xlsRefusals()
    {
        QFETCH(QString, stream);
        QFETCH(QByteArray, content);
        QFETCH(int, cut);
        QFETCH(QString, error);
        const QString p = path(u"refused.xls"_s);
        QFile::remove(p);
        QVERIFY(writeCompound(p, stream, content));
        if (cut) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Truncating after writing drops part of the stream that the compound file's headers
            // still point to.
            QVERIFY(f.resize(cut));
        }
        QString err;
        QVERIFY(!openWorkbook(p, &err));
        QVERIFY2(err.contains(error), qPrintable(err));
        // Each refusal must give its own reason and not fall back to the generic error-code
        // wording.
        QVERIFY2(!err.contains(u"错误代码"_s), qPrintable(err));
    }

    // The delivered template reads back through FreeXL with a column for every importable
    // field, titled so that the import maps each one by itself.
    void deliveredTemplate()
    {
        // The template is found through MX_APP_DIR; if that is unset, the path starts at the root
        // and the next check fails, printing the path.
        const QString p = qEnvironmentVariable("MX_APP_DIR") + u"/Excel/商品资料模板.xls"_s;
        QVERIFY2(QFile::exists(p), qPrintable(p));
        QString error;
        const TextTable t = readFirst(p, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList labels;
        for (const auto &f : mx::masterdata::goodsImportFields())
            labels << f.label;
        // The header must be exactly the field labels, in the same order.
        QCOMPARE(t.header, labels);
        QVERIFY(t.rows.isEmpty());
        // Every title must map to a column by default, so the mapping has one entry per label.
        QCOMPARE(mx::masterdata::defaultColumns(t.header).size(), qsizetype(labels.size()));
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestWorkbook)
#include "test_workbook.moc"
