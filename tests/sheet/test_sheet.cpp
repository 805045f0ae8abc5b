// Spreadsheet export and import: files written by our .xls and .xlsx writers are read back
// through FreeXL and through LibreOffice (converted to CSV), cell by cell.
#include "core/data/money.h"
#include "spreadsheet/compoundfile.h"
#include "spreadsheet/sheetreader.h"
#include "spreadsheet/sheetwriter.h"
#include "tests/support/filesizelimit.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::Money;
using namespace mx::sheet;

namespace {

// Serves rows from memory. cell uses QList::value, so a column past the end of a short row reads
// as an invalid QVariant, an empty cell; the row index itself must be in range.
class TableSource : public RowSource {
public:
    // One inner list per row. For goodsRows, the values follow the order of goodsColumns.
    QList<QVariantList> rows;
    int rowCount() const override { return int(rows.size()); }
    QVariant cell(int row, int column) const override { return rows.at(row).value(column); }
};

// A source that makes its cells up on demand: big sheets without a big fixture.
class GeneratedSource : public RowSource {
public:
    explicit GeneratedSource(int rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows; }
    // Column 0 is a five-digit, zero-padded row label (row 42 gives 行00042). Column 1 is
    // 2020-01-01 plus row % 3000 days. Every other column is money of row * 1000 + column units,
    // so each cell differs.
    QVariant cell(int row, int column) const override
    {
        switch (column) {
        case 0:
            return u"行%1"_s.arg(row, 5, 10, QLatin1Char('0'));
        case 1:
            return QDate(2020, 1, 1).addDays(row % 3000);
        default:
            return Money::fromUnits(qint64(row) * 1000 + column).toVariant();
        }
    }

private:
    int m_rows;
};

// The values in goodsRows are matched to these columns by position. The third field is the decimal
// count that shown() formats with.
const QList<Column> &goodsColumns()
{
    // A function-local static, built once, so every call returns the same list.
    static const QList<Column> columns = {
        {u"商品编码"_s, CellKind::Text, 0, 10},
        {u"商品名称"_s, CellKind::Text, 0, 24},
        {u"金额"_s, CellKind::Number, 2, 14},
        {u"数量"_s, CellKind::Number, 0, 8},
        {u"单价"_s, CellKind::Number, 3, 10},
        {u"日期"_s, CellKind::Date, 0, 12},
        {u"制单时间"_s, CellKind::DateTime, 0, 20},
        {u"备注"_s, CellKind::Text, 0, 30},
    };
    return columns;
}

QString longText(int row)
{
    // Longer than a BIFF record, so the string table runs on into CONTINUE records and
    // splits this text in the middle.
    QString s;
    // The loop appends whole pieces until the length reaches 3000 + row % 7, so rows end at
    // different points within a record.
    while (s.size() < 3000 + row % 7)
        s += u"仓库管理 Stock-%1，"_s.arg(row);
    return s;
}

// 1,000 goods rows: Chinese text, money with four decimals, negative counts, dates, times
// and empty cells in every column but the first.
TableSource goodsRows(int count)
{
    TableSource t;
    for (int r = 0; r < count; ++r) {
        // The amounts spread over ±100000000 units with both signs. For example, r = 1 gives
        // 7654321 - 100000000 = -92345679. qint64 is needed because r * 7654321 passes the int
        // range at r = 281.
        qint64 units = (qint64(r) * 7654321) % 200000000 - 100000000;
        if (qAbs(units) % 100 == 50) // no ties at two decimals: LibreOffice and we may round them apart
            ++units;
        const QDate day = QDate(2024, 1, 1).addDays(r);
        QVariantList row;
        // Row 3 holds the text "00123", whose leading zeros survive only if it stays text.
        row << (r == 3 ? u"00123"_s : u"SP%1"_s.arg(r, 5, 10, QLatin1Char('0')));
        row << (r % 50 == 7 ? QVariant() : QVariant(u"商品%1号，红色“特价”"_s.arg(r)));
        row << (r % 13 == 5 ? QVariant() : Money::fromUnits(units).toVariant());
        // The count is negative for rows below 500. It is empty for every multiple of 7, row 0
        // included.
        row << (r % 7 == 0 ? QVariant() : QVariant(r - 500));
        // Steps of 0.125 are exact in binary, so the three-decimal column shows them exactly, for
        // example -9.875 for row 1.
        row << QVariant(r * 0.125 - 10);
        row << (r % 11 == 0 ? QVariant() : QVariant(day));
        row << (r % 17 == 0 ? QVariant() : QVariant(QDateTime(day, QTime(r % 24, r % 60, (r * 7) % 60))));
        QVariant note;
        // Notes come in four kinds. Rows 1, 98, 195 and on get a long text, and row 500 the
        // 9000-character text. Other rows that are not multiples of 10 get a short note: the same
        // one for multiples of 3, otherwise one of 40. Multiples of 10 stay empty.
        if (r % 97 == 1)
            note = longText(r);
        else if (r == 500)
            note = QString(QString(9000, u'x') + u"café"_s); // one-byte characters across a record end
        else if (r % 10 != 0)
            note = r % 3 ? u"备注%1"_s.arg(r % 40) : u"同一备注"_s;
        row << note;
        t.rows << row;
    }
    return t;
}

// What a cell of goodsRows reads back as through FreeXL.
QVariant readBack(const QVariant &v)
{
    // The type check in compareWithFreeXl is strict, so money and int cells must become the double
    // the reader returns. Dates, texts and nulls stay as they are.
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toDouble();
    if (v.typeId() == QMetaType::Int)
        return double(v.toInt());
    return v;
}

// What LibreOffice shows in the CSV for a cell of the given column.
QString shown(const QVariant &v, const Column &c)
{
    // A null cell is an empty CSV field.
    if (v.isNull())
        return {};
    // Money is formatted at the column's decimal count, two for the 金额 column.
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString(c.decimals);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Double:
        // An int or double is formatted at the column's decimal count: count -499 at 0 decimals,
        // price -9.875 at 3.
        return QString::number(v.toDouble(), 'f', c.decimals);
    case QMetaType::QDate:
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
    default:
        return v.toString();
    }
}

