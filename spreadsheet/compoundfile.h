#pragma once

#include <QString>

#include <functional>

class QIODevice;

namespace mx::sheet {

// Writes a Compound File (version 3, 512-byte sectors) holding one stream below the root
// storage, as an Excel 97-2003 workbook needs ("Workbook"). The stream's bytes come from
// writeStream, which must write exactly streamSize bytes to `out`, so a workbook of many
// megabytes is never held twice. The stream must have at least 4096 bytes (callers pad it):
// a smaller one would belong in the mini stream, where Excel does not look for a workbook.
bool writeCompoundFile(QIODevice *out, const QString &streamName, qint64 streamSize,
                       const std::function<bool(QIODevice *)> &writeStream, QString *error);

} // namespace mx::sheet
