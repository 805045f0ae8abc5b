#include "cli/session.h"

#include "core/data/accountsetstore.h"
#include "core/data/passwordhash.h"
#include "core/data/rights.h"
#include "core/data/settings.h"

#include <QFile>
#include <QTextStream>
#include <QUuid>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace mx::cli {

QString readPassword(const QString &prompt)
{
    if (qEnvironmentVariableIsSet("MXSTOCK_PASSWORD"))
        return qEnvironmentVariable("MXSTOCK_PASSWORD");
    QTextStream in(stdin);
    if (!isatty(STDIN_FILENO))
        return in.readLine();
    QTextStream(stderr) << prompt << Qt::flush;
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    const QString line = in.readLine();
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    QTextStream(stderr) << '\n';
    return line;
}

namespace {

// The login dialog's checks, in its order and with its texts.
Outcome logIn(Database &db, SysParams &p, const QString &code, const QString &password)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return Outcome::warning(u"请键入用户编码。"_s);
    QSqlQuery q = db.exec(u"SELECT UserCode, UserName, UserPassWord, UseState FROM ZlUserInfo WHERE UserCode = :c"_s,
                          {{u":c"_s, c}});
    if (!q.next())
        return Outcome::warning(u"此用户编码不存在。"_s);
    if (q.value(3).toInt() == 0)
        return Outcome::warning(u"该用户已经被停用，请您联系管理员开通用户。"_s);
    bool legacy = false;
    if (!password::verify(password.trimmed(), q.value(2).toString(), &legacy))
        return Outcome::warning(u"登陆失败，验证用户和密码错误，请重新输入您的密码。"_s);
    if (legacy) // a password still kept in clear text is replaced by its hash
        db.exec(u"UPDATE ZlUserInfo SET UserPassWord = :p WHERE UserCode = :c"_s,
                {{u":p"_s, password::hash(password.trimmed())}, {u":c"_s, c}});
    p.CurUserCode = q.value(0).toString().trimmed();
    p.CurUserName = q.value(1).toString().trimmed();
    p.CurUserPassWord = password.trimmed();
    return {};
}

} // namespace

Outcome Session::open(const QString &appPath, const QString &accountSet, const QString &operatorCode)
{
    m_params.AppPath = appPath;
    const sysset::StartSwitches sw = sysset::readStartSwitches(appPath);
    m_params.DBType = sw.DBType;
    m_params.MultiDB = sw.MultiDB;
    m_params.CurDBName = accountSet.trimmed().isEmpty() ? accountset::DefaultName : accountSet.trimmed();
    m_tdm = std::make_unique<Tdm>(m_params, u"mxcli-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const Outcome connected = m_tdm->DataModuleCreate();
    if (!connected)
        return connected;
    const QString pwd = readPassword(u"操作员 "_s + operatorCode.trimmed() + u" 的密码："_s);
    try {
        return logIn(db(), m_params, operatorCode, pwd);
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
}

Outcome Session::mayUse(const QString &menuItem, const QString &control)
{
    try {
        bool allowed = rights::menuAllowed(db(), m_params.CurUserCode, menuItem);
        if (allowed && !control.isEmpty())
            allowed = rights::controlRights(db(), m_params.CurUserCode, menuItem).value(control, true);
        if (!allowed)
            return Outcome::warning(u"没有分配此权限。"_s);
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    return {};
}

} // namespace mx::cli