// Parses CSV. A quote turns quoting on or off, and a doubled quote inside quotes gives one quote
// character. CR, LF or CR LF ends a row, and a last row without a line end is still kept.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (ch == u'"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == u'"') {
            quoted = any = true;
        } else if (ch == u',') {
            row << field;
            field.clear();
        } else if (ch == u'\n' || ch == u'\r') {
            // CR LF counts as one line end, so Windows line ends give no empty rows.
            if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += ch;
            any = true;
        }
    }
    // Keeps a last row that has no line end after it.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

// Converts a workbook to UTF-8 CSV with LibreOffice; an empty result means soffice is missing.
bool convertToCsv(const QString &file, const QString &outDir, QList<QStringList> *rows, QString *why)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    // The reason contains "not installed", which callers match to skip rather than fail.
    if (soffice.isEmpty()) {
        *why = u"soffice not installed"_s;
        return false;
    }
    // A fresh temporary profile, passed as UserInstallation, so each conversion starts from an
    // empty profile that is removed when the function returns.
    QTemporaryDir profile;
    QProcess p;
    p.start(soffice, {u"--headless"_s, u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile.path()).toString(),
                      u"--convert-to"_s, u"csv:Text - txt - csv (StarCalc):44,34,76"_s, u"--outdir"_s, outDir, file});
    // Allows four minutes; a nonzero exit code reports LibreOffice's stderr.
    if (!p.waitForFinished(240000) || p.exitCode() != 0) {
        *why = u"soffice failed: "_s + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    // LibreOffice names the CSV after the input's complete base name, so 导出.xlsx becomes 导出.csv in
    // outDir.
    QFile csv(outDir + u'/' + QFileInfo(file).completeBaseName() + u".csv"_s);
    if (!csv.open(QIODevice::ReadOnly)) {
        *why = u"no CSV written: "_s + QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return false;
    }
    *rows = parseCsv(QString::fromUtf8(csv.readAll()));
    return true;
}

