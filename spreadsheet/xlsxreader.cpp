// .xlsx (Office Open XML) read through libzip and QXmlStreamReader: the workbook's sheet
// list, the shared strings, the cells' number formats and one worksheet's cells, as text.
#include "spreadsheet/numberformat.h"
#include "spreadsheet/workbookkinds.h"

#include <QDateTime>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace mx::sheet {

namespace {

// A part bigger than this is refused instead of inflated: a damaged or hostile file must
// not exhaust memory.
constexpr zip_uint64_t MaxPartBytes = 512ull * 1024 * 1024;

// Wraps a reader's detail, such as a missing part's name or a parser or libzip message, in the one
// user-facing message for a file that is not a readable workbook.
QString brokenText(const QString &detail)
{
    return u"不是有效的 Excel 工作簿（.xlsx）文件：%1"_s.arg(detail);
}

// "BC12" -> column 54 (0-based); -1 when the reference has no letters.
int columnOfReference(QStringView ref)
{
    // Letters are read up to the first non-letter, so "BC12" stops at "1"; upper and lower case
    // count alike.
    int col = 0;
    int letters = 0;
    for (const QChar ch : ref) {
        const char16_t u = ch.unicode();
        if (u >= u'A' && u <= u'Z')
            col = col * 26 + (u - u'A' + 1);
        else if (u >= u'a' && u <= u'z')
            col = col * 26 + (u - u'a' + 1);
        else
            break;
        // A fourth letter gives -1, so references stay within three letters ("ZZZ" is 18277), and
        // the column number cannot overflow on a long run of letters.
        if (++letters > 3)
            return -1;
    }
    // With no leading letters, as in "12" or an empty reference, the result is -1; the caller then
    // places the cell after the previous one.
    return letters == 0 ? -1 : col - 1;
}

// The text of a string item (<si> or <is>): its <t> parts, without phonetic runs.
QString readStringItem(QXmlStreamReader &xml)
{
    // Called with the reader on the <si> or <is> start tag; it reads up to that element's own end
    // tag and leaves the reader there.
    QString text;
    const QString end = xml.name().toString();
    // Counts nesting inside <rPh>, so the <t> of a phonetic run is dropped while the <t> of
    // rich-text runs (<r>) is kept and joined.
    int phonetic = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"rPh"_s)
                ++phonetic;
            else if (xml.name() == u"t"_s && phonetic == 0)
                text += xml.readElementText();
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"rPh"_s)
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// Holds the opened package for its whole life: open() fills the sheet list, relation targets and
// cell styles, and readSheet() then reads one worksheet, loading the shared strings on its first
// call only.
class XlsxWorkbook : public WorkbookReader {
public:
    ~XlsxWorkbook() override
    {
        if (m_zip)
            zip_discard(m_zip);
    }

    // Finds the workbook part through the package relations, then that part's own relations for
    // the sheets, shared strings and styles, and then lists the sheets in their workbook order.
    bool open(const QString &path, QString *error)
    {
        int code = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (!m_zip) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, code);
            const QString why = QString::fromUtf8(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            return fail(error, brokenText(why));
        }
        QString workbook = u"xl/workbook.xml"_s;
        QByteArray bytes;
        // A package without _rels/.rels is not refused here (no error slot is passed); the usual
        // workbook path is tried instead.
        if (readPart(u"_rels/.rels"_s, &bytes, nullptr)) {
            const QString t = relationTarget(bytes, u""_s, u"/officeDocument"_s);
            if (!t.isEmpty())
                workbook = t;
        }
        if (!readPart(workbook, &bytes, error))
            return false;
        // For "xl/workbook.xml" the base is "xl/" and the relations part is
        // "xl/_rels/workbook.xml.rels"; a workbook at the package root has an empty base.
        const QString base = workbook.contains(u'/') ? workbook.left(workbook.lastIndexOf(u'/') + 1) : QString();
        QByteArray rels;
        const QString relsPath = base + u"_rels/"_s + workbook.mid(base.size()) + u".rels"_s;
        if (!readPart(relsPath, &rels, error))
            return false;
        // Maps each relation Id to its resolved part path; the sheets below look their parts up
        // here by their id attribute.
        const QHash<QString, QString> targets = relationTargets(rels, base);
        m_sharedStringsPart = relationTarget(rels, base, u"/sharedStrings"_s);
        const QString stylesPart = relationTarget(rels, base, u"/styles"_s);

