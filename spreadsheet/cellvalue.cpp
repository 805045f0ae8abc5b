/*
 * Maps one grid value to a CellValue for the spreadsheet writers. resolveCell tries Money, then
 * native numeric, date, date-time and boolean types, and only then reads text according to the
 * column's kind. Text that does not parse, and dates outside Excel's range, end as text cells
 * rather than wrong numbers. excelSerial counts days from the 1899-12-30 epoch and adds the time
 * as a fraction of a day. The other helpers clean sheet names, widen date columns and check row
 * and column limits.
 */
#include "spreadsheet/cellvalue.h"

#include "core/data/money.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace mx::sheet {

namespace {

// Counting from 1899-12-30 rather than 1899-12-31 makes serials right from March 1900 on, once
// Excel's extra leap day is behind. For example, 1900-03-01 gives 61.
const qint64 ExcelEpoch = QDate(1899, 12, 30).toJulianDay();
const QDate FirstSafeDate(1900, 3, 1);

bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

CellValue textCell(const QString &text)
{
    CellValue c;
    // Empty text gives an Empty cell, not a text cell holding an empty string.
    if (text.isEmpty())
        return c;
    c.type = CellValue::Text;
    // Longer text is cut at 32,767 UTF-16 units.
    c.text = text.left(MaxCellText);
    return c;
}

CellValue numberCell(double value)
{
    CellValue c;
    // NaN and infinities become empty cells.
    if (!std::isfinite(value))
        return c;
    c.type = CellValue::Number;
    c.number = value;
    return c;
}

CellValue dateCell(const QDate &date, const QString &fallback)
{
    CellValue c;
    if (!date.isValid())
        return textCell(fallback);
    // A valid date outside Excel's range stays visible as ISO text instead of being dropped.
    if (!excelSerial(date, &c.number))
        return textCell(date.toString(u"yyyy-MM-dd"_s));
    c.type = CellValue::Date;
    return c;
}

CellValue dateTimeCell(const QDateTime &dt, CellKind kind, const QString &fallback)
{
    if (!dt.isValid())
        return textCell(fallback);
    // A Date column shows only the day part of a date-time.
    if (kind == CellKind::Date)
        return dateCell(dt.date(), fallback);
    CellValue c;
    if (!excelSerial(dt, &c.number))
        return textCell(dt.toString(u"yyyy-MM-dd hh:mm:ss"_s));
    c.type = CellValue::DateTime;
    return c;
}

} // namespace

bool excelSerial(const QDate &date, double *serial)
{
    if (!date.isValid() || date < FirstSafeDate || date.year() > 9999)
        return false;
    *serial = double(date.toJulianDay() - ExcelEpoch);
    return true;
}

bool excelSerial(const QDateTime &dateTime, double *serial)
{
    double day = 0;
    if (!excelSerial(dateTime.date(), &day))
        return false;
    const QTime t = dateTime.time();
    *serial = day + (t.msecsSinceStartOfDay() / 1000) / 86400.0;
    return true;
}

CellValue resolveCell(const QVariant &value, CellKind kind)
{
    if (value.isNull() || !value.isValid())
        return {};
    // Checked before isNumeric because Money is a custom type; the flag lets writers apply the
    // column's decimals.
    if (value.metaType() == QMetaType::fromType<Money>()) {
        CellValue c = numberCell(value.value<Money>().toDouble());
        c.money = true;
        return c;
    }
    if (isNumeric(value))
        return numberCell(value.toDouble());
    switch (value.typeId()) {
    case QMetaType::QDate:
        return dateCell(value.toDate(), QString());
    case QMetaType::QDateTime:
        return dateTimeCell(value.toDateTime(), kind, QString());
    case QMetaType::Bool:
        // Booleans become the numbers 1 and 0.
        return numberCell(value.toBool() ? 1 : 0);
    default:
        break;
    }

    // Text: a number or date column may still hand over its values as text.
    const QString text = value.toString();
    const QString trimmed = text.trimmed();
    switch (kind) {
    case CellKind::Number: {
        bool ok = false;
        // Commas are removed as thousands separators under the C locale: "1,234.5" gives 1234.5,
        // while "1.234,5" fails and stays text.
        const double d = QLocale::c().toDouble(QString(trimmed).remove(u','), &ok);
        if (ok)
            return numberCell(d);
        break;
    }
    case CellKind::Date: {
        // Only the first 10 characters are read, so a value with a trailing time still gives its
        // day.
        const QDate d = QDate::fromString(trimmed.left(10), u"yyyy-MM-dd"_s);
        if (d.isValid())
            return dateCell(d, text);
        break;
    }
    case CellKind::DateTime: {
        QDateTime dt = QDateTime::fromString(trimmed, u"yyyy-MM-dd hh:mm:ss"_s);
        if (!dt.isValid()) {
            // Date-only text in a date-time column is taken as midnight.
            const QDate d = QDate::fromString(trimmed, u"yyyy-MM-dd"_s);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (dt.isValid())
            return dateTimeCell(dt, kind, text);
        break;
    }
    case CellKind::Text:
        break;
    }
    return textCell(text);
}

QString safeSheetName(const QString &name)
{
    QString s;
    for (const QChar ch : name) {
        // Excel's forbidden characters and C0 control characters become underscores rather than
        // being dropped.
        if (u":\\/?*[]"_s.contains(ch) || ch.unicode() < 0x20)
            s += u'_';
        else
            s += ch;
    }
    // The name is trimmed and cut to 31 characters before apostrophes are stripped; a name of
    // nothing but apostrophes ends empty and becomes Sheet1.
    s = s.trimmed().left(31);
    while (s.startsWith(u'\''))
        s.remove(0, 1);
    while (s.endsWith(u'\''))
        s.chop(1);
    if (s.isEmpty())
        s = u"Sheet1"_s;
    return s;
}

int columnWidthChars(const Column &column)
{
    // Widths are capped at 255; a zero or negative width falls back to 8.
    int chars = column.widthChars > 0 ? std::min(column.widthChars, 255) : 8;
    if (column.kind == CellKind::Date)
        chars = std::max(chars, 11);
    else if (column.kind == CellKind::DateTime)
        chars = std::max(chars, 20);
    return chars;
}

bool checkSize(int rows, int columns, int maxRows, int maxColumns, const QString &kind, QString *error)
{
    QString text;
    if (rows < 0)
        text = u"数据行数无效。"_s;
    else if (rows > maxRows - 1)
        text = u"共有 %1 行数据，%2 文件最多只能保存 %3 行数据（另加一行标题），请减少数据或导出为其它格式。"_s
                   .arg(QString::number(rows), kind, QString::number(maxRows - 1));
    else if (columns > maxColumns)
        text = u"共有 %1 列，%2 文件最多只能保存 %3 列。"_s.arg(columns).arg(kind).arg(maxColumns);
    if (text.isEmpty())
        return true;
    // The error pointer may be null, and then only the result tells of a refusal.
    if (error)
        *error = text;
    return false;
}

} // namespace mx::sheet
