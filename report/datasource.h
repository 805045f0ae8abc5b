#pragma once

#include "core/reports/printdata.h"

#include <QStringList>
#include <QVariant>
#include <memory>

namespace mx::report {

// How data reaches a report: a dataset of named columns and rows of values. Templates
// carry no connection; whoever prints hands the rows over through this interface.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual QStringList columns() const = 0;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int column) const = 0;

    // Case-insensitive, -1 when missing (PostgreSQL hands column names over in lower case).
    int columnIndex(const QString &name) const;
};

// A dataset over rows already read (a bill's header or lines, a report window's rows).
class RowSetSource : public DataSource {
public:
    explicit RowSetSource(RowSet rows) : m_rows(std::move(rows)) {}
    QStringList columns() const override { return m_rows.columns; }
    int rowCount() const override { return m_rows.rowCount(); }
    QVariant value(int row, int column) const override;
    const RowSet &rows() const { return m_rows; }

private:
    RowSet m_rows;
};

inline std::shared_ptr<const DataSource> makeSource(RowSet rows)
{
    return std::make_shared<RowSetSource>(std::move(rows));
}

} // namespace mx::report
