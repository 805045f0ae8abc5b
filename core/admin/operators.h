#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace mx::operators {

// The built-in administrator's code. The current operator is the administrator only when
// the trimmed code is exactly this; a selected operator is compared without regard to case.
inline const QString AdminCode = QStringLiteral("admin");
bool isAdministrator(const QString &currentCode);
bool isAdminCode(const QString &code);

// An operator row as stored, secrets included: for the checks of this service and of the
// login only, never handed to a window.
struct StoredOperator {
    QString code;
    QString name;
    QString password; // a hash (or a legacy clear text)
    int useState = 0;
    QString note;
    QString question;
    QString answer; // a hash (or a legacy clear text)
};
// Reads the operator with this code (exact). Throws DbError.
std::optional<StoredOperator> readStored(Database &db, const QString &code);
// Whether a typed secret matches a stored one. Hashes are verified; a legacy clear value
// (written trimmed) matches when equal. *stale: the stored value is to be replaced by a
// new hash (clear, or hashed with fewer rounds).
bool secretMatches(const QString &typed, const QString &stored, bool *stale);

// What the user manager's grid and the edit dialog show: no password, no hint.
struct OperatorRow {
    QString code;
    QString name;
    int useState = 0;
    QString note;
};
std::vector<OperatorRow> listOperators(Database &db);                       // throws DbError
std::optional<OperatorRow> findOperator(Database &db, const QString &code); // trimmed; throws DbError

// The state texts of the dialogs.
inline const QString StateInUse = QStringLiteral("使用");
inline const QString StateStopped = QStringLiteral("停用");

// The inputs of the edit dialog, as typed (trimmed by the service).
struct OperatorInput {
    QString code;
    QString name;
    QString password;
    QString repeated;
    QString state; // StateInUse, StateStopped or empty
    QString note;
    QString question;
    QString answer;
};

enum class EditMode { Add, Edit };

// The dialog's checks in their order; a refusal names the field to focus.
Outcome checkInput(Database &db, const OperatorInput &in, EditMode mode);

// Adds an operator with no rights (one rights row per catalogue entry, CanPop 0) in one
// transaction. Password and hint answer are stored hashed. `requireHint` false lets the
// command line add an operator without a hint question.
Outcome addOperator(Database &db, const OperatorInput &in, bool requireHint = true);
// Edits the operator `in.code` as `currentCode`: empty password fields keep the stored
// password, an empty question or answer keeps the stored one.
Outcome editOperator(Database &db, const QString &currentCode, const OperatorInput &in);
// Deletes an operator and its rights in one transaction (the administrator only).
Outcome deleteOperator(Database &db, const QString &currentCode, const QString &selectedCode);

// The logged-in operator's own password: the old one is verified against the stored hash.
Outcome changeOwnPassword(Database &db, const QString &code, const QString &oldPassword, const QString &newPassword,
                          const QString &repeated);
// The administrator sets another operator's password (command line).
Outcome setPassword(Database &db, const QString &currentCode, const QString &code, const QString &newPassword);

// The stored hint question (trimmed), empty when there is none. Throws DbError.
QString storedQuestion(Database &db, const QString &code);
// The own hint question and answer, after password, old question and old answer match.
Outcome changeHint(Database &db, const QString &code, const QString &password, const QString &oldQuestion,
                   const QString &oldAnswer, const QString &newQuestion, const QString &newAnswer);

// The ten hint questions the dialogs offer.
const QStringList &hintQuestions();
// A hint question as it is compared and stored: trimmed, and the question once offered
// as "我的家乡在那里" read as the one offered now, so operators who chose it keep it.
QString canonicalQuestion(const QString &question);

} // namespace mx::operators
