#pragma once

#include "core/data/outcome.h"

#include <QString>

namespace mx::accountsets {

// Stand-alone edition: creates the account set `name` as a copy of the empty template
// data/mxSale.MDB (data/<name>.MDB) and lists it in data/MultiDB.MDB with its password
// (stored hashed; an empty password stores the default account-set password) and note.
// Refusals carry the dialog's texts and the field "edtName"; success is the information
// "建立账套成功。". Nothing is left behind when a step fails.
Outcome createAccountSet(const QString &appPath, const QString &name, const QString &password,
                         const QString &note);

// The text that refuses a name that could leave the data folder ("../x", "a/b").
QString unsafeNameText();

} // namespace mx::accountsets
