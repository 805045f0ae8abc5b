/*
 * Manages operator records in ZlUserInfo and their rights rows in ZlUserModule, on both the
 * stand-alone and the network edition. Input is trimmed and checked by checkInput in the edit
 * dialog's field order before anything is written. Each change runs inside a Transaction, and the
 * operator's server login is brought along through operatorlogin::setLogin when operator logins
 * are enabled. Passwords and hint answers are stored as hashes, and a stored plain value is still
 * accepted and reported as stale. The password and hint changes hand off entirely to operatorlogin
 * on the network edition. On the stand-alone edition they verify locally and write with a guarded
 * UPDATE.
 */
#include "core/admin/operators.h"

#include "core/admin/operatorlogin.h"
#include "core/admin/operatorrights.h"
#include "core/data/passwordhash.h"

using namespace Qt::StringLiterals;

namespace mx::operators {

namespace {

const QString CodeExists = u"系统已存在相同的用户编码，请重新输入。"_s;
const QString AddFailed = u"添加用户失败，请关闭该窗口重试。"_s;
const QString EditFailed = u"修改用户失败，请关闭该窗口重试"_s;
const QString HintMismatch = u"密码或密码提示问题错误，请重新输入。"_s;
// These match the code and password limits the dialog enforces.
constexpr int CodeWidth = 10;
constexpr int PasswordWidth = 20;

// The characters the edit dialog's key filters let through; the command line and any
// other path are held to the same.
bool validCode(const QString &code)
{
    // An empty code passes this check, so checkInput tests for emptiness first.
    if (code.size() > CodeWidth)
        return false;
    for (QChar ch : code)
        if (!(ch.isDigit() && ch.unicode() < 128) && !((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z')))
            return false;
    return true;
}

bool validPassword(const QString &password)
{
    // An empty password passes this check, and an operator may have one.
    if (password.size() > PasswordWidth)
        return false;
    for (QChar ch : password) {
        const char16_t c = ch.unicode();
        const bool ok = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'!'
                        || c == u'.' || c == u'_' || c == u'~';
        if (!ok)
            return false;
    }
    return true;
}

OperatorInput trimmed(const OperatorInput &in)
{
    // The question is canonicalized here, which also trims it, while every other field is only
    // trimmed.
    return {in.code.trimmed(),  in.name.trimmed(), in.password.trimmed(), in.repeated.trimmed(),
            in.state.trimmed(), in.note.trimmed(), canonicalQuestion(in.question), in.answer.trimmed()};
}

// Case-insensitive, as codes are unique without regard to case (codes are ASCII, which
// LOWER folds on both editions).
bool codeTaken(Database &db, const QString &code)
{
    QSqlQuery q =
        db.exec(u"SELECT UserCode FROM ZlUserInfo WHERE LOWER(UserCode) = LOWER(:c) LIMIT 1"_s, {{u":c"_s, code}});
    // True as soon as one row matches.
    return Database::next(q);
}

OperatorRow rowOf(QSqlQuery &q)
{
    // The column order must be UserCode, UserName, UseState, UserNote, as both listOperators and
    // findOperator select.
    return {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toInt(),
            q.value(3).toString().trimmed()};
}

} // namespace

bool isAdministrator(const QString &currentCode)
{
    // This is an exact match after trimming, so "ADMIN" would not count as the administrator here,
    // while isAdminCode would accept it.
    return currentCode.trimmed() == AdminCode;
}

bool isAdminCode(const QString &code)
{
    return code.trimmed().compare(AdminCode, Qt::CaseInsensitive) == 0;
}

std::optional<StoredOperator> readStored(Database &db, const QString &code)
{
    // The code is used as given, with no trimming.
    QSqlQuery q = db.exec(u"SELECT UserCode, UserName, UserPassWord, UseState, UserNote, UserWenTi, UserDaan "
                          u"FROM ZlUserInfo WHERE UserCode = :c LIMIT 1"_s,
                          {{u":c"_s, code}});
    if (!Database::next(q))
        return std::nullopt;
    StoredOperator r;
    r.code = q.value(0).toString().trimmed();
    r.name = q.value(1).toString().trimmed();
    // The password and answer are kept untrimmed, because secretMatches and the guarded updates
    // compare them with the stored column exactly.
    r.password = q.value(2).toString();
    r.useState = q.value(3).toInt();
    r.note = q.value(4).toString().trimmed();
    // The question is canonicalized, so stored variants compare equal to what the dialog offers.
    r.question = canonicalQuestion(q.value(5).toString());
    r.answer = q.value(6).toString();
    return r;
}

bool secretMatches(const QString &typed, const QString &stored, bool *stale)
{
    // A hash is checked by password::verify, which decides *stale itself.
    if (password::isHash(stored))
        return password::verify(typed, stored, stale);
    *stale = true;
    return typed == stored.trimmed();
}

std::vector<OperatorRow> listOperators(Database &db)
{
    std::vector<OperatorRow> out;
    QSqlQuery q =
        db.exec(u"SELECT UserCode, UserName, UseState, UserNote FROM ZlUserInfo ORDER BY LOWER(UserCode), UserCode"_s);
    while (Database::next(q))
        out.push_back(rowOf(q));
    return out;
}

std::optional<OperatorRow> findOperator(Database &db, const QString &code)
{
    QSqlQuery q = db.exec(u"SELECT UserCode, UserName, UseState, UserNote FROM ZlUserInfo WHERE UserCode = :c"_s,
                          {{u":c"_s, code.trimmed()}});
    if (!Database::next(q))
        return std::nullopt;
    return rowOf(q);
}

Outcome checkInput(Database &db, const OperatorInput &raw, EditMode mode)
{
    const OperatorInput in = trimmed(raw);
    const bool add = mode == EditMode::Add;
    // The checks run in the dialog's field order, and each refusal names the field to focus.
    if (in.code.isEmpty())
        return Outcome::warning(u"用户编码不能为空。"_s, u"edtCode"_s);
    // The code's characters are checked only when adding, so an existing code can still be edited.
    if (add && !validCode(in.code))
        return Outcome::warning(u"非法的用户编号。"_s, u"edtCode"_s);
    if (in.name.isEmpty())
        return Outcome::warning(u"用户名称不能为空。"_s, u"edtName"_s);
    if (add && in.question.isEmpty())
        return Outcome::warning(u"请输入密码提示问题，用于找回密码。"_s, u"cbbWen"_s);
    if (add && in.answer.isEmpty())
        return Outcome::warning(u"请输入密码提示问题的回答，用于找回客码。"_s, u"edtTi"_s);
    // Equality is tested before validity, so a typing mismatch is reported even when both entries
    // are also invalid.
    if (in.password != in.repeated)
        return Outcome::warning(u"两次输入的用户密码不一致，请重新输入。"_s, u"edtPwd2"_s);
    if (!validPassword(in.password))
        return Outcome::warning(u"非法的密码字符。"_s, u"edtPwd1"_s);
    if (in.state.isEmpty())
        return Outcome::warning(u"请选择该用户的状态。"_s, u"cbbState"_s);
    // This has the same message as the empty case: only the in-use and stopped states are
    // accepted.
    if (in.state != StateInUse && in.state != StateStopped)
        return Outcome::warning(u"请选择该用户的状态。"_s, u"cbbState"_s);
    if (in.state == StateStopped && isAdminCode(in.code))
        return Outcome::warning(u"系统内置帐号，不能停用。"_s, u"cbbState"_s);
    // This is a case-insensitive lookup, so "Bob" is refused when "bob" exists.
    if (add && codeTaken(db, in.code))
        return Outcome::warning(CodeExists, u"edtCode"_s);
    // Refused both when the code is the built-in one (in any case) and when the name is the
    // built-in name.
    if (add && (isAdminCode(in.code) || in.name == u"超级管理员"_s))
        return Outcome::warning(u"该用户为系统内置帐户，不能添加，请重新输入。"_s, u"edtCode"_s);
    return {};
}

Outcome addOperator(Database &db, const OperatorInput &raw, bool requireHint)
{
    OperatorInput in = trimmed(raw);
    // The command line may leave the hint out: the checks then see a placeholder, and an
    // empty question and answer are stored.
    const bool noHint = !requireHint && in.question.isEmpty() && in.answer.isEmpty();
    OperatorInput checked = in;
    if (noHint)
        checked.question = checked.answer = u"-"_s;
    try {
        if (Outcome o = checkInput(db, checked, EditMode::Add); !o)
            return o;
        Transaction tx(db);
        // Looked at again inside the transaction; the unique index on the lowered code
        // settles two clients adding at once.
        if (codeTaken(db, in.code))
            return Outcome::warning(CodeExists, u"edtCode"_s);
        // The state is stored as 1 for in use and 0 otherwise, and the answer goes in as its hash
        // or, with no hint, an empty string.
        db.exec(u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UserNote, UseState, UserWenTi, UserDaan) "
                u"VALUES (:c, :n, :p, :note, :s, :w, :d)"_s,
                {{u":c"_s, in.code},
                 {u":n"_s, in.name},
                 {u":p"_s, password::hash(in.password)},
                 {u":note"_s, in.note},
                 {u":s"_s, in.state == StateInUse ? 1 : 0},
                 {u":w"_s, in.question},
                 {u":d"_s, noHint ? QString() : password::hash(in.answer)}});
        // The catalogue is read to the end before the inserts: PostgreSQL streams a result,
        // and preparing another statement meanwhile would cut it off.
        QSqlQuery fun = db.exec(u"SELECT MainKey, UpKey, ModuleEnName, ModuleChName, IfForm FROM ZlFunModule"_s);
        std::vector<QVariantMap> rows;
        while (Database::next(fun))
            rows.push_back({{u":c"_s, in.code},
                            {u":k"_s, fun.value(0).toInt()},
                            {u":u"_s, fun.value(1).toInt()},
                            {u":e"_s, fun.value(2).toString().trimmed()},
                            {u":n"_s, fun.value(3).toString().trimmed()},
                            {u":f"_s, fun.value(4).toInt()}});
        // Every module in the catalogue gets a closed row (CanPop 0), and grantDefaultRights opens
        // entries separately.
        QSqlQuery ins = db.prepare(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, "
                                   u"IfForm, CanPop) VALUES (:c, :k, :u, :e, :n, :f, 0)"_s);
        for (const QVariantMap &p : rows)
            db.run(ins, p);
        if (operatorlogin::enabled(db))
            operatorlogin::setLogin(db, in.code, &in.password);
        tx.commit();
    } catch (const DbError &e) {
        // A unique-index violation from a concurrent add gets the same refusal as the lookup, and
        // any other error gets a general failure.
        if (db.dialect().isUniqueViolation(e.sqlError()))
            return Outcome::warning(CodeExists, u"edtCode"_s);
        return Outcome::error(AddFailed);
    }
    return Outcome::notice(u"添加用户成功，请返回用户帐户管理界面赋予该用户权限。"_s);
}

Outcome editOperator(Database &db, const QString &currentCode, const OperatorInput &raw)
{
    const OperatorInput in = trimmed(raw);
    // The permission check comes before the input check, so a non-administrator editing someone
    // else hears only that.
    if (Outcome may = mayManage(ManagerAction::Modify, currentCode, in.code); !may)
        return may;
    try {
        if (Outcome o = checkInput(db, in, EditMode::Edit); !o)
            return o;
        // Only what was typed is written: an empty field keeps the stored value, and a new
        // password or answer is stored as its hash.
        QString sql = u"UPDATE ZlUserInfo SET UserName = :n, UseState = :s, UserNote = :note"_s;
        QVariantMap p{
            {u":n"_s, in.name}, {u":s"_s, in.state == StateInUse ? 1 : 0}, {u":note"_s, in.note}, {u":c"_s, in.code}};
        // For example, leaving the password empty but typing a new answer writes name, state, note
        // and UserDaan, and keeps the stored password.
        if (!in.password.isEmpty()) {
            sql += u", UserPassWord = :p"_s;
            p.insert(u":p"_s, password::hash(in.password));
        }
        if (!in.question.isEmpty()) {
            sql += u", UserWenTi = :w"_s;
            p.insert(u":w"_s, in.question);
        }
        if (!in.answer.isEmpty()) {
            sql += u", UserDaan = :d"_s;
            p.insert(u":d"_s, password::hash(in.answer));
        }
        Transaction tx(db);
        QSqlQuery q = db.exec(sql + u" WHERE UserCode = :c"_s, p);
        // Zero rows means the code no longer exists, and the error is returned before tx.commit().
        if (Database::affected(q) != 1)
            return Outcome::error(EditFailed);
        // A stopped operator's login can no longer log in; a new password is his login's.
        if (operatorlogin::enabled(db))
            operatorlogin::setLogin(db, in.code, in.password.isEmpty() ? nullptr : &in.password);
        tx.commit();
    } catch (const DbError &) {
        return Outcome::error(EditFailed);
    }
    return Outcome::notice(u"修改用户成功，请您记住该用户的新信息。"_s);
}

Outcome deleteOperator(Database &db, const QString &currentCode, const QString &selectedCode)
{
    const QString code = selectedCode.trimmed();
    if (Outcome may = mayManage(ManagerAction::Delete, currentCode, code); !may)
        return may;
    // Refused while another transaction is already open on this connection, before any row is
    // touched.
    if (db.inTransaction())
        return Outcome::warning(u"系统正忙。。。请稍后再试。"_s);
    const Outcome failed = Outcome::error(u"删除失败，请重试。"_s);
    try {
        Transaction tx(db);
        QSqlQuery q = db.exec(u"DELETE FROM ZlUserInfo WHERE UserCode = :c"_s, {{u":c"_s, code}});
        if (Database::affected(q) != 1)
            return failed;
        // The rights rows are deleted only after the operator's row, whose count must be exactly
        // one.
        db.exec(u"DELETE FROM ZlUserModule WHERE UserCode = :c"_s, {{u":c"_s, code}});
        if (operatorlogin::enabled(db))
            operatorlogin::setLogin(db, code);
        tx.commit();
    } catch (const DbError &) {
        return failed;
    }
    return Outcome::notice(u"已成功删除该操作员。"_s);
}

Outcome changeOwnPassword(Database &db, const QString &code, const QString &oldPassword, const QString &newPassword,
                          const QString &repeated)
{
    const QString c = code.trimmed(), oldP = oldPassword.trimmed(), newP = newPassword.trimmed();
    if (c.isEmpty())
        return Outcome::warning(u"当前用户不能为空。"_s);
    try {
        if (operatorlogin::enabled(db)) {
            // The old password is checked on its own first, so a wrong one is reported before any
            // complaint about the new entries.
            if (!operatorlogin::changeOwnPassword(db, c, oldP, nullptr))
                return Outcome::warning(u"旧密码不正确。"_s, u"edtOldPWD"_s);
            if (newP != repeated.trimmed())
                return Outcome::warning(u"两次输入的新密码不一致，请重新输入。"_s, u"edtNewPWD2"_s);
            if (!validPassword(newP))
                return Outcome::warning(u"非法的密码字符。"_s, u"edtNewPWD"_s);
            // The server checks the old password again as part of the change.
            if (!operatorlogin::changeOwnPassword(db, c, oldP, &newP))
                return Outcome::warning(u"旧密码不正确。"_s, u"edtOldPWD"_s);
            return Outcome::info(u"已成功修改当前用户密码，请您记住新密码。"_s);
        }
        Transaction tx(db);
        // Read inside the transaction, so the guarded UPDATE compares against the value just
        // verified.
        const auto row = readStored(db, c);
        bool stale = false;
        // The stale flag is not used here. The new password is always stored as a hash.
        if (!row || !secretMatches(oldP, row->password, &stale))
            return Outcome::warning(u"旧密码不正确。"_s, u"edtOldPWD"_s);
        if (newP != repeated.trimmed())
            return Outcome::warning(u"两次输入的新密码不一致，请重新输入。"_s, u"edtNewPWD2"_s);
        if (!validPassword(newP))
            return Outcome::warning(u"非法的密码字符。"_s, u"edtNewPWD"_s);
        // Guarded by the hash just verified: a change another client made meanwhile is
        // not overwritten with a password checked against the old one.
        QSqlQuery q = db.exec(u"UPDATE ZlUserInfo SET UserPassWord = :h WHERE UserCode = :c AND UserPassWord = :old"_s,
                              {{u":h"_s, password::hash(newP)}, {u":c"_s, row->code}, {u":old"_s, row->password}});
        if (Database::affected(q) != 1)
            return Outcome::warning(u"旧密码不正确。"_s, u"edtOldPWD"_s);
        tx.commit();
    } catch (const DbError &e) {
        return Outcome::error(u"修改失败，错误信息："_s + e.message());
    }
    return Outcome::info(u"已成功修改当前用户密码，请您记住新密码。"_s);
}

Outcome setPassword(Database &db, const QString &currentCode, const QString &code, const QString &newPassword)
{
    const QString c = code.trimmed(), p = newPassword.trimmed();
    // This is the Modify rule: the administrator for anyone, or an operator for himself only.
    if (Outcome may = mayManage(ManagerAction::Modify, currentCode, c); !may)
        return may;
    // Checked before the transaction, so an invalid password never opens one.
    if (!validPassword(p))
        return Outcome::warning(u"非法的密码字符。"_s);
    try {
        Transaction tx(db);
        QSqlQuery q = db.exec(u"UPDATE ZlUserInfo SET UserPassWord = :h WHERE UserCode = :c"_s,
                              {{u":h"_s, password::hash(p)}, {u":c"_s, c}});
        // Zero rows means there is no operator with that code, and nothing is committed.
        if (Database::affected(q) != 1)
            return Outcome::warning(u"没有此用户信息。"_s);
        if (operatorlogin::enabled(db))
            operatorlogin::setLogin(db, c, &p);
        tx.commit();
    } catch (const DbError &e) {
        return Outcome::error(u"修改失败，错误信息："_s + e.message());
    }
    return Outcome::info(u"修改用户成功，请您记住该用户的新信息。"_s);
}

QString storedQuestion(Database &db, const QString &code)
{
    // Only the question: on the server nobody but the administrator's functions reads
    // the secrets beside it.
    QSqlQuery q = db.exec(u"SELECT UserWenTi FROM ZlUserInfo WHERE UserCode = :c LIMIT 1"_s, {{u":c"_s, code.trimmed()}});
    // Empty when the code has no row.
    return Database::next(q) ? canonicalQuestion(q.value(0).toString()) : QString();
}

Outcome changeHint(Database &db, const QString &code, const QString &password, const QString &oldQuestion,
                   const QString &oldAnswer, const QString &newQuestion, const QString &newAnswer)
{
    const QString c = code.trimmed();
    // An empty current operator is refused before either edition's path runs.
    if (c.isEmpty())
        return Outcome::warning(u"当前的操作员为空，不能操作，请关闭该窗口或退出软件重新登陆再重试。"_s);
    try {
        if (operatorlogin::enabled(db)) {
            if (!operatorlogin::changeHint(db, c, password.trimmed(), canonicalQuestion(oldQuestion), oldAnswer.trimmed(),
                                           canonicalQuestion(newQuestion), newAnswer.trimmed()))
                return Outcome::warning(HintMismatch);
            return Outcome::notice(u"新的密码提示问题修改成功，请您记住新的内容。"_s);
        }
        Transaction tx(db);
        const auto row = readStored(db, c);
        bool stale = false;
        // The password and the answer must both match, along with the question. The question is
        // compared in canonical form, so "我的家乡在那里" matches "我的家乡在哪里".
        if (!row || !secretMatches(password.trimmed(), row->password, &stale) || row->question != canonicalQuestion(oldQuestion)
            || !secretMatches(oldAnswer.trimmed(), row->answer, &stale))
            return Outcome::warning(HintMismatch);
        // Guarded by the values just verified, so a concurrent change is not overwritten.
        QSqlQuery q = db.exec(u"UPDATE ZlUserInfo SET UserWenTi = :w, UserDaan = :d WHERE UserCode = :c "
                              u"AND UserPassWord = :p AND UserDaan = :a"_s,
                              {{u":w"_s, canonicalQuestion(newQuestion)},
                               {u":d"_s, password::hash(newAnswer.trimmed())},
                               {u":c"_s, row->code},
                               {u":p"_s, row->password},
                               {u":a"_s, row->answer}});
        // Zero rows means one of the verified values changed meanwhile, and this is reported as a
        // mismatch.
        if (Database::affected(q) != 1)
            return Outcome::warning(HintMismatch);
        tx.commit();
    } catch (const DbError &e) {
        // The database's own message is shown as it is.
        return Outcome::error(e.message());
    }
    return Outcome::notice(u"新的密码提示问题修改成功，请您记住新的内容。"_s);
}

const QStringList &hintQuestions()
{
    // There are ten fixed questions, and the home-town one is stored in the form canonicalQuestion
    // maps to.
    static const QStringList q{u"我最爱的人是谁"_s,     u"我爸爸的名字是什么"_s, u"我妈妈的名字是什么"_s,
                               u"我的家乡在哪里"_s,     u"我的生日是多少"_s,     u"我小学的名字是什么"_s,
                               u"我大学的名字是什么"_s, u"我配偶的名字是什么"_s, u"我的小学老师是谁"_s,
                               u"我的中学老师是谁"_s};
    return q;
}

QString canonicalQuestion(const QString &question)
{
    const QString q = question.trimmed();
    // For example, " 我的家乡在那里 " becomes "我的家乡在哪里", and any other question is just trimmed.
    return q == u"我的家乡在那里"_s ? u"我的家乡在哪里"_s : q;
}

} // namespace mx::operators
