#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/data/sysparams.h"

#include <QString>

namespace mx::sysset {

// The login role clients use on the server (created by "mxstock-cli server init").
inline const QString DefaultLoginRole = QStringLiteral("mxstock");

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
// Reads only the two stock blocks (IfZeroStock, NoOutStock): a window reads them again at
// each action that posts stock, so a change saved by any program on this folder holds at
// once. A missing file leaves them off.
void readStockBlocks(const QString &appPath, SysParams &p);

void writeLastLoginUser(const QString &appPath, const QString &code);

// The password a new account set gets when none is typed: SysSet/DefaultDBPwd, or the
// built-in default when the key is missing or blank.
QString readDefaultDBPwd(const QString &appPath);

// The network edition's connection: Servercfg of SysSet.ini (ServerIP, ServerPort,
// LoginNetName, SSLMode, SSLRootCert) and the password from the credentials file, which
// only the user may read (PostgreSQL's .pgpass format), never from SysSet.ini. A legacy
// PWD key is moved into the credentials file first. Refuses a credentials file others can
// read and an unknown SSLMode.
Outcome readServerConfig(const QString &appPath, const QString &databaseName, ServerConfig *config);
// Servercfg's connection values without the password (defaults for missing keys).
ServerConfig readServerSettings(const QString &appPath);
// LinkFlag of Servercfg (1: this machine, 2: another server).
int readLinkFlag(const QString &appPath);
// Writes host, port and login to SysSet.ini and the password to the credentials file;
// the credentials file is written first, and only then is a PWD key dropped, so a failure
// never loses the password. Other keys of Servercfg (SSLMode, ...) stay as they are.
bool writeServerConfig(const QString &appPath, int linkFlag, const ServerConfig &config,
                       QString *error = nullptr);
// Moves a clear-text PWD key left by an older setup into the credentials file.
Outcome migrateLegacyPassword(const QString &appPath);
QString credentialsPath(const QString &appPath);

} // namespace mx::sysset
