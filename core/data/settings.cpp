/*
 * Reads and writes SysSet.ini in the application folder and keeps the network edition's server
 * password in a separate credentials file. Each function builds a new IniFile on the file, so a
 * value saved by another program is seen on the next call. readServerConfig first moves a legacy
 * PWD key into the credentials file, then reads the Servercfg values and looks the password up in
 * that file. writeServerConfig, like the migration, writes the credentials file before it drops
 * any PWD key from the INI.
 */
#include "core/data/settings.h"

#include "core/data/accountsetstore.h"
#include "core/data/credentials.h"
#include "core/data/helpers.h"
#include "core/data/inifile.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace mx::sysset {

namespace {
const QString SysSet = u"SysSet"_s;
const QString FloatSet = u"FloatSet"_s;
const QString Servercfg = u"Servercfg"_s;

} // namespace

QString path(const QString &appPath)
{
    // appPath is joined without a separator, so it must already end with one.
    return appPath + u"SysSet.ini"_s;
}

QString credentialsPath(const QString &appPath)
{
    return appPath + u"Servercfg.pgpass"_s;
}

StartSwitches readStartSwitches(const QString &appPath)
{
    // Without a SysSet section both fields keep their struct defaults; with it, a missing key
    // falls back to that same default.
    StartSwitches s;
    IniFile ini(path(appPath));
    ini.load();
    if (ini.hasSection(SysSet)) {
        s.MultiDB = ini.readInteger(SysSet, u"MultiDB"_s, 326);
        s.DBType = ini.readInteger(SysSet, u"DBType"_s, 326);
    }
    if (s.DBType == 929)
        s.MultiDB = 929;
    return s;
}

bool writeFirstRun(const QString &appPath)
{
    IniFile ini(path(appPath));
    ini.writeString(FloatSet, u"PriceSet"_s, u"0.00"_s);
    ini.writeString(FloatSet, u"CountSet"_s, u"0."_s);
    ini.writeString(FloatSet, u"MoneySet"_s, u"0.00"_s);
    ini.writeInteger(SysSet, u"UpdataCnt"_s, 0);
    ini.writeInteger(SysSet, u"ShowZero"_s, 0);
    ini.writeInteger(SysSet, u"SelectPrice"_s, 1);
    ini.writeInteger(SysSet, u"MultiDB"_s, 326);
    ini.writeInteger(SysSet, u"OutIfTip"_s, 0);
    ini.writeInteger(SysSet, u"IfZeroStock"_s, 0);
    ini.writeInteger(SysSet, u"NoOutStock"_s, 0);
    ini.writeInteger(SysSet, u"StartWarning"_s, 0);
    ini.writeInteger(SysSet, u"IfLogin"_s, 0);
    ini.writeInteger(SysSet, u"AutoBackup"_s, 0);
    ini.writeInteger(SysSet, u"DBType"_s, 326);
    ini.writeString(SysSet, u"LastLoginUser"_s, u"admin"_s);
    ini.writeInteger(Servercfg, u"LinkFlag"_s, 1);
    ini.writeString(Servercfg, u"ServerIP"_s, u"127.0.0.1"_s);
    // The written login role is the one server init creates by default.
    ini.writeString(Servercfg, u"LoginNetName"_s, DefaultLoginRole);
    // The password key stays out of the file: it lives in the credentials file.
    return ini.save();
}

namespace {

void readStockBlocks(const IniFile &ini, SysParams &p)
{
    // Shared by the public readStockBlocks and readInto, so both read the two blocks with the same
    // default of 0.
    p.IfZeroStock = ini.readInteger(SysSet, u"IfZeroStock"_s, 0);
    p.NoOutStock = ini.readInteger(SysSet, u"NoOutStock"_s, 0);
}

} // namespace

void readStockBlocks(const QString &appPath, SysParams &p)
{
    IniFile ini(path(appPath));
    ini.load();
    readStockBlocks(ini, p);
}

void readInto(const QString &appPath, SysParams &p)
{
    IniFile ini(path(appPath));
    ini.load();
    p.PriceSet = ini.readString(FloatSet, u"PriceSet"_s, u"0.00"_s);
    p.MoneySet = ini.readString(FloatSet, u"MoneySet"_s, u"0.00"_s);
    p.CountSet = ini.readString(FloatSet, u"CountSet"_s, u"0.00"_s);
    p.ShowZero = ini.readInteger(SysSet, u"ShowZero"_s, 0);
    p.MultiDB = ini.readInteger(SysSet, u"MultiDB"_s, 326);
    p.OutIfTip = ini.readInteger(SysSet, u"OutIfTip"_s, 0);
    readStockBlocks(ini, p);
    p.StartWarning = ini.readInteger(SysSet, u"StartWarning"_s, 0);
    p.IfLogin = ini.readInteger(SysSet, u"IfLogin"_s, 0);
    p.AutoBackup = ini.readInteger(SysSet, u"AutoBackup"_s, 0);
    p.LastLoginUser = ini.readString(SysSet, u"LastLoginUser"_s, u"admin"_s);
    p.ShowStartWarning = ini.readInteger(SysSet, u"StartWarning"_s, 0);
    p.DBType = ini.readInteger(SysSet, u"DBType"_s, 326);
    const int capitals = ini.readInteger(SysSet, u"CapitalsForm"_s, 0);
    // An out-of-range value, such as -1 or CapitalsFormCount itself, falls back to 0.
    p.CapitalsForm = capitals >= 0 && capitals < CapitalsFormCount ? capitals : 0;
}

