#pragma once

#include "core/data/database.h"
#include "core/data/sysparams.h"

#include <QString>

namespace mx::sysset {

// SysSet.ini in the application folder: sections SysSet, FloatSet and Servercfg.
QString path(const QString &appPath);

struct StartSwitches {
    int MultiDB = 326;
    int DBType = 326;
};
// What the start-up reads before anything else: MultiDB and DBType, only when the
// section SysSet exists (326 each otherwise). DBType 929 forces MultiDB 929.
StartSwitches readStartSwitches(const QString &appPath);

// Writes the first-run values in their fixed order (the file must not exist).
bool writeFirstRun(const QString &appPath);

// Reads FloatSet and SysSet into the parameters with the data module's defaults.
void readInto(const QString &appPath, SysParams &p);

void writeLastLoginUser(const QString &appPath, const QString &code);

// The password a new account set gets when none is typed: SysSet/DefaultDBPwd, or the
// built-in default when the key is missing or blank.
QString readDefaultDBPwd(const QString &appPath);

// The network edition's connection. The password is kept in a credentials file that only
// the user can read (PostgreSQL's .pgpass format), never in SysSet.ini.
ServerConfig readServerConfig(const QString &appPath, const QString &databaseName);
// LinkFlag of Servercfg (1: this machine, 2: another server).
int readLinkFlag(const QString &appPath);
bool writeServerConfig(const QString &appPath, int linkFlag, const ServerConfig &config,
                       QString *error = nullptr);
QString credentialsPath(const QString &appPath);

} // namespace mx::sysset
