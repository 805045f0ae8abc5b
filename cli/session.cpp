#include "cli/session.h"

#include "core/admin/login.h"
#include "core/data/accountsetstore.h"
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
    return readSecret("MXSTOCK_PASSWORD", prompt);
}

namespace {

// One line of standard input through the C library's own buffer, so several secrets read
// one after another each get their line (a text stream per call would swallow the rest).
QString readStdinLine()
{
    QByteArray line;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line += char(c);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

QString readSecret(const char *variable, const QString &prompt)
{
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable);
    if (!isatty(STDIN_FILENO))
        return readStdinLine();
    QTextStream(stderr) << prompt << Qt::flush;
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    const QString line = readStdinLine();
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    QTextStream(stderr) << '\n';
    return line;
}

namespace {

// The client's login checks and texts; the CLI only leaves LastLoginUser alone.
Outcome logIn(Database &db, SysParams &p, const QString &code, const QString &password)
{
    if (code.trimmed().isEmpty())
        return Outcome::warning(u"请键入用户编码。"_s);
    login::Operator who;
    if (Outcome o = login::checkCredentials(db, code, password, &who); !o)
        return o;
    p.CurUserCode = who.code;
    p.CurUserName = who.name;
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
    // Reports, stock lists and prints still run on an account set that cannot be written;
    // a command that writes is refused by the engine with the same reason.
    m_tdm->setReadOnlyQuestion([](const QString &why) {
        QTextStream(stderr) << u"提示："_s << why << u"\n账套以只读方式打开，只能查看数据。"_s << Qt::endl;
        return true;
    });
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
        if (!rights::allowed(db(), m_params.CurUserCode, menuItem, control))
            return Outcome::warning(rights::NoRightText);
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    return {};
}

} // namespace mx::cli
