/*
 * Starts the built command-line program as a child process with a controlled environment, feeds it
 * standard input and collects its exit code and trimmed output. The account-set overload only puts
 * the folder, account set and operator arguments in front of the caller's arguments, then hands
 * off to the first overload.
 */
#include "tests/support/clirun.h"

#include "tests/support/testaccountset.h"

#include <QProcess>

using namespace Qt::StringLiterals;

namespace mx::test {

CliRun runCli(const QStringList &args, const CliOptions &options)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both password variables are removed first, so a value set in the developer's shell never
    // reaches the run; only options.password puts one back.
    env.remove(u"MXSTOCK_PASSWORD"_s);
    env.remove(u"MXSTOCK_ACCOUNT_SET_PASSWORD"_s);
    if (options.password)
        env.insert(u"MXSTOCK_PASSWORD"_s, *options.password);
    env.insert(options.extra);
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("MX_APP_DIR") + u"/mxstock-cli"_s, args);
    CliRun r;
    if (!p.waitForStarted())
        return r;
    p.write(options.input);
    p.closeWriteChannel();
    // A run still going after two minutes is killed, and the default result (code -1, empty
    // output) is returned.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash counts as code -1, the same as a hang or a failed start.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}

CliRun runCli(TestAccountSet &set, const QStringList &args, const QString &op, const QString &password)
{
    CliOptions o;
    o.password = password;
    return runCli(
        QStringList{u"--app-dir"_s, set.appPath(), u"--account-set"_s, set.params().CurDBName, u"--operator"_s, op}
            + args,
        o);
}

} // namespace mx::test
