// Comma-separated text as one sheet named after the file. Spreadsheet programs on Chinese
// systems save CSV in GBK (GB18030); others in UTF-8, often with a BOM: the bytes decide,
// or the user names the encoding.
#include "spreadsheet/workbookkinds.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <iconv.h>

using namespace Qt::StringLiterals;

namespace mx::sheet {

namespace {

// Bigger files are refused rather than read whole into memory.
constexpr qint64 MaxCsvBytes = 512ll * 1024 * 1024;

// GB18030 is the superset of GBK that every GBK file decodes with.
bool decodeGbk(const QByteArray &bytes, QString *text)
{
    QStringDecoder decoder("GB18030");
    if (decoder.isValid()) {
        *text = decoder.decode(bytes);
        return !decoder.hasError();
    }
    // Qt without ICU: the C library's converter.
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == iconv_t(-1))
        return false;
    QByteArray out(bytes.size() * 2 + 4, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    const bool ok = iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    if (!ok)
        return false;
    out.resize(out.size() - qsizetype(outLeft));
    *text = QString::fromUtf8(out);
    return true;
}

// RFC 4180: fields separated by commas, records by CR LF or LF; a quoted field may hold
// commas, line breaks and doubled quotes. Each record is numbered from 1, the number a
// spreadsheet program shows for it.
QList<TextRow> parseCsv(const QString &text)
{
    QList<TextRow> rows;
    TextRow row;
    row.number = 1;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    const qsizetype n = text.size();
    auto endField = [&] {
        row.cells << field;
        field.clear();
        fieldStarted = false;
    };
    auto endRecord = [&] {
        endField();
        rows.append(std::move(row));
        row = TextRow();
        row.number = int(rows.size()) + 1;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (ch == u',') {
            endField();
        } else if (ch == u'\r' || ch == u'\n') {
            if (ch == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            endRecord();
        } else {
            field += ch;
            if (!ch.isSpace())
                fieldStarted = true;
        }
    }
    if (fieldStarted || !field.isEmpty() || !row.cells.isEmpty())
        endRecord();
    return rows;
}

// Encodes text as GB18030, where every character has its bytes.
bool encodeGb18030(const QString &text, QByteArray *out)
{
    QStringEncoder encoder("GB18030");
    if (encoder.isValid()) {
        *out = encoder.encode(text);
        return !encoder.hasError();
    }
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    if (cd == iconv_t(-1))
        return false;
    QByteArray in = text.toUtf8();
    out->resize(in.size() * 2 + 4);
    char *src = in.data();
    size_t inLeft = size_t(in.size());
    char *dst = out->data();
    size_t outLeft = size_t(out->size());
    const bool ok = iconv(cd, &src, &inLeft, &dst, &outLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    out->resize(out->size() - qsizetype(outLeft));
    return ok;
}

// How unlikely a text is in a goods list, from its GB18030 bytes: the common characters
// (ASCII, the symbols and the first level of hanzi of GB2312) cost nothing, the second
// level 1, anything else (rare hanzi, letters of other scripts, controls) 3.
qint64 implausibility(const QByteArray &gb)
{
    qint64 cost = 0;
    const qsizetype n = gb.size();
    for (qsizetype i = 0; i < n;) {
        const quint8 b = quint8(gb.at(i));
        if (b < 0x80) {
            cost += (b < 0x20 && b != '\t' && b != '\r' && b != '\n') ? 3 : 0;
            ++i;
            continue;
        }
        if (i + 1 < n && quint8(gb.at(i + 1)) >= 0x30 && quint8(gb.at(i + 1)) <= 0x39) { // four bytes
            cost += 3;
            i += 4;
            continue;
        }
        const quint8 t = i + 1 < n ? quint8(gb.at(i + 1)) : 0;
        if (t >= 0xA1 && t <= 0xFE && ((b >= 0xA1 && b <= 0xA9) || (b >= 0xB0 && b <= 0xD7)))
            cost += 0;
        else if (t >= 0xA1 && t <= 0xFE && b >= 0xD8 && b <= 0xF7)
            cost += 1;
        else
            cost += 3;
        i += 2;
    }
    return cost;
}

QString encodingName(const QString &name)
{
    const QString n = name.trimmed().toUpper().remove(u'-').remove(u'_');
    if (n == u"UTF8"_s)
        return u"UTF-8"_s;
    if (n == u"GB18030"_s || n == u"GBK"_s || n == u"GB2312"_s || n == u"CP936"_s)
        return u"GB18030"_s;
    return {};
}

class CsvWorkbook : public WorkbookReader {
public:
    explicit CsvWorkbook(const QString &encoding = {}) : m_encoding(encoding) {}

    bool open(const QString &path, QString *error)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return fail(error, u"文件“%1”无法打开：%2"_s.arg(path, f.errorString()));
        if (f.size() > MaxCsvBytes)
            return fail(error, u"文件过大（超过 512 MB），无法读取。"_s);
        const QByteArray bytes = f.readAll();
        if (bytes.size() != f.size())
            return fail(error, u"文件“%1”读取失败：%2"_s.arg(path, f.errorString()));
        m_name = QFileInfo(path).completeBaseName();
        return decodeCsvText(bytes, m_encoding, &m_text, &m_encoding, error);
    }
    QString encoding() const override { return m_encoding; }
    QStringList sheetNames() const override { return {m_name}; }
    bool readSheet(int index, TextTable *table, QString *error) override
    {
        if (index != 0)
            return fail(error, u"工作表不存在。"_s);
        return finishTable(m_name, parseCsv(m_text), table, error);
    }

private:
    QString m_encoding;
    QString m_name;
    QString m_text;
};

} // namespace

bool decodeCsvText(const QByteArray &bytes, const QString &encoding, QString *text, QString *used, QString *error)
{
    text->clear();
    QByteArrayView data(bytes);
    const bool bom = data.startsWith("\xEF\xBB\xBF");
    if (bom)
        data = data.sliced(3);
    const QString wanted = encoding.trimmed().isEmpty() ? QString() : encodingName(encoding);
    if (!encoding.trimmed().isEmpty() && wanted.isEmpty())
        return fail(error, u"不支持的文字编码“%1”，请使用 UTF-8 或 GB18030（GBK）。"_s.arg(encoding.trimmed()));

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8.decode(data);
    const bool utf8Ok = !utf8.hasError();
    QString asGb;
    const bool gbOk = !bom && wanted != u"UTF-8"_s && decodeGbk(data.toByteArray(), &asGb);
    const QString unreadable = u"文件中的文字编码无法识别，请另存为 UTF-8 或 GBK 编码的 CSV 文件。"_s;
    if (wanted == u"UTF-8"_s || bom) {
        if (!utf8Ok)
            return fail(error, wanted.isEmpty() ? unreadable : u"文件不是有效的 UTF-8 文字。"_s);
        *text = asUtf8;
        *used = u"UTF-8"_s;
        return true;
    }
    if (wanted == u"GB18030"_s) {
        if (!gbOk)
            return fail(error, u"文件不是有效的 GB18030（GBK）文字。"_s);
        *text = asGb;
        *used = wanted;
        return true;
    }
    // Both readings valid: ASCII alone reads alike; otherwise the more plausible text wins,
    // UTF-8 on a tie.
    bool takeGb = !utf8Ok && gbOk;
    if (utf8Ok && gbOk && asUtf8 != asGb) {
        QByteArray fromUtf8;
        takeGb = encodeGb18030(asUtf8, &fromUtf8) && implausibility(data.toByteArray()) < implausibility(fromUtf8);
    }
    if (takeGb) {
        *text = asGb;
        *used = u"GB18030"_s;
        return true;
    }
    if (!utf8Ok)
        return fail(error, unreadable);
    *text = asUtf8;
    *used = u"UTF-8"_s;
    return true;
}

std::unique_ptr<WorkbookReader> openCsvWorkbook(const QString &path, QString *error)
{
    return openAs<CsvWorkbook>(path, error);
}

std::unique_ptr<WorkbookReader> openCsvWorkbook(const QString &path, const QString &encoding, QString *error)
{
    auto book = std::make_unique<CsvWorkbook>(encoding);
    if (!book->open(path, error))
        return {};
    return book;
}

} // namespace mx::sheet
