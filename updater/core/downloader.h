#pragma once

#include <QString>
#include <functional>

class QIODevice;
class QNetworkAccessManager;
class QUrl;

namespace mx::update {

// One GET at a time, waited for while the caller's events keep running (the
// window repaints). The body goes to `sink`; more than `cap` bytes, a stalled
// transfer, an HTTP error or a short body is a failure.
class Downloader {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    explicit Downloader(QNetworkAccessManager *nam) : m_nam(nam) {}
    void setStallTimeout(int ms) { m_stallMs = ms; }

    bool get(const QUrl &url, QIODevice *sink, qint64 cap, const Progress &progress, QString *error);

private:
    QNetworkAccessManager *m_nam;
    int m_stallMs = 30000;
};

} // namespace mx::update
