#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace mx::test {

// A free TCP port on 127.0.0.1.
int freeLoopbackPort();

// A server run for a test on 127.0.0.1 (an HTTP or SMTP peer): started, waited
// for until its port accepts connections, and ended when the test is done.
class LocalPeer {
public:
    LocalPeer() = default;
    ~LocalPeer() { stop(); }
    LocalPeer(const LocalPeer &) = delete;
    LocalPeer &operator=(const LocalPeer &) = delete;

    // Returns false (with the peer's output in error()) when it does not listen
    // in time.
    bool start(const QString &program, const QStringList &arguments, int port);
    void stop();
    QString error() const { return m_error; }

private:
    QProcess m_process;
    QString m_error;
};

} // namespace mx::test
