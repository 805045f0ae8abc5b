/*
 * Column lookup ignores case and gives the first match or -1; an out-of-range row, or a column
 * past a row's end, yields an invalid QVariant.
 */
#include "report/datasource.h"

namespace mx::report {

int DataSource::columnIndex(const QString &name) const
{
    const QStringList cols = columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RowSetSource::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.rows.size())
        return {};
    return m_rows.rows[row].value(column);
}

} // namespace mx::report
