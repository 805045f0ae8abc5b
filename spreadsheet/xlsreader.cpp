// .xls (Excel 97-2003, BIFF8) read for the import: the Workbook stream of the Compound
// File, its shared strings, number formats and sheet list, and one worksheet's cells as
// text. Formula cells give the result the writing program stored with them, numbers go
// through their cell's number format, as in a spreadsheet program.
#include "spreadsheet/compoundfile.h"
#include "spreadsheet/numberformat.h"
#include "spreadsheet/workbookkinds.h"

#include <QMap>
#include <QtEndian>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace mx::sheet {

namespace {

// Reads a BIFF8 workbook from the Workbook stream of a Compound File and turns one worksheet into
// rows of text. RecordReader splits the stream into records, joining each record with the CONTINUE
// records that follow it, and Cursor reads fields and strings across those parts, marking overruns
// with bad() and giving zeros. XlsWorkbook::open loads the stream, then readGlobals walks the
// global records up to EOF, filling the sheet list, shared strings, number formats, the
// XF-to-format table and the 1904 date flag. readSheet then starts a second walk at the sheet's
// own BOF offset and uses those tables to turn each cell record into text, a formatted number or a
// per-cell fault.
enum Record : quint16 {
    RecFormula = 0x0006,
    RecEof = 0x000A,
    RecDateMode = 0x0022,
    RecFilePass = 0x002F,
    RecContinue = 0x003C,
    RecWindow1 = 0x003D,
    RecBoundSheet = 0x0085,
    RecMulRk = 0x00BD,
    RecRString = 0x00D6,
    RecXf = 0x00E0,
    RecSst = 0x00FC,
    RecLabelSst = 0x00FD,
    RecNumber = 0x0203,
    RecLabel = 0x0204,
    RecBoolErr = 0x0205,
    RecString = 0x0207,
    RecRk = 0x027E,
    RecFormat = 0x041E,
    RecBof = 0x0809,
};

// Wraps a short detail into the common message for a damaged or incomplete file; callers pass
// where the data went wrong.
QString damaged(const QString &detail)
{
    return u"文件不完整或已损坏（%1），无法读取。"_s.arg(detail);
}

// One record with its CONTINUE records: the data of each part, so that strings that cross
// a part's end can be read as BIFF8 writes them.
struct RecordParts {
    // Record type from the 2-byte header, and the stream offset of its header, which is used to
    // report where a truncated record starts.
    quint16 id = 0;
    qint64 offset = 0;
    // One entry for the record itself, then one per CONTINUE record; each holds only data, without
    // the 4-byte header.
    QList<QByteArray> parts;
};

// Reads records from a position of the Workbook stream.
class RecordReader {
public:
    RecordReader(const QByteArray &stream, qint64 at) : m_s(stream), m_at(at) {}

    // The next record and its CONTINUE parts; false at the end of the stream or when a
    // record runs past it (*cut set).
    bool next(RecordParts *r, bool *cut)
    {
        *cut = false;
        // Fewer than 4 bytes left cannot hold a header, so this is a normal end of stream rather
        // than a cut.
        if (m_at + 4 > m_s.size())
            return false;
        r->id = qFromLittleEndian<quint16>(m_s.constData() + m_at);
        r->offset = m_at;
        r->parts.clear();
        // The returned expression sets *cut to true and returns false in one step.
        if (!part(r))
            return !(*cut = true);
        // A CONTINUE found on its own is returned as its own record and is not merged with the
        // CONTINUE records after it.
        while (m_at + 4 <= m_s.size() && qFromLittleEndian<quint16>(m_s.constData() + m_at) == RecContinue
               && r->id != RecContinue) {
            if (!part(r))
                return !(*cut = true);
        }
        return true;
    }

private:
    bool part(RecordParts *r)
    {
        // The caller has already checked that the 4-byte header lies inside the stream; the length
        // is a 16-bit value, so one part holds at most 65535 bytes.
        const quint16 len = qFromLittleEndian<quint16>(m_s.constData() + m_at + 2);
        // A length that runs past the stream end leaves m_at unchanged and reports the record as
        // cut.
        if (m_at + 4 + len > m_s.size())
            return false;
        r->parts.append(m_s.mid(m_at + 4, len));
        m_at += 4 + len;
        return true;
    }