void writeLastLoginUser(const QString &appPath, const QString &code)
{
    // Writes this one key through the static helper instead of loading and saving the whole file
    // here.
    IniFile::writeValue(path(appPath), SysSet, u"LastLoginUser"_s, code);
}

QString readDefaultDBPwd(const QString &appPath)
{
    IniFile ini(path(appPath));
    ini.load();
    // The value is trimmed, so a value of only blanks counts as missing.
    const QString v = ini.readString(SysSet, u"DefaultDBPwd"_s).trimmed();
    return v.isEmpty() ? accountset::DefaultAccountSetPassword : v;
}

int readLinkFlag(const QString &appPath)
{
    IniFile ini(path(appPath));
    ini.load();
    return ini.readInteger(Servercfg, u"LinkFlag"_s, 1);
}

namespace {

ServerConfig fromIni(const IniFile &ini)
{
    ServerConfig c;
    c.host = ini.readString(Servercfg, u"ServerIP"_s, u"127.0.0.1"_s).trimmed();
    bool ok = false;
    // The port is parsed from text. A non-numeric, zero or negative value, such as "abc" or "0",
    // gives 5432.
    const int port = ini.readString(Servercfg, u"ServerPort"_s, u"5432"_s).trimmed().toInt(&ok);
    c.port = ok && port > 0 ? port : 5432;
    c.user = ini.readString(Servercfg, u"LoginNetName"_s, DefaultLoginRole).trimmed();
    // Lower-cased, so "Require" matches; readServerConfig refuses values it does not know.
    c.sslMode = ini.readString(Servercfg, u"SSLMode"_s, u"prefer"_s).trimmed().toLower();
    c.sslRootCert = ini.readString(Servercfg, u"SSLRootCert"_s).trimmed();
    return c;
}

} // namespace

ServerConfig readServerSettings(const QString &appPath)
{
    IniFile ini(path(appPath));
    ini.load();
    return fromIni(ini);
}

Outcome migrateLegacyPassword(const QString &appPath)
{
    IniFile ini(path(appPath));
    // Unlike the readers, the migration stops when the file cannot be loaded, because it saves the
    // file back.
    if (!ini.load())
        return Outcome::error(u"无法读取 "_s + path(appPath));
    // With no PWD key there is nothing to move, and an empty Outcome means success.
    if (!ini.hasKey(Servercfg, u"PWD"_s))
        return {};
    const ServerConfig c = fromIni(ini);
    QString err;
    // The password is safe in its new place before it leaves the old one.
    if (!credentials::writePassword(credentialsPath(appPath), c.host, c.port, c.user,
                                    ini.readString(Servercfg, u"PWD"_s).trimmed(), &err))
        return Outcome::error(u"无法写入服务器密码文件："_s + err);
    // The key is removed only after the credentials file is written. If the save then fails, the
    // key stays and the next call writes the same password again.
    ini.removeKey(Servercfg, u"PWD"_s);
    if (!ini.save(&err))
        return Outcome::error(err);
    return {};
}

Outcome readServerConfig(const QString &appPath, const QString &databaseName, ServerConfig *config)
{
    // A failed migration is returned before any setting is read.
    if (const Outcome m = migrateLegacyPassword(appPath); !m)
        return m;
    ServerConfig c = readServerSettings(appPath);
    if (!isKnownSslMode(c.sslMode))
        return Outcome::error(
            u"SysSet.ini 中 Servercfg 的 SSLMode 值“%1”无效，只能是 prefer、require、verify-ca 或 verify-full。"_s.arg(
                c.sslMode));
    bool found = false;
    // The lookup uses host, port, database name and user, as a .pgpass entry does. A refusal from
    // it is returned unchanged.
    if (const Outcome o = credentials::readPassword(credentialsPath(appPath), c.host, c.port, databaseName, c.user,
                                                    &c.password, &found);
        !o)
        return o;
    *config = c;
    return {};
}

bool writeServerConfig(const QString &appPath, int linkFlag, const ServerConfig &config, QString *error)
{
    QString err;
    // The password is stored first; if that fails, the INI is not touched.
    if (!credentials::writePassword(credentialsPath(appPath), config.host, config.port, config.user, config.password,
                                    &err)) {
        if (error)
            *error = err;
        return false;
    }
    IniFile ini(path(appPath));
    // The INI must load before it is changed, so the other keys it holds are saved back with it.
    if (!ini.load()) {
        if (error)
            *error = u"无法读取 "_s + path(appPath);
        return false;
    }
    ini.writeInteger(Servercfg, u"LinkFlag"_s, linkFlag);
    ini.writeString(Servercfg, u"ServerIP"_s, config.host);
    ini.writeString(Servercfg, u"ServerPort"_s, QString::number(config.port));
    ini.writeString(Servercfg, u"LoginNetName"_s, config.user);
    // Any clear-text PWD left over is dropped now that the credentials file holds the password.
    ini.removeKey(Servercfg, u"PWD"_s);
    return ini.save(error);
}

} // namespace mx::sysset
