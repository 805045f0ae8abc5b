/*
 * Reads every worksheet of a .xls workbook with FreeXL in a forked child process and gives the
 * parent typed rows. The child opens the file and reads each sheet cell by cell into RawSheet
 * rows. It then writes a success flag, a reason, a sheet count and each sheet's name and rows to a
 * pipe with QDataStream. The parent reads the pipe, waits for the child and deserializes in the
 * same order, and readXls makes the first row of each sheet its header and drops trailing empty
 * rows. A crash, a nonzero exit, a stall or a malformed stream is reported as one damaged-file
 * message.
 */
#include "spreadsheet/sheetreader.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <freexl.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace mx::sheet {

namespace {

// Maps a FreeXL return code to a message for the user; the header and signature failures share one
// "not a .xls file" text, and any unlisted code is shown with its number.
QString freexlMessage(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return u"文件不存在或无法打开。"_s;
    case FREEXL_INSUFFICIENT_MEMORY:
        return u"内存不足。"_s;
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
    case FREEXL_BIFF_INVALID_BOF:
        return u"不是 Excel 97-2003 工作簿（.xls）文件。"_s;
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return u"文件中的文字编码无法识别。"_s;
    default:
        return u"文件已损坏或格式无法识别（错误代码 %1）。"_s.arg(code);
    }
}

// Stores text in *error when error is given and returns false, so callers can write return
// fail(...).
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// FreeXL gives dates, date-times and times as text, which are parsed back with the matching
// pattern; integers widen to double so every number reads as one type, and null cells or any other
// type give a null QVariant.
QVariant cellValue(const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return double(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return cell.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return QString::fromUtf8(cell.value.text_value);
    case FREEXL_CELL_DATE:
        return QDate::fromString(QString::fromLatin1(cell.value.text_value), u"yyyy-MM-dd"_s);
    case FREEXL_CELL_DATETIME:
        return QDateTime::fromString(QString::fromLatin1(cell.value.text_value), u"yyyy-MM-dd hh:mm:ss"_s);
    case FREEXL_CELL_TIME:
        return QTime::fromString(QString::fromLatin1(cell.value.text_value), u"hh:mm:ss"_s);
    default:
        return {};
    }
}

// A column title as the import shows it: a title cell that is not text is shown as text,
// an empty one takes the name F1, F2, ... by its position.
QString headerName(const QVariant &v, int column)
{
    QString s;
    // Up to 15 significant digits in 'g' form: 1001.0 shows as "1001" and 12.5 as "12.5".
    if (v.typeId() == QMetaType::Double)
        s = QString::number(v.toDouble(), 'g', 15);
    else if (v.typeId() == QMetaType::QDate)
        s = v.toDate().toString(u"yyyy-MM-dd"_s);
    else if (v.typeId() == QMetaType::QDateTime)
        s = v.toDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
    else
        s = v.toString();
    // A title that is blank after trimming, e.g. "  " at column index 2, becomes "F3"; any other
    // title keeps its surrounding spaces.
    if (s.trimmed().isEmpty())
        s = u"F%1"_s.arg(column + 1);
    return s;
}

bool readSheet(const void *handle, unsigned short index, RawSheet *sheet, QString *error)
{
    const char *name = nullptr;
    int rc = freexl_get_worksheet_name(handle, index, &name);
    if (rc != FREEXL_OK)
        return fail(error, freexlMessage(rc));
    sheet->name = QString::fromUtf8(name);
    // FreeXL's dimension and cell calls act on the selected sheet, so the selection must come
    // before them.
    rc = freexl_select_active_worksheet(handle, index);
    if (rc != FREEXL_OK)
        return fail(error, freexlMessage(rc));
    unsigned int rows = 0;
    unsigned short columns = 0;
    rc = freexl_worksheet_dimensions(handle, &rows, &columns); // counts, not last indexes
    if (rc != FREEXL_OK)
        return fail(error, freexlMessage(rc));

    sheet->rows.reserve(rows);
    for (unsigned int r = 0; r < rows; ++r) {
        QVariantList values;
        values.reserve(columns);
        // Every position inside the dimensions is read, empty ones too, so each row holds exactly
        // `columns` values.
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            rc = freexl_get_cell_value(handle, r, c, &cell);
            // The first cell that fails ends the whole sheet; the message numbers row and column
            // from 1.
            if (rc != FREEXL_OK)
                return fail(
                    error,
                    u"工作表“%1”第 %2 行第 %3 列：%4"_s.arg(sheet->name).arg(r + 1).arg(c + 1).arg(freexlMessage(rc)));
            values.append(cellValue(cell));
        }
        sheet->rows.append(values);
    }
    return true;
}

Sheet typedSheet(RawSheet raw)
{
    Sheet sheet;
    sheet.name = raw.name;
    if (raw.rows.isEmpty())
        return sheet;
    // The first raw row becomes the header; the remaining rows are not padded to its width.
    const QVariantList title = raw.rows.takeFirst();
    for (int c = 0; c < title.size(); ++c)
        sheet.header.append(headerName(title.at(c), c));
    sheet.rows = std::move(raw.rows);
    // Formatted but empty rows at the end of a sheet are not records.
    auto isEmpty = [](const QVariantList &row) {
        return std::all_of(row.cbegin(), row.cend(), [](const QVariant &v) {
            return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
        });
    };
    // Only trailing rows go; an empty row between records stays. A row of nulls and
    // whitespace-only strings counts as empty.
    while (!sheet.rows.isEmpty() && isEmpty(sheet.rows.constLast()))
        sheet.rows.removeLast();
    return sheet;
}

} // namespace

