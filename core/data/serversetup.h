#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QString>

// Setting up the network edition's server. Two roles serve the clients:
// - the login role (default "mxstock"), whose password every workstation keeps: an
//   ordinary login that owns nothing; it may connect to the list database and the account
//   sets, read the list's names, and read and write the account sets' rows;
// - the owner role (the login role's name with "_owner"), without login: it owns the list
//   database, the account-set databases and every table in them, so nobody who holds the
//   workstations' password can drop, alter or plant code in them.
// Only this setup and the creation of account sets log in as a superuser, with credentials
// given on a prompt or in the environment, never stored. The superuser works inside those
// databases only after checking that they hold nothing but this program's tables, with
// the catalogue alone on its search path, and writes rows there as the owner role.
namespace mx::server {

// A role name the setup accepts: 1 to 57 bytes (the owner role's name must fit the
// server's 63), no "pg_" prefix, no control characters.
bool isValidRoleName(const QString &role);
// The owner role that goes with the login role `role`.
QString ownerRoleName(const QString &role);
// The refusal text for a role that is missing on the server.
QString missingRoleText(const QString &role);

// The refusal of a setup command that could not reach the server, naming the server.
QString connectFailedText(const ServerConfig &config, const QString &error);

// The connection of `client` (host, port, SSL) with the superuser's login instead.
ServerConfig adminConfig(const ServerConfig &client, const QString &adminUser, const QString &adminPassword);

// Creates the login role and the owner role (or brings existing ones back to ordinary
// roles: no superuser, no CREATEDB/CREATEROLE/replication, member of no other role), sets
// the login role's password when `rolePassword` is not empty (sent to the server only as a
// SCRAM verifier) and its session limits, creates MutilDB, and hands MutilDB and every
// account set it lists to the owner role, upgraded to this version's tables, with the
// login role's rights on them. Only databases that are account sets are handed over; one
// holding objects this program did not make is left alone and named. Running it again
// changes nothing that is already right. Refuses a superuser as either role.
Outcome initServer(const ServerConfig &admin, const QString &role, const QString &rolePassword);

// Makes sure MutilDB exists (owned by the owner role of `role`, or by `role` itself when
// that is a superuser) and holds the list table, and that `role` may read the list.
// `admin` is a superuser connection to the maintenance database. Throws DbError; a list
// database holding foreign objects is refused (DbError with the text naming them).
void ensureListDatabase(Database &admin, const QString &role);

// Inside database `database` (a superuser connection `su` to it, session secured): the
// operators' logins, their group's rights on the account set's tables and sequences (also
// for tables the owner role makes later), and the login role's few rights (see
// operatorroles.h). Throws DbError.
void grantAccountSet(Database &su, const QString &database, const QString &role);

// Brings `role` to an ordinary role (created when missing; able to log in when `login`,
// able to create roles only when `createRole`, never a superuser or more) that is a member
// of no other role: neither of the roles that read the server's files or run programs
// there, nor of the owner role, whatever was granted earlier. Without login it has no
// password either.
void settleRole(Database &su, const QString &role, bool login, bool createRole = false);

// Whether the login role exists on the server of `admin`.
bool roleExists(Database &admin, const QString &role);
// Whether `role` is a superuser.
bool isSuperuser(Database &db, const QString &role);

// The role's password as the server stores it (SCRAM), made by libpq on this side of the
// connection `db`, so the clear text never reaches the server or its statement log.
QString passwordVerifier(Database &db, const QString &role, const QString &password);

// "name" quoted as an SQL identifier.
QString quotedIdent(const QString &name);

// The comment the setup puts on every account-set database it makes.
inline const QString AccountSetMarker = QStringLiteral("mxstock account set");

} // namespace mx::server