    // Only a reference is kept, so the stream must outlive the reader.
    const QByteArray &m_s;
    qint64 m_at;
};

// A cursor over a record's parts. Reading past the end sets bad() and gives zeros.
class Cursor {
public:
    explicit Cursor(const RecordParts &r) : m_parts(r.parts) {}

    bool bad() const { return m_bad; }
    bool atEnd() const
    {
        // True when no part remains, or when the last part has been read to its end; an exhausted
        // earlier part does not count as the end.
        return m_part >= m_parts.size() || (m_part == m_parts.size() - 1 && m_pos >= m_parts.at(m_part).size());
    }

    quint8 u8()
    {
        if (!ensure())
            return 0;
        return quint8(m_parts.at(m_part).at(m_pos++));
    }
    quint16 u16() { return quint16(u8() | (u8() << 8)); }
    quint32 u32() { return quint32(u16()) | (quint32(u16()) << 16); }
    double f64()
    {
        // The low 32 bits come first, then the high 32 bits; those 8 bytes are copied into a
        // double.
        quint64 bits = quint64(u32());
        bits |= quint64(u32()) << 32;
        double d;
        memcpy(&d, &bits, 8);
        return d;
    }
    void skip(qint64 n)
    {
        // Moves forward part by part, so n may cross CONTINUE boundaries; once bad() is set,
        // nothing more is skipped.
        while (n > 0 && !m_bad) {
            if (!ensure())
                return;
            const qint64 step = std::min<qint64>(n, m_parts.at(m_part).size() - m_pos);
            m_pos += step;
            n -= step;
        }
    }

    // cch characters of a BIFF8 string; a string that crosses into the next part starts
    // there again with its own flag byte.
    QString chars(int cch, bool highByte)
    {
        QString out;
        out.reserve(std::min(cch, 32767));
        while (cch > 0 && !m_bad) {
            // At the end of a part with another part following, the string goes on there: that
            // part's first byte is a new flag whose bit 0 selects 16-bit characters for the rest.
            if (m_part < m_parts.size() && m_pos >= m_parts.at(m_part).size() && m_part + 1 < m_parts.size()) {
                ++m_part;
                m_pos = 0;
                highByte = (u8() & 0x01) != 0;
                continue;
            }
            if (!ensure())
                break;
            const QByteArray &p = m_parts.at(m_part);
            if (highByte) {
                // A 16-bit character split across the end of a part is treated as damage rather
                // than joined.
                if (m_pos + 2 > p.size()) {
                    m_bad = true;
                    break;
                }
                out += QChar(char16_t(quint8(p.at(m_pos)) | (quint8(p.at(m_pos + 1)) << 8)));
                m_pos += 2;
            } else {
                out += QChar(char16_t(quint8(p.at(m_pos))));
                m_pos += 1;
            }
            // cch counts characters, not bytes, so one loop step reads 1 or 2 bytes depending on
            // highByte.
            --cch;
        }
        return out;
    }

    // XLUnicodeString (16-bit count) or ShortXLUnicodeString (8-bit count), with the rich
    // text and phonetic parts the shared strings carry skipped.
    QString string(bool shortCount, bool extended)
    {
        // After the count comes a flag byte: bit 0 marks 16-bit characters, bit 3 a count of
        // rich-text runs and bit 2 a phonetic block size, and those two extras are read only for
        // shared strings.
        const int cch = shortCount ? u8() : u16();
        const quint8 flags = u8();
        int runs = 0;
        quint32 ext = 0;
        if (extended && (flags & 0x08))
            runs = u16();
        if (extended && (flags & 0x04))
            ext = u32();
        const QString s = chars(cch, flags & 0x01);
        // Each rich-text run takes 4 bytes and the phonetic block ext bytes; both follow the
        // characters and are skipped so that the next string starts in the right place.
        skip(qint64(runs) * 4);
        skip(ext);
        return s;
    }

private:
    bool ensure()
    {
        // Steps over exhausted parts, including empty ones, but stays on the last part so that
        // atEnd and later reads see its end.
        while (m_part < m_parts.size() && m_pos >= m_parts.at(m_part).size()) {
            if (m_part + 1 >= m_parts.size())
                break;
            ++m_part;
            m_pos = 0;
        }
        if (m_part >= m_parts.size() || m_pos >= m_parts.at(m_part).size()) {
            m_bad = true;
            return false;
        }
        return true;
    }

