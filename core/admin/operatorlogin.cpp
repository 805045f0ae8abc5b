/*
 * Handles the network edition's operator logins through server functions. A check never sends the
 * typed secret, only a hash derived with the salt the server hands back. A new password reaches
 * the server only as a verifier built for the operator's login name. logInAs first tries the
 * operator's own login. If that fails, it returns to the previous connection so mx_login_migrate
 * can take over the stored password, then tries once more. The password, hint and recovery calls
 * pass null hash and verifier parameters when they only check.
 */
#include "core/admin/operatorlogin.h"

#include "core/data/operatorroles.h"
#include "core/data/passwordhash.h"
#include "core/data/serversetup.h"

using namespace Qt::StringLiterals;

namespace mx::operatorlogin {

namespace {

// The hash `secret` gives with the salt of the operator's stored password or hint answer;
// empty when nothing usable is stored.
QString derived(Database &db, const QString &code, const QString &secret, bool answer)
{
    // The second parameter picks the hint answer's salt (true) or the password's salt (false), and
    // a NULL result converts to an empty string.
    const QString salt =
        db.scalar(u"SELECT public.mx_salt(:c, :a)"_s, {{u":c"_s, code}, {u":a"_s, answer}}).toString();
    // Every caller treats an empty result as a failed check and sends nothing further to the
    // server.
    return salt.isEmpty() ? QString() : password::derive(secret, salt);
}

QString verifierFor(Database &db, const QString &code, const QString &password)
{
    const QString login = loginName(db, code);
    // An empty password becomes the login name here, so the verifier matches what logInAs later
    // sends.
    return server::passwordVerifier(db, login, serverPassword(login, password));
}

// Opens `db` with `config` keeping its read-only state; false with the server's reason.
bool openAs(Database &db, const ServerConfig &config, const QString &database, bool readOnly, QString *error)
{
    if (!db.openServer(config, database, error))
        return false;
    // Set after each open, so the mode the caller had survives the change of login.
    db.setReadOnly(readOnly);
    return true;
}

} // namespace

bool enabled(Database &db)
{
    return server::hasOperatorLogins(db);
}

QString loginName(Database &db, const QString &code)
{
    return db.scalar(u"SELECT public.mx_login_name(:c)"_s, {{u":c"_s, code.trimmed()}}).toString();
}

QString serverPassword(const QString &login, const QString &password)
{
    return password.isEmpty() ? login : password;
}

bool logInAs(Database &db, const QString &code, const QString &password)
{
    // The server, database and mode are captured first, so that each fallback reconnects exactly
    // as before.
    const ServerConfig before = db.serverConfig();
    const QString database = db.databaseName();
    const bool readOnly = db.readOnly();
    const QString login = loginName(db, code);
    // An unknown code has no login, so it counts as a wrong password, and the connection is not
    // touched.
    if (login.isEmpty())
        return false;
    ServerConfig mine = before;
    mine.user = login;
    mine.password = serverPassword(login, password);
    QString err;
    // This first attempt succeeds once the login already has this password, which is every log-in
    // after the first.
    if (openAs(db, mine, database, readOnly, &err))
        return true;
    // Back on the login we had, to let the server move the stored password over.
    if (QString again; !openAs(db, before, database, readOnly, &again))
        throw DbError(again);
    // The server compares this hash with the password stored in the account set, and an operator
    // with no stored salt is simply refused.
    const QString d = derived(db, code, password, false);
    if (d.isEmpty())
        return false;
    const QString verifier = server::passwordVerifier(db, login, mine.password);
    // False from the server is the wrong-password case, while true means the login now holds the
    // new verifier.
    if (!db.scalar(u"SELECT public.mx_login_migrate(:c, :d, :v)"_s,
                   {{u":c"_s, code}, {u":d"_s, d}, {u":v"_s, verifier}})
             .toBool())
        return false;
    if (openAs(db, mine, database, readOnly, &err))
        return true;
    // The password is right but the server lets the login in from nowhere here (its
    // pg_hba.conf): its own words say so.
    if (QString again; !openAs(db, before, database, readOnly, &again))
        throw DbError(again);
    // err now holds the reason from the second attempt, which failed after the password was
    // accepted.
    throw DbError(err);
}

bool adminPasswordEmpty(Database &db)
{
    // The hash of an empty secret for the "admin" code, and with no salt stored the answer is
    // false without a server check.
    const QString d = derived(db, u"admin"_s, QString(), false);
    return !d.isEmpty() && db.scalar(u"SELECT public.mx_admin_password_empty(:d)"_s, {{u":d"_s, d}}).toBool();
}

bool changeOwnPassword(Database &db, const QString &code, const QString &oldPassword, const QString *newPassword)
{
    const QString d = derived(db, code, oldPassword, false);
    if (d.isEmpty())
        return false;
    // The hash and verifier start as typed NULL strings, and the server function then only checks
    // the old password.
    QVariantMap p{{u":d"_s, d}, {u":h"_s, QVariant(QMetaType::fromType<QString>())},
                  {u":v"_s, QVariant(QMetaType::fromType<QString>())}};
    if (newPassword) {
        p[u":h"_s] = password::hash(*newPassword);
        p[u":v"_s] = verifierFor(db, code, *newPassword);
    }
    return db.scalar(u"SELECT public.mx_change_password(:d, :h, :v)"_s, p).toBool();
}

bool changeHint(Database &db, const QString &code, const QString &password, const QString &oldQuestion,
                const QString &oldAnswer, const QString &newQuestion, const QString &newAnswer)
{
    const QString dp = derived(db, code, password, false);
    const QString da = derived(db, code, oldAnswer, true);
    // Both the password and the old answer must have salts, and if either is missing the change is
    // refused before any server call.
    if (dp.isEmpty() || da.isEmpty())
        return false;
    return db
        .scalar(u"SELECT public.mx_change_hint(:p, :oq, :a, :nq, :na)"_s,
                {{u":p"_s, dp},
                 {u":oq"_s, oldQuestion},
                 {u":a"_s, da},
                 {u":nq"_s, newQuestion},
                 {u":na"_s, password::hash(newAnswer)}})
        .toBool();
}

bool recover(Database &db, const QString &code, const QString &question, const QString &answer,
             const QString *newPassword)
{
    const QString da = derived(db, code, answer, true);
    if (da.isEmpty())
        return false;
    // This has the same NULL-parameter scheme as changeOwnPassword: without a new password, code,
    // question and answer are only checked.
    QVariantMap p{{u":c"_s, code},
                  {u":q"_s, question},
                  {u":a"_s, da},
                  {u":h"_s, QVariant(QMetaType::fromType<QString>())},
                  {u":v"_s, QVariant(QMetaType::fromType<QString>())}};
    if (newPassword) {
        p[u":h"_s] = password::hash(*newPassword);
        p[u":v"_s] = verifierFor(db, code, *newPassword);
    }
    return db.scalar(u"SELECT public.mx_recover_password(:c, :q, :a, :h, :v)"_s, p).toBool();
}

void setLogin(Database &db, const QString &code, const QString *newPassword)
{
    // Without a password the verifier is NULL, so the login follows the operator's row and keeps
    // its current password.
    const QVariant v =
        newPassword ? QVariant(verifierFor(db, code, *newPassword)) : QVariant(QMetaType::fromType<QString>());
    db.exec(u"SELECT public.mx_set_login(:c, :v)"_s, {{u":c"_s, code.trimmed()}, {u":v"_s, v}});
}

} // namespace mx::operatorlogin
