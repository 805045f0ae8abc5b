#pragma once

#include "core/data/database.h"

#include <QString>

// The network edition's side of operators who log in to the server as themselves (see
// core/data/operatorroles.h). The server checks every password; what the workstation
// sends for a stored secret is only the hash derived with the stored salt, and a new
// password reaches the server only as its SCRAM verifier.
namespace mx::operatorlogin {

// Whether the account set has operator logins (false on the stand-alone edition).
bool enabled(Database &db);

// The operator's login on the server and the password it has: the operator's password,
// or, while that is empty (the server refuses empty passwords), the login's own name.
QString loginName(Database &db, const QString &code);
QString serverPassword(const QString &login, const QString &password);

// Connects `db` as the operator's own login. At his first log-in (his login has no
// password yet) the password stored in the account set is checked by the server and
// becomes his login's. False for a wrong password; throws DbError when the server cannot
// be reached (the connection is then back on the login it had).
bool logInAs(Database &db, const QString &code, const QString &password);

// Whether the administrator's password is still empty.
bool adminPasswordEmpty(Database &db);

// The calling operator's own password: without `newPassword` only checks the old one.
bool changeOwnPassword(Database &db, const QString &code, const QString &oldPassword, const QString *newPassword);
// The calling operator's own hint; false when password, question or answer did not match.
bool changeHint(Database &db, const QString &code, const QString &password, const QString &oldQuestion,
                const QString &oldAnswer, const QString &newQuestion, const QString &newAnswer);
// A forgotten password: without `newPassword` only checks code, question and answer.
bool recover(Database &db, const QString &code, const QString &question, const QString &answer,
             const QString *newPassword);
// The administrator makes the operator's login follow his row, with a new password when
// `newPassword` is given.
void setLogin(Database &db, const QString &code, const QString *newPassword = nullptr);

} // namespace mx::operatorlogin
