// Excel 97-2003 workbook (BIFF8) with one worksheet: the title row in bold, then one sheet
// row per grid row. Texts go through the shared string table, numbers as NUMBER records,
// dates as day numbers with a date format. The worksheet's cell records are written to a
// temporary file while the string table grows, then the workbook stream (globals, string
// table, worksheet) is laid into a compound file.
#include "spreadsheet/cellvalue.h"
#include "spreadsheet/compoundfile.h"
#include "spreadsheet/sheetwriter.h"

#include "core/data/failure.h"

#include <cerrno>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace mx::sheet {

namespace {

constexpr int MaxRecordData = 8224; // BIFF8 limit on one record's data
constexpr int MaxColumns = 256;
constexpr int RowBlock = 32;        // rows per block of ROW records, as Excel groups them
constexpr int ProgressEvery = 500;
constexpr qint64 MinStreamSize = 4096;
constexpr quint16 DefaultRowHeight = 285; // twips, fits the 12-point default font

enum : quint16 {
    rtEof = 0x000A, rtCalcCount = 0x000C, rtCalcMode = 0x000D, rtPrecision = 0x000E,
    rtRefMode = 0x000F, rtDelta = 0x0010, rtIteration = 0x0011, rtProtect = 0x0012,
    rtPassword = 0x0013, rtWindowProtect = 0x0019, rtDate1904 = 0x0022, rtPrintHeaders = 0x002A,
    rtPrintGrid = 0x002B, rtFont = 0x0031, rtContinue = 0x003C, rtWindow1 = 0x003D,
    rtBackup = 0x0040, rtCodePage = 0x0042, rtDefColWidth = 0x0055, rtSaveRecalc = 0x005F,
    rtColInfo = 0x007D, rtGuts = 0x0080, rtWsBool = 0x0081, rtGridSet = 0x0082,
    rtBoundSheet = 0x0085, rtHideObj = 0x008D, rtBookBool = 0x00DA, rtXf = 0x00E0,
    rtSst = 0x00FC, rtLabelSst = 0x00FD, rtExtSst = 0x00FF, rtTabId = 0x013D,
    rtUsesElfs = 0x0160, rtDsf = 0x0161, rtProt4Rev = 0x01AF, rtRefreshAll = 0x01B7,
    rtProt4RevPass = 0x01BC, rtDimensions = 0x0200, rtNumber = 0x0203, rtRow = 0x0208,
    rtDefaultRowHeight = 0x0225, rtWindow2 = 0x023E, rtStyle = 0x0293, rtBof = 0x0809,
    rtFormat = 0x041E,
};

// Little-endian field builder for one record's data.
class Data {
public:
    Data &u8(quint8 v) { m_bytes.append(char(v)); return *this; }
    Data &u16(quint16 v) { char b[2]; qToLittleEndian(v, b); m_bytes.append(b, 2); return *this; }
    Data &u32(quint32 v) { char b[4]; qToLittleEndian(v, b); m_bytes.append(b, 4); return *this; }
    Data &f64(double v) { char b[8]; qToLittleEndian(v, b); m_bytes.append(b, 8); return *this; }
    Data &raw(const QByteArray &b) { m_bytes.append(b); return *this; }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

void appendRecord(QByteArray &out, quint16 type, const QByteArray &data)
{
    Q_ASSERT(data.size() <= MaxRecordData);
    char h[4];
    qToLittleEndian(type, h);
    qToLittleEndian(quint16(data.size()), h + 2);
    out.append(h, 4);
    out.append(data);
}

void appendRecord(QByteArray &out, quint16 type, const Data &data) { appendRecord(out, type, data.bytes()); }

// Characters of a string: one byte each when every character fits (the "compressed" form),
// otherwise UTF-16LE.
bool fitsOneByte(const QString &s)
{
    for (const QChar ch : s)
        if (ch.unicode() > 0xFF)
            return false;
    return true;
}

QByteArray characters(const QString &s, bool wide)
{
    QByteArray b;
    if (wide) {
        b.resize(2 * s.size());
        for (int i = 0; i < s.size(); ++i)
            qToLittleEndian(s.at(i).unicode(), b.data() + 2 * i);
    } else {
        b.resize(s.size());
        for (int i = 0; i < s.size(); ++i)
            b[i] = char(s.at(i).unicode());
    }
    return b;
}

// ShortXLUnicodeString (8-bit count) and XLUnicodeString (16-bit count).
QByteArray shortString(const QString &s)
{
    const QString t = s.left(255);
    const bool wide = !fitsOneByte(t);
    return Data().u8(quint8(t.size())).u8(wide ? 1 : 0).raw(characters(t, wide)).bytes();
}

QByteArray longString(const QString &s)
{
    const bool wide = !fitsOneByte(s);
    return Data().u16(quint16(s.size())).u8(wide ? 1 : 0).raw(characters(s, wide)).bytes();
}

QByteArray bof(quint16 kind)
{
    return Data().u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x00000006).bytes();
}

QByteArray font(bool bold)
{
    return Data()
        .u16(240)             // 12 points
        .u16(bold ? 1 : 0)    // the old bold bit, which some readers still take
        .u16(0x7FFF)          // automatic colour
        .u16(bold ? 700 : 400)
        .u16(0)               // no super/subscript
        .u8(0)                // no underline
        .u8(0)                // family
        .u8(0x86)             // GB2312 character set
        .u8(0)
        .raw(shortString(u"宋体"_s))
        .bytes();
}

QByteArray xf(quint16 fontIndex, quint16 formatIndex, bool style, quint8 usedAttributes)
{
    const quint16 flags = style ? 0xFFF5 : 0x0001; // locked; a style has no parent (0xFFF)
    return Data()
        .u16(fontIndex)
        .u16(formatIndex)
        .u16(flags)
        .u8(0x20) // general horizontal alignment, bottom vertical
        .u8(0)    // no rotation
        .u8(0)    // no indent
        .u8(usedAttributes)
        .u32(0)      // no borders
        .u32(0)      // no border colours, no fill
        .u16(0x20C0) // system window colours for the fill
        .bytes();
}

// The cell formats of the workbook: XF 0-14 are the styles Excel expects, 15 the default
// cell format; ours follow.
struct Formats {
    static constexpr quint16 General = 15;
    static constexpr quint16 Title = 16;
    static constexpr quint16 Date = 17;
    static constexpr quint16 DateTime = 18;
    static constexpr int MaxDecimals = 10;
    QList<quint16> numberXf = QList<quint16>(MaxDecimals + 1, General);
    QList<QPair<quint16, QString>> customFormats; // FORMAT records
    QList<quint16> extraXfFormats;                // number formats of XF 19, 20, ...

