#pragma once

#include "core/data/database.h"

#include <QString>
#include <QStringList>

// Each operator of a network account set logs in to the server as himself. Per account
// set there is a group role "mx<database oid>" holding the rights on its tables, and one
// login per operator, "mx<oid>_<code in lower case>", member of that group only. The
// logins are made, changed and dropped only by functions inside the account set, owned by
// the management role (the login role's name with "_mgr": no login, CREATEROLE, nothing
// else), each checking who calls it; no operator's login holds CREATEROLE.
//
// What the workstations keep (the login role, default "mxstock") can then only read the
// operator list (codes, names, states, hint questions) and the company heading, and call
// the functions that move an operator's password to his login at his first log-in and
// recover a forgotten one. Password hashes and hint answers stay readable only by the
// management role.
namespace mx::server {

// The management role and the role every account set's operator group belongs to (the
// server's pg_hba.conf can name it as "+<role>_ops").
QString managerRoleName(const QString &role);
QString operatorsRoleName(const QString &role);

// Brings the management role and the operators role to what they must be (created when
// missing). `su` is a superuser connection, session secured.
void settleOperatorRoles(Database &su, const QString &role);

// Inside account set `database` (superuser connection `su`, session secured, objects
// checked): the operator group and the functions, legacy clear secrets hashed, a login for
// every operator (without password until he first logs in), and the rights: the group
// reads and writes the tables, except that operators, rights and company data are written
// by the administrator's login only; the login role keeps only what the login needs.
// Throws DbError.
void installOperatorLogins(Database &su, const QString &database, const QString &role);

// The functions above by name, for the check of what a database may hold.
const QStringList &operatorFunctionNames();

// The triggers that keep what only posting may change (audit flags, stock figures, partner
// and bank balances, settled amounts) to operators holding a right that changes it: the
// audit or un-audit right of the bill's type, or of any type for the figures, or the
// rebuild, restore or emptying of the account set. The server checks the caller's right
// rows, so a login without the right cannot do it from outside the program either. Made
// from the bill type table (core/bills/serverguards.cpp). Their names all start "mx_guard_".
QStringList guardStatements();

} // namespace mx::server

namespace mx::server {

// Whether the connected account set has operator logins (a network account set set up or
// upgraded by `server init` of this version). False on the stand-alone edition.
bool hasOperatorLogins(Database &db);

} // namespace mx::server
