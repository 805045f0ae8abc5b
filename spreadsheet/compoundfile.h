#pragma once

#include <QString>

#include <functional>

class QIODevice;

namespace mx::sheet {

// Writes a Compound File (version 3, 512-byte sectors) holding one stream below the root
// storage, as an Excel 97-2003 workbook needs ("Workbook"). The stream's bytes come from
// writeStream, which must write exactly streamSize bytes to the device it is given; a big
// stream is copied straight to `out`, so a workbook of many megabytes is never held twice.
// Streams under 4096 bytes go into the mini stream, as the format requires.
bool writeCompoundFile(QIODevice *out, const QString &streamName, qint64 streamSize,
                       const std::function<bool(QIODevice *)> &writeStream, QString *error);

} // namespace mx::sheet
