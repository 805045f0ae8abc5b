#pragma once

#include "spreadsheet/workbook.h"

// The readers behind openWorkbook(), one per file kind.
namespace mx::sheet {

std::unique_ptr<WorkbookReader> openXlsWorkbook(const QString &path, QString *error);
std::unique_ptr<WorkbookReader> openXlsxWorkbook(const QString &path, QString *error);
std::unique_ptr<WorkbookReader> openCsvWorkbook(const QString &path, QString *error);
std::unique_ptr<WorkbookReader> openCsvWorkbook(const QString &path, const QString &encoding, QString *error);

// Sets the reason a file can't be read and returns false.
inline bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The refusal of a sheet with content in a column beyond MaxImportColumns.
QString tooWideText(const QString &sheet, int rowNumber, int column);

// A reader of kind B opened on the file, or nullptr with the reason.
template <typename B>
std::unique_ptr<WorkbookReader> openAs(const QString &path, QString *error)
{
    auto book = std::make_unique<B>();
    if (!book->open(path, error))
        return {};
    return book;
}

// Text of a CSV file. encoding "UTF-8" or "GB18030"/"GBK" decodes so; empty decides: a
// UTF-8 BOM means UTF-8; otherwise the whole file is decoded both ways and the reading
// whose characters are the more plausible wins (bytes of GB18030 text can happen to be
// valid UTF-8). *used receives the encoding taken.
bool decodeCsvText(const QByteArray &bytes, const QString &encoding, QString *text, QString *used, QString *error);

} // namespace mx::sheet
