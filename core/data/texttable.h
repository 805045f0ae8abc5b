#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mx {

// One row of a sheet read as text: its number in the file (the header row is row 1) and
// its cells, trimmed, in the order of the header (missing cells are empty).
struct TextRow {
    int number = 0;
    QStringList cells;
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
