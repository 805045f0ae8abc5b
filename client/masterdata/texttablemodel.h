#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace mx {

// Rows of texts under a header, read-only: a sheet being imported, or its faulty rows.
// Shows 100,000 rows without copying them into items.
class TextTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // numbers: what the row headers show (a sheet's own row numbers); 1, 2, ... when empty.
    void setTable(const QStringList &header, QList<QStringList> rows, QList<int> numbers = {});
    void clear() { setTable({}, {}); }
    const QList<QStringList> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_header;
    QList<QStringList> m_rows;
    QList<int> m_numbers;
};

} // namespace mx
