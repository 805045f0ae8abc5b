#pragma once

#include "core/data/database.h"

#include <QDate>
#include <QString>
#include <functional>

namespace mx {

// The next bill number of a table: prefix + yyyyMMdd + "-" + five digits, counted per
// table and day ("JH.20240315-00001"). Empty when an argument is blank. Throws DbError,
// also when the stored highest code has no number at position 13.
QString GetBillCode(Database &db, const QString &table, const QString &field, const QString &prefix,
                    const QDate &day = QDate::currentDate());

// How often a save draws a fresh code before it gives up.
inline constexpr int CodeAttempts = 20;

// Saves a new bill under a fresh code. The code is drawn before the transaction (as the
// window shows it) and drawn again inside it while the transaction alone draws codes of
// the table, so another client that saved the same number a moment before makes this save
// take the next one at once. `store` writes the header and lines with the code it is
// given, inside the caller's transaction; when the code still turns out taken (a bill
// stored without drawing through here), the work is rolled back to a savepoint and redone
// with the next number. Returns the code stored. Throws DbError; when every attempt found
// its code taken, the last unique-index error. `drawn`, when set, runs after each code is
// drawn before the transaction (a test's other client acts there).
QString saveWithFreshCode(Database &db, const QString &table, const QString &field, const QString &prefix,
                          const std::function<void(const QString &code)> &store,
                          const QDate &day = QDate::currentDate(), int attempts = CodeAttempts,
                          const std::function<void(const QString &code)> &drawn = {});

} // namespace mx
