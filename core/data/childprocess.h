#pragma once

#include <QProcess>

namespace mx::process {

// Makes `p` start its program so that the program is killed when this process dies,
// whether it ends normally, crashes or is killed outright. A pg_restore or pg_dump left
// running after the program that started it would go on changing the account set (or
// writing a file) with nobody left to see the outcome, and its session would keep the
// next restore from starting. Call before start(); the program is waited for by the
// thread that starts it.
void tieToParent(QProcess &p);

} // namespace mx::process
