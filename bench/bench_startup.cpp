// bench_startup: the client's cold start, from starting the process to its login window
// shown (offscreen), the median of N runs (default 10). The client runs from a copy of the
// build's application folder with MX_STARTUP_PROBE set: the login window prints
// "MXSTARTUP <ms since the client began>" once it is up and closes.
//
//   bench_startup --app DIR [--runs 10]      DIR: the build's app folder (mxstock, data/)
#include "benchline.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

bool copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(u"--app"_s);
    const QString appDir = at >= 0 ? QFileInfo(args.value(at + 1)).absoluteFilePath() : QString();
    const int runs = qMax(1, args.indexOf(u"--runs"_s) >= 0 ? args.value(args.indexOf(u"--runs"_s) + 1).toInt() : 10);
    if (appDir.isEmpty() || !QFileInfo::exists(appDir + u"/mxstock"_s)) {
        QTextStream(stderr) << "usage: bench_startup --app DIR [--runs N]   (DIR holds mxstock)\n";
        return 2;
    }
    QTemporaryDir copy;
    if (!copyFolder(appDir, copy.path())) {
        QTextStream(stderr) << "cannot copy " << appDir << "\n";
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"MX_STARTUP_PROBE"_s, u"1"_s);
    QTextStream out(stdout);
    benchline::Series start, inside;
    for (int r = 0; r < runs; ++r) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        QByteArray said;
        const double cpu0 = benchline::cpuNowMs();
        const double wall0 = benchline::wallNowMs();
        double shown = -1;
        p.start(copy.path() + u"/mxstock"_s, {});
        // Polled: the client leaves right after its line, and a wait for data that sees the
        // process end first says false although the line is there to read.
        while (benchline::wallNowMs() - wall0 < 60000) {
            p.waitForReadyRead(20);
            said += p.readAllStandardOutput();
            if (said.contains('\n')) {
                shown = benchline::wallNowMs() - wall0;
                break;
            }
            if (p.state() == QProcess::NotRunning)
                break;
        }
        p.waitForFinished(30000);
        said += p.readAllStandardOutput();
        const QList<QByteArray> fields = said.trimmed().split('\t');
        if (shown < 0 || fields.value(0) != "MXSTARTUP") {
            QTextStream(stderr) << "the client did not show its login (exit " << p.exitCode() << ", " << p.errorString()
                                << "): " << said << p.readAllStandardError() << "\n";
            return 1;
        }
        start.add({shown, benchline::cpuNowMs() - cpu0});
        inside.addWall(fields.value(1).toDouble());
        out << "run " << r + 1 << ": login shown after " << QString::number(shown, 'f', 1) << " ms (inside the client "
            << fields.value(1) << " ms)\n";
    }
    out << "start to login: " << start.text() << "; inside the client " << inside.text() << "\n";
    out.flush();
    benchline::emitLine(u"cold start to the login window"_s, false, start);
    return 0;
}
