// Times the export of a large grid: 100,000 rows x 10 columns to .xlsx and the largest
// .xls sheet (65,535 rows x 10 columns), then reads the .xls back through FreeXL (with and
// without a date column). The bare
// libxlsxwriter run writes the same cells from prepared values, which shows what the row
// source and the cell conversion cost on top of the library itself.
//   bench_sheet_export [--keep DIR]
#include "core/data/money.h"
#include "core/data/processsetup.h"
#include "spreadsheet/sheetreader.h"
#include "spreadsheet/sheetwriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <xlsxwriter.h>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace mx::sheet;

namespace {

// Computes every cell from its row and column alone and stores nothing, so the writers, the bare
// run and the timing loop all see the same values without holding the grid in memory.
class GridSource : public RowSource {
public:
    explicit GridSource(int rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows; }
    QVariant cell(int row, int column) const override
    {
        switch (column) {
        case 0:
            // Zero-padded to six digits, e.g. row 42 gives SP000042.
            return u"SP%1"_s.arg(row, 6, 10, QLatin1Char('0'));
        case 1:
            return u"商品名称%1 规格%2"_s.arg(row).arg(row % 37);
        case 2:
            return u"仓库%1"_s.arg(row % 12);
        case 3:
            return QDate(2024, 1, 1).addDays(row % 700);
        case 4:
            // Every ninth row (0, 9, 18, …) has an empty quantity; the others run from -300 to
            // 699, e.g. row 1 gives -299.
            return row % 9 == 0 ? QVariant() : QVariant(row % 1000 - 300);
        default:
            // Columns 5 to 9 differ by 7 units per column, e.g. row 10, column 5 gives 123,450 +
            // 35 = 123,485 units.
            return mx::Money::fromUnits(qint64(row) * 12345 + column * 7).toVariant();
        }
    }

private:
    int m_rows;
};

// The order has to match GridSource's column numbers: index 3 is the date and index 4 the
// quantity, which WithoutDates relies on.
const QList<Column> columns = {
    {u"商品编码"_s, CellKind::Text, 0, 10}, {u"商品名称"_s, CellKind::Text, 0, 24},
    {u"仓库"_s, CellKind::Text, 0, 10},     {u"日期"_s, CellKind::Date, 0, 12},
    {u"数量"_s, CellKind::Number, 0, 8},    {u"单价"_s, CellKind::Number, 4, 12},
    {u"金额"_s, CellKind::Number, 2, 12},   {u"成本"_s, CellKind::Number, 2, 12},
    {u"税额"_s, CellKind::Number, 2, 12},   {u"合计"_s, CellKind::Number, 2, 12},
};

// Sizes are in units of 1,048,576 bytes; an empty path prints 0.0 for steps that write no file.
void report(const char *what, qint64 ms, const QString &file)
{
    std::printf("%-44s %7lld ms  %8.1f MB\n", what, static_cast<long long>(ms),
                file.isEmpty() ? 0.0 : QFileInfo(file).size() / 1048576.0);
    std::fflush(stdout);
}

// The same cells through libxlsxwriter alone, values prepared beforehand.
qint64 bareXlsx(const QString &path, const GridSource &src)
{
    // text holds columns 0 to 2; num[0] is the date and num[1..6] are columns 4 to 9.
    struct Row { QByteArray text[3]; double num[7]; };
    QList<Row> rows(src.rowCount());
    for (int r = 0; r < src.rowCount(); ++r) {
        for (int c = 0; c < 3; ++c)
            rows[r].text[c] = src.cell(r, c).toString().toUtf8();
        // Converts to a spreadsheet date serial, counted in days from 1899-12-30, e.g. 2024-01-01
        // gives 45,292.
        rows[r].num[0] = double(src.cell(r, 3).toDate().toJulianDay() - QDate(1899, 12, 30).toJulianDay());
        for (int c = 4; c < 10; ++c)
            rows[r].num[c - 3] = src.cell(r, c).value<mx::Money>().toDouble();
    }
    // The timer starts only after the values are prepared, so the figure is the library's writing
    // time alone.
    QElapsedTimer t;
    t.start();
    lxw_workbook_options options = {};
    // In libxlsxwriter's constant-memory mode each row goes to a temporary file as soon as it is
    // done, which needs rows written in ascending order, as the loop does.
    options.constant_memory = LXW_TRUE;
    const QByteArray name = path.toUtf8();
    lxw_workbook *book = workbook_new_opt(name.constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Bench");
    lxw_format *num = workbook_add_format(book);
    format_set_num_format(num, "0.00");
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 3; ++c)
            worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), rows[r].text[c].constData(), nullptr);
        for (int c = 0; c < 7; ++c)
            worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c + 3), rows[r].num[c], num);
    }
    // Closing writes the package to disk, so that cost counts towards the time.
    workbook_close(book);
    return t.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    mx::setUpProcess(); // as the programs do
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    QString dir = temp.path();
    const QStringList args = app.arguments();
    // With --keep the files go into DIR and stay there; otherwise they vanish with the temporary
    // folder.
    if (const qsizetype k = args.indexOf(u"--keep"_s); k >= 0 && k + 1 < args.size())
        dir = args.at(k + 1);

    QString error;
    QElapsedTimer t;

    const GridSource big(100000);
    const QString xlsx = dir + u"/bench-100000.xlsx"_s;
    t.start();
    if (!writeXlsx(xlsx, u"Bench"_s, columns, big, &error)) {
        std::fprintf(stderr, "xlsx: %s\n", qPrintable(error));
        return 1;
    }
    report("writeXlsx 100,000 rows x 10 columns", t.elapsed(), xlsx);
    const QString bare = dir + u"/bench-bare.xlsx"_s;
    report("bare libxlsxwriter, same cells (prepared)", bareXlsx(bare, big), bare);

    const GridSource full(XlsMaxRows - 1);
    const QString xls = dir + u"/bench-65535.xls"_s;
    t.start();
    if (!writeXls(xls, u"Bench"_s, columns, full, &error)) {
        std::fprintf(stderr, "xls: %s\n", qPrintable(error));
        return 1;
    }
    report("writeXls 65,535 rows x 10 columns", t.elapsed(), xls);

    // Asks for every cell of the 65,535-row grid and throws it away, timing only what the row
    // source adds to writeXls.
    t.start();
    for (int r = 0; r < full.rowCount(); ++r)
        for (int c = 0; c < columns.size(); ++c)
            full.cell(r, c);
    report("  of which the row source alone", t.elapsed(), QString());

    QList<Sheet> sheets;
    t.start();
    if (!readXls(xls, &sheets, &error)) {
        std::fprintf(stderr, "read: %s\n", qPrintable(error));
        return 1;
    }
    report("readXls (FreeXL) of that file", t.elapsed(), QString());
    // value(0) gives an empty Sheet if nothing was read, so a read with no sheets fails this
    // check.
    const bool ok = sheets.value(0).rows.size() == full.rowCount();

    // FreeXL turns each date cell into text by counting days from 1900 one by one while it
    // opens the file; the same sheet without its date column shows what that costs.
    QList<Column> noDates = columns;
    // Drops the date column so the headers line up with WithoutDates.
    noDates.removeAt(3);
    class WithoutDates : public RowSource {
    public:
        explicit WithoutDates(const RowSource &s) : m_s(s) {}
        int rowCount() const override { return m_s.rowCount(); }
        // Columns 0 to 2 map straight through; later ones skip source column 3, e.g. column 3
        // reads the quantity from column 4.
        QVariant cell(int row, int column) const override { return m_s.cell(row, column < 3 ? column : column + 1); }

    private:
        // Only a reference is kept, so full has to outlive this object, which it does within main.
        const RowSource &m_s;
    } withoutDates(full);
    const QString xls2 = dir + u"/bench-65535-nodates.xls"_s;
    if (!writeXls(xls2, u"Bench"_s, noDates, withoutDates, &error)) {
        std::fprintf(stderr, "xls: %s\n", qPrintable(error));
        return 1;
    }
    t.start();
    if (!readXls(xls2, &sheets, &error)) {
        std::fprintf(stderr, "read: %s\n", qPrintable(error));
        return 1;
    }
    report("readXls of the same without the date column", t.elapsed(), xls2);
    // The exit code is 0 only if both reads gave back as many rows as the source has.
    return ok && sheets.value(0).rows.size() == full.rowCount() ? 0 : 1;
}
