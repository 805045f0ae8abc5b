/*
 * Runs one GET to completion in a local event loop, writing each chunk to the sink as it arrives
 * and counting bytes against the cap. The first overflow or short write is recorded and aborts the
 * reply, which ends the loop through finished. Afterwards the leftover body is drained, then
 * network error, HTTP status and Content-Length are checked in turn, keeping only the first
 * failure.
 */
#include "updater/core/downloader.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace mx::update {

bool Downloader::get(const QUrl &url, QIODevice *sink, qint64 cap, const Progress &progress, QString *error)
{
    QNetworkRequest req(url);
    // No data for m_stallMs aborts the reply, so a stall surfaces as a network error.
    req.setTransferTimeout(m_stallMs);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_nam->get(req);
    qint64 received = 0;
    QString failure;
    QEventLoop loop;
    // Counting before writing means the chunk that crosses the cap is never written.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (received > cap) {
            failure = u"文件超过允许的大小"_s;
            reply->abort();
        } else if (sink->write(chunk) != chunk.size()) {
            failure = sink->errorString();
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 got, qint64 total) {
        if (progress)
            progress(got, total);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply already finished would never emit finished again, and exec would never return.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Bytes that arrived after the last readyRead are still in the reply.
    if (failure.isEmpty() && reply->error() == QNetworkReply::NoError) {
        const QByteArray rest = reply->readAll();
        received += rest.size();
        if (received > cap)
            failure = u"文件超过允许的大小"_s;
        else if (sink->write(rest) != rest.size())
            failure = sink->errorString();
    }
    if (failure.isEmpty() && reply->error() != QNetworkReply::NoError)
        failure = reply->errorString();
    // A reply with no HTTP status reads as 0 and fails as "HTTP 0".
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (failure.isEmpty() && status != 200)
        failure = u"HTTP %1"_s.arg(status);
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // A Content-Length of 1000 with 900 bytes received fails as incomplete.
    if (failure.isEmpty() && length.isValid() && length.toLongLong() != received)
        failure = u"传输不完整"_s;
    reply->deleteLater();
    if (error)
        *error = failure;
    return failure.isEmpty();
}

} // namespace mx::update
