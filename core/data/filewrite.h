#pragma once

#include <QString>
#include <functional>

namespace mx::files {

// What happens to a file already standing under the final name.
enum class Existing { Keep, Replace };

// Writes `target` through a temporary file in the same folder: `write` fills the
// temporary path it is given; only when it succeeds is that file flushed to disk and
// renamed into place. A crash or a failed write therefore never leaves a half-written
// file under the final name, and an existing file stays as it was until the new one is
// complete. With Existing::Keep an existing target is never replaced: the move fails
// instead (atomically, so two writers cannot both win). `beforeRename`, when given, runs
// on the complete file just before the move and may still stop it (a restore checks the
// copy and lets go of the live file there). The temporary file is removed on every
// failure; *error tells why.
using FileStep = std::function<bool(const QString &tmp, QString *error)>;
bool writeThenRename(const QString &target, Existing mode, const FileStep &write, QString *error,
                     const FileStep &beforeRename = {});

// Copies `source` to `target` (created or truncated). A failure removes what was written
// and tells why in the user's words (a full disk with its free space, a read-only
// folder...), the system's own text going to the log.
bool copyFile(const QString &source, const QString &target, QString *error);

// `path` when nothing stands under it, else the first free "name (2).ext", "name (3).ext"…
// in the same folder: copies named after the time to the second (a restore's safety copy)
// do not refuse a second run within that second.
QString unusedName(const QString &path);

// Test seam: called with each path after it was flushed to disk. Unset in the program.
void setSyncObserver(std::function<void(const QString &path)> observer);

} // namespace mx::files
