#pragma once

#include "core/data/outcome.h"

#include <QString>

// The server connection dialog's store (Servercfg of SysSet.ini, the password in the
// credentials file) and the edition switch (SysSet/DBType). What is written takes effect
// at the next start.
namespace mx::netconfig {

struct Values {
    int linkFlag = 1; // 1: "登陆到本机", 2: "登陆到其它服务器"
    QString address;
    QString port;
    QString login;
    QString password;
};

// The values the dialog shows; a password file that cannot be used leaves the password
// empty and its refusal in *problem.
Values read(const QString &appPath, QString *problem);

// Checks the trimmed values in the dialog's order (address, port, login; the refusal names
// the field) and writes them: the password to the credentials file first, then Servercfg
// (a legacy PWD key is dropped). Success: "服务器配置信息保存成功，请重新启动本软件。".
Outcome save(const QString &appPath, const Values &values);

// "升级到网络版" (929) and "转换到单机版" (326): the question asked first, and the switch.
QString switchQuestion(int dbType);
Outcome switchEdition(const QString &appPath, int dbType);

} // namespace mx::netconfig
