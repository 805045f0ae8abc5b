/*
 * Reads and writes the local update.ini: the installed version, the server address, the signing
 * key and the download cap.
 */
#include "updater/core/updateconfig.h"

#include "core/data/inifile.h"

using namespace Qt::StringLiterals;

namespace mx::update {

QString localIniPath(const QString &appPath)
{
    // Plain concatenation, so appPath must end in a slash: "/opt/app/" gives
    // "/opt/app/update.ini".
    return appPath + u"update.ini"_s;
}

LocalConfig openLocalConfig(const QString &appPath)
{
    IniFile ini(localIniPath(appPath));
    ini.load();
    if (!ini.hasSection(u"JXC"_s)) {
        ini.writeString(u"JXC"_s, u"VER"_s, u"100"_s);
        ini.save();
    }
    LocalConfig c;
    c.verText = ini.readString(u"JXC"_s, u"VER"_s, u"100"_s);
    c.baseUrl = ini.readString(u"Server"_s, u"BaseUrl"_s);
    c.publicKey = ini.readString(u"Server"_s, u"PublicKey"_s);
    bool ok = false;
    const qint64 cap = ini.readString(u"Server"_s, u"MaxBytes"_s).toLongLong(&ok);
    // A missing, non-numeric, zero or negative MaxBytes falls back to DefaultMaxBytes, which is
    // 512 MiB.
    c.maxBytes = ok && cap > 0 ? cap : DefaultMaxBytes;
    return c;
}

bool writeVersion(const QString &appPath, int version, QString *error)
{
    IniFile ini(localIniPath(appPath));
    // The file is loaded first so that the rest of it is saved back along with the new VER.
    ini.load();
    ini.writeInteger(u"JXC"_s, u"VER"_s, version);
    return ini.save(error);
}

} // namespace mx::update
