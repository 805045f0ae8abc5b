#pragma once

#include "core/data/outcome.h"

#include <QString>

namespace mx::appfolders {

// Lies beside the programs of an installed tree (the Debian package), never in the
// portable build folder: it tells the program to keep its writable files per user.
inline const QString InstalledMarker = QStringLiteral("mxstock.installed");

// Where the program's files lie, both ending in "/". `program`: the running programs with
// what the program only reads (nav/, help/) and the templates an installed tree seeds
// from. `data`: everything the program writes or the user may change (SysSet.ini, data/,
// Backup/, GridDB/, Reports/, Excel/, credentials, mail.netrc, update files): this is the
// program's AppPath. A portable folder is both.
struct Folders {
    QString program;
    QString data;
    bool installed = false;
};

// The one decision: a portable folder keeps its files beside its programs; an installed
// tree keeps them in $XDG_DATA_HOME/mxstock/ (~/.local/share/mxstock/).
Folders locate(const QString &programFolder);

// Gives the data folder of an installed tree what it lacks from the installed templates:
// the folders, the report and import templates and update.ini when missing (the user's
// own copies are never replaced), and the delivered databases only while data/ does not
// exist yet (a first start). A portable folder is left as it is.
Outcome seed(const Folders &folders);

// locate() for the running program, seeded: what the client, the CLI and the updater use.
Outcome prepare(Folders *folders);

} // namespace mx::appfolders
