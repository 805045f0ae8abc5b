#pragma once

#include "spreadsheet/sheetwriter.h"

namespace mx::sheet {

// What one grid value becomes in a spreadsheet cell. Both writers share this, so an .xls
// and an .xlsx of the same grid hold the same cells.
struct CellValue {
    enum Type { Empty, Text, Number, Date, DateTime };
    Type type = Empty;
    QString text;        // Text
    double number = 0;   // Number; Date and DateTime as the day count since 1899-12-30
    bool money = false;  // a Money value: shown with the column's decimals in any column
};

CellValue resolveCell(const QVariant &value, CellKind kind);

// Excel's day number of a date (1900 date system). Dates before 1 March 1900 fall in the
// range where Excel counts a 29 February 1900 that never was; those stay text.
bool excelSerial(const QDate &date, double *serial);
bool excelSerial(const QDateTime &dateTime, double *serial);

// A worksheet name Excel accepts: 1 to 31 characters, none of : \ / ? * [ ], not starting
// or ending with an apostrophe.
QString safeSheetName(const QString &name);

// A column's width in characters: the column's own, but never so narrow that a date or a
// date and time shows as "###".
int columnWidthChars(const Column &column);

// Excel stores at most 32,767 characters in a cell.
constexpr int MaxCellText = 32767;

// The row counts checked before a file is opened.
bool checkSize(int rows, int columns, int maxRows, int maxColumns, const QString &kind, QString *error);

} // namespace mx::sheet
