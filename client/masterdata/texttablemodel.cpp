/*
 * Serves a header and rows of texts as a read-only table. setTable replaces the header, rows and
 * row numbers in a single model reset. Cells past the end of a short row show empty. Row headers
 * show the given numbers, or the 1-based position when no number is given.
 */
#include "client/masterdata/texttablemodel.h"

namespace mx {

void TextTableModel::setTable(const QStringList &header, QList<QStringList> rows, QList<int> numbers)
{
    beginResetModel();
    m_header = header;
    m_rows = std::move(rows);
    m_numbers = std::move(numbers);
    endResetModel();
}

int TextTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TextTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_header.size());
}

QVariant TextTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // value() gives an empty result for a column past the row's end; the tooltip shows the same
    // text as the cell.
    return m_rows.at(index.row()).value(index.column());
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_header.value(section);
    // With numbers empty, section 0 shows 1; with numbers {5, 9}, section 1 shows 9 and section 2
    // shows 3.
    return m_numbers.value(section, section + 1);
}

} // namespace mx