bool readXls(const QString &path, QList<Sheet> *sheets, QString *error)
{
    sheets->clear();
    QList<RawSheet> raw;
    if (!readXlsRows(path, &raw, error))
        return false;
    // Each raw sheet is moved into its typed form rather than copied.
    for (RawSheet &r : raw)
        sheets->append(typedSheet(std::move(r)));
    return true;
}

namespace {

bool readXlsRowsHere(const QByteArray &fileName, QList<RawSheet> *sheets, QString *error)
{
    const void *handle = nullptr;
    int rc = freexl_open(fileName.constData(), &handle);
    // freexl_open may leave a handle even when it fails, so it is closed here; past this point the
    // Closer releases it on every return.
    if (rc != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return fail(error, freexlMessage(rc));
    }
    struct Closer {
        const void *h;
        ~Closer() { freexl_close(h); }
    } closer{handle};

    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return fail(error, u"工作簿有密码保护，无法读取。"_s);
    unsigned int count = 0;
    rc = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
    if (rc != FREEXL_OK)
        return fail(error, freexlMessage(rc));
    for (unsigned int i = 0; i < count; ++i) {
        RawSheet sheet;
        // One failing sheet discards every sheet read before it.
        if (!readSheet(handle, static_cast<unsigned short>(i), &sheet, error)) {
            sheets->clear();
            return false;
        }
        sheets->append(std::move(sheet));
    }
    return true;
}

// Writes all of `data` to the pipe; false when the reader went away.
bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        // Interrupted writes are retried; any other zero or negative return ends the write as
        // failed.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Reads the pipe to its end; false when nothing came for `stallMs` or reading failed.
bool readAll(int fd, QByteArray *out, int stallMs)
{
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // Each wait restarts the timer, so the limit applies to silence, not to the whole read: a
        // child that keeps sending for longer than stallMs is still read to the end.
        const int r = ::poll(&p, 1, stallMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // End of file: the child closed its end, normally by exiting after its last write.
        if (n == 0)
            return true;
        out->append(buf, n);
    }
}

const QString DamagedText = u"文件已损坏或格式无法识别，无法读取。"_s;

} // namespace

// FreeXL reads a damaged file out of bounds or even crashes on some, so it runs in a child
// process: whatever happens there, this process gets the rows or an error and goes on.
bool readXlsRows(const QString &path, QList<RawSheet> *sheets, QString *error)
{
    sheets->clear();
    if (!QFileInfo(path).isFile())
        return fail(error, u"文件“%1”不存在。"_s.arg(path));
    const QByteArray fileName = QFile::encodeName(path);
    int fds[2];
    // O_CLOEXEC keeps both ends from being inherited across an exec.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return fail(error, DamagedText);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return fail(error, DamagedText);
    }
    if (pid == 0) {
        ::close(fds[0]);
        // Whatever FreeXL or a sanitizer says while failing is not the program's output.
        if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0)
            ::dup2(null, STDERR_FILENO);
        // A crash in FreeXL simply ends the child, which the parent expects; no handler
        // (such as a sanitizer's) turns it into a report of this program.
        ::signal(SIGSEGV, SIG_DFL);
        ::signal(SIGBUS, SIG_DFL);
        // The result is serialized as ok, reason, sheet count, then name and rows for each sheet;
        // the parent reads in exactly this order.
        QList<RawSheet> read;
        QString why;
        const bool ok = readXlsRowsHere(fileName, &read, &why);
        QByteArray out;
        QDataStream ds(&out, QIODevice::WriteOnly);
        ds << ok << why << qint64(read.size());
        for (const RawSheet &sheet : read)
            ds << sheet.name << sheet.rows;
        // No exit handlers: they belong to the parent.
        ::_exit(writeAll(fds[1], out) ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray in;
    // The parent reads before waiting because the child blocks on a full pipe until the data is
    // taken; waiting first would stall both. 120000 ms without any data counts as a hung child.
    const bool complete = readAll(fds[0], &in, 120000);
    ::close(fds[0]);
    // A stalled child is killed so that the waitpid below returns.
    if (!complete)
        ::kill(pid, SIGKILL);
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the child is always reaped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An incomplete read, a child ended by a signal, or a nonzero exit gives the generic
    // damaged-file message; a failed write in the child exits with 1.
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail(error, DamagedText);

    QDataStream ds(in);
    bool ok = false;
    QString why;
    qint64 count = 0;
    ds >> ok >> why >> count;
    // The loop stops at the first stream error, so a truncated stream leaves fewer sheets than
    // count and is refused below.
    for (qint64 i = 0; ds.status() == QDataStream::Ok && i < count; ++i) {
        RawSheet sheet;
        ds >> sheet.name >> sheet.rows;
        sheets->append(std::move(sheet));
    }
    // The stream is checked before ok, so a malformed result never yields a partial reason.
    if (ds.status() != QDataStream::Ok || sheets->size() != count) {
        sheets->clear();
        return fail(error, DamagedText);
    }
    // A failure the child detected itself, such as a password or a bad cell, reports the child's
    // own reason.
    if (!ok) {
        sheets->clear();
        return fail(error, why);
    }
    return true;
}

} // namespace mx::sheet
