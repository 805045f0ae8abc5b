#pragma once

#include "core/data/database.h"

#include <functional>

// A lost connection to the server (a restart, a dropped network, an idle connection cut) is
// normal: reads go again on a new connection with the same login, and a write that was on its
// way is never done again blindly (its caller looks at what is stored).
namespace mx {

// What the user sees while a lost server connection is opened again.
inline const QString ReconnectingText = QStringLiteral("与服务器的连接已断开，正在重新连接……");
enum class ReconnectState { Trying, Restored, Failed };

// Whether a statement failed because the connection is gone: nothing passes on it any more.
bool connectionLost(const DbError &e);
// Opens a lost server connection again with the same login: a few tries with short pauses,
// the observer told before each and of the end. False when the server stays out of reach,
// or inside a transaction (its guard must end first: the server rolled it back).
bool reconnect(Database &db);
// A statement that failed for a lost connection and may simply run again: a read (SELECT)
// outside a transaction. Reconnects then; true when the statement is to run again.
bool reconnectFor(Database &db, const DbError &e, const QString &sql);
// Told while the connection is opened again (the windows show ReconnectingText); empty to
// stop. Kept until the Database goes.
void setReconnectObserver(Database &db, std::function<void(ReconnectState)> observer);
// The error of a statement on a connection that is not open: a lost one whose reopening
// failed counts as lost (the next read tries again), any other as never opened.
DbError notOpenError(const Database &db);

} // namespace mx
