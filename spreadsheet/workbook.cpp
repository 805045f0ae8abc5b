#include "spreadsheet/workbook.h"

#include "spreadsheet/sheetreader.h"
#include "spreadsheet/workbookkinds.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace mx::sheet {

namespace {

bool isBlank(const QStringList &cells)
{
    return std::all_of(cells.cbegin(), cells.cend(), [](const QString &c) { return c.isEmpty(); });
}

QString xlsCellText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
        return numberText(v.toDouble());
    case QMetaType::QDate:
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
    case QMetaType::QTime:
        return v.toTime().toString(u"hh:mm:ss"_s);
    default:
        return v.toString();
    }
}

// FreeXL reads the whole file when it opens it, so every sheet is read at once.
class XlsWorkbook : public WorkbookReader {
public:
    bool open(const QString &path, QString *error) { return readXlsRows(path, &m_sheets, error); }
    QStringList sheetNames() const override
    {
        QStringList names;
        for (const RawSheet &s : m_sheets)
            names << s.name;
        return names;
    }
    bool readSheet(int index, TextTable *table, QString *error) override
    {
        if (index < 0 || index >= m_sheets.size())
            return fail(error, u"工作表不存在。"_s);
        const RawSheet &raw = m_sheets.at(index);
        QList<TextRow> rows;
        rows.reserve(raw.rows.size());
        for (int r = 0; r < raw.rows.size(); ++r) {
            TextRow row{r + 1, {}};
            row.cells.reserve(raw.rows.at(r).size());
            for (const QVariant &v : raw.rows.at(r))
                row.cells << xlsCellText(v);
            rows.append(std::move(row));
        }
        return finishTable(raw.name, std::move(rows), table, error);
    }

private:
    QList<RawSheet> m_sheets;
};

} // namespace

std::unique_ptr<WorkbookReader> openXlsWorkbook(const QString &path, QString *error)
{
    return openAs<XlsWorkbook>(path, error);
}

std::unique_ptr<WorkbookReader> openWorkbook(const QString &path, QString *error)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        fail(error, u"文件“%1”不存在或无法打开。"_s.arg(path));
        return {};
    }
    const QByteArray magic = f.read(8);
    f.close();
    if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return openXlsWorkbook(path, error);
    if (magic.startsWith("PK\x03\x04"))
        return openXlsxWorkbook(path, error);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv"_s || suffix == u"txt"_s)
        return openCsvWorkbook(path, error);
    fail(error, u"不支持的文件格式，请选择 Excel 工作簿（.xls、.xlsx）或 CSV 文件。"_s);
    return {};
}

QString numberText(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

bool finishTable(const QString &name, QList<TextRow> rows, TextTable *table, QString *error)
{
    table->name = name;
    table->header.clear();
    table->rows.clear();
    for (TextRow &row : rows) {
        for (QString &c : row.cells)
            c = c.trimmed();
    }
    qsizetype first = 0;
    while (first < rows.size() && isBlank(rows.at(first).cells))
        ++first;
    if (first == rows.size())
        return true; // an empty sheet: no header, no rows

    // The table is as wide as its widest row, less the columns that hold nothing at all.
    qsizetype width = 0;
    for (qsizetype r = first; r < rows.size(); ++r) {
        const QStringList &cells = rows.at(r).cells;
        for (qsizetype c = cells.size(); c > width; --c) {
            if (!cells.at(c - 1).isEmpty()) {
                width = c;
                break;
            }
        }
    }
    QStringList header = rows.at(first).cells.mid(0, width);
    while (header.size() < width)
        header << QString();
    QSet<QString> seen;
    for (qsizetype c = 0; c < header.size(); ++c) {
        if (header.at(c).isEmpty())
            header[c] = u"F%1"_s.arg(c + 1);
        if (seen.contains(header.at(c)))
            return fail(error, u"工作表“%1”中的列名“%2”重复，请修改列名后再打开。"_s.arg(name, header.at(c)));
        seen.insert(header.at(c));
    }
    table->header = header;
    table->rows.reserve(rows.size() - first - 1);
    for (qsizetype r = first + 1; r < rows.size(); ++r) {
        TextRow &row = rows[r];
        if (isBlank(row.cells))
            continue;
        row.cells.resize(width);
        table->rows.append(std::move(row));
    }
    return true;
}

} // namespace mx::sheet
