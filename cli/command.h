#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QString>
#include <QStringList>
#include <QMap>
#include <QSet>
#include <QTextStream>
#include <functional>
#include <vector>

class QSqlQuery;

namespace mx::cli {

class Session;

// What every command gets: the global options and the two output streams. A command
// that needs the account set asks for the session (opened and logged in on first use).
struct Context {
    QString appPath;       // ends in "/"
    QString accountSet;    // empty: the default the client would use
    QString operatorCode = QStringLiteral("admin");
    QTextStream &out;
    QTextStream &err;
    Session *session = nullptr; // set for commands with needsLogin
};

// Exit codes: 0 done, 1 refused or failed, 2 wrong usage.
enum Exit { ExitOk = 0, ExitRefused = 1, ExitUsage = 2 };

struct Command {
    QStringList words;  // "account-set", "create"
    QString arguments;  // usage text of the arguments
    QString summary;
    bool needsLogin;
    std::function<int(Context &, const QStringList &args)> run;
};

// Each command family adds its commands here (one file per family).
std::vector<Command> versionCommands();
std::vector<Command> accountSetCommands();
std::vector<Command> maintenanceCommands();
std::vector<Command> billCommands();
std::vector<Command> printCommands();
std::vector<Command> labelCommands();
std::vector<Command> reportCommands();
std::vector<Command> settingsCommands();
std::vector<Command> importCommands();
std::vector<Command> demoDataCommands();
std::vector<Command> serverCommands();
std::vector<Command> operatorCommands();
std::vector<Command> serveCommands();

// Creates an account set on the server as `adminUser` (password from MXSTOCK_ADMIN_PASSWORD
// or the prompt), owned by `role` or, when empty, the login of SysSet.ini.
// The server the setup commands reach: SysSet.ini's [Servercfg] of the application folder,
// refused with the file's name when it names no server.
Outcome setupServerConfig(const QString &appPath, ServerConfig *client);
// A failed setup names the settings file it read and the server it tried.
Outcome withSettingsFile(const QString &appPath, const Outcome &o);
Outcome createOnServer(const QString &appPath, const QString &name, const QString &password, const QString &note,
                       const QString &adminUser, const QString &role = {});

// Prints an outcome: success text (if any) on standard output, a refusal or error on
// standard error. Returns the exit code.
int report(Context &ctx, const Outcome &o);
int usageError(Context &ctx, const QString &text);
// Rows of a query as tab-separated text with a header line.
void printTable(Context &ctx, QSqlQuery &query);
// A value as one field of tab-separated output: tabs and line breaks become blanks.
QString tsvCell(const QVariant &value);
// --pack UNIT: empty when `unit` is blank or a packing unit of some goods, else the usage
// text naming the units there are. Throws DbError.
QString unknownPackUnit(Database &db, const QString &unit);

// Options of a command: "--name value" pairs and flags, the rest positional. Unknown
// options are an error.
struct Options {
    QStringList positional;
    QMap<QString, QString> values;    // the last value of each option
    QMap<QString, QStringList> lists; // every value of an option that may repeat
    QSet<QString> flags;
    QString error;

    static Options parse(const QStringList &args, const QStringList &valueOptions, const QStringList &flagOptions);
    QString value(const QString &name, const QString &def = {}) const { return values.value(name, def); }
    bool has(const QString &name) const { return flags.contains(name) || values.contains(name); }
};

} // namespace mx::cli
