#pragma once

#include "core/data/outcome.h"

#include <QString>
#include <QStringList>

namespace mx::update {

// Puts verified, staged files into the application folder, all or nothing:
// every file it replaces is first copied into `backupDir` (a failed copy stops
// before anything changes), each staged file is renamed over its target (so a
// running program, the updater itself included, can be replaced), permission
// bits of a replaced file are kept and a new program gets 0755, and on any
// failure the files already moved are put back from the backup. The installed
// version is written last.
struct InstallPlan {
    QString appPath;   // ends in "/"
    QString stageDir;  // ends in "/", holds every name below
    QString backupDir; // ends in "/"
    QStringList names; // checked relative names
    int version = 0;
};

Outcome install(const InstallPlan &plan);

} // namespace mx::update
