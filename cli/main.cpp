// mxstock-cli [--app-dir DIR] [--account-set NAME] [--operator CODE] COMMAND [ARGS]
// Runs the services of the client for scripts, scheduled jobs and servers.
#include "cli/command.h"
#include "cli/session.h"
#include "core/data/appfolders.h"
#include "core/data/processsetup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

std::vector<mx::cli::Command> allCommands()
{
    std::vector<mx::cli::Command> all;
    for (auto family :
         {mx::cli::versionCommands, mx::cli::accountSetCommands, mx::cli::maintenanceCommands, mx::cli::billCommands,
          mx::cli::printCommands, mx::cli::labelCommands, mx::cli::reportCommands, mx::cli::settingsCommands, mx::cli::importCommands,
          mx::cli::demoDataCommands, mx::cli::serverCommands, mx::cli::operatorCommands, mx::cli::serveCommands}) {
        auto cmds = family();
        all.insert(all.end(), cmds.begin(), cmds.end());
    }
    return all;
}

QString usage(const std::vector<mx::cli::Command> &cmds)
{
    QString u = u"usage: mxstock-cli [--app-dir DIR] [--account-set NAME] [--operator CODE] COMMAND [ARGS]\n"_s;
    for (const auto &c : cmds)
        u += u"  "_s + QString(c.words.join(u' ') + u' ' + c.arguments).trimmed() + u"\n      "_s + c.summary
             + u'\n';
    return u;
}

// Whether the command (the first word after the global options) lays out documents.
bool printsDocuments(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--app-dir" || a == "--account-set" || a == "--operator")
            ++i;
        else if (!a.startsWith("--")) {
            if (a == "print" || a == "labels")
                return true;
            if (a != "report")
                return false;
            // A report lays out documents only when it prints to PDF.
            for (int j = i + 1; j < argc; ++j)
                if (QByteArray(argv[j]) == "--format=pdf" || (QByteArray(argv[j]) == "--format" && j + 1 < argc
                                                              && QByteArray(argv[j + 1]) == "pdf"))
                    return true;
            return false;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    mx::setUpProcess();
    // Printing lays out text, which needs the GUI application; it runs on the offscreen
    // platform (no window is shown), the other commands without it.
    std::unique_ptr<QCoreApplication> guard;
    if (printsDocuments(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        guard = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        guard = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication &app = *guard;
    QTextStream out(stdout), err(stderr);
    mx::cli::Context ctx{{}, {}, u"admin"_s, out, err};
    const auto commands = allCommands();

    // Global options stand before the command.
    QStringList args = app.arguments().mid(1);
    while (!args.isEmpty() && args.first().startsWith(u"--"_s)) {
        const QString opt = args.takeFirst();
        if (opt == u"--help"_s) {
            out << usage(commands);
            return mx::cli::ExitOk;
        }
        if (args.isEmpty() || (opt != u"--app-dir"_s && opt != u"--account-set"_s && opt != u"--operator"_s)) {
            err << usage(commands);
            return mx::cli::ExitUsage;
        }
        const QString value = args.takeFirst();
        if (opt == u"--app-dir"_s)
            ctx.appPath = QFileInfo(value).absoluteFilePath();
        else if (opt == u"--account-set"_s)
            ctx.accountSet = value;
        else
            ctx.operatorCode = value;
    }
    // Without --app-dir: the program's own folder, or the user's data folder of an installed tree.
    if (ctx.appPath.isEmpty()) {
        mx::appfolders::Folders folders;
        if (const mx::Outcome o = mx::appfolders::prepare(&folders); !o) {
            err << o.text << '\n';
            return mx::cli::ExitRefused;
        }
        ctx.appPath = folders.data;
    }
    if (!ctx.appPath.endsWith(u'/'))
        ctx.appPath += u'/';
    if (!QFileInfo(ctx.appPath).isDir()) {
        err << "no such application folder: " << ctx.appPath << '\n';
        return mx::cli::ExitUsage;
    }

    // The command whose words match the most leading arguments.
    const mx::cli::Command *found = nullptr;
    for (const auto &c : commands) {
        if (args.mid(0, c.words.size()) == c.words && (!found || c.words.size() > found->words.size()))
            found = &c;
    }
    if (!found) {
        err << usage(commands);
        return mx::cli::ExitUsage;
    }
    const QStringList rest = args.mid(found->words.size());
    mx::cli::Session session;
    if (found->needsLogin) {
        const mx::Outcome o = session.open(ctx.appPath, ctx.accountSet, ctx.operatorCode);
        if (!o)
            return mx::cli::report(ctx, o);
        ctx.session = &session;
    }
    return found->run(ctx, rest);
}
