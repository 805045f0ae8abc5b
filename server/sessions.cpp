#include "server/sessions.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace mx::srv {

// RAND_bytes reports success with 1; any other result throws rather than returning a predictable
// token.
QString randomToken()
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no random bytes");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());
}

bool sameToken(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    // An empty token never matches, so an absent header cannot equal anything. Lengths are
    // compared first, and then CRYPTO_memcmp compares the bytes.
    return !x.isEmpty() && x.size() == y.size() && CRYPTO_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

bool SessionStore::expired(const Session &s, Clock::time_point now) const
{
    // Either limit ends a session. With the defaults, a session used every minute still expires 12
    // hours after it was created.
    return now - s.lastSeen >= m_limits.idle || now - s.created >= m_limits.absolute;
}

std::shared_ptr<Session> SessionStore::add(Session session, Clock::time_point now)
{
    auto s = std::make_shared<Session>(std::move(session));
    // The csrf token and the times are set before locking; only the id needs the lock, for the
    // collision check.
    s->csrf = randomToken();
    s->created = s->lastSeen = now;
    std::lock_guard lock(m_mutex);
    // A colliding id is drawn again, so an existing session is never overwritten.
    do
        s->id = randomToken();
    while (m_sessions.contains(s->id));
    m_sessions.insert(s->id, s);
    return s;
}

std::shared_ptr<Session> SessionStore::find(const QString &id, Clock::time_point now)
{
    // Declared before the lock, so it is destroyed after the lock on return: the last reference to
    // an expired session is dropped with the mutex already free.
    std::shared_ptr<Session> gone;
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(id);
    if (id.isEmpty() || it == m_sessions.end())
        return nullptr;
    if (expired(**it, now)) {
        gone = *it; // closed after the lock is released
        m_sessions.erase(it);
        return nullptr;
    }
    (*it)->lastSeen = now;
    return *it;
}

std::shared_ptr<Session> SessionStore::remove(const QString &id)
{
    std::lock_guard lock(m_mutex);
    return m_sessions.take(id);
}

std::vector<std::shared_ptr<Session>> SessionStore::sweep(Clock::time_point now)
{
    std::vector<std::shared_ptr<Session>> out;
    std::lock_guard lock(m_mutex);
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (expired(**it, now)) {
            out.push_back(*it);
            it = m_sessions.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

int SessionStore::size() const
{
    std::lock_guard lock(m_mutex);
    return int(m_sessions.size());
}

int LoginLimiter::count(const QString &key, Clock::time_point now)
{
    const auto it = m_failures.find(key);
    if (it == m_failures.end())
        return 0;
    // Times are appended in order, so popping from the front leaves only failures inside the
    // window. Example with a 5-minute window: failures at 0, 2 and 6 minutes, checked at 7, keep
    // only the one at 6, giving a count of 1.
    while (!it->empty() && now - it->front() >= m_window)
        it->pop_front();
    if (it->empty()) {
        m_failures.erase(it);
        return 0;
    }
    return int(it->size());
}

bool LoginLimiter::blocked(const QString &operatorCode, const QString &address, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    // Either key reaching m_max blocks. With the default of 5, the fifth failure blocks the sixth
    // attempt.
    return count(u"o:"_s + operatorCode, now) >= m_max || count(u"a:"_s + address, now) >= m_max;
}

void LoginLimiter::failed(const QString &operatorCode, const QString &address, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    // Keys that aged out are dropped now and then, so guessed codes cannot fill the memory.
    if (m_failures.size() > 10000)
        for (const QString &key : m_failures.keys())
            count(key, now);
    for (const QString &key : {QString(u"o:"_s + operatorCode), QString(u"a:"_s + address)}) {
        auto &times = m_failures[key];
        times.push_back(now);
        // A deque never holds more than m_max times, which is all that blocked needs.
        while (int(times.size()) > m_max)
            times.pop_front();
    }
}

void LoginLimiter::succeeded(const QString &operatorCode)
{
    std::lock_guard lock(m_mutex);
    // The address key stays, so failures from that address keep counting toward blocking it.
    m_failures.remove(u"o:"_s + operatorCode);
}

} // namespace mx::srv
