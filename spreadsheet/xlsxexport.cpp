// Office Open XML workbook through libxlsxwriter, in its constant-memory mode: rows are
// streamed out in order, so a 100,000-row grid never sits in memory as cells.
#include "spreadsheet/cellvalue.h"
#include "spreadsheet/sheetwriter.h"

#include "core/data/failure.h"

#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace mx::sheet {

namespace {

constexpr int XlsxMaxRows = 1048576;
constexpr int XlsxMaxColumns = 16384;
constexpr int ProgressEvery = 500;

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Whether the worksheet inside the written workbook is whole. The library writes the sheet
// through temporary files without checking those writes, so a disk that fills up under
// it gives a workbook cut short that it reports as written; the sheet's closing tag is
// the proof it was not.
bool sheetComplete(const QByteArray &workbook)
{
    int code = 0;
    zip_t *zip = zip_open(workbook.constData(), ZIP_RDONLY, &code);
    if (!zip)
        return false;
    bool whole = false;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip, "xl/worksheets/sheet1.xml", 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        if (zip_file_t *file = zip_fopen(zip, "xl/worksheets/sheet1.xml", 0)) {
            QByteArray tail, chunk(1 << 16, Qt::Uninitialized);
            zip_uint64_t total = 0;
            zip_int64_t n = 0;
            while ((n = zip_fread(file, chunk.data(), zip_uint64_t(chunk.size()))) > 0) {
                total += zip_uint64_t(n);
                tail = QByteArray(tail + chunk.left(int(n))).right(64);
            }
            whole = n == 0 && total == st.size && tail.trimmed().endsWith("</worksheet>");
            zip_fclose(file);
        }
    }
    zip_discard(zip);
    return whole;
}

// XML 1.0 has no place for most control characters; the file would not open.
QByteArray xmlText(const QString &s)
{
    if (std::none_of(s.cbegin(), s.cend(), [](QChar ch) { return ch.unicode() < 0x20; }))
        return s.toUtf8();
    QString t = s;
    for (QChar &ch : t)
        if (ch.unicode() < 0x20 && ch != u'\t' && ch != u'\n' && ch != u'\r')
            ch = u' ';
    return t.toUtf8();
}

} // namespace

bool writeXlsx(const QString &path, const QString &sheetName, const QList<Column> &columns,
               const RowSource &rows, QString *error, const Progress &progress)
{
    const int rowCount = rows.rowCount();
    if (!checkSize(rowCount, int(columns.size()), XlsxMaxRows, XlsxMaxColumns, u"Excel (.xlsx)"_s, error))
        return false;

    // The workbook is written beside the target and renamed over it at the end, so that a
    // cancelled or failed export leaves nothing behind.
    const QFileInfo target(path);
    QTemporaryFile temp(target.absolutePath() + u"/.%1.XXXXXX.part"_s.arg(target.fileName()));
    errno = 0;
    if (!temp.open())
        return fail(error, failure::fileText(errno, path));
    temp.close();
    const QByteArray tempName = QFile::encodeName(temp.fileName());

    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(tempName.constData(), &options);
    if (!book)
        return fail(error, u"无法建立工作簿。"_s);
    auto discard = [&](const QString &text) {
        lxw_workbook_free(book);
        return fail(error, text);
    };

    const QByteArray name = safeSheetName(sheetName).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(book, name.constData());
    if (!sheet)
        return discard(u"无法建立工作表“%1”。"_s.arg(QString::fromUtf8(name)));

    lxw_format *title = workbook_add_format(book);
    format_set_bold(title);
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    QList<lxw_format *> numberFormats(columns.size(), nullptr);
    QHash<int, lxw_format *> byDecimals;
    for (int c = 0; c < columns.size(); ++c) {
        const int d = std::clamp(columns.at(c).decimals, 0, 10);
        if (!byDecimals.contains(d)) {
            lxw_format *f = workbook_add_format(book);
            const QByteArray pattern = d ? "0." + QByteArray(d, '0') : QByteArray("0");
            format_set_num_format(f, pattern.constData());
            byDecimals.insert(d, f);
        }
        numberFormats[c] = byDecimals.value(d);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), columnWidthChars(columns.at(c)), nullptr);
    }

    for (int c = 0; c < columns.size(); ++c) {
        const QString t = columns.at(c).title.left(MaxCellText);
        if (!t.isEmpty())
            worksheet_write_string(sheet, 0, lxw_col_t(c), xmlText(t).constData(), title);
    }

    for (int r = 0; r < rowCount; ++r) {
        if (progress && r % ProgressEvery == 0 && r > 0 && !progress(r))
            return discard(u"导出已取消。"_s);
        const lxw_row_t sheetRow = lxw_row_t(r + 1);
        for (int c = 0; c < columns.size(); ++c) {
            const Column &col = columns.at(c);
            const CellValue v = resolveCell(rows.cell(r, c), col.kind);
            lxw_error e = LXW_NO_ERROR;
            switch (v.type) {
            case CellValue::Empty:
                break;
            case CellValue::Text:
                e = worksheet_write_string(sheet, sheetRow, lxw_col_t(c), xmlText(v.text).constData(), nullptr);
                break;
            case CellValue::Number:
                e = worksheet_write_number(sheet, sheetRow, lxw_col_t(c), v.number,
                                           (col.kind == CellKind::Number || v.money) ? numberFormats.at(c) : nullptr);
                break;
            case CellValue::Date:
                e = worksheet_write_number(sheet, sheetRow, lxw_col_t(c), v.number, date);
                break;
            case CellValue::DateTime:
                e = worksheet_write_number(sheet, sheetRow, lxw_col_t(c), v.number, dateTime);
                break;
            }
            if (e != LXW_NO_ERROR)
                return discard(u"写入第 %1 行第 %2 列失败：%3"_s.arg(r + 1).arg(c + 1)
                                   .arg(QString::fromUtf8(lxw_strerror(e))));
        }
    }
    if (progress && !progress(rowCount))
        return discard(u"导出已取消。"_s);

    errno = 0;
    const lxw_error closed = workbook_close(book); // writes the file and frees the workbook
    if (closed != LXW_NO_ERROR) {
        const int code = errno;
        failure::logRaw(path, QString::fromUtf8(lxw_strerror(closed)));
        return fail(error, failure::fileText(code, path));
    }
    if (!sheetComplete(tempName)) {
        failure::logRaw(path, u"the worksheet in the written workbook is cut short"_s);
        return fail(error, failure::fileText(0, path));
    }
    if (std::rename(tempName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return fail(error, failure::fileText(errno, path));
    temp.setAutoRemove(false);
    // The temporary file was private to us; the export is an ordinary user file.
    QFile::setPermissions(target.absoluteFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return true;
}

} // namespace mx::sheet
