#pragma once

#include "spreadsheet/workbook.h"

// The readers behind openWorkbook(), one per file kind.
namespace mx::sheet {

std::unique_ptr<WorkbookReader> openXlsWorkbook(const QString &path, QString *error);
std::unique_ptr<WorkbookReader> openXlsxWorkbook(const QString &path, QString *error);
std::unique_ptr<WorkbookReader> openCsvWorkbook(const QString &path, QString *error);

// Text of a CSV file: UTF-8 (a BOM is dropped) when the bytes are valid UTF-8, else GBK.
bool decodeCsvText(const QByteArray &bytes, QString *text, QString *error);

} // namespace mx::sheet
