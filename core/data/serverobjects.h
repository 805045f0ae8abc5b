#pragma once

#include "core/data/database.h"

#include <QString>
#include <QStringList>

// What a database of the network edition may hold. The setup commands run as a superuser
// inside databases that a less privileged role could change; before they write there or
// hand a database over they make sure it holds only the objects this program makes, since a
// trigger, a rule, a view in a table's place or a function planted by that role would
// otherwise run with the superuser's rights.
namespace mx::server {

// Settles a superuser's session before it touches a database others can change: only the
// catalogue is on the search path, whatever the database's owner set for it; notices stay quiet.
void secureSession(Database &su);

// The objects of the connected database that are not the tables in `tables` (names as
// declared), their indexes and their own sequences, each as a short Chinese description
// ("触发器 public.multidbtable.t1"). The operator-login functions count as the program's
// own only when `manager` (the management role) owns them. Reads only the catalogue.
// Throws DbError.
QStringList foreignObjects(Database &su, const QStringList &tables, const QString &manager = {});

// Whether the connected database holds every table in `tables` as a plain table.
bool holdsTables(Database &db, const QStringList &tables);

// The table names of an account set / of the list database.
QStringList accountSetTableNames();
QStringList listTableNames();

// The refusal naming what was found in database `database`.
QString foreignObjectsText(const QString &database, const QStringList &found);

} // namespace mx::server
