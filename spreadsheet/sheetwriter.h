#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace mx::sheet {

enum class CellKind { Text, Number, Date, DateTime };

struct Column {
    QString title;
    CellKind kind = CellKind::Text;
    int decimals = 2;
    int widthChars = 12;
};

// Row by row, so a 100,000-row grid exports without a copy. cell() returns QVariant:
// QString/number/QDate/QDateTime/mx::Money (as QVariant) or null (empty cell).
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    virtual QVariant cell(int row, int column) const = 0;
};

// progress(rowsDone) is called now and then; returning false cancels (the file is removed).
using Progress = std::function<bool(int rowsDone)>;

// Excel 97-2003 .xls (BIFF8, our own writer). Refuses more than 65,535 data rows (plus the
// title row) with a clear error.
bool writeXls(const QString &path, const QString &sheetName, const QList<Column> &columns,
              const RowSource &rows, QString *error, const Progress &progress = {});

// .xlsx through libxlsxwriter.
bool writeXlsx(const QString &path, const QString &sheetName, const QList<Column> &columns,
               const RowSource &rows, QString *error, const Progress &progress = {});

constexpr int XlsMaxRows = 65536; // including the title row

} // namespace mx::sheet
