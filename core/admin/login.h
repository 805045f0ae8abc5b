#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/data/sysparams.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mx::login {

// An operator as the login dialog shows it.
struct Operator {
    QString code;
    QString name;
};

// The operator with this code (trimmed), or none. Throws DbError.
std::optional<Operator> findByCode(Database &db, const QString &code);
// The first operator with this name (trimmed), or none. Throws DbError.
std::optional<Operator> findByName(Database &db, const QString &name);
// Every operator name, in the order the database returns them. Throws DbError.
QStringList operatorNames(Database &db);
// The operators that may log in (not stopped), in code order: what a login list on another
// device offers. Throws DbError.
QList<Operator> enabledOperators(Database &db);

// The checks that need the database, in the dialog's order: the code exists, the operator
// is not stopped, the password matches (a password still stored in clear text, or hashed
// with fewer rounds than new hashes get, is accepted once and replaced by a new hash).
// Gives the operator as stored. The command-line companion logs in through this without
// touching SysSet.ini. Throws DbError.
Outcome checkCredentials(Database &db, const QString &code, const QString &password, Operator *who);

// Checks a login in the dialog's order and, on success, sets the current operator in
// `params` and remembers the code as LastLoginUser in SysSet.ini. Every value is trimmed.
// A refusal names the field to focus ("edtCode", "edtPassWord"). A password still stored
// in clear text is accepted once and replaced by its hash. Throws DbError.
Outcome logIn(Database &db, SysParams &params, const QString &code, const QString &name,
              const QString &password);

// Whether the delivered administrator still logs in with an empty password (the login
// dialog's "默认密码空" hint). False when he is gone or his row cannot be read.
bool adminPasswordEmpty(Database &db);

// The hint question of an operator (trimmed), empty when there is none. Throws DbError.
QString hintQuestion(Database &db, const QString &code);

// Password recovery, step one: code, question and answer (trimmed) must all match. The
// answer is stored hashed; a clear one is accepted and replaced by its hash.
Outcome checkRecovery(Database &db, const QString &code, const QString &question, const QString &answer);

// Step two: sets a new password after checking code, question and answer again.
Outcome recoverPassword(Database &db, const QString &code, const QString &question,
                        const QString &answer, const QString &newPassword, const QString &repeated);

} // namespace mx::login