    const QList<QByteArray> &m_parts;
    qsizetype m_part = 0;
    qsizetype m_pos = 0;
    bool m_bad = false;
};

// Decodes an RK value: bit 1 marks a 30-bit signed integer in the upper bits, otherwise the upper
// 30 bits are the top bits of a double with the low 34 bits zero; bit 0 then divides by 100. For
// example rk = 503 has both bits set, gives 500 >> 2 = 125 and then 1.25.
double rkNumber(quint32 rk)
{
    double d;
    if (rk & 0x02) {
        // Shifting the signed value keeps the sign of negative integers.
        d = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        memcpy(&d, &bits, 8);
    }
    return (rk & 0x01) ? d / 100 : d;
}

// Maps a stored error code to its display name; an unknown code shows as # followed by the code in
// decimal.
QString errorName(quint8 code)
{
    switch (code) {
    case 0x00:
        return u"#NULL!"_s;
    case 0x07:
        return u"#DIV/0!"_s;
    case 0x0F:
        return u"#VALUE!"_s;
    case 0x17:
        return u"#REF!"_s;
    case 0x1D:
        return u"#NAME?"_s;
    case 0x24:
        return u"#NUM!"_s;
    case 0x2A:
        return u"#N/A"_s;
    default:
        return u"#%1"_s.arg(code);
    }
}

QString errorFault(quint8 code)
{
    return u"单元格是错误值 %1，无法读取。"_s.arg(errorName(code));
}

struct SheetEntry {
    QString name;
    // Absolute offset in the Workbook stream of the sheet's BOF record, where readCells starts.
    quint32 offset;
    // True only when the visibility byte is 0; hidden sheets are still listed but activeSheet
    // passes over them.
    bool visible;
    // True only when the sheet-type byte is 0; other types are listed but readSheet refuses them.
    bool worksheet;
};

class XlsWorkbook : public WorkbookReader {
public:
    bool open(const QString &path, QString *error)
    {
        QStringList entries;
        bool missing = false;
        // When the stream is missing, the names of the other entries are used to tell an older
        // workbook format, an encrypted package or a different document apart; any other failure
        // returns false without a message of its own.
        if (!readCompoundStream(path, u"Workbook"_s, &m_stream, &entries, &missing, error)) {
            if (!missing)
                return false;
            if (entries.contains(u"Book"_s, Qt::CaseInsensitive))
                return fail(error, u"这是 Excel 5.0/95 格式的工作簿，无法读取，请在表格程序中另存为 Excel 97-2003（.xls）"
                                   u"或 Excel 工作簿（.xlsx）后再导入。"_s);
            if (entries.contains(u"EncryptedPackage"_s, Qt::CaseInsensitive))
                return fail(error, u"工作簿有密码保护（已加密），无法读取，请在表格程序中取消密码后再导入。"_s);
            return fail(error, u"文件中没有 Excel 工作簿数据（可能是 Word 等其它 Office 文档），无法读取。"_s);
        }
        return readGlobals(error);
    }

    QStringList sheetNames() const override
    {
        QStringList names;
        for (const SheetEntry &s : m_sheets)
            names << s.name;
        return names;
    }

    int activeSheet() const override
    {
        // The stored index comes from WINDOW1; it is used only if it names a visible sheet,
        // otherwise the first visible sheet is chosen, and -1 means none is visible.
        if (m_active >= 0 && m_active < m_sheets.size() && m_sheets.at(m_active).visible)
            return m_active;
        for (int i = 0; i < m_sheets.size(); ++i) {
            if (m_sheets.at(i).visible)
                return i;
        }
        return -1;
    }

