#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>
#include <optional>

namespace mx::test {

class TestAccountSet;

// What one run of the built mxstock-cli left behind: exit code (-1 when it crashed or hung)
// and its trimmed output streams.
struct CliRun {
    int code = -1;
    QString out, err;
};

struct CliOptions {
    // MXSTOCK_PASSWORD for the run; nullopt leaves it unset so the program prompts.
    std::optional<QString> password = QString();
    QByteArray input;          // written to standard input, which is then closed
    QProcessEnvironment extra; // added to the environment last
};

// Runs mxstock-cli of the build under test (MX_APP_DIR) as a script would.
CliRun runCli(const QStringList &args, const CliOptions &options = {});
// The same on a test account set: its folder, account set and the operator go first.
CliRun runCli(TestAccountSet &set, const QStringList &args, const QString &op = QStringLiteral("admin"),
              const QString &password = {});

} // namespace mx::test
