#pragma once

// Timing for the benchmarks and the one line each measured operation prints for
// bench/run_all:
//   MXBENCH<TAB>operation<TAB>edition<TAB>ours ms<TAB>bare ms<TAB>ours cpu ms<TAB>bare cpu ms
// Figures are medians over the runs; "-" where there is no figure. CPU time is user+sys of
// this process and of the children it waited for (sqlite3, psql): on a loaded machine wall
// time also counts the waits for a core. A server's own CPU time is in neither.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace benchline {

struct Sample {
    double wall = 0; // ms
    double cpu = 0;  // ms
};

inline double cpuNowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    rusage ch{};
    getrusage(RUSAGE_CHILDREN, &ch);
    const double children =
        double(ch.ru_utime.tv_sec + ch.ru_stime.tv_sec) * 1e3 + double(ch.ru_utime.tv_usec + ch.ru_stime.tv_usec) / 1e3;
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6 + children;
}

inline double wallNowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Wall and CPU time of one piece of work.
template <class Work>
Sample measure(Work &&work)
{
    const double w = wallNowMs(), c = cpuNowMs();
    work();
    return {wallNowMs() - w, cpuNowMs() - c};
}

// The samples of one operation over the runs.
class Series {
public:
    void add(Sample s) { m_samples.push_back(s); }
    void addWall(double ms) { m_samples.push_back({ms, -1}); }
    bool empty() const { return m_samples.empty(); }
    double medianWall() const
    {
        return median([](const Sample &s) { return s.wall; });
    }
    double medianCpu() const
    {
        return median([](const Sample &s) { return s.cpu; });
    }
    double bestWall() const
    {
        double best = m_samples.empty() ? -1 : m_samples.front().wall;
        for (const Sample &s : m_samples)
            best = std::min(best, s.wall);
        return best;
    }
    // "median 12.3 ms, best 11.0 ms (cpu 10.9 ms)"
    QString text() const
    {
        if (empty())
            return QStringLiteral("-");
        QString t = QStringLiteral("median %1 ms, best %2 ms").arg(medianWall(), 0, 'f', 1).arg(bestWall(), 0, 'f', 1);
        if (medianCpu() >= 0)
            t += QStringLiteral(" (cpu %1 ms)").arg(medianCpu(), 0, 'f', 1);
        return t;
    }

private:
    template <class Get>
    double median(Get get) const
    {
        if (m_samples.empty())
            return -1;
        std::vector<double> v;
        for (const Sample &s : m_samples)
            v.push_back(get(s));
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::vector<Sample> m_samples;
};

inline QString figure(double ms)
{
    return ms < 0 ? QStringLiteral("-") : QString::number(ms, 'f', 2);
}

inline QString editionName(bool server)
{
    return server ? QStringLiteral("pg") : QStringLiteral("sqlite");
}

inline void emitLine(const QString &operation, bool server, const Series &ours, const Series &bare = {})
{
    QTextStream out(stdout);
    out << "MXBENCH\t" << operation << '\t' << editionName(server) << '\t' << figure(ours.medianWall()) << '\t'
        << figure(bare.medianWall()) << '\t' << figure(ours.medianCpu()) << '\t' << figure(bare.medianCpu()) << '\n';
    out.flush();
}

// The engine's own client (sqlite3 on a file, psql on a server database) running one
// statement with its rows thrown away, timed as a whole process; wall -1 when it failed.
inline Sample bareClient(bool server, const QString &fileOrDatabase, const QString &sql)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const QStringList args =
        server ? QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                             QStringLiteral("-d"), fileOrDatabase,       QStringLiteral("-c"), sql}
               : QStringList{fileOrDatabase, sql};
    bool ok = false;
    Sample s = measure([&] {
        p.start(server ? QStringLiteral("psql") : QStringLiteral("sqlite3"), args);
        ok = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    });
    if (!ok) {
        QTextStream(stderr) << p.program() << " failed: " << p.readAllStandardError() << "\n";
        s.wall = -1;
    }
    return s;
}

} // namespace benchline
