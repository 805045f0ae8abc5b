#pragma once

#include "spreadsheet/workbook.h"

// The readers behind openWorkbook(), one per file kind.
namespace mx::sheet {

std::unique_ptr<WorkbookReader> openXlsWorkbook(const QString &path, QString *error);
std::unique_ptr<WorkbookReader> openXlsxWorkbook(const QString &path, QString *error);
std::unique_ptr<WorkbookReader> openCsvWorkbook(const QString &path, QString *error);

// Sets the reason a file can't be read and returns false.
inline bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A reader of kind B opened on the file, or nullptr with the reason.
template <typename B>
std::unique_ptr<WorkbookReader> openAs(const QString &path, QString *error)
{
    auto book = std::make_unique<B>();
    if (!book->open(path, error))
        return {};
    return book;
}

// Text of a CSV file: UTF-8 (a BOM is dropped) when the bytes are valid UTF-8, else GBK.
bool decodeCsvText(const QByteArray &bytes, QString *text, QString *error);

} // namespace mx::sheet
