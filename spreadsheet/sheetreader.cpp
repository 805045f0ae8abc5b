#include "spreadsheet/sheetreader.h"

using namespace Qt::StringLiterals;

namespace mx::sheet {

bool readXls(const QString &path, QList<Sheet> *sheets, QString *error)
{
    if (error)
        *error = u"尚未实现。"_s;
    return false;
}

} // namespace mx::sheet