    explicit Formats(const QList<Column> &columns)
    {
        customFormats.append({164, u"yyyy\\-mm\\-dd"_s});
        customFormats.append({165, u"yyyy\\-mm\\-dd\\ hh:mm:ss"_s});
        quint16 nextFormat = 166;
        for (const Column &c : columns) {
            const int d = decimalsOf(c);
            if (numberXf.at(d) != General)
                continue;
            quint16 fmt = 0;
            if (d == 0)
                fmt = 1; // built-in "0"
            else if (d == 2)
                fmt = 2; // built-in "0.00"
            else {
                fmt = nextFormat++;
                customFormats.append({fmt, u"0."_s + QString(d, u'0')});
            }
            numberXf[d] = quint16(DateTime + 1 + extraXfFormats.size());
            extraXfFormats.append(fmt);
        }
    }

    static int decimalsOf(const Column &c) { return std::clamp(c.decimals, 0, MaxDecimals); }

    quint16 cellXf(const CellValue &v, const Column &c) const
    {
        switch (v.type) {
        case CellValue::Number:
            return (c.kind == CellKind::Number || v.money) ? numberXf.at(decimalsOf(c)) : General;
        case CellValue::Date:
            return Date;
        case CellValue::DateTime:
            return DateTime;
        default:
            return General;
        }
    }
};

// The shared string table: every distinct text once, cells refer to it by index.
class StringTable {
public:
    quint32 add(const QString &s)
    {
        ++m_total;
        auto it = m_index.constFind(s);
        if (it != m_index.constEnd())
            return *it;
        const quint32 i = quint32(m_strings.size());
        m_index.insert(s, i);
        m_strings.append(s);
        return i;
    }

