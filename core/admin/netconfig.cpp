/*
 * Loads and stores the server connection dialog's values and switches the edition. read turns the
 * stored server settings into the dialog's text fields. Before the password is read from the
 * credentials file, it moves any password still kept in SysSet.ini. save trims and checks the
 * input in field order and makes one call to writeServerConfig. switchEdition writes nothing but
 * SysSet/DBType and reports which way it went.
 */
#include "core/admin/netconfig.h"

#include "core/data/accountsetstore.h"
#include "core/data/credentials.h"
#include "core/data/inifile.h"
#include "core/data/settings.h"

using namespace Qt::StringLiterals;

namespace mx::netconfig {

Values read(const QString &appPath, QString *problem)
{
    const ServerConfig c = sysset::readServerSettings(appPath);
    Values v;
    // Any stored flag other than 1 shows as 2.
    v.linkFlag = sysset::readLinkFlag(appPath) == 1 ? 1 : 2;
    v.address = c.host;
    v.port = QString::number(c.port);
    v.login = c.user;
    // A password still kept in SysSet.ini moves to the credentials file first.
    if (const Outcome m = sysset::migrateLegacyPassword(appPath); !m) {
        *problem = m.text;
        // Returns with the password left empty, because the credentials file is not read after a
        // failed migration.
        return v;
    }
    bool found = false;
    if (const Outcome o = credentials::readPassword(sysset::credentialsPath(appPath), c.host, c.port,
                                                    accountset::ServerListDatabase, c.user, &v.password, &found);
        !o)
        *problem = o.text;
    return v;
}

Outcome save(const QString &appPath, const Values &values)
{
    const QString address = values.address.trimmed();
    const QString port = values.port.trimmed();
    const QString login = values.login.trimmed();
    if (address.isEmpty())
        return Outcome::warning(u"服务器名或IP地址不能为空。"_s, u"edtIP"_s);
    if (port.isEmpty())
        return Outcome::warning(u"请输入服务器端口号。"_s, u"edtPort"_s);
    bool ok = false;
    const int number = port.toInt(&ok);
    // Text such as "80a" fails toInt, while "0" and "70000" parse but fall outside the range, so
    // all three get this same refusal.
    if (!ok || number < 1 || number > 65535)
        return Outcome::warning(u"服务器端口号应为 1 到 65535 之间的数字。"_s, u"edtPort"_s);
    if (login.isEmpty())
        return Outcome::warning(u"数据库用户名不能为空。默认为："_s + sysset::DefaultLoginRole, u"edtName"_s);
    ServerConfig c;
    c.host = address;
    c.port = number;
    c.user = login;
    c.password = values.password.trimmed();
    QString err;
    // Any linkFlag other than 1 is written as 2, which matches what read shows.
    if (!sysset::writeServerConfig(appPath, values.linkFlag == 1 ? 1 : 2, c, &err))
        return Outcome::error(err);
    return Outcome::info(u"服务器配置信息保存成功，请重新启动本软件。"_s);
}

QString switchQuestion(int dbType)
{
    // Any dbType other than 929 gets the stand-alone wording.
    return dbType == 929
               ? u"提示：升级到网络版之前请您确认是否已经联系了Morvix软件并获得了网络版服务器端管理程序,是否现在就升级？"_s
               : u"提示：转换到单机版后数据不会自动同步，需重新录入，是否现在就转换？"_s;
}

Outcome switchEdition(const QString &appPath, int dbType)
{
    // The number is written exactly as given, and only the message below depends on whether it is
    // 929.
    if (!IniFile::writeValue(sysset::path(appPath), u"SysSet"_s, u"DBType"_s, QString::number(dbType)))
        return Outcome::error(u"无法写入 "_s + sysset::path(appPath));
    return Outcome::info(dbType == 929 ? u"已成功升级到网络版，请重新启动软件。"_s
                                       : u"已成功转换为单机版，请重新启动软件。"_s);
}

} // namespace mx::netconfig
