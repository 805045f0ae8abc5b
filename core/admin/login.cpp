/*
 * Checks operator logins and password recovery against ZlUserInfo, either locally or, when
 * operator logins are enabled, through operatorlogin on the server. Local checks read the stored
 * row with readStored and compare it with secretMatches. When the stored value is flagged stale,
 * they rewrite it with password::hash. logIn and recoverPassword wrap these checks with trimming,
 * input validation and the final writes. Refusals are warnings that name the field to focus.
 */
#include "core/admin/login.h"

#include "core/admin/operatorlogin.h"
#include "core/admin/operators.h"

#include "core/data/passwordhash.h"
#include "core/data/settings.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace mx::login {

namespace {

using operators::readStored;
using operators::secretMatches;

// The same text is used for every mismatch, so a refusal does not say which of code, question or
// answer was wrong.
const QString RecoveryFailed = u"密码找回失败，请正确填入您的信息。"_s;

// Checks for emptiness in field order and stops at the first empty field, naming its edit widget.
// Trimming is left to the caller.
Outcome checkRecoveryInputs(const QString &code, const QString &question, const QString &answer)
{
    if (code.isEmpty())
        return Outcome::warning(u"请输入用户编码。"_s, u"edtUserCode"_s);
    if (question.isEmpty())
        return Outcome::warning(u"请输入密码提示问题。"_s, u"edtWen"_s);
    if (answer.isEmpty())
        return Outcome::warning(u"请输入密码提示答案。"_s, u"edtTi"_s);
    return {};
}

// Code, question and answer all match; a clear answer is replaced by its hash.
bool recoveryMatches(Database &db, const QString &code, const QString &question, const QString &answer)
{
    const auto row = readStored(db, code);
    // The typed question is put into canonical form before it is compared with the stored one.
    if (!row || row->question != operators::canonicalQuestion(question))
        return false;
    bool stale = false;
    if (!secretMatches(answer, row->answer, &stale))
        return false;
    // Stale means the answer matched but is not stored in current hash form. It is rewritten, so
    // later checks compare hashes.
    if (stale)
        db.exec(u"UPDATE ZlUserInfo SET UserDaan = :h WHERE UserCode = :c"_s,
                {{u":h"_s, password::hash(answer)}, {u":c"_s, row->code}});
    return true;
}

} // namespace

