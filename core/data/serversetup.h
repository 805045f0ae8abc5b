#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QString>

// Setting up the network edition's server. Clients log in as an ordinary login role
// (default "mxstock": no superuser, cannot create roles or databases, no server-side file
// or program access) that owns the list database "MutilDB" and every account-set database.
// Only this setup and the creation of account sets log in as a superuser, with credentials
// given on a prompt or in the environment, never stored.
namespace mx::server {

// A role name the setup accepts: 1 to 63 bytes, no "pg_" prefix, no control characters.
bool isValidRoleName(const QString &role);
// The refusal text for a role that is missing on the server.
QString missingRoleText(const QString &role);

// The connection of `client` (host, port, SSL) with the superuser's login instead.
ServerConfig adminConfig(const ServerConfig &client, const QString &adminUser, const QString &adminPassword);

// Creates the login role (or brings an existing one back to an ordinary role: no
// superuser, no CREATEDB/CREATEROLE/replication, no membership in the server-file and
// server-program roles), sets its password when `rolePassword` is not empty (sent to the
// server only as a SCRAM verifier), creates MutilDB owned by the role and hands it, and
// every account-set database MutilDB lists, with their tables, to the role. Running it
// again changes nothing that is already right. Refuses a superuser as the role.
Outcome initServer(const ServerConfig &admin, const QString &role, const QString &rolePassword);

// Makes sure MutilDB exists (created owned by `role`) and holds the list table (created
// as the role); with `handOver` an existing MutilDB and its tables become the role's too.
// `admin` is a superuser connection to the maintenance database. Throws DbError.
void ensureListDatabase(Database &admin, const QString &role, bool handOver);

// Gives the database and every table, view and sequence of its public schema to `role`.
// `admin` is a superuser connection to the maintenance database. Throws DbError.
void handDatabaseTo(Database &admin, const QString &database, const QString &role);

// Whether the login role exists on the server of `admin`.
bool roleExists(Database &admin, const QString &role);

// "name" quoted as an SQL identifier.
QString quotedIdent(const QString &name);

} // namespace mx::server
