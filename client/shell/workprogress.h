#pragma once

#include "core/data/outcome.h"
#include "core/data/progress.h"

#include <functional>

class QWidget;

namespace mx {

class Database;

// Runs long work (a backup or restore, a rebuild, an import or export) on a worker thread while a modal window
// under `title` shows its steps with a progress bar and a "取消" button, enabled while the
// step lets the work stop. The windows keep painting and answering meanwhile; closing the
// progress window asks to stop like the button. Returns the work's outcome once it has
// ended. The work must not touch the windows' database connection (it belongs to this
// thread): it opens its own. `onStop`, when given, runs on the window's thread as soon as
// the user asks to stop (to interrupt a statement the work's connection is running).
Outcome runWithProgress(QWidget *parent, const QString &title, const std::function<Outcome(const WorkProgress &)> &work,
                        const std::function<void()> &onStop = {});

// The same for work that reads or writes the account set: it gets a connection of its own,
// opened like `db` (the same file or server, database and login) on the worker thread, and
// "取消" also stops the statement that connection is running, so the work's transaction
// rolls back. A connection that can't be opened ends the work with a warning of
// `openFailed` followed by the reason.
Outcome runOnOwnConnection(QWidget *parent, const QString &title, const Database &db, const QString &openFailed,
                           const std::function<Outcome(Database &, const WorkProgress &)> &work);

// For tests: called on the worker thread with each step, after the window was sent it and
// before the work hears whether to go on. A test may hold the work there while it acts on
// the windows (clicks "取消"). An empty function removes it.
void setWorkStepObserver(std::function<void(const WorkStep &)> observer);

} // namespace mx
