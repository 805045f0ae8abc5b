#pragma once

// The account sets of the crash trials (tools/faults.sh): a master per operation, large
// enough that a kill lands inside the operation, and the checks run on each copy after
// the kill.
#include "core/data/database.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace faults {

// The operations the trials interrupt.
const QStringList &operations();

// What a trial folder holds besides the account set: the command line of the operation
// (relative to the folder) and the figures the checks compare with.
struct Fixture {
    QStringList args;
    QMap<QString, QString> values;
    bool save(const QString &dir, QString *error) const;
    bool load(const QString &dir, QString *error);
};

// Fills the account set of `dir` (SQLite) or the database `server` for `op` and writes
// the fixture file. Throws DbError; false with *error for anything else.
bool prepare(const QString &dir, const QString &op, const QString &server, QString *error);

// The state a copy was found in after a kill.
struct Verdict {
    QString state; // "old": nothing of the operation happened; "done": all of it did
    QStringList violations;
};

// Opens the account set of `dir` (or the database `server`) and checks the invariants of
// `op`. Throws DbError.
Verdict check(const QString &dir, const QString &op, const QString &server);

} // namespace faults
