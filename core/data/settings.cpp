#include "core/data/settings.h"

#include "core/data/accountsetstore.h"
#include "core/data/inifile.h"

#include <QFile>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace mx::sysset {

namespace {
const QString SysSet = u"SysSet"_s;
const QString FloatSet = u"FloatSet"_s;
const QString Servercfg = u"Servercfg"_s;

// One line of a .pgpass file: host:port:database:user:password, ':' and '\' escaped.
QString pgpassField(const QString &s)
{
    QString out = s;
    out.replace(u'\\', u"\\\\"_s);
    out.replace(u':', u"\\:"_s);
    return out;
}

QStringList splitPgpass(const QString &line)
{
    QStringList out;
    QString cur;
    for (int i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\' && i + 1 < line.size()) {
            cur += line[++i];
        } else if (line[i] == u':') {
            out << cur;
            cur.clear();
        } else {
            cur += line[i];
        }
    }
    out << cur;
    return out;
}

bool fieldMatches(const QString &pattern, const QString &value)
{
    return pattern == u"*"_s || pattern == value;
}
} // namespace

QString path(const QString &appPath)
{
    return appPath + u"SysSet.ini"_s;
}

QString credentialsPath(const QString &appPath)
{
    return appPath + u"Servercfg.pgpass"_s;
}

StartSwitches readStartSwitches(const QString &appPath)
{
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
    ini.writeString(Servercfg, u"LoginNetName"_s, u"postgres"_s);
    // The password key stays out of the file: it lives in the credentials file.
    return ini.save();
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
    p.IfZeroStock = ini.readInteger(SysSet, u"IfZeroStock"_s, 0);
    p.NoOutStock = ini.readInteger(SysSet, u"NoOutStock"_s, 0);
    p.StartWarning = ini.readInteger(SysSet, u"StartWarning"_s, 0);
    p.IfLogin = ini.readInteger(SysSet, u"IfLogin"_s, 0);
    p.AutoBackup = ini.readInteger(SysSet, u"AutoBackup"_s, 0);
    p.LastLoginUser = ini.readString(SysSet, u"LastLoginUser"_s, u"admin"_s);
    p.ShowStartWarning = ini.readInteger(SysSet, u"StartWarning"_s, 0);
    p.DBType = ini.readInteger(SysSet, u"DBType"_s, 326);
}

void writeLastLoginUser(const QString &appPath, const QString &code)
{
    IniFile::writeValue(path(appPath), SysSet, u"LastLoginUser"_s, code);
}

QString readDefaultDBPwd(const QString &appPath)
{
    IniFile ini(path(appPath));
    ini.load();
    const QString v = ini.readString(SysSet, u"DefaultDBPwd"_s).trimmed();
    return v.isEmpty() ? accountset::DefaultAccountSetPassword : v;
}

int readLinkFlag(const QString &appPath)
{
    IniFile ini(path(appPath));
    ini.load();
    return ini.readInteger(Servercfg, u"LinkFlag"_s, 1);
}

ServerConfig readServerConfig(const QString &appPath, const QString &databaseName)
{
    IniFile ini(path(appPath));
    ini.load();
    ServerConfig c;
    c.host = ini.readString(Servercfg, u"ServerIP"_s, u"127.0.0.1"_s).trimmed();
    bool ok = false;
    const int port = ini.readString(Servercfg, u"ServerPort"_s, u"5432"_s).trimmed().toInt(&ok);
    c.port = ok && port > 0 ? port : 5432;
    c.user = ini.readString(Servercfg, u"LoginNetName"_s, u"postgres"_s).trimmed();
    // A password left in SysSet.ini by an older setup still works until it is saved again.
    c.password = ini.readString(Servercfg, u"PWD"_s).trimmed();
    QFile f(credentialsPath(appPath));
    if (f.open(QIODevice::ReadOnly)) {
        const auto lines = QString::fromUtf8(f.readAll()).split(u'\n');
        for (const QString &line : lines) {
            if (line.trimmed().isEmpty() || line.startsWith(u'#'))
                continue;
            const QStringList fld = splitPgpass(line.trimmed());
            if (fld.size() == 5 && fieldMatches(fld[0], c.host)
                && fieldMatches(fld[1], QString::number(c.port))
                && fieldMatches(fld[2], databaseName) && fieldMatches(fld[3], c.user)) {
                c.password = fld[4];
                break;
            }
        }
    }
    return c;
}

bool writeServerConfig(const QString &appPath, int linkFlag, const ServerConfig &config,
                       QString *error)
{
    IniFile ini(path(appPath));
    ini.load();
    ini.writeInteger(Servercfg, u"LinkFlag"_s, linkFlag);
    ini.writeString(Servercfg, u"ServerIP"_s, config.host);
    ini.writeString(Servercfg, u"ServerPort"_s, QString::number(config.port));
    ini.writeString(Servercfg, u"LoginNetName"_s, config.user);
    ini.removeKey(Servercfg, u"PWD"_s);
    if (!ini.save(error))
        return false;
    QSaveFile f(credentialsPath(appPath));
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString line = pgpassField(config.host) + u':' + QString::number(config.port) + u":*:"_s
                         + pgpassField(config.user) + u':' + pgpassField(config.password) + u'\n';
    f.write(line.toUtf8());
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QFile::setPermissions(credentialsPath(appPath), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace mx::sysset