        QXmlStreamReader xml(bytes);
        // Each <sheet> adds one entry to m_names, m_parts and m_visible alike, so one index serves
        // all three lists.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto attrs = xml.attributes();
            if (xml.name() == u"workbookPr"_s) {
                const auto v = attrs.value(u"date1904"_s);
                m_date1904 = v == u"1"_s || v == u"true"_s;
            } else if (xml.name() == u"workbookView"_s && attrs.hasAttribute(u"activeTab"_s)) {
                m_active = attrs.value(u"activeTab"_s).toInt();
            } else if (xml.name() == u"sheet"_s) {
                QString id;
                // The attribute is matched by its local name, so the prefixed relationship id is
                // found whatever its namespace prefix is.
                for (const auto &a : attrs) {
                    if (a.name() == u"id"_s)
                        id = a.value().toString();
                }
                m_names << attrs.value(u"name"_s).toString();
                // A sheet whose id names no relation gets an empty part path, and readSheet
                // refuses that index.
                m_parts << targets.value(id);
                const auto state = attrs.value(u"state"_s);
                // A missing state counts as visible; "hidden" and any other value count as hidden.
                m_visible << (state.isEmpty() || state == u"visible"_s);
            }
        }
        if (xml.hasError())
            return fail(error, brokenText(xml.errorString()));
        // A workbook without a styles relation still opens; every cell then falls back to the
        // default NumberFormat in readCell.
        return stylesPart.isEmpty() || loadStyles(stylesPart, error);
    }

    QStringList sheetNames() const override { return m_names; }

    int activeSheet() const override
    {
        // An activeTab that is out of range or points at a hidden sheet falls back to the first
        // visible sheet, or to -1 when no sheet is visible.
        if (m_active >= 0 && m_active < m_visible.size() && m_visible.at(m_active))
            return m_active;
        return int(m_visible.indexOf(true));
    }

    bool readSheet(int index, TextTable *table, QString *error) override
    {
        if (index < 0 || index >= m_parts.size() || m_parts.at(index).isEmpty())
            return fail(error, u"工作表不存在。"_s);
        // Shared strings are read here and not in open(), so a caller that only lists the sheets
        // never inflates that part.
        if (!loadSharedStrings(error))
            return false;
        QByteArray bytes;
        if (!readPart(m_parts.at(index), &bytes, error))
            return false;
        QList<TextRow> rows;
        if (!parseSheet(bytes, m_names.at(index), &rows, error))
            return false;
        return finishTable(m_names.at(index), std::move(rows), table, error);
    }

