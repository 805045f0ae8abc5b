/*
 * Defines writeXls and writeXlsx; each only sets *error, when given, to a fixed message and
 * returns false, leaving path, columns, rows and progress untouched.
 */
#include "spreadsheet/sheetwriter.h"

using namespace Qt::StringLiterals;

namespace mx::sheet {

bool writeXls(const QString &path, const QString &sheetName, const QList<Column> &columns,
              const RowSource &rows, QString *error, const Progress &progress)
{
    if (error)
        *error = u"尚未实现。"_s;
    return false;
}

bool writeXlsx(const QString &path, const QString &sheetName, const QList<Column> &columns,
               const RowSource &rows, QString *error, const Progress &progress)
{
    if (error)
        *error = u"尚未实现。"_s;
    return false;
}

} // namespace mx::sheet
