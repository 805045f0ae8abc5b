#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

namespace mx::sheet {

// Reads the stream `name` (case-insensitive) below the root of a Compound File (version 3
// or 4). False with the reason when the file is no Compound File, the stream is missing
// (*missing set then) or the file is cut short or damaged. *names receives every entry
// below the root, so a caller can say what the file is instead.
bool readCompoundStream(const QString &path, const QString &name, QByteArray *stream, QStringList *names,
                        bool *missing, QString *error);

} // namespace mx::sheet
