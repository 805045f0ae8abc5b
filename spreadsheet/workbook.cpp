/*
 * Shared pieces of workbook reading. openWorkbook picks a reader by the file's first bytes, or
 * else by its suffix. finishTable turns the rows any reader collected into the header and records
 * of a TextTable. numberText gives the written form of number cells, and columnLetters and
 * tooWideText build the refusal for content beyond MaxImportColumns.
 */
#include "spreadsheet/workbook.h"

#include "spreadsheet/workbookkinds.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace mx::sheet {

QString columnLetters(int column)
{
    QString s;
    // Bijective base 26: column 27 starts with c = 28, giving 'B' from (28 - 1) % 26 = 1 and then
    // c = 1, which gives 'A', so "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

QString tooWideText(const QString &sheet, int rowNumber, int column)
{
    return u"工作表“%1”第 %2 行第 %3 列（%4 列）有内容，超出了导入能读取的 %5 列，请删除多余的列后再导入。"_s.arg(sheet)
        .arg(rowNumber)
        .arg(column + 1)
        .arg(columnLetters(column))
        .arg(MaxImportColumns);
}

std::unique_ptr<WorkbookReader> openWorkbook(const QString &path, QString *error, const QString &encoding)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        fail(error, u"文件“%1”不存在或无法打开。"_s.arg(path));
        return {};
    }
    const QByteArray magic = f.read(8);
    f.close();
    // The content signatures are checked first, so a workbook is read as one whatever its suffix;
    // a file shorter than eight bytes matches neither and falls through to the suffix test.
    if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return openXlsWorkbook(path, error);
    if (magic.startsWith("PK\x03\x04"))
        return openXlsxWorkbook(path, error);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv"_s || suffix == u"txt"_s)
        return openCsvWorkbook(path, encoding, error);
    fail(error, u"不支持的文件格式，请选择 Excel 工作簿（.xls、.xlsx）或 CSV 文件。"_s);
    return {};
}

QString numberText(double value)
{
    if (!std::isfinite(value))
        return {};
    // Below 1e15 an integral double converts to qint64 exactly, so 6901234567890.0 gives
    // "6901234567890"; larger or fractional values use 15 significant digits, e.g. 1e20 gives
    // "1e+20".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

bool finishTable(const QString &name, QList<TextRow> rows, TextTable *table, QString *error)
{
    table->name = name;
    table->header.clear();
    table->rows.clear();
    // Trimmed cells; a row keeps only its cells up to the last that holds anything, so the
    // rows take the memory of their content however far right the widest row reaches.
    qsizetype width = 0;
    for (TextRow &row : rows) {
        for (QString &c : row.cells)
            c = c.trimmed();
        for (auto it = row.shown.begin(); it != row.shown.end(); ++it)
            it.value() = it.value().trimmed();
        while (!row.cells.isEmpty() && row.cells.constLast().isEmpty())
            row.cells.removeLast();
        qsizetype w = row.cells.size();
        // A fault's column counts toward the row's width even where the row has no text there.
        for (auto it = row.faults.cbegin(); it != row.faults.cend(); ++it)
            w = std::max<qsizetype>(w, it.key() + 1);
        if (w > MaxImportColumns) {
            // The first nonempty cell at or past the limit is named; when only a fault reaches
            // that far, the scan stops at the larger of the limit and the row's cell count.
            int col = MaxImportColumns;
            while (col < row.cells.size() && row.cells.at(col).isEmpty())
                ++col;
            return fail(error, tooWideText(name, row.number, col));
        }
        width = std::max(width, w);
        // Spare capacity is released only when more than half is unused, so rows that shrank a
        // little are not reallocated.
        if (row.cells.size() < row.cells.capacity() / 2)
            row.cells.squeeze();
    }
    const auto blank = [](const TextRow &row) { return row.cells.isEmpty() && row.faults.isEmpty(); };
    qsizetype first = 0;
    while (first < rows.size() && blank(rows.at(first)))
        ++first;
    if (first == rows.size())
        return true; // an empty sheet: no header, no rows

    QStringList header = rows.at(first).cells;
    while (header.size() < width)
        header << QString();
    QSet<QString> seen;
    for (qsizetype c = 0; c < header.size(); ++c) {
        // A header cell's shown text, such as a formatted date, replaces its written value.
        if (const QString shown = rows.at(first).shown.value(int(c)); !shown.isEmpty())
            header[c] = shown;
        if (header.at(c).isEmpty())
            header[c] = u"F%1"_s.arg(c + 1);
        // Names compare exactly after trimming, so a generated name such as F2 also clashes with a
        // title written as F2.
        if (seen.contains(header.at(c)))
            return fail(error, u"工作表“%1”中的列名“%2”重复，请修改列名后再打开。"_s.arg(name, header.at(c)));
        seen.insert(header.at(c));
    }
    table->header = header;
    // first is below rows.size() here, so the reserved count is never negative.
    table->rows.reserve(rows.size() - first - 1);
    for (qsizetype r = first + 1; r < rows.size(); ++r) {
        if (!blank(rows.at(r)))
            table->rows.append(std::move(rows[r]));
    }
    return true;
}

} // namespace mx::sheet
