#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace mx {

// One row of a sheet read as text: its number in the file (the header row is row 1) and
// its cells, trimmed, in the order of the header. A row holds only the cells up to its
// last one with content: a missing cell is empty (use value()).
//
// cells holds each cell's value as text: a number in its written form ("1001", "12.5"), a
// date as yyyy-MM-dd. Where the cell's number format shows something else ("000456" for
// 456 under the format "000000"), shown holds that text by column; text fields take what
// the cell shows, number fields its value. A cell that could not be read (a formula
// without a stored result, an error value) has its reason in faults and no value.
struct TextRow {
    int number = 0;
    QStringList cells;
    QHash<int, QString> shown;
    QHash<int, QString> faults;

    // The text the cell shows in the spreadsheet program.
    QString text(int column) const
    {
        const auto it = shown.constFind(column);
        return it != shown.cend() ? it.value() : cells.value(column);
    }
};

// A worksheet as text: its name, the header names of its first row and every row below
// it that holds anything. Readers of every file kind hand the import this one shape.
struct TextTable {
    QString name;
    QStringList header;
    QList<TextRow> rows;

    // The position of a header name, -1 when the sheet has no such column.
    int column(const QString &name) const { return header.indexOf(name); }
};

} // namespace mx
