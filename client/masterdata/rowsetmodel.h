#pragma once

#include "core/data/sysparams.h"
#include "core/masterdata/listquery.h"
#include "core/masterdata/registers.h"

#include <QAbstractTableModel>

namespace mx {

// A read-only table over the rows of a master-data list: titles from the register's
// columns, numbers in the display formats of the settings, dates as yyyy-MM-dd. The sort
// role gives values that sort as numbers and dates, not as text.
class RowSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int SortRole = Qt::UserRole + 1;
    static constexpr int ValueRole = Qt::UserRole + 2; // the value as read

    RowSetModel(std::vector<masterdata::ListColumn> columns, const SysParams &params, QObject *parent = nullptr);

    void setRows(masterdata::RowSet rows);
    const masterdata::RowSet &rows() const { return m_rows; }
    const std::vector<masterdata::ListColumn> &columns() const { return m_columns; }
    int columnOf(const QString &field) const;
    QString displayText(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<masterdata::ListColumn> m_columns;
    const SysParams &m_params;
    masterdata::RowSet m_rows;
    QList<int> m_rowColumn; // model column -> row set column
};

} // namespace mx
