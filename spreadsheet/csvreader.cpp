// Comma-separated text as one sheet named after the file. Spreadsheet programs on Chinese
// systems save CSV in GBK; others in UTF-8, often with a BOM: the bytes decide.
#include "spreadsheet/workbookkinds.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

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
    TextRow row{1, {}};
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
        row = TextRow{int(rows.size()) + 1, {}};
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

class CsvWorkbook : public WorkbookReader {
public:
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
        return decodeCsvText(bytes, &m_text, error);
    }
    QStringList sheetNames() const override { return {m_name}; }
    bool readSheet(int index, TextTable *table, QString *error) override
    {
        if (index != 0)
            return fail(error, u"工作表不存在。"_s);
        return finishTable(m_name, parseCsv(m_text), table, error);
    }

private:
    QString m_name;
    QString m_text;
};

} // namespace

bool decodeCsvText(const QByteArray &bytes, QString *text, QString *error)
{
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    *text = utf8.decode(data);
    if (!utf8.hasError())
        return true;
    if (decodeGbk(data.toByteArray(), text))
        return true;
    text->clear();
    return fail(error, u"文件中的文字编码无法识别，请另存为 UTF-8 或 GBK 编码的 CSV 文件。"_s);
}

std::unique_ptr<WorkbookReader> openCsvWorkbook(const QString &path, QString *error)
{
    return openAs<CsvWorkbook>(path, error);
}

} // namespace mx::sheet
