#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace mx::sheet {

// One worksheet of a workbook: the first row gives the header, every further row is one
// record. Numbers read as double, dates as QDate, texts as QString, empty cells as null.
struct Sheet {
    QString name;
    QStringList header;
    QList<QVariantList> rows;
};

// Reads every worksheet of an Excel 97-2003 .xls file.
bool readXls(const QString &path, QList<Sheet> *sheets, QString *error);

// Every row of every worksheet as FreeXL gives it, the first row included, typed as in
// Sheet (rows[i] is row i + 1 of the sheet).
struct RawSheet {
    QString name;
    QList<QVariantList> rows;
};
bool readXlsRows(const QString &path, QList<RawSheet> *sheets, QString *error);

} // namespace mx::sheet
