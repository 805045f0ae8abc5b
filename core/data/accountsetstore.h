#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QString>
#include <QStringList>

namespace mx::accountset {

// The list database of the network edition (the stand-alone one is data/MultiDB.MDB).
inline const QString ServerListDatabase = QStringLiteral("MutilDB");
inline const QString DefaultName = QStringLiteral("默认账套");
// The password a new account set gets when none is typed; SysSet.ini key
// SysSet/DefaultDBPwd overrides it.
inline const QString DefaultAccountSetPassword = QStringLiteral("88888888");

// Names that are never an account set, whatever their case: the delivered template
// "mxSale" (data/mxSale.MDB, copied into every new account set) and the list "MultiDB";
// on the server also the list database and the server's own databases.
bool isReservedName(const QString &name, Edition edition);
// The refusal of such a name.
QString reservedNameText(const QString &name);

// Creates the 56 tables in an empty database (throws DbError).
void createTables(Database &db);
// Fills a fresh template: the operator "admin" (in use, empty password, hashed), the rights
// catalogue, and admin's rights rows allowing everything (throws DbError).
void seedTemplate(Database &db);
// Creates the MultiDBTable in an empty database and lists the names given.
void createListTable(Database &db, const QStringList &names, const QString &defaultPassword);

// Writes a new SQLite file (the target must not exist) built from the schema description.
bool buildTemplateFile(const QString &path, QString *error);
bool buildListFile(const QString &path, const QStringList &names, const QString &defaultPassword,
                   QString *error);

// Network edition: with a superuser's `config`, creates database `name` on the server
// for the clients' login role `loginRole`: owned by its owner role (server init makes
// both; a missing one is refused), its tables made as that role, marked as an account
// set, with the login role's rights on its rows; creates the list database "MutilDB" first
// when it is missing, and lists it there with the password hashed. A superuser as
// `loginRole` owns the database itself. Several creators may run at once; a name taken on the server is refused with
// "该账套已存在，请重新输入。", and a failure leaves no database behind.
Outcome createServerAccountSet(const ServerConfig &config, const QString &loginRole, const QString &name,
                               const QString &password, const QString &note);

} // namespace mx::accountset