    // Appends SST, its CONTINUE records and EXTSST to `out`, which starts at stream offset 0.
    // A string's characters may run on into the next CONTINUE record, which then begins with
    // the string's width flag; a string's count and flags are never split.
    void write(QByteArray &out) const
    {
        const int perBucket = std::max(8, int(m_strings.size() / 128 + 1));
        Data ext;
        ext.u16(quint16(perBucket));

        QByteArray rec = Data().u32(m_total).u32(quint32(m_strings.size())).bytes();
        quint16 type = rtSst;
        auto flush = [&] {
            appendRecord(out, type, rec);
            rec.clear();
            type = rtContinue;
        };
        for (int i = 0; i < m_strings.size(); ++i) {
            const QString &s = m_strings.at(i);
            const bool wide = !fitsOneByte(s);
            const int charSize = wide ? 2 : 1;
            if (rec.size() + 3 + (s.isEmpty() ? 0 : charSize) > MaxRecordData)
                flush();
            if (i % perBucket == 0) {
                const qsizetype inRecord = 4 + rec.size();
                ext.u32(quint32(out.size() + inRecord)).u16(quint16(inRecord)).u16(0);
            }
            rec.append(Data().u16(quint16(s.size())).u8(wide ? 1 : 0).bytes());
            const QByteArray chars = characters(s, wide);
            qsizetype done = 0;
            while (done < chars.size()) {
                const qsizetype room = (MaxRecordData - rec.size()) / charSize * charSize;
                const qsizetype n = std::min(room, chars.size() - done);
                rec.append(chars.constData() + done, n);
                done += n;
                if (done < chars.size()) {
                    flush();
                    rec.append(char(wide ? 1 : 0));
                }
            }
        }
        flush();
        appendRecord(out, rtExtSst, ext);
    }

private:
    QHash<QString, quint32> m_index;
    QList<QString> m_strings;
    quint32 m_total = 0;
};

QByteArray globals(const QString &sheetName, const Formats &formats, const StringTable &sst,
                   qint64 *boundSheetPatchAt)
{
    QByteArray g;
    appendRecord(g, rtBof, bof(0x0005));
    appendRecord(g, rtCodePage, Data().u16(1200)); // texts are UTF-16
    appendRecord(g, rtDsf, Data().u16(0));
    appendRecord(g, rtTabId, Data().u16(1));
    appendRecord(g, rtWindowProtect, Data().u16(0));
    appendRecord(g, rtProtect, Data().u16(0));
    appendRecord(g, rtPassword, Data().u16(0));
    appendRecord(g, rtProt4Rev, Data().u16(0));
    appendRecord(g, rtProt4RevPass, Data().u16(0));
    appendRecord(g, rtWindow1, Data().u16(0).u16(0).u16(0x4000).u16(0x2000).u16(0x0038)
                                   .u16(0).u16(0).u16(1).u16(0x0258));
    appendRecord(g, rtBackup, Data().u16(0));
    appendRecord(g, rtHideObj, Data().u16(0));
    appendRecord(g, rtDate1904, Data().u16(0));
    appendRecord(g, rtPrecision, Data().u16(1));
    appendRecord(g, rtRefreshAll, Data().u16(0));
    appendRecord(g, rtBookBool, Data().u16(0));
    // Fonts 0-3 are the defaults; there is no font 4, so the bold title font is number 5.
    for (int i = 0; i < 4; ++i)
        appendRecord(g, rtFont, font(false));
    appendRecord(g, rtFont, font(true));
    for (const auto &[id, text] : formats.customFormats)
        appendRecord(g, rtFormat, Data().u16(id).raw(longString(text)));
    for (int i = 0; i < 15; ++i) {
        const quint16 fnt = (i == 1 || i == 2) ? 1 : (i == 3 || i == 4) ? 2 : 0;
        appendRecord(g, rtXf, xf(fnt, 0, true, i == 0 ? 0x00 : 0xF4));
    }
    appendRecord(g, rtXf, xf(0, 0, false, 0x00));    // 15: default cell format
    appendRecord(g, rtXf, xf(5, 0, false, 0x08));    // 16: title row, bold
    appendRecord(g, rtXf, xf(0, 164, false, 0x04));  // 17: date
    appendRecord(g, rtXf, xf(0, 165, false, 0x04));  // 18: date and time
    for (quint16 fmt : formats.extraXfFormats)       // 19...: numbers by decimals
        appendRecord(g, rtXf, xf(0, fmt, false, 0x04));
    appendRecord(g, rtStyle, Data().u16(0x8000).u8(0).u8(0xFF)); // built-in "Normal" on XF 0
    appendRecord(g, rtUsesElfs, Data().u16(0));
    *boundSheetPatchAt = g.size() + 4;
    appendRecord(g, rtBoundSheet, Data().u32(0).u8(0).u8(0).raw(shortString(sheetName)));
    sst.write(g);
    appendRecord(g, rtEof, QByteArray());
    return g;
}

QByteArray sheetHead(const QList<Column> &columns, int sheetRows)
{
    QByteArray s;
    appendRecord(s, rtBof, bof(0x0010));
    appendRecord(s, rtCalcMode, Data().u16(1));
    appendRecord(s, rtCalcCount, Data().u16(100));
    appendRecord(s, rtRefMode, Data().u16(1));
    appendRecord(s, rtIteration, Data().u16(0));
    appendRecord(s, rtDelta, Data().f64(0.001));
    appendRecord(s, rtSaveRecalc, Data().u16(1));
    appendRecord(s, rtPrintHeaders, Data().u16(0));
    appendRecord(s, rtPrintGrid, Data().u16(0));
    appendRecord(s, rtGridSet, Data().u16(1));
    appendRecord(s, rtGuts, Data().u16(0).u16(0).u16(0).u16(0));
    appendRecord(s, rtDefaultRowHeight, Data().u16(0).u16(DefaultRowHeight));
    appendRecord(s, rtWsBool, Data().u16(0x04C1));
    appendRecord(s, rtDefColWidth, Data().u16(8));
    for (int c = 0; c < columns.size(); ++c) {
        const int chars = columnWidthChars(columns.at(c));
        appendRecord(s, rtColInfo, Data().u16(quint16(c)).u16(quint16(c)).u16(quint16(chars * 256))
                                       .u16(Formats::General).u16(0).u16(0));
    }
    appendRecord(s, rtDimensions, Data().u32(0).u32(quint32(sheetRows)).u16(0)
                                      .u16(quint16(columns.size())).u16(0));
    return s;
}

QByteArray sheetTail()
{
    QByteArray s;
    // Grid lines, headers, zeros shown; the sheet selected and active.
    appendRecord(s, rtWindow2, Data().u16(0x06B6).u16(0).u16(0).u16(64).u16(0).u16(0).u16(0)
                                   .u32(0));
    appendRecord(s, rtEof, QByteArray());
    return s;
}

// Cell records of the worksheet, block by block: the ROW records of up to 32 rows, then
// their cells. Goes to a temporary file so that a long sheet is not held in memory twice.
class CellStream {
public:
    explicit CellStream(QTemporaryFile *file) : m_file(file)
    {
        for (auto &span : m_blockSpan)
            span = {-1, -1};
    }