private:
    bool readPart(const QString &name, QByteArray *out, QString *error)
    {
        const QByteArray n = name.toUtf8();
        // Part names are looked up without regard to case.
        const zip_int64_t index = zip_name_locate(m_zip, n.constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return fail(error, brokenText(u"缺少 %1"_s.arg(name)));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return fail(error, brokenText(name));
        // The size is checked before the buffer is allocated, so an oversized part costs no
        // memory.
        if (st.size > MaxPartBytes)
            return fail(error, u"工作簿中的 %1 过大（超过 512 MB），无法读取。"_s.arg(name));
        zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            return fail(error, brokenText(QString::fromUtf8(zip_strerror(m_zip))));
        out->resize(qsizetype(st.size));
        zip_int64_t done = 0;
        // zip_fread may return fewer bytes than asked, so it is called until the whole part is in;
        // a zero or negative return ends the loop and counts as a short read.
        while (done < zip_int64_t(st.size)) {
            const zip_int64_t n = zip_fread(file, out->data() + done, st.size - zip_uint64_t(done));
            if (n <= 0)
                break;
            done += n;
        }
        const bool ok = done == zip_int64_t(st.size);
        const QString why = ok ? QString() : QString::fromUtf8(zip_file_strerror(file));
        zip_fclose(file);
        if (!ok)
            return fail(error, brokenText(name + u": "_s + why));
        return true;
    }

    static QString resolve(const QString &base, const QString &target)
    {
        // A leading slash means a path from the package root ("/xl/styles.xml" gives
        // "xl/styles.xml"); any other target is joined to the base, and cleanPath folds "../"
        // steps.
        if (target.startsWith(u'/'))
            return QDir::cleanPath(target.mid(1));
        return QDir::cleanPath(base + target);
    }

    static QHash<QString, QString> relationTargets(const QByteArray &rels, const QString &base)
    {
        QHash<QString, QString> out;
        QXmlStreamReader xml(rels);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship"_s) {
                const auto a = xml.attributes();
                // Should an Id repeat, the last relation with it wins, since insert replaces the
                // value.
                out.insert(a.value(u"Id"_s).toString(), resolve(base, a.value(u"Target"_s).toString()));
            }
        }
        return out;
    }

    // Returns the first relation whose Type ends with the given suffix, resolved against the base,
    // or an empty string when none matches.
    static QString relationTarget(const QByteArray &rels, const QString &base, const QString &typeEnd)
    {
        QXmlStreamReader xml(rels);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship"_s) {
                const auto a = xml.attributes();
                if (a.value(u"Type"_s).endsWith(typeEnd))
                    return resolve(base, a.value(u"Target"_s).toString());
            }
        }
        return {};
    }

    // The number format of each cell style (cellXfs), by the style's index.
    bool loadStyles(const QString &part, QString *error)
    {
        QByteArray bytes;
        if (!readPart(part, &bytes, error))
            return false;
        QHash<int, NumberFormat> custom;
        QXmlStreamReader xml(bytes);
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs"_s)
                inCellXfs = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const auto attrs = xml.attributes();
            if (xml.name() == u"numFmt"_s) {
                // A custom format is known only from here on: an <xf> read before its <numFmt>
                // falls back to the built-in format with that id.
                custom.insert(attrs.value(u"numFmtId"_s).toInt(), numberFormat(attrs.value(u"formatCode"_s).toString()));
            } else if (xml.name() == u"cellXfs"_s) {
                inCellXfs = true;
            } else if (xml.name() == u"xf"_s && inCellXfs) {
                const int id = attrs.value(u"numFmtId"_s).toInt();
                // m_styles is indexed by the <xf>'s position in cellXfs, which is the number a
                // cell's s attribute gives.
                m_styles.append(custom.contains(id) ? custom.value(id) : builtinFormat(id));
                xml.skipCurrentElement();
            }
        }
        if (xml.hasError())
            return fail(error, brokenText(part + u": "_s + xml.errorString()));
        return true;
    }

    bool loadSharedStrings(QString *error)
    {
        // Runs once per workbook; with no shared-strings part the list stays empty, and every "s"
        // cell that has a value then faults.
        if (m_stringsLoaded || m_sharedStringsPart.isEmpty())
            return true;
        QByteArray bytes;
        if (!readPart(m_sharedStringsPart, &bytes, error))
            return false;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            // Each <si> is appended in order, so its position in m_strings is the index a cell's
            // value refers to.
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si"_s)
                m_strings << readStringItem(xml);
        }
        if (xml.hasError())
            return fail(error, brokenText(xml.errorString()));
        m_stringsLoaded = true;
        return true;
    }

    // One <c> element: its value as text by its type and style, the text its number format
    // shows where that differs, or why it can't be read.
    struct Cell {
        // The cell's content as text: a string, a date or timestamp in ISO form, TRUE/FALSE, or
        // the number as formatNumber gives it.
        QString value;
        // Left empty unless formatNumber gives a display that differs from the value.
        QString shown;
        // A non-empty fault means the cell cannot be read; value is then empty.
        QString fault;
    };
    // Called with the reader on a <c> start tag; it reads to </c>, keeping the <v> or <is> content
    // and skipping every other child.
    Cell readCell(QXmlStreamReader &xml, QStringView type, int style)
    {
        Cell cell;
        QString value;
        bool hasValue = false, inlineText = false, formula = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == u"v"_s) {
                    value = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == u"is"_s) {
                    value = readStringItem(xml);
                    hasValue = inlineText = true;
                } else {
                    // Only the presence of <f> is kept; its text is skipped.
                    formula = formula || xml.name() == u"f"_s;
                    xml.skipCurrentElement(); // the formula itself, extensions
                }
            } else if (token == QXmlStreamReader::EndElement && xml.name() == u"c"_s) {
                break;
            }
        }
        // A formula written without its result (openpyxl, a script) has no <v> or an empty one.
        if (formula && (!hasValue || (value.isEmpty() && type != u"str"_s))) {
            cell.fault = u"公式没有保存计算结果，无法读取，请在表格程序中重新计算并保存。"_s;
            return cell;
        }
        // An error cell ("e") is reported with its error code text and never read as a value.
        if (type == u"e"_s) {
            cell.fault = u"单元格是错误值 %1，无法读取。"_s.arg(value.trimmed());
            return cell;
        }
        // Inline text wins over the t attribute, so an <is> in a cell typed otherwise is still
        // taken as text.
        if (inlineText || type == u"str"_s || type == u"inlineStr"_s) {
            cell.value = value;
        } else if (type == u"d"_s) {
            // A "d" value at exactly midnight is given as a date only; text that is not ISO is
            // kept as it is.
            const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
            if (!dt.isValid())
                cell.value = value;
            else if (dt.time() == QTime(0, 0))
                cell.value = dt.date().toString(u"yyyy-MM-dd"_s);
            else
                cell.value = dt.toString(u"yyyy-MM-dd hh:mm:ss"_s);
        } else if (type == u"s"_s) {
            // A shared-string index that does not parse or is out of range faults only when a <v>
            // was present; a cell without <v> stays empty and is dropped by parseSheet.
            bool ok = false;
            const int i = value.trimmed().toInt(&ok);
            if (ok && i >= 0 && i < m_strings.size())
                cell.value = m_strings.at(i);
            else if (hasValue)
                cell.fault = u"单元格引用的文字不存在，无法读取。"_s;
        } else if (type == u"b"_s) {
            // Only "1" reads as TRUE; any other value reads as FALSE.
            cell.value = value.trimmed() == u"1"_s ? u"TRUE"_s : u"FALSE"_s;
        } else {
            bool ok = false;
            const double d = value.trimmed().toDouble(&ok);
            // A style index outside the loaded styles, as when no styles part exists, uses the
            // default NumberFormat; the workbook's 1904 date system is passed along for dates.
            if (ok)
                formatNumber(d, style >= 0 && style < m_styles.size() ? m_styles.at(style) : NumberFormat(),
                             m_date1904, &cell.value, &cell.shown);
            else
                cell.value = value;
        }
        return cell;
    }

    bool parseSheet(const QByteArray &bytes, const QString &sheetName, QList<TextRow> *rows, QString *error)
    {
        QXmlStreamReader xml(bytes);
        int lastRow = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"row"_s)
                continue;
            TextRow row;
            bool ok = false;
            const int number = xml.attributes().value(u"r"_s).toInt(&ok);
            // Row numbers are kept strictly rising: a missing, unparsable or non-increasing r
            // becomes the last number plus one, so rows r=3 then r=2 become 3 and 4.
            row.number = ok && number > lastRow ? number : lastRow + 1;
            lastRow = row.number;
            // A cell without a readable reference goes one column right of the previous cell,
            // starting at column 0 in each row.
            int nextColumn = 0;
            while (!xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::EndElement && xml.name() == u"row"_s)
                    break;
                if (token != QXmlStreamReader::StartElement)
                    continue;
                // Other children of <row> are skipped whole, so their nested elements are never
                // mistaken for cells.
                if (xml.name() != u"c"_s) {
                    xml.skipCurrentElement();
                    continue;
                }
                const auto attrs = xml.attributes();
                int column = columnOfReference(attrs.value(u"r"_s));
                if (column < 0)
                    column = nextColumn;
                nextColumn = column + 1;
                const QString type = attrs.value(u"t"_s).toString();
                // A missing s attribute reads as 0, which is the first cellXfs style.
                const Cell cell = readCell(xml, type, attrs.value(u"s"_s).toInt());
                // Styled cells without content take no room, however far right they are.
                if (cell.value.trimmed().isEmpty() && cell.fault.isEmpty())
                    continue;
                // The width limit is checked only for cells that carry a value or a fault, so
                // empty cells far to the right do not trip it.
                if (column >= MaxImportColumns)
                    return fail(error, tooWideText(sheetName, row.number, column));
                // Columns between filled cells are left as empty strings.
                if (row.cells.size() <= column)
                    row.cells.resize(column + 1);
                row.cells[column] = cell.value;
                if (!cell.shown.isEmpty())
                    row.shown.insert(column, cell.shown);
                if (!cell.fault.isEmpty())
                    row.faults.insert(column, cell.fault);
            }
            rows->append(std::move(row));
        }
        if (xml.hasError())
            return fail(error, brokenText(xml.errorString()));
        return true;
    }

    // Owned by this reader from open() on; the destructor discards it without writing.
    zip_t *m_zip = nullptr;
    QStringList m_names;
    QStringList m_parts;
    QString m_sharedStringsPart;
    QStringList m_strings;
    bool m_stringsLoaded = false;
    QList<bool> m_visible;
    // Stays 0 when the workbook names no activeTab; activeSheet checks it against the visible
    // sheets.
    int m_active = 0;
    // Set from workbookPr's date1904 ("1" or "true") and handed to formatNumber for every numeric
    // cell.
    bool m_date1904 = false;
    QList<NumberFormat> m_styles;
};

} // namespace

std::unique_ptr<WorkbookReader> openXlsxWorkbook(const QString &path, QString *error)
{
    return openAs<XlsxWorkbook>(path, error);
}

} // namespace mx::sheet