// Reads a workbook written from goodsRows through FreeXL and compares every cell.
void compareWithFreeXl(const QString &path, const TableSource &source)
{
    QString error;
    QList<Sheet> sheets;
    QVERIFY2(readXls(path, &sheets, &error), qPrintable(error));
    QCOMPARE(sheets.size(), 1);
    const Sheet &sheet = sheets.first();
    QCOMPARE(sheet.name, u"商品资料"_s);
    QStringList titles;
    for (const Column &c : goodsColumns())
        titles << c.title;
    QCOMPARE(sheet.header, titles);
    const int rows = source.rowCount();
    // The header is held apart from the rows, so the row count equals the source's row count.
    QCOMPARE(sheet.rows.size(), rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < goodsColumns().size(); ++c) {
            const QVariant expected = readBack(source.rows.at(r).at(c));
            const QVariant actual = sheet.rows.at(r).value(c);
            // QVariant equality can match numbers across types, so the type is compared as well; a
            // date or int that came back as some other type fails here.
            if (actual != expected || actual.typeId() != expected.typeId())
                QFAIL(qPrintable(u"row %1 column %2: %3 instead of %4"_s.arg(r).arg(c).arg(
                    actual.toString().left(60), expected.toString().left(60))));
        }
    }
}

// Follows a compound file's header, DIFAT chain, FAT and directory to the bytes of its
// one stream, checking every link on the way.
QByteArray streamOfCompoundFile(const QByteArray &file, QString *streamName)
{
    // u32 reads a little-endian 32-bit value at a byte offset. Sector s starts after the 512-byte
    // header: sector 0 at 512, sector 3 at 2048.
    auto u32 = [&](qint64 at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    auto sector = [&](quint32 s) { return 512 + qint64(s) * 512; };
    // Needs whole 512-byte sectors and the first four bytes of the compound file signature.
    if (file.size() < 512 || file.size() % 512 != 0 || u32(0) != 0xE011CFD0u)
        return {};
    // Header offset 44 holds the number of FAT sectors. Offsets 76 onward hold the first 109 of
    // their sector numbers.
    const quint32 fatCount = u32(44);
    QList<quint32> fatSectors;
    for (int i = 0; i < 109 && fatSectors.size() < qsizetype(fatCount); ++i)
        fatSectors << u32(76 + 4 * i);
    quint32 difat = u32(68);
    // Offset 72 counts the DIFAT sectors. Each holds 127 more FAT sector numbers, and in its last
    // four bytes the next DIFAT sector, starting from offset 68.
    for (quint32 d = 0; d < u32(72); ++d) {
        for (int i = 0; i < 127 && fatSectors.size() < qsizetype(fatCount); ++i)
            fatSectors << u32(sector(difat) + 4 * i);
        difat = u32(sector(difat) + 4 * 127);
    }
    // After the counted DIFAT sectors, the chain must end in ENDOFCHAIN; with no DIFAT sectors,
    // offset 68 must hold it.
    if (difat != 0xFFFFFFFEu)
        return {};
    QList<quint32> fat;
    // Each FAT sector holds 128 entries, and fat[s] is the sector that follows s.
    for (quint32 f : fatSectors)
        for (int i = 0; i < 128; ++i)
            fat << u32(sector(f) + 4 * i);
    // Follows a chain until ENDOFCHAIN. A sector beyond the FAT or the file, or output grown
    // larger than the file (a loop), gives an empty result, as does a chain shorter than size.
    auto chain = [&](quint32 start, qint64 size) {
        QByteArray out;
        for (quint32 s = start; s != 0xFFFFFFFEu; s = fat.value(s, 0xFFFFFFFEu)) {
            if (s >= quint32(fat.size()) || sector(s) + 512 > file.size() || out.size() > file.size())
                return QByteArray();
            out.append(file.constData() + sector(s), 512);
        }
        return out.size() >= size ? out.left(size) : QByteArray();
    };
    // Reads only the first directory sector, enough for the root entry and the one stream entry,
    // each 128 bytes long.
    const QByteArray dir = chain(u32(48), 512);
    // Byte 66 of an entry is its object type: the root storage must come first and a stream
    // second.
    if (dir.size() < 256 || dir.at(66) != 5 || dir.at(128 + 66) != 2)
        return {};
    *streamName = QString::fromUtf16(reinterpret_cast<const char16_t *>(dir.constData() + 128),
                                     qFromLittleEndian<quint16>(dir.constData() + 128 + 64) / 2 - 1);
    // The stream is followed through the FAT alone, with no mini stream. The smallest size tested,
    // 4096, is the size from which streams leave the mini stream.
    return chain(qFromLittleEndian<quint32>(dir.constData() + 128 + 116),
                 qFromLittleEndian<quint32>(dir.constData() + 128 + 120));
}

using Writer = bool (*)(const QString &, const QString &, const QList<Column> &, const RowSource &, QString *,
                        const Progress &);

} // namespace

