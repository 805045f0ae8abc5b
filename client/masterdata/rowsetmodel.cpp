/*
 * Shows a RowSet as a read-only Qt table whose columns follow the register's column list, not the
 * row set's own column order. setRows maps each model column to the row set's index for that field
 * once per load, and displayText and data look values up through that map. displayText formats
 * each value by its field kind and display format, using the shared SysParams. data serves that
 * text for the display role, the raw value for ValueRole, and for SortRole money as integer units
 * so that sorting compares numbers.
 */
#include "client/masterdata/rowsetmodel.h"

#include "core/data/money.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
using namespace mx::masterdata;

namespace mx {

RowSetModel::RowSetModel(std::vector<ListColumn> columns, const SysParams &params, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_params(params)
{
}

void RowSetModel::setRows(RowSet rows)
{
    // The reset wraps the swap so that attached views drop their cached indexes and row counts
    // before the data changes.
    beginResetModel();
    m_rows = std::move(rows);
    // The map is rebuilt on every load because a new row set may order or lack fields differently;
    // a field the row set lacks leaves a negative entry, and that column then shows empty cells.
    m_rowColumn.clear();
    for (const auto &c : m_columns)
        m_rowColumn << m_rows.indexOf(c.field);
    endResetModel();
}

int RowSetModel::columnOf(const QString &field) const
{
    // Matches the field name without regard to case and returns the first match, or -1 when no
    // column has that field.
    for (int i = 0; i < int(m_columns.size()); ++i)
        if (m_columns[size_t(i)].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int RowSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int RowSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString RowSetModel::displayText(int row, int column) const
{
    // Out-of-range rows and columns, and columns whose field the row set lacks, give an empty text
    // rather than an error.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rowColumn.size() || m_rowColumn[column] < 0)
        return {};
    const QVariant v = m_rows.rows[size_t(row)][m_rowColumn[column]];
    const ListColumn &c = m_columns[size_t(column)];
    switch (c.kind) {
    case FieldKind::Money: {
        const Money m = v.value<Money>();
        switch (c.format) {
        case DisplayFormat::Price:
            // Price, count and money values each use their own settings format from SysParams.
            return m.format(m_params.PriceSet);
        case DisplayFormat::Count:
            return m.format(m_params.CountSet);
        case DisplayFormat::Money:
            return m.format(m_params.MoneySet);
        case DisplayFormat::None:
            break;
        }
        // With no display format the plain text is trimmed of trailing zeros and then of a bare
        // point: "12.500" becomes "12.5" and "3.000" becomes "3".
        QString s = m.toSqlText();
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
        return s;
    }
    case FieldKind::Float:
        // 'g' with 15 significant digits prints 0.1 as "0.1", not as a long binary expansion.
        return QString::number(v.toDouble(), 'g', 15);
    case FieldKind::DateTime:
        return v.toDateTime().isValid() ? v.toDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s) : QString();
    case FieldKind::Date:
        return v.toDate().isValid() ? v.toDate().toString(u"yyyy-MM-dd"_s) : QString();
    case FieldKind::Integer:
    case FieldKind::Class:
        // A null integer or class value shows empty rather than "0".
        return v.isNull() ? QString() : QString::number(v.toInt());
    case FieldKind::Text:
        return v.toString();
    }
    return v.toString();
}

QVariant RowSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = index.row(), c = index.column();
    if (role == Qt::DisplayRole)
        return displayText(r, c);
    // Both roles return the value as stored; SortRole turns money into its integer units, so 2.50
    // sorts after 10.00 never happens as it would with text.
    if (role == ValueRole || role == SortRole) {
        if (m_rowColumn.value(c, -1) < 0)
            return {};
        const QVariant v = m_rows.rows[size_t(r)][m_rowColumn[c]];
        if (role == SortRole && v.userType() == qMetaTypeId<Money>())
            return qlonglong(v.value<Money>().units());
        return v;
    }
    if (role == Qt::TextAlignmentRole) {
        const FieldKind k = m_columns[size_t(c)].kind;
        // Numeric kinds align right; every other kind falls through to the empty default
        // alignment.
        if (k == FieldKind::Money || k == FieldKind::Float || k == FieldKind::Integer)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant RowSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers come from the columns; everything else is left to the base
    // class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(m_columns.size()))
        return m_columns[size_t(section)].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace mx
