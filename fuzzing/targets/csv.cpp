// Comma-separated files chosen for the goods import.
#include "fuzzing/sheetcheck.h"
#include "spreadsheet/workbookkinds.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    mx::fuzz::ensureApp();
    // The reader opens paths, so the input is first written to a file with the csv suffix.
    const QString path = mx::fuzz::inputFile(mx::fuzz::bytes(data, size), u"csv"_s);
    mx::fuzz::readWorkbook(mx::sheet::openCsvWorkbook, path);
    return 0;
}