// Lets a writer's function pointer be a column in a QTest data table.
Q_DECLARE_METATYPE(Writer)

class TestSheet : public QObject {
    Q_OBJECT
private slots:
    void xlsReadsBackThroughFreeXl_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("title only") << 0;
        QTest::newRow("small file, padded workbook stream") << 3;
        QTest::newRow("1000 rows") << 1000;
    }
    void xlsReadsBackThroughFreeXl()
    {
        QFETCH(int, rows);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"商品.xls"_s);
        const TableSource source = goodsRows(rows);
        QString error;
        // writeXls is called without its last two parameters here, which take their defaults.
        QVERIFY2(writeXls(path, u"商品资料"_s, goodsColumns(), source, &error), qPrintable(error));

        compareWithFreeXl(path, source);
    }

    void libreOfficeShowsTheCells_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<QString>("suffix");
        // Both writers share the Writer signature, so one test body runs each of them.
        QTest::newRow("xls") << Writer(&writeXls) << u".xls"_s;
        QTest::newRow("xlsx") << Writer(&writeXlsx) << u".xlsx"_s;
    }
    void libreOfficeShowsTheCells()
    {
        QFETCH(Writer, writer);
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"导出"_s + suffix);
        const TableSource source = goodsRows(1000);
        QString error;
        // An empty Progress, so the export is never cancelled.
        QVERIFY2(writer(path, u"商品资料"_s, goodsColumns(), source, &error, {}), qPrintable(error));

        QList<QStringList> csv;
        QString why;
        if (!convertToCsv(path, dir.path(), &csv, &why)) {
            // Skips only when soffice is missing and MX_TEST_REQUIRE_PG is unset; any other
            // failure fails the test.
            if (why.contains(u"not installed"_s) && qEnvironmentVariableIsEmpty("MX_TEST_REQUIRE_PG"))
                QSKIP(qPrintable(why));
            QFAIL(qPrintable(why));
        }
        // The header plus 1000 data rows.
        QCOMPARE(csv.size(), 1001);
        QStringList titles;
        for (const Column &c : goodsColumns())
            titles << c.title;
        QCOMPARE(csv.first(), titles);
        for (int r = 0; r < 1000; ++r) {
            QStringList expected;
            for (int c = 0; c < goodsColumns().size(); ++c)
                expected << shown(source.rows.at(r).at(c), goodsColumns().at(c));
            QStringList actual = csv.at(r + 1);
            while (actual.size() < expected.size()) // LibreOffice leaves out trailing empty fields
                actual << QString();
            if (actual != expected)
                QFAIL(qPrintable(u"row %1: %2\ninstead of %3"_s.arg(r).arg(actual.join(u'|').left(300),
                                                                           expected.join(u'|').left(300))));
        }
    }

    // Workbooks that users bring come from other programs, with their own cell records
    // (RK numbers, blanks, run-length cells). LibreOffice's Excel 97 export stands in for them.
    void readerTakesWorkbooksOfOtherPrograms()
    {
        // Writes .xlsx, has LibreOffice convert it to .xls, and reads that .xls with the same
        // expectations as for our own writer, so the reader must handle LibreOffice's cell
        // records.
        QTemporaryDir dir;
        const QString xlsx = dir.filePath(u"商品.xlsx"_s);
        const TableSource source = goodsRows(1000);
        QString error;
        QVERIFY2(writeXlsx(xlsx, u"商品资料"_s, goodsColumns(), source, &error), qPrintable(error));
        const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
        if (soffice.isEmpty()) {
            if (qEnvironmentVariableIsEmpty("MX_TEST_REQUIRE_PG"))
                QSKIP("soffice not installed");
            QFAIL("soffice not installed");
        }
        QTemporaryDir profile;
        const QString outDir = dir.filePath(u"lo"_s);
        QProcess p;
        p.start(soffice, {u"--headless"_s, u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile.path()).toString(),
                          u"--convert-to"_s, u"xls"_s, u"--outdir"_s, outDir, xlsx});
        QVERIFY(p.waitForFinished(240000));
        QVERIFY2(QFile::exists(outDir + u"/商品.xls"_s), p.readAllStandardError().constData());
        compareWithFreeXl(outDir + u"/商品.xls"_s, source);
    }

    // The largest sheet an .xls holds is bigger than one FAT sector table can address, so
    // the compound file needs DIFAT sectors.
    void fullXlsSheetRoundTrips()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"full.xls"_s);
        const QList<Column> columns = {{u"编码"_s}, {u"日期"_s, CellKind::Date}, {u"A"_s, CellKind::Number},
                                       {u"B"_s, CellKind::Number}, {u"C"_s, CellKind::Number},
                                       {u"D"_s, CellKind::Number}, {u"E"_s, CellKind::Number},
                                       {u"F"_s, CellKind::Number}};
        // 65535 data rows plus the header fill the sheet, as the CSV count of XlsMaxRows rows
        // shows below.
        const GeneratedSource source(XlsMaxRows - 1);
        QString error;
        QVERIFY2(writeXls(path, u"全部"_s, columns, source, &error), qPrintable(error));
        // 109 * 128 * 512 bytes is the most that the header's 109 FAT sector places can map.
        QVERIFY2(QFileInfo(path).size() > 109LL * 128 * 512, "the file should need DIFAT sectors");

        QList<Sheet> sheets;
        QVERIFY2(readXls(path, &sheets, &error), qPrintable(error));
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.first().rows.size(), XlsMaxRows - 1);
        // Sample rows at both sides of powers of two and at the last row.
        for (int r : {0, 1, 31, 32, 4095, 32767, 65533, 65534}) {
            const QVariantList &row = sheets.first().rows.at(r);
            QCOMPARE(row.value(0), source.cell(r, 0));
            QCOMPARE(row.value(1), source.cell(r, 1));
            QCOMPARE(row.value(7), QVariant(source.cell(r, 7).value<Money>().toDouble()));
        }

        QList<QStringList> csv;
        QString why;
        if (!convertToCsv(path, dir.path(), &csv, &why)) {
            if (why.contains(u"not installed"_s) && qEnvironmentVariableIsEmpty("MX_TEST_REQUIRE_PG"))
                QSKIP(qPrintable(why));
            QFAIL(qPrintable(why));
        }
        QCOMPARE(csv.size(), XlsMaxRows);
        QCOMPARE(csv.last().value(0), u"行65534"_s);
        // Row 65534, column 2 holds 65534002 units, which LibreOffice shows as 6553.40.
        QCOMPARE(csv.last().value(2), u"6553.40"_s);
    }

    // Streams of every size class: one FAT sector, the header's 109 FAT places full, one and
    // several DIFAT sectors.
    void compoundFileChains_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("4 KiB") << 4096;
        // One FAT sector maps 128 sectors; this stream stays 3 sectors under that.
        QTest::newRow("one FAT sector") << 128 * 512 - 3 * 512;
        QTest::newRow("109 FAT sectors") << 109 * 128 * 512 - 2 * 512 - 111 * 512;
        // 12 MiB + 5 is 24577 sectors. They need 193 FAT sectors, 84 more than the header's 109,
        // which fit in one DIFAT sector of 127. The 5 extra bytes leave the last sector partly
        // used.
        QTest::newRow("one DIFAT sector") << 12 * 1024 * 1024 + 5;
        QTest::newRow("three DIFAT sectors") << 40 * 1024 * 1024 + 333;
    }
    void compoundFileChains()
    {
        QFETCH(int, size);
        QByteArray stream(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            stream[i] = char((i * 2654435761u) >> 13);
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        QString error;
        // The stream size is given up front, and the callback writes the whole stream; it returns
        // false if out took fewer bytes.
        QVERIFY2(writeCompoundFile(&file, u"Workbook"_s, size, [&](QIODevice *out) {
            return out->write(stream) == stream.size();
        }, &error), qPrintable(error));
        QString name;
        // The file is read back by the independent parser above, not by the writer's own code.
        const QByteArray back = streamOfCompoundFile(file.data(), &name);
        QCOMPARE(name, u"Workbook"_s);
        QCOMPARE(back.size(), stream.size());
        QVERIFY(back == stream);
    }

    void xlsRefusesTooManyRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"too-many.xls"_s);
        QString error;
        // XlsMaxRows data rows plus the header are one row too many. The error names both numbers
        // and no file is created.
        QVERIFY(!writeXls(path, u"S"_s, {{u"编码"_s}}, GeneratedSource(XlsMaxRows), &error));
        QVERIFY2(error.contains(u"65535"_s) && error.contains(u"65536"_s), qPrintable(error));
        QVERIFY(!QFile::exists(path));
    }

    void cancellingLeavesNoFile_data() { libreOfficeShowsTheCells_data(); }
    void cancellingLeavesNoFile()
    {
        QFETCH(Writer, writer);
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"cancelled"_s + suffix);
        int calls = 0;
        QString error;
        // The callback receives the rows done, and returning false cancels; here the export stops
        // once 2000 rows are done.
        const bool ok = writer(path, u"S"_s, goodsColumns(), GeneratedSource(5000), &error, [&](int done) {
            ++calls;
            return done < 2000;
        });
        QVERIFY(!ok);
        QVERIFY(calls >= 2);
        QVERIFY(!error.isEmpty());
        // Hidden files are listed as well, so no temporary file may remain either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void unwritablePathGivesAnError_data()
    {
        libreOfficeShowsTheCells_data();
    }
    void unwritablePathGivesAnError()
    {
        QFETCH(Writer, writer);
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        // A path under missing folders, and the temporary directory itself as the path; both must
        // fail with a message.
        for (const QString &path : {dir.filePath(u"missing/sub/x"_s + suffix), dir.path()}) {
            QString error;
            QVERIFY(!writer(path, u"S"_s, goodsColumns(), goodsRows(10), &error, {}));
            QVERIFY2(!error.isEmpty(), qPrintable(path));
        }
        // The failed write must not have removed or replaced the directory.
        QVERIFY(QFileInfo(dir.path()).isDir());
    }

    // The disk fills up during the export: the user reads why, in Chinese, and no partial
    // workbook is left; a missing folder is named as such.
    void fullDiskIsToldByCause_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("xls") << Writer(&writeXls) << u".xls"_s;
        QTest::newRow("xlsx") << Writer(&writeXlsx) << u".xlsx"_s;
    }
    void fullDiskIsToldByCause()
    {
        QFETCH(Writer, writer);
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"full"_s + suffix);
        QString error;
        {
            // The limit holds only inside this block, so the later writes below run without it.
            mx::test::FileSizeLimit limit(16 * 1024);
            QVERIFY(!writer(path, u"S"_s, goodsColumns(), GeneratedSource(20000), &error, {}));
        }
        // (.xlsx: the library's own temporary files give no errno; the failure is found by
        // checking the workbook and told plainly.)
        QVERIFY2(error.startsWith(u"文件超过了系统允许的大小：无法写入"_s) || error.startsWith(u"磁盘空间不足："_s)
                     || (suffix == u".xlsx"_s && error == u"无法写入文件“"_s + path + u"”。"_s),
                 qPrintable(error));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // A missing folder gives its own message, naming the folder rather than the file.
        QVERIFY(!writer(dir.filePath(u"无此文件夹/x"_s + suffix), u"S"_s, goodsColumns(), goodsRows(10), &error, {}));
        QCOMPARE(error, u"找不到文件夹“"_s + dir.filePath(u"无此文件夹"_s) + u"”：请确认它存在后重试。"_s);
        // The same export succeeds once the limit is lifted, so the earlier failure came from the
        // limit.
        QVERIFY2(writer(path, u"S"_s, goodsColumns(), GeneratedSource(20000), &error, {}), qPrintable(error));
    }

    void readerNamesSheetsAndColumns()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"import.xls"_s);
        TableSource source;
        // The third row holds only spaces in a text cell and the fourth row nothing; both count as
        // empty.
        source.rows << QVariantList{u"A01"_s, QVariant(), 1.5} << QVariantList{u"A02"_s, u"x"_s, QVariant()}
                    << QVariantList{QVariant(), u"  "_s, QVariant()} << QVariantList{};
        QString error;
        const QList<Column> columns = {{u"编码"_s}, {QString()}, {u"价格"_s, CellKind::Number}};
        QVERIFY2(writeXls(path, u"库存/报表[1]"_s, columns, source, &error), qPrintable(error));
        QList<Sheet> sheets;
        QVERIFY2(readXls(path, &sheets, &error), qPrintable(error));
        // The slash and square brackets in the sheet name are read back as underscores.
        QCOMPARE(sheets.first().name, u"库存_报表_1_"_s);
        // An empty title reads as F followed by its 1-based column number.
        QCOMPARE(sheets.first().header, (QStringList{u"编码"_s, u"F2"_s, u"价格"_s}));
        // The trailing empty rows are no records.
        QCOMPARE(sheets.first().rows.size(), 2);
        // The null cell stays null, and the price comes back as the double 1.5.
        QCOMPARE(sheets.first().rows.at(0), (QVariantList{u"A01"_s, QVariant(), 1.5}));
    }

    void readerRefusesOtherFiles()
    {
        QTemporaryDir dir;
        const QString text = dir.filePath(u"not-a-workbook.xls"_s);
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("编码,名称\n1,2\n");
        f.close();
        const QString xlsx = dir.filePath(u"book.xlsx"_s);
        QString error;
        QVERIFY(writeXlsx(xlsx, u"S"_s, goodsColumns(), goodsRows(2), &error));
        // A text file named .xls, a real .xlsx and a missing file are each refused with a message,
        // and the sheet list stays empty.
        for (const QString &path : {text, xlsx, dir.filePath(u"missing.xls"_s)}) {
            QList<Sheet> sheets;
            error.clear();
            QVERIFY(!readXls(path, &sheets, &error));
            QVERIFY2(!error.isEmpty(), qPrintable(path));
            QVERIFY(sheets.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestSheet)
#include "test_sheet.moc"