std::optional<Operator> findByCode(Database &db, const QString &code)
{
    QSqlQuery q = db.exec(u"SELECT UserCode, UserName FROM ZlUserInfo WHERE UserCode = :c"_s,
                          {{u":c"_s, code.trimmed()}});
    if (!Database::next(q))
        return std::nullopt;
    // Both values are trimmed on the way out, as the code was trimmed on the way in.
    return Operator{q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
}

std::optional<Operator> findByName(Database &db, const QString &name)
{
    QSqlQuery q = db.exec(u"SELECT UserCode, UserName FROM ZlUserInfo WHERE UserName = :n"_s,
                          {{u":n"_s, name.trimmed()}});
    if (!Database::next(q))
        return std::nullopt;
    return Operator{q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
}

QStringList operatorNames(Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec(u"SELECT UserName FROM ZlUserInfo"_s);
    while (Database::next(q))
        out << q.value(0).toString();
    return out;
}

QList<Operator> enabledOperators(Database &db)
{
    QList<Operator> out;
    // UseState 1 is the only state treated as enabled, matching the check in checkCredentials.
    QSqlQuery q = db.exec(u"SELECT UserCode, UserName FROM ZlUserInfo WHERE UseState = 1 ORDER BY UserCode"_s);
    while (Database::next(q))
        out.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    return out;
}

namespace {

const QString WrongPassword = u"登陆失败，验证用户和密码错误，请重新输入您的密码。"_s;

// The network edition with operator logins: the server checks the password, and the
// connection goes on as the operator's own login.
Outcome checkOnServer(Database &db, const QString &c, const QString &p, Operator *who)
{
    QSqlQuery q = db.exec(u"SELECT UserCode, UserName, UseState FROM ZlUserInfo WHERE UserCode = :c LIMIT 1"_s,
                          {{u":c"_s, c}});
    if (!Database::next(q))
        return Outcome::warning(u"此用户编码不存在。"_s, u"edtCode"_s);
    const Operator found{q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
    const int state = q.value(2).toInt();
    // State 0 gets its own stopped message. Any value other than 0 or 1 falls through to the
    // wrong-password warning, and logInAs is tried only for state 1.
    if (state == 0)
        return Outcome::warning(u"该用户已经被停用，请您联系管理员开通用户。"_s);
    if (state != 1 || !operatorlogin::logInAs(db, found.code, p))
        return Outcome::warning(WrongPassword, u"edtPassWord"_s);
    if (who)
        *who = found;
    return {};
}

} // namespace

Outcome checkCredentials(Database &db, const QString &code, const QString &password, Operator *who)
{
    const QString c = code.trimmed();
    const QString p = password.trimmed();
    // With operator logins enabled, the server does the whole check and nothing is rewritten
    // locally.
    if (operatorlogin::enabled(db))
        return checkOnServer(db, c, p, who);
    const auto row = readStored(db, c);
    if (!row)
        return Outcome::warning(u"此用户编码不存在。"_s, u"edtCode"_s);
    if (row->useState == 0)
        return Outcome::warning(u"该用户已经被停用，请您联系管理员开通用户。"_s);
    bool stale = false;
    // Same order as checkOnServer: a state other than 0 or 1 is reported as a wrong password, just
    // like a bad secret.
    if (row->useState != 1 || !secretMatches(p, row->password, &stale))
        return Outcome::warning(WrongPassword, u"edtPassWord"_s);
    // (An account set opened for viewing keeps its legacy value until it can be written.)
    if (stale && !db.readOnly())
        db.exec(u"UPDATE ZlUserInfo SET UserPassWord = :h WHERE UserCode = :c"_s,
                {{u":h"_s, password::hash(p)}, {u":c"_s, row->code}});
    if (who)
        *who = Operator{row->code, row->name};
    return {};
}

Outcome logIn(Database &db, SysParams &params, const QString &code, const QString &name,
              const QString &password)
{
    const QString c = code.trimmed();
    const QString n = name.trimmed();
    const QString p = password.trimmed();
    if (c.isEmpty())
        return Outcome::warning(u"请键入用户编码。"_s, u"edtCode"_s);
    if (n.isEmpty())
        return Outcome::warning(u"用户名称不能为空。"_s);
    // The current operator and LastLoginUser are set only after the credentials pass. The name
    // stored in params is the typed one, not the stored name.
    if (Outcome o = checkCredentials(db, c, p, nullptr); !o)
        return o;
    params.CurUserCode = c;
    params.CurUserName = n;
    sysset::writeLastLoginUser(params.AppPath, c);
    return {};
}

bool adminPasswordEmpty(Database &db)
{
    try {
        if (operatorlogin::enabled(db))
            return operatorlogin::adminPasswordEmpty(db);
        const auto row = readStored(db, operators::AdminCode);
        bool stale = false;
        // An empty password is tried against the stored one. Stale is ignored here, so this check
        // never writes.
        return row && secretMatches(QString(), row->password, &stale);
    } catch (const DbError &) {
        return false;
    }
}

QString hintQuestion(Database &db, const QString &code)
{
    return operators::storedQuestion(db, code);
}

Outcome checkRecovery(Database &db, const QString &code, const QString &question, const QString &answer)
{
    const QString c = code.trimmed(), w = question.trimmed(), d = answer.trimmed();
    if (Outcome o = checkRecoveryInputs(c, w, d); !o)
        return o;
    try {
        // Step one only checks. With operator logins enabled, recover is called with no new
        // password.
        const bool matches = operatorlogin::enabled(db)
                                 ? operatorlogin::recover(db, c, operators::canonicalQuestion(w), d, nullptr)
                                 : recoveryMatches(db, c, w, d);
        if (!matches)
            return Outcome::warning(RecoveryFailed);
    } catch (const DbError &e) {
        return Outcome::error(u"找回失败："_s + e.message());
    }
    return Outcome::info(u"身份验证成功，请为该用户设置新密码。"_s);
}

Outcome recoverPassword(Database &db, const QString &code, const QString &question,
                        const QString &answer, const QString &newPassword, const QString &repeated)
{
    const QString c = code.trimmed(), w = question.trimmed(), d = answer.trimmed();
    if (Outcome o = checkRecoveryInputs(c, w, d); !o)
        return o;
    // The two new passwords are compared after trimming, before any database work.
    if (newPassword.trimmed() != repeated.trimmed())
        return Outcome::warning(u"两次输入的新密码不一致，请重新输入。"_s, u"edtNewPassWord"_s);
    try {
        if (operatorlogin::enabled(db)) {
            const QString p = newPassword.trimmed();
            if (!operatorlogin::recover(db, c, operators::canonicalQuestion(w), d, &p))
                return Outcome::warning(RecoveryFailed);
            return Outcome::info(u"新密码设置成功，请记住新密码。"_s);
        }
        // Locally, the match and the password write share one transaction, so the answer is
        // checked again right before the update it guards. A stale answer rewritten by
        // recoveryMatches is committed along with it.
        Transaction tx(db);
        if (!recoveryMatches(db, c, w, d))
            return Outcome::warning(RecoveryFailed);
        // The row is found by the trimmed code, and the new password is hashed after trimming, as
        // checkCredentials trims before it compares.
        db.exec(u"UPDATE ZlUserInfo SET UserPassWord = :h WHERE UserCode = :c"_s,
                {{u":h"_s, password::hash(newPassword.trimmed())}, {u":c"_s, c}});
        tx.commit();
    } catch (const DbError &e) {
        return Outcome::error(u"找回失败："_s + e.message());
    }
    return Outcome::info(u"新密码设置成功，请记住新密码。"_s);
}

} // namespace mx::login
