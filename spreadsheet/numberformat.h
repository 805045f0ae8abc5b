#pragma once

#include <QString>

namespace mx::sheet {

// A cell's number format as the readers need it: whether a number is a date or time, and
// the text a spreadsheet program shows for it ("000456" for 456 under "000000").
struct NumberFormat {
    enum Kind { General, Number, Date, Time, DateTime, Text };
    Kind kind = General;
    QString code;
};

// A format by its code; builtinFormat() for the numbers both .xls and .xlsx use for the
// formats they don't write out (14 is a date, 49 is text, ...).
NumberFormat numberFormat(const QString &code);
NumberFormat builtinFormat(int id);

// A number cell as text: *value is its value (a number in its written form, a date as
// yyyy-MM-dd, a date and time as yyyy-MM-dd hh:mm:ss, a time as hh:mm:ss), *shown the
// text the format shows when that differs from *value, else empty. date1904: the workbook
// counts days from 1904-01-01.
void formatNumber(double number, const NumberFormat &format, bool date1904, QString *value, QString *shown);

} // namespace mx::sheet
