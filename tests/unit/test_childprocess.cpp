// A child program started through tieToParent does not outlive its parent, also when the
// parent is killed outright (as a crash or SIGKILL during a restore would).
#include "core/data/childprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <csignal>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The parent role, run in a process of its own: starts `sleep`, tied or not, prints its
// process id and dies by SIGKILL with the child still running.
int runParent(bool tied)
{
    QProcess child;
    if (tied)
        mx::process::tieToParent(child);
    child.start(u"sleep"_s, {u"60"_s});
    if (!child.waitForStarted())
        return 3;
    const QByteArray pid = QByteArray::number(child.processId()) + '\n';
    if (::write(STDOUT_FILENO, pid.constData(), size_t(pid.size())) != pid.size())
        return 4;
    ::raise(SIGKILL);
    return 5;
}

// Running, not a zombie waiting for a parent that reaps it.
bool alive(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close > 0 && close + 2 < s.size() && s.at(close + 2) != 'Z' && s.at(close + 2) != 'X';
}

// Starts the parent role and returns whether its child still runs two seconds after the
// parent was killed (the child is ended afterwards either way).
bool childOutlivesParent(bool tied)
{
    QProcess parent;
    parent.start(QCoreApplication::applicationFilePath(), {tied ? u"--tied-parent"_s : u"--plain-parent"_s});
    if (!parent.waitForFinished(20000))
        return true;
    const qint64 pid = parent.readAllStandardOutput().trimmed().toLongLong();
    if (pid <= 0)
        qFatal("the parent role printed no child: exit %d", parent.exitCode());
    QElapsedTimer t;
    t.start();
    while (alive(pid) && t.elapsed() < 2000)
        QTest::qWait(50);
    const bool outlived = alive(pid);
    if (outlived)
        ::kill(pid_t(pid), SIGKILL);
    return outlived;
}

} // namespace

class TestChildProcess : public QObject {
    Q_OBJECT
private slots:
    void childEndsWithKilledParent_data()
    {
        QTest::addColumn<bool>("tied");
        QTest::addColumn<bool>("outlives");
        // The untied case shows the test itself can see a child that stays.
        QTest::newRow("untied child stays") << false << true;
        QTest::newRow("tied child ends") << true << false;
    }
    void childEndsWithKilledParent()
    {
        QFETCH(bool, tied);
        QFETCH(bool, outlives);
        QCOMPARE(childOutlivesParent(tied), outlives);
    }
};

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--tied-parent") == 0 || std::strcmp(argv[1], "--plain-parent") == 0)) {
        QCoreApplication app(argc, argv);
        return runParent(std::strcmp(argv[1], "--tied-parent") == 0);
    }
    QCoreApplication app(argc, argv);
    TestChildProcess t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_childprocess.moc"
