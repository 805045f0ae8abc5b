// Excel 2007 workbooks chosen for the goods import: a zip of XML parts.
#include "fuzzing/sheetcheck.h"
#include "spreadsheet/workbookkinds.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    mx::fuzz::ensureApp();
    const QString path = mx::fuzz::inputFile(mx::fuzz::bytes(data, size), u"xlsx"_s);
    mx::fuzz::readWorkbook(mx::sheet::openXlsxWorkbook, path);
    return 0;
}