    void addCell(int col, const QByteArray &record, quint16 recordType)
    {
        QByteArray &cells = m_blockCells[m_rowInBlock];
        appendRecord(cells, recordType, record);
        auto &[first, last] = m_blockSpan[m_rowInBlock];
        if (first < 0 || col < first)
            first = col;
        last = std::max(last, col);
    }

    bool endRow(int sheetRow)
    {
        m_blockRows[m_rowInBlock] = sheetRow;
        if (++m_rowInBlock == RowBlock)
            return flushBlock();
        return true;
    }

    bool finish() { return flushBlock() && flushChunk(true); }
    qint64 size() const { return m_written; }

private:
    bool flushBlock()
    {
        for (int i = 0; i < m_rowInBlock; ++i) {
            const auto [first, last] = m_blockSpan[i];
            if (first < 0)
                continue;
            appendRecord(m_chunk, rtRow, Data().u16(quint16(m_blockRows[i])).u16(quint16(first))
                                             .u16(quint16(last + 1)).u16(DefaultRowHeight).u16(0)
                                             .u16(0).u16(0x0100).u16(Formats::General));
        }
        for (int i = 0; i < m_rowInBlock; ++i) {
            m_chunk.append(m_blockCells[i]);
            m_blockCells[i].clear();
            m_blockSpan[i] = {-1, -1};
        }
        m_rowInBlock = 0;
        return flushChunk(false);
    }

    bool flushChunk(bool force)
    {
        if (!force && m_chunk.size() < (1 << 20))
            return true;
        if (m_file->write(m_chunk) != m_chunk.size())
            return false;
        m_written += m_chunk.size();
        m_chunk.clear();
        return true;
    }

