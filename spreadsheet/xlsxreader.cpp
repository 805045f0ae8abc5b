// .xlsx (Office Open XML) read through libzip and QXmlStreamReader: the workbook's sheet
// list, the shared strings and one worksheet's cells, as text.
#include "spreadsheet/workbookkinds.h"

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
constexpr int MaxColumns = 16384;

QString brokenText(const QString &detail)
{
    return u"不是有效的 Excel 工作簿（.xlsx）文件：%1"_s.arg(detail);
}

// "BC12" -> column 54 (0-based) and row 12; -1 when the reference has no letters.
int columnOfReference(QStringView ref)
{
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
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : col - 1;
}

// The text of a string item (<si> or <is>): its <t> parts, without phonetic runs.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    const QString end = xml.name().toString();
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

class XlsxWorkbook : public WorkbookReader {
public:
    ~XlsxWorkbook() override
    {
        if (m_zip)
            zip_discard(m_zip);
    }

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
        if (readPart(u"_rels/.rels"_s, &bytes, nullptr)) {
            const QString t = relationTarget(bytes, u""_s, u"/officeDocument"_s);
            if (!t.isEmpty())
                workbook = t;
        }
        if (!readPart(workbook, &bytes, error))
            return false;
        const QString base = workbook.contains(u'/') ? workbook.left(workbook.lastIndexOf(u'/') + 1) : QString();
        QByteArray rels;
        const QString relsPath = base + u"_rels/"_s + workbook.mid(base.size()) + u".rels"_s;
        if (!readPart(relsPath, &rels, error))
            return false;
        const QHash<QString, QString> targets = relationTargets(rels, base);
        m_sharedStringsPart = relationTarget(rels, base, u"/sharedStrings"_s);

        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"sheet"_s)
                continue;
            const auto attrs = xml.attributes();
            QString id;
            for (const auto &a : attrs) {
                if (a.name() == u"id"_s)
                    id = a.value().toString();
            }
            m_names << attrs.value(u"name"_s).toString();
            m_parts << targets.value(id);
        }
        if (xml.hasError())
            return fail(error, brokenText(xml.errorString()));
        return true;
    }

    QStringList sheetNames() const override { return m_names; }

    bool readSheet(int index, TextTable *table, QString *error) override
    {
        if (index < 0 || index >= m_parts.size() || m_parts.at(index).isEmpty())
            return fail(error, u"工作表不存在。"_s);
        if (!loadSharedStrings(error))
            return false;
        QByteArray bytes;
        if (!readPart(m_parts.at(index), &bytes, error))
            return false;
        QList<TextRow> rows;
        if (!parseSheet(bytes, &rows, error))
            return false;
        return finishTable(m_names.at(index), std::move(rows), table, error);
    }

private:
    bool readPart(const QString &name, QByteArray *out, QString *error)
    {
        const QByteArray n = name.toUtf8();
        const zip_int64_t index = zip_name_locate(m_zip, n.constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return fail(error, brokenText(u"缺少 %1"_s.arg(name)));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return fail(error, brokenText(name));
        if (st.size > MaxPartBytes)
            return fail(error, u"工作簿中的 %1 过大（超过 512 MB），无法读取。"_s.arg(name));
        zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            return fail(error, brokenText(QString::fromUtf8(zip_strerror(m_zip))));
        out->resize(qsizetype(st.size));
        zip_int64_t done = 0;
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
                out.insert(a.value(u"Id"_s).toString(), resolve(base, a.value(u"Target"_s).toString()));
            }
        }
        return out;
    }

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

    bool loadSharedStrings(QString *error)
    {
        if (m_stringsLoaded || m_sharedStringsPart.isEmpty())
            return true;
        QByteArray bytes;
        if (!readPart(m_sharedStringsPart, &bytes, error))
            return false;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si"_s)
                m_strings << readStringItem(xml);
        }
        if (xml.hasError())
            return fail(error, brokenText(xml.errorString()));
        m_stringsLoaded = true;
        return true;
    }

    // One <c> element: its text by its type.
    QString cellText(QXmlStreamReader &xml, QStringView type)
    {
        QString value;
        bool inlineText = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == u"v"_s) {
                    value = xml.readElementText();
                } else if (xml.name() == u"is"_s) {
                    value = readStringItem(xml);
                    inlineText = true;
                } else {
                    xml.skipCurrentElement(); // formulas and extensions
                }
            } else if (token == QXmlStreamReader::EndElement && xml.name() == u"c"_s) {
                break;
            }
        }
        if (inlineText || type == u"str"_s || type == u"inlineStr"_s || type == u"e"_s || type == u"d"_s)
            return value;
        if (type == u"s"_s) {
            bool ok = false;
            const int i = value.trimmed().toInt(&ok);
            return ok && i >= 0 && i < m_strings.size() ? m_strings.at(i) : QString();
        }
        if (type == u"b"_s)
            return value.trimmed() == u"1"_s ? u"TRUE"_s : u"FALSE"_s;
        bool ok = false;
        const double d = value.trimmed().toDouble(&ok);
        return ok ? numberText(d) : value;
    }

    bool parseSheet(const QByteArray &bytes, QList<TextRow> *rows, QString *error)
    {
        QXmlStreamReader xml(bytes);
        int lastRow = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"row"_s)
                continue;
            TextRow row;
            bool ok = false;
            const int number = xml.attributes().value(u"r"_s).toInt(&ok);
            row.number = ok && number > lastRow ? number : lastRow + 1;
            lastRow = row.number;
            int nextColumn = 0;
            while (!xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::EndElement && xml.name() == u"row"_s)
                    break;
                if (token != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() != u"c"_s) {
                    xml.skipCurrentElement();
                    continue;
                }
                const auto attrs = xml.attributes();
                int column = columnOfReference(attrs.value(u"r"_s));
                if (column < 0)
                    column = nextColumn;
                if (column >= MaxColumns)
                    return fail(error, brokenText(u"第 %1 行的列超出范围"_s.arg(row.number)));
                const QString type = attrs.value(u"t"_s).toString();
                const QString text = cellText(xml, type);
                if (row.cells.size() <= column)
                    row.cells.resize(column + 1);
                row.cells[column] = text;
                nextColumn = column + 1;
            }
            rows->append(std::move(row));
        }
        if (xml.hasError())
            return fail(error, brokenText(xml.errorString()));
        return true;
    }

    zip_t *m_zip = nullptr;
    QStringList m_names;
    QStringList m_parts;
    QString m_sharedStringsPart;
    QStringList m_strings;
    bool m_stringsLoaded = false;
};

} // namespace

std::unique_ptr<WorkbookReader> openXlsxWorkbook(const QString &path, QString *error)
{
    return openAs<XlsxWorkbook>(path, error);
}

} // namespace mx::sheet