    bool readSheet(int index, TextTable *table, QString *error) override
    {
        if (index < 0 || index >= m_sheets.size())
            return fail(error, u"工作表不存在。"_s);
        const SheetEntry &sheet = m_sheets.at(index);
        if (!sheet.worksheet)
            return fail(error, u"“%1”不是工作表（图表或宏表），无法导入。"_s.arg(sheet.name));
        QList<TextRow> rows;
        if (!readCells(sheet, &rows, error))
            return false;
        // The rows come sorted by row number, each holding only the cells that records named.
        return finishTable(sheet.name, std::move(rows), table, error);
    }

private:
    bool readGlobals(QString *error)
    {
        RecordReader reader(m_stream, 0);
        RecordParts r;
        bool cut = false;
        // The stream must start with a BOF record whose first field is the version; only 0x0600,
        // which is BIFF8, is accepted.
        if (!reader.next(&r, &cut) || r.id != RecBof)
            return fail(error, u"不是 Excel 97-2003 工作簿（.xls）文件：数据开头无效。"_s);
        {
            Cursor c(r);
            const quint16 version = c.u16();
            if (version != 0x0600)
                return fail(error, u"不支持的 Excel 工作簿版本（BIFF 0x%1），请在表格程序中另存为 Excel 97-2003（.xls）"
                                   u"或 Excel 工作簿（.xlsx）后再导入。"_s.arg(version, 4, 16, QChar(u'0')));
        }
        // Global records run until EOF; the sheet records that follow are read later from their
        // own offsets.
        while (reader.next(&r, &cut)) {
            Cursor c(r);
            switch (r.id) {
            case RecEof:
                return true;
            case RecFilePass:
                return fail(error, u"工作簿有密码保护（已加密），无法读取，请在表格程序中取消密码后再导入。"_s);
            case RecDateMode:
                // A value of 1 selects the 1904 date system, passed on to formatNumber for every
                // number.
                m_date1904 = c.u16() == 1;
                break;
            case RecWindow1:
                // The active sheet index sits 10 bytes into WINDOW1; a record too short for it
                // falls back to sheet 0.
                c.skip(10);
                m_active = c.u16();
                if (c.bad())
                    m_active = 0;
                break;
            case RecBoundSheet: {
                SheetEntry s;
                s.offset = c.u32();
                s.visible = c.u8() == 0;
                s.worksheet = c.u8() == 0;
                s.name = c.string(true, false);
                if (c.bad())
                    return fail(error, damaged(u"工作表列表无效"_s));
                m_sheets.append(s);
                break;
            }
            case RecFormat: {
                // A format whose string cannot be read is left out, so formatOf falls back to the
                // built-in format for that id.
                const quint16 id = c.u16();
                const QString code = c.string(false, false);
                if (!c.bad())
                    m_formats.insert(id, numberFormat(code));
                break;
            }
            case RecXf:
                // The first 2 bytes are the font index; the next field is the number-format id. XF
                // records are numbered by the order they appear in, which is the index cell
                // records use.
                c.skip(2);
                m_xfFormats.append(c.u16());
                break;
            case RecSst:
                readSst(r);
                break;
            default:
                break;
            }
        }
        if (cut)
            return fail(error, damaged(u"工作簿数据在第 %1 字节处被截断"_s.arg(r.offset)));
        return fail(error, damaged(u"工作簿数据没有结束标记"_s));
    }

    void readSst(const RecordParts &r)
    {
        Cursor c(r);
        // The first count, total string uses, is not needed; the second is the number of distinct
        // strings to read.
        c.u32();
        const quint32 unique = c.u32();
        // Reading stops at the count, at the end of the data or at the first broken string,
        // keeping the strings read before it; a missing index later becomes a per-cell fault.
        for (quint32 i = 0; i < unique && !c.atEnd(); ++i) {
            const QString s = c.string(false, true);
            if (c.bad())
                break;
            m_strings.append(s);
        }
    }

    NumberFormat formatOf(quint16 xf) const
    {
        // An XF index past the table gives a default-constructed NumberFormat; otherwise a FORMAT
        // record from the file wins over the built-in format with the same id.
        if (xf >= m_xfFormats.size())
            return {};
        const quint16 id = m_xfFormats.at(xf);
        const auto it = m_formats.constFind(id);
        return it != m_formats.cend() ? it.value() : builtinFormat(id);
    }