    QTemporaryFile *m_file;
    QByteArray m_chunk;
    QByteArray m_blockCells[RowBlock];
    QPair<int, int> m_blockSpan[RowBlock];
    int m_blockRows[RowBlock] = {};
    int m_rowInBlock = 0;
    qint64 m_written = 0;
};

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool writeXls(const QString &path, const QString &sheetName, const QList<Column> &columns,
              const RowSource &rows, QString *error, const Progress &progress)
{
    const int rowCount = rows.rowCount();
    if (!checkSize(rowCount, int(columns.size()), XlsMaxRows, MaxColumns, u"Excel 97-2003 (.xls)"_s, error))
        return false;

    QSaveFile out(path);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly))
        return fail(error, failure::fileText(errno, path));

    QTemporaryFile cellsFile;
    if (!cellsFile.open())
        return fail(error, u"无法建立临时文件：%1"_s.arg(cellsFile.errorString()));

    const Formats formats(columns);
    StringTable sst;
    CellStream cells(&cellsFile);
    // The cells go to a temporary file in the system's temporary folder first: a full disk
    // there is told the same way.
    const auto tempFailed = [&] {
        const int code = errno;
        failure::logRaw(cellsFile.fileName(), cellsFile.errorString());
        return fail(error, failure::fileText(code, cellsFile.fileName()));
    };

    for (int c = 0; c < columns.size(); ++c) {
        const QString title = columns.at(c).title.left(MaxCellText);
        if (!title.isEmpty())
            cells.addCell(c, Data().u16(0).u16(quint16(c)).u16(Formats::Title).u32(sst.add(title)).bytes(),
                          rtLabelSst);
    }
    if (!cells.endRow(0))
        return tempFailed();

    for (int r = 0; r < rowCount; ++r) {
        if (progress && r % ProgressEvery == 0 && r > 0 && !progress(r)) {
            out.cancelWriting();
            return fail(error, u"导出已取消。"_s);
        }
        const quint16 sheetRow = quint16(r + 1);
        for (int c = 0; c < columns.size(); ++c) {
            const CellValue v = resolveCell(rows.cell(r, c), columns.at(c).kind);
            if (v.type == CellValue::Empty)
                continue;
            const quint16 xfIndex = formats.cellXf(v, columns.at(c));
            Data rec;
            rec.u16(sheetRow).u16(quint16(c)).u16(xfIndex);
            if (v.type == CellValue::Text)
                cells.addCell(c, rec.u32(sst.add(v.text)).bytes(), rtLabelSst);
            else
                cells.addCell(c, rec.f64(v.number).bytes(), rtNumber);
        }
        if (!cells.endRow(sheetRow))
            return tempFailed();
    }
    if (!cells.finish())
        return tempFailed();
    if (progress && !progress(rowCount)) {
        out.cancelWriting();
        return fail(error, u"导出已取消。"_s);
    }

    qint64 patchAt = 0;
    QByteArray book = globals(safeSheetName(sheetName), formats, sst, &patchAt);
    qToLittleEndian(quint32(book.size()), book.data() + patchAt); // the worksheet's BOF follows
    const QByteArray head = sheetHead(columns, rowCount + 1);
    const QByteArray tail = sheetTail();
    const qint64 dataSize = book.size() + head.size() + cells.size() + tail.size();
    // A workbook stream under 4096 bytes would go into the mini stream, which Excel does
    // not read its workbook from; readers stop at the worksheet's EOF record, so the
    // stream is padded with zeros, as other writers do.
    const QByteArray padding(std::max<qint64>(0, MinStreamSize - dataSize), '\0');
    const qint64 streamSize = dataSize + padding.size();

    QString writeError;
    const bool written = writeCompoundFile(&out, u"Workbook"_s, streamSize, [&](QIODevice *dev) {
        if (dev->write(book) != book.size() || dev->write(head) != head.size())
            return false;
        if (!cellsFile.seek(0))
            return false;
        QByteArray chunk;
        while (!(chunk = cellsFile.read(1 << 20)).isEmpty())
            if (dev->write(chunk) != chunk.size())
                return false;
        return dev->write(tail) == tail.size() && dev->write(padding) == padding.size();
    }, &writeError);
    if (!written || !out.commit()) {
        const int code = errno;
        const QString why = !writeError.isEmpty() ? writeError
                            : out.error() != QFileDevice::NoError ? out.errorString()
                                                                  : cellsFile.errorString();
        out.cancelWriting();
        failure::logRaw(path, why);
        return fail(error, failure::fileText(code, path));
    }
    return true;
}

} // namespace mx::sheet
