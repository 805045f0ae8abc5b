/*
 * Relays client connections to an upstream server, either over loopback TCP or through a Unix
 * socket in a private temporary folder, and holds back each burst it reads for m_delayMs. One
 * thread runs a poll loop that owns every Connection. Other threads change the loop's state only
 * through command(), which wakes the loop with a pipe byte and waits until its function has run on
 * the loop thread. Tests can hold connections silent, make one deaf to the server's answers, cut
 * every connection and read counters such as round trips. start() must succeed before traffic
 * flows, and stop() joins the thread and removes the socket file and its folder.
 */
#include "tests/support/latencyproxy.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace mx::test {

namespace {

qint64 nowMs()
{
    // A steady clock keeps due times correct even if the wall clock is changed.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// The server's socket file in its folder, as libpq names it.
QByteArray socketFile(const QString &folder, int port)
{
    return QFile::encodeName(folder + u"/.s.PGSQL."_s + QString::number(port));
}

// A host beginning with '/' is a socket folder, as libpq treats it. Otherwise each resolved
// address is tried in turn, with a blocking connect, until one succeeds. Any failure gives -1.
int connectUpstream(const QString &host, int port)
{
    if (host.startsWith(u'/')) {
        const QByteArray path = socketFile(host, port);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The path needs room for a terminating NUL; addr was zero-filled, so copying the path
        // without one still ends it.
        if (size_t(path.size()) >= sizeof addr.sun_path)
            return -1;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd >= 0) {
        // Turning off Nagle's coalescing sends small protocol messages at once, so the only delay
        // added is the proxy's own.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

// One direction of a connection: bursts read and waiting for their time, then bytes due
// to be written.
struct Direction {
    struct Burst {
        qint64 due;
        QByteArray data;
    };
    std::deque<Burst> waiting;
    QByteArray out;
    bool eof = false; // the reading end closed: close once everything is written

    // Moves bursts into out in arrival order, stopping at the first one not yet due. A burst
    // behind it waits even if its own time has passed, so byte order survives a change of delay
    // between reads.
    void release(qint64 now)
    {
        while (!waiting.empty() && waiting.front().due <= now) {
            out += waiting.front().data;
            waiting.pop_front();
        }
    }
    bool idle() const { return waiting.empty() && out.isEmpty(); }
};

struct Connection {
    // The order of acceptance, taken from m_accepted; holdSilent selects connections by it.
    int index = 0;
    int client = -1;
    int server = -1;
    // While set, the loop neither reads, writes nor releases bursts for this connection.
    bool silent = false;
    bool deaf = false;  // what the server sends is dropped
    bool asked = false; // the client sent a burst the server has not answered yet
    Direction up;       // client -> server
    Direction down;     // server -> client
};

} // namespace

struct LatencyProxy::Loop {
    std::vector<std::unique_ptr<Connection>> connections;

    // Setting both descriptors to -1 marks the connection for removal at the end of the loop's
    // pass.
    void close(Connection &c)
    {
        if (c.client >= 0) {
            ::shutdown(c.client, SHUT_RDWR);
            ::close(c.client);
        }
        if (c.server >= 0) {
            ::shutdown(c.server, SHUT_RDWR);
            ::close(c.server);
        }
        c.client = c.server = -1;
    }
};

LatencyProxy::LatencyProxy(const QString &upstreamHost, int upstreamPort)
    : m_upstreamHost(upstreamHost), m_upstreamPort(upstreamPort), m_loop(std::make_unique<Loop>())
{}

LatencyProxy::~LatencyProxy()
{
    stop();
}

// Returns base with host and port replaced by the proxy's listening address, so a client using it
// goes through the proxy.
ServerConfig LatencyProxy::config(ServerConfig base) const
{
    base.host = m_host;
    base.port = m_port;
    return base;
}

bool LatencyProxy::start(Listen how, QString *error)
{
    // The message is built before the descriptor is closed, so strerror still reports the errno of
    // the step that failed.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    };
    if (how == Listen::LocalSocket) {
        // mkdtemp fills in the XXXXXX in place; the folder is then restricted to its owner.
        QByteArray folder = QFile::encodeName(QDir::tempPath() + u"/mxproxy.XXXXXX"_s);
        if (!::mkdtemp(folder.data()))
            return fail(u"cannot make the proxy's folder"_s);
        ::chmod(folder.constData(), 0700);
        m_folder = QFile::decodeName(folder);
        m_host = m_folder;
        // A fixed port is enough here because the folder is private; it only names the socket
        // file.
        m_port = 5432;
        const QByteArray path = socketFile(m_folder, m_port);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof addr.sun_path)
            return fail(u"socket path too long"_s);
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            return fail(u"cannot bind "_s + QFile::decodeName(path));
    } else {
        // The zeroed port asks the kernel for a free one, which getsockname reads back.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            return fail(u"cannot bind 127.0.0.1"_s);
        socklen_t len = sizeof addr;
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&addr), &len);
        m_host = u"127.0.0.1"_s;
        m_port = ntohs(addr.sin_port);
    }
    if (::listen(m_listenFd, 64) != 0)
        return fail(u"cannot listen"_s);
    // Non-blocking, so the accept loop in run() ends with EAGAIN once the backlog is empty.
    setNonBlocking(m_listenFd);
    // command() and stop() write a byte to this pipe to break the loop's poll.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(u"cannot make a pipe"_s);
    m_running = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

// The exchange turns a second call, such as the destructor after an explicit stop, into a no-op.
// The thread is joined before the connections are closed, so the loop no longer touches them.
void LatencyProxy::stop()
{
    if (!m_running.exchange(false))
        return;
    char c = 'q';
    (void)!::write(m_wake[1], &c, 1);
    m_thread.join();
    for (auto &conn : m_loop->connections)
        m_loop->close(*conn);
    m_loop->connections.clear();
    m_open = 0;
    ::close(m_listenFd);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    m_listenFd = m_wake[0] = m_wake[1] = -1;
    if (!m_folder.isEmpty()) {
        ::unlink(socketFile(m_folder, m_port).constData());
        ::rmdir(QFile::encodeName(m_folder).constData());
    }
}

// When the loop is not running, the function runs directly on the caller's thread under the mutex.
// Otherwise it is stored, the loop is woken, and the caller blocks until the loop has run it.
void LatencyProxy::command(const std::function<void(Loop &)> &what)
{
    std::unique_lock lock(m_mutex);
    if (!m_running) {
        what(*m_loop);
        return;
    }
    // One command at a time: a second caller waits for the first to be served.
    m_done.wait(lock, [this] { return m_requested == m_served; });
    m_pending = what;
    const quint64 ticket = ++m_requested;
    char c = 'c';
    (void)!::write(m_wake[1], &c, 1);
    // The ticket makes the caller return only once its own function has been served, not an
    // earlier one.
    m_done.wait(lock, [this, ticket] { return m_served >= ticket; });
}

void LatencyProxy::cutAll()
{
    command([this](Loop &loop) {
        for (auto &c : loop.connections)
            loop.close(*c);
        loop.connections.clear();
        m_open = 0;
    });
}

// A negative index holds every connection. m_held rises by one for each connection that matches.
void LatencyProxy::holdSilent(int index)
{
    command([this, index](Loop &loop) {
        for (auto &c : loop.connections)
            if (index < 0 || c->index == index) {
                c->silent = true;
                ++m_held;
            }
    });
}

// Arms a one-shot trigger: the next client burst that contains text holds its connection.
void LatencyProxy::holdSilentAt(const QByteArray &text)
{
    command([this, text](Loop &) { m_holdAt = text; });
}

// One-shot: the connection whose client burst contains text becomes deaf, and everything its
// server sends afterwards is discarded. The matching burst itself still reaches the server.
void LatencyProxy::dropAnswerTo(const QByteArray &text)
{
    command([this, text](Loop &) { m_dropAfter = text; });
}

// Does not clear deaf. Bursts whose time passed while a connection was held flow out on the next
// pass.
void LatencyProxy::release()
{
    command([this](Loop &loop) {
        for (auto &c : loop.connections)
            c->silent = false;
        m_held = 0;
    });
}

void LatencyProxy::run()
{
    Loop &loop = *m_loop;
    std::vector<pollfd> fds;
    char buffer[65536];
    while (m_running) {
        const qint64 now = nowMs();
        // Bursts whose time has come are written; the next one due sets the poll's timeout.
        int timeout = -1;
        for (auto &c : loop.connections) {
            if (c->silent)
                continue;
            for (Direction *d : {&c->up, &c->down}) {
                d->release(now);
                if (!d->waiting.empty()) {
                    const int wait = int(std::max<qint64>(0, d->waiting.front().due - now));
                    timeout = timeout < 0 ? wait : std::min(timeout, wait);
                }
            }
        }
        fds.clear();
        // Slots 0 and 1 are fixed. Connection i uses slots 2+2i and 3+2i, which the handling below
        // relies on.
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({m_listenFd, POLLIN, 0});
        for (auto &c : loop.connections) {
            short clientEvents = 0, serverEvents = 0;
            if (!c->silent) {
                if (!c->up.eof)
                    clientEvents |= POLLIN;
                if (!c->down.eof)
                    serverEvents |= POLLIN;
                if (!c->down.out.isEmpty())
                    clientEvents |= POLLOUT;
                if (!c->up.out.isEmpty())
                    serverEvents |= POLLOUT;
            }
            // A silent connection is left out of the poll: not even its closing passes.
            fds.push_back({c->silent ? -1 : c->client, clientEvents, 0});
            fds.push_back({c->silent ? -1 : c->server, serverEvents, 0});
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            // Draining every byte lets several writes to the pipe cause a single wake-up.
            while (::read(m_wake[0], buffer, sizeof buffer) > 0) {
            }
            std::lock_guard lock(m_mutex);
            // The byte written by stop() finds nothing requested; the loop condition then sees
            // m_running false and ends.
            if (m_requested != m_served) {
                m_pending(loop);
                m_pending = nullptr;
                m_served = m_requested;
                m_done.notify_all();
            }
            // Returning to the top rebuilds the poll list, because the descriptor slots may no
            // longer match the connections.
            continue; // the connections may have changed under the poll's list
        }
        if (fds[1].revents & POLLIN) {
            for (;;) {
                const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    break;
                // A client whose upstream connection fails is closed at once and never gets an
                // index.
                const int server = connectUpstream(m_upstreamHost, m_upstreamPort);
                if (server < 0) {
                    ::close(client);
                    continue;
                }
                setNonBlocking(client);
                setNonBlocking(server);
                const int one = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                auto c = std::make_unique<Connection>();
                c->index = m_accepted++;
                c->client = client;
                c->server = server;
                loop.connections.push_back(std::move(c));
                ++m_open;
            }
            continue;
        }
        const qint64 readAt = nowMs();
        // The delay is read once per pass, so every burst read in the pass gets the same due time.
        // Reading at 1000 ms with a 50 ms delay gives 1050.
        const int delay = m_delayMs.load();
        for (size_t i = 0; i < loop.connections.size(); ++i) {
            Connection &c = *loop.connections[i];
            if (c.silent)
                continue;
            const pollfd &cf = fds[2 + 2 * i];
            const pollfd &sf = fds[3 + 2 * i];
            bool broken = false;
            auto readInto = [&](int fd, Direction &d, bool fromClient) {
                for (;;) {
                    const ssize_t n = ::read(fd, buffer, sizeof buffer);
                    if (n > 0) {
                        // The bytes are still read, so the server never blocks, but a deaf
                        // connection forwards none of them.
                        if (!fromClient && c.deaf)
                            continue;
                        d.waiting.push_back({readAt + delay, QByteArray(buffer, n)});
                        if (fromClient && !m_dropAfter.isEmpty() && d.waiting.back().data.contains(m_dropAfter)) {
                            m_dropAfter.clear();
                            c.deaf = true;
                            ++m_held;
                        }
                        // The matching burst is already queued but stays in waiting while the
                        // connection is silent. The break leaves any later bytes unread in the
                        // socket.
                        if (fromClient && !m_holdAt.isEmpty() && d.waiting.back().data.contains(m_holdAt)) {
                            // Held before this burst passes: it waits with the connection.
                            m_holdAt.clear();
                            c.silent = true;
                            ++m_held;
                            break;
                        }
                        // A round trip is a client burst followed by the first server burst after
                        // it. A reply read in two bursts counts once, because asked is cleared by
                        // the first.
                        if (fromClient) {
                            c.asked = true;
                        } else if (c.asked) {
                            c.asked = false;
                            ++m_roundTrips;
                        }
                        continue;
                    }
                    if (n == 0)
                        d.eof = true;
                    else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                        broken = true;
                    break;
                }
            };
            // MSG_NOSIGNAL makes a closed peer return EPIPE instead of raising SIGPIPE. A partial
            // send removes the bytes that went out and tries again until the socket would block.
            auto writeOut = [&](int fd, Direction &d) {
                while (!d.out.isEmpty()) {
                    const ssize_t n = ::send(fd, d.out.constData(), size_t(d.out.size()), MSG_NOSIGNAL);
                    if (n > 0) {
                        d.out.remove(0, n);
                        continue;
                    }
                    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                        broken = true;
                    break;
                }
            };
            // Hang-up and error events also lead to a read, whose result of 0 or an error reveals
            // the close.
            if (cf.revents & (POLLIN | POLLHUP | POLLERR))
                readInto(c.client, c.up, true);
            if (sf.revents & (POLLIN | POLLHUP | POLLERR))
                readInto(c.server, c.down, false);
            if (cf.revents & POLLOUT)
                writeOut(c.client, c.down);
            if (sf.revents & POLLOUT)
                writeOut(c.server, c.up);
            // A side that closed ends the connection once what it sent has passed on.
            if (broken || (c.up.eof && c.up.idle()) || (c.down.eof && c.down.idle()))
                loop.close(c);
        }
        // The connections marked closed are moved to the end, and m_open drops by their number
        // before they are erased.
        const auto gone = std::remove_if(loop.connections.begin(), loop.connections.end(),
                                         [](const auto &c) { return c->client < 0; });
        m_open -= int(loop.connections.end() - gone);
        loop.connections.erase(gone, loop.connections.end());
    }
}

} // namespace mx::test
