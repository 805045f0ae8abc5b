#pragma once
// A forwarder between clients and the private PostgreSQL server of the tests that makes the
// network a slow or broken one on demand: it adds a delay each way, counts round trips, cuts
// every connection at once or holds connections silent (open, nothing passing either way),
// the way a far branch office, a pulled cable or a stalled workstation looks to both ends.
//
// It runs on a thread of its own (poll() over non-blocking sockets), so a test drives its
// clients on the main thread and steers the network between their steps. It listens on a
// socket file in a private folder (mode 0700, like the test server itself) or, asked to, on a
// TCP port of 127.0.0.1; it reaches the server through the server's socket folder or a TCP
// host. A round trip is a burst from a client answered by the server: whatever the client
// sends until the server's first reply counts once, whatever the statement's size.
// tests/proxy/mxlatencyproxy.cpp offers the same as a program for scripts and benchmarks.

#include "core/data/database.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace mx::test {

class LatencyProxy {
public:
    enum class Listen { LocalSocket, Tcp };

    // `upstreamHost`: the server's socket folder (a path) or a TCP host.
    LatencyProxy(const QString &upstreamHost, int upstreamPort);
    // Forwards to the server that `config` names (the tests' pgConfig()).
    explicit LatencyProxy(const ServerConfig &config) : LatencyProxy(config.host, config.port) {}
    ~LatencyProxy();
    LatencyProxy(const LatencyProxy &) = delete;
    LatencyProxy &operator=(const LatencyProxy &) = delete;

    // Starts listening; false with the reason in *error when it cannot.
    bool start(Listen how = Listen::LocalSocket, QString *error = nullptr);
    // Closes every connection and the listener; also done by the destructor.
    void stop();

    // Where clients connect: a socket folder or "127.0.0.1", and the port.
    QString host() const { return m_host; }
    int port() const { return m_port; }
    // `base` with the proxy's host and port.
    ServerConfig config(ServerConfig base) const;

    // Milliseconds added to each burst in each direction (a round trip costs twice this).
    void setDelay(int msEachWay) { m_delayMs.store(msEachWay); }
    int delay() const { return m_delayMs.load(); }

    // Round trips of all connections since the start or the last reset.
    qint64 roundTrips() const { return m_roundTrips.load(); }
    void resetRoundTrips() { m_roundTrips.store(0); }
    // Connections accepted since the start, and those open now.
    int accepted() const { return m_accepted.load(); }
    int openConnections() const { return m_open.load(); }

    // Closes every open connection at once, both ends (the client sees its connection
    // lost, the server ends the session and rolls back what was open). Returns once done.
    void cutAll();
    // Holds the connection accepted as number `index` (0 = the first), or every open one
    // for -1, silent: it stays open and nothing passes, as with a stalled workstation or a
    // dead link. New connections are not held. Returns once in force.
    void holdSilent(int index = -1);
    // Holds silent the first connection whose client sends a burst containing `text`
    // (e.g. "COMMIT"), before that burst passes: a workstation that stalls at that very
    // statement, inside its transaction. Once; heldConnections() tells when it happened.
    void holdSilentAt(const QByteArray &text);
    int heldConnections() const { return m_held.load(); }
    // Lets the first burst containing `text` (e.g. "COMMIT") pass to the server and from then
    // on drops what the server sends on that connection: the statement is done, its answer
    // never arrives, as when the link breaks right after the request left. Once; counted in
    // heldConnections() when it happened.
    void dropAnswerTo(const QByteArray &text);
    // Lets held connections pass again (what was waiting goes on).
    void release();

private:
    struct Loop;
    void run();
    void command(const std::function<void(Loop &)> &what);

    QString m_upstreamHost;
    int m_upstreamPort;
    QString m_host;
    int m_port = 0;
    QString m_folder; // the private folder of the socket file
    int m_listenFd = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<int> m_delayMs{0};
    std::atomic<qint64> m_roundTrips{0};
    std::atomic<int> m_accepted{0}, m_open{0}, m_held{0};
    QByteArray m_holdAt, m_dropAfter; // of the loop thread
    std::atomic<bool> m_running{false};

    // Commands for the loop thread, run there between two polls.
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::function<void(Loop &)> m_pending;
    quint64 m_requested = 0, m_served = 0;
    std::unique_ptr<Loop> m_loop;
};

} // namespace mx::test