    bool readCells(const SheetEntry &sheet, QList<TextRow> *out, QString *error)
    {
        RecordReader reader(m_stream, sheet.offset);
        RecordParts r;
        bool cut = false;
        if (!reader.next(&r, &cut) || r.id != RecBof)
            return fail(error, damaged(u"找不到工作表“%1”的数据"_s.arg(sheet.name)));
        // Keyed by zero-based row, so rows come out in row order whatever order the records use; a
        // cell written twice keeps the last value.
        QMap<int, TextRow> rows;
        int wideRow = -1, wideCol = -1; // the first cell beyond the widest sheet the import reads
        // Returns the row, creating it and growing its cells so that col exists, or null for a
        // column at or past MaxImportColumns; the first such cell is remembered and the whole
        // sheet fails after reading.
        auto cell = [&](int row, int col) -> TextRow * {
            if (col >= MaxImportColumns) {
                if (wideRow < 0) {
                    wideRow = row;
                    wideCol = col;
                }
                return nullptr;
            }
            TextRow &t = rows[row];
            // Rows are numbered from 1 for the user while records count from 0.
            t.number = row + 1;
            if (t.cells.size() <= col)
                t.cells.resize(col + 1);
            return &t;
        };
        auto number = [&](int row, int col, quint16 xf, double v) {
            if (TextRow *t = cell(row, col)) {
                QString shown;
                // formatNumber fills the cell from the value and the XF's format and may give a
                // display text, which is kept per column only when not empty.
                formatNumber(v, formatOf(xf), m_date1904, &t->cells[col], &shown);
                if (!shown.isEmpty())
                    t->shown.insert(col, shown);
            }
        };
        auto text = [&](int row, int col, const QString &s) {
            if (TextRow *t = cell(row, col))
                t->cells[col] = s;
        };
        auto fault = [&](int row, int col, const QString &why) {
            if (TextRow *t = cell(row, col))
                t->faults.insert(col, why);
        };
        int pendingRow = -1, pendingCol = -1; // a formula whose text result follows in STRING
        int depth = 0;                        // BOF/EOF of embedded charts
        // Embedded BOF/EOF pairs raise and lower depth and records inside them are skipped; the
        // EOF met at depth 0 ends the sheet.
        while (reader.next(&r, &cut)) {
            Cursor c(r);
            if (r.id == RecBof) {
                ++depth;
                continue;
            }
            if (r.id == RecEof) {
                if (depth-- == 0)
                    break;
                continue;
            }
            if (depth > 0)
                continue;
            switch (r.id) {
            case RecLabelSst: {
                const int row = c.u16(), col = c.u16();
                // The XF index of a text cell is not needed, since text is not run through a
                // number format.
                c.u16();
                const quint32 i = c.u32();
                if (c.bad())
                    return fail(error, damaged(u"工作表“%1”的单元格记录无效"_s.arg(sheet.name)));
                if (i < quint32(m_strings.size()))
                    text(row, col, m_strings.at(i));
                else
                    fault(row, col, u"单元格引用的文字不存在，无法读取。"_s);
                break;
            }
            case RecLabel:
            // RSTRING carries formatting runs after the string; they are left unread because the
            // cursor is dropped after the record.
            case RecRString: {
                const int row = c.u16(), col = c.u16();
                c.u16();
                const QString s = c.string(false, false);
                if (c.bad())
                    return fail(error, damaged(u"工作表“%1”的单元格记录无效"_s.arg(sheet.name)));
                text(row, col, s);
                break;
            }
            case RecNumber: {
                const int row = c.u16(), col = c.u16();
                const quint16 xf = c.u16();
                const double v = c.f64();
                if (c.bad())
                    return fail(error, damaged(u"工作表“%1”的单元格记录无效"_s.arg(sheet.name)));
                number(row, col, xf, v);
                break;
            }
            case RecRk: {
                const int row = c.u16(), col = c.u16();
                const quint16 xf = c.u16();
                const quint32 rk = c.u32();
                if (c.bad())
                    return fail(error, damaged(u"工作表“%1”的单元格记录无效"_s.arg(sheet.name)));
                number(row, col, xf, rkNumber(rk));
                break;
            }
            case RecMulRk: {
                const int row = c.u16();
                int col = c.u16();
                qint64 left = 0;
                // The cell count comes from the record size: 4 bytes of row and first column, 6
                // bytes per cell and a 2-byte last column. For 3 cells that is 24 bytes and (24 -
                // 6) / 6 = 3.
                for (const QByteArray &p : r.parts)
                    left += p.size();
                const qint64 count = (left - 6) / 6;
                for (qint64 i = 0; i < count; ++i, ++col) {
                    const quint16 xf = c.u16();
                    const quint32 rk = c.u32();
                    if (c.bad())
                        return fail(error, damaged(u"工作表“%1”的单元格记录无效"_s.arg(sheet.name)));
                    number(row, col, xf, rkNumber(rk));
                }
                break;
            }
            case RecBoolErr: {
                const int row = c.u16(), col = c.u16();
                c.u16();
                // The first byte is the boolean or error code, the second selects which of the two
                // it is.
                const quint8 v = c.u8(), isError = c.u8();
                if (c.bad())
                    return fail(error, damaged(u"工作表“%1”的单元格记录无效"_s.arg(sheet.name)));
                if (isError)
                    fault(row, col, errorFault(v));
                else
                    text(row, col, v ? u"TRUE"_s : u"FALSE"_s);
                break;
            }
            case RecFormula: {
                const int row = c.u16(), col = c.u16();
                const quint16 xf = c.u16();
                quint8 result[8];
                for (quint8 &b : result)
                    b = c.u8();
                if (c.bad())
                    return fail(error, damaged(u"工作表“%1”的单元格记录无效"_s.arg(sheet.name)));
                // A pending text result not yet filled by a STRING record means that formula saved
                // no result, so its cell becomes a fault before the new formula is handled.
                if (pendingRow >= 0)
                    fault(pendingRow, pendingCol, u"公式没有保存计算结果，无法读取，请在表格程序中重新计算并保存。"_s);
                pendingRow = -1;
                // 0xFFFF in the last two result bytes marks a non-number result whose kind is in
                // byte 0; any other bytes are the double value.
                if (result[6] == 0xFF && result[7] == 0xFF) {
                    switch (result[0]) {
                    case 0: // a text result: the STRING record that follows holds it
                        pendingRow = row;
                        pendingCol = col;
                        // Creating the empty cell now keeps it even if the STRING record never
                        // arrives; the fault is then added at the next formula or at the end.
                        cell(row, col);
                        break;
                    case 1:
                        text(row, col, result[2] ? u"TRUE"_s : u"FALSE"_s);
                        break;
                    case 2:
                        fault(row, col, errorFault(result[2]));
                        break;
                    case 3:
                        cell(row, col); // an empty text
                        break;
                    default:
                        fault(row, col, u"公式结果的类型无法识别，无法读取。"_s);
                        break;
                    }
                } else {
                    double v;
                    memcpy(&v, result, 8);
                    // The 8 bytes are stored little-endian; infinities and NaN are rejected below
                    // instead of being formatted.
                    v = qFromLittleEndian<double>(&v);
                    if (std::isfinite(v))
                        number(row, col, xf, v);
                    else
                        fault(row, col, u"公式结果不是有效的数字，无法读取。"_s);
                }
                break;
            }
            case RecString: {
                // A STRING with no pending formula is read and dropped; in both cases the pending
                // state is cleared so that it fills only one cell.
                const QString s = c.string(false, false);
                if (pendingRow >= 0) {
                    if (c.bad())
                        fault(pendingRow, pendingCol, u"公式结果的文字不完整，无法读取。"_s);
                    else
                        text(pendingRow, pendingCol, s);
                }
                pendingRow = -1;
                break;
            }
            default:
                break;
            }
        }
        // A text result still waiting at the sheet's end also becomes a fault.
        if (pendingRow >= 0)
            fault(pendingRow, pendingCol, u"公式没有保存计算结果，无法读取，请在表格程序中重新计算并保存。"_s);
        // Truncation is reported before width, with the stream offset of the broken record's
        // header.
        if (cut)
            return fail(error, damaged(u"工作表“%1”的数据在第 %2 字节处被截断"_s.arg(sheet.name).arg(r.offset)));
        if (wideRow >= 0)
            return fail(error, tooWideText(sheet.name, wideRow + 1, wideCol));
        out->reserve(rows.size());
        for (auto it = rows.begin(); it != rows.end(); ++it)
            out->append(std::move(it.value()));
        return true;
    }

    QByteArray m_stream;
    QList<SheetEntry> m_sheets;
    QHash<quint16, NumberFormat> m_formats;
    QList<quint16> m_xfFormats;
    QStringList m_strings;
    bool m_date1904 = false;
    int m_active = 0;
};

} // namespace

// Creation and opening are passed to openAs with XlsWorkbook as the type.
std::unique_ptr<WorkbookReader> openXlsWorkbook(const QString &path, QString *error)
{
    return openAs<XlsWorkbook>(path, error);
}

} // namespace mx::sheet
