#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace mx::srv {

using Clock = std::chrono::steady_clock;

class SessionDb;

// A phone's login: the operator, the token its requests must carry against cross-site
// requests, and the connection its work runs on.
struct Session {
    QString id;   // the cookie's value
    QString csrf; // the X-CSRF-Token every POST must carry
    QString operatorCode, operatorName;
    Clock::time_point created, lastSeen;
    std::shared_ptr<SessionDb> db;
};

struct SessionLimits {
    std::chrono::seconds idle{30 * 60};       // without a request
    std::chrono::seconds absolute{12 * 3600}; // since the login, whatever the use
};

// 32 random bytes from OpenSSL's generator as 64 hexadecimal digits.
QString randomToken();
// Compares two tokens in a time that does not tell how much of them matched.
bool sameToken(const QString &a, const QString &b);

// The sessions of the server. Thread-safe; the time is always passed in, so the limits can
// be checked without waiting for them.
class SessionStore {
public:
    explicit SessionStore(SessionLimits limits = {}) : m_limits(limits) {}

    // Stores a new session under fresh random id and token, both set in the result.
    std::shared_ptr<Session> add(Session session, Clock::time_point now);
    // The live session of the id, its idle time started again; nullptr when there is none
    // or it has expired (then it is gone, its connection closed by the last one holding it).
    std::shared_ptr<Session> find(const QString &id, Clock::time_point now);
    std::shared_ptr<Session> remove(const QString &id);
    // Takes every expired session out and gives them back, to be closed outside the lock.
    std::vector<std::shared_ptr<Session>> sweep(Clock::time_point now);
    int size() const;
    const SessionLimits &limits() const { return m_limits; }

private:
    bool expired(const Session &s, Clock::time_point now) const;

    SessionLimits m_limits;
    mutable std::mutex m_mutex;
    QHash<QString, std::shared_ptr<Session>> m_sessions;
};

// Failed logins are counted per operator and per client address: after `maxFailures` in
// `window` either of them is refused until the oldest failure ages out.
class LoginLimiter {
public:
    explicit LoginLimiter(int maxFailures = 5, std::chrono::seconds window = std::chrono::minutes(5))
        : m_max(maxFailures), m_window(window)
    {
    }
    bool blocked(const QString &operatorCode, const QString &address, Clock::time_point now);
    void failed(const QString &operatorCode, const QString &address, Clock::time_point now);
    // A right password clears the operator's own count (not the address's).
    void succeeded(const QString &operatorCode);

private:
    int count(const QString &key, Clock::time_point now);

    int m_max;
    std::chrono::seconds m_window;
    std::mutex m_mutex;
    QHash<QString, std::deque<Clock::time_point>> m_failures;
};

} // namespace mx::srv
