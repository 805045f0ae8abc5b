#pragma once

// The work of one client of mxbench-clients: the shared master data it works on and the
// random mix of bill operations it runs through the core services, each logged with its
// outcome and time.
#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QProcess;

namespace clients {

// The shared master data: three warehouses, six goods, three partners, two banks and one
// operator per client ("op01", ...). Returns the error, empty on success.
QString seed(mx::Database &db, int operators);

// How an outcome counts: done, a refusal the program is meant to give, or a failure that
// only the moment caused (a lock, a deadlock, a serialization failure, a code drawn twice),
// which a retry inside the program would have avoided.
enum class Verdict { Ok, Refused, Retryable };
Verdict verdictOf(const mx::Outcome &outcome);
QString verdictName(Verdict v);

// A client process: --child EDITION LOCATION GOFILE NUMBER SECONDS SEED LOGFILE. Opens the
// account set, logs in as its operator, prints "ready", waits for GOFILE and works until
// the time is up, one log line per operation:
//   kind TAB verdict TAB microseconds TAB TABLE:CODE TAB text
int runClient(const QStringList &args);

// Starts `count` client processes of this program (runClient's arguments), numbered from
// 1, each with seed firstSeed + its number and its log file clientN.log in logDir.
std::vector<std::unique_ptr<QProcess>> startClients(bool server, const QString &location, const QString &goFile,
                                                    int count, int seconds, quint32 firstSeed, const QString &logDir);

} // namespace clients
