/*
 * Runs one update. The constructor reads update.ini once. check() fetches the manifest and its
 * signature, verifies and parses them, and fills the rows. update() downloads every listed file
 * into UpdateTmp, hashes each one against the manifest and hands them to install with a backup
 * folder. update() works only from the manifest and rows that check() stored, and row i always
 * matches manifest file i. Status, row and progress changes go out as signals while the calls run.
 */
#include "updater/core/updatesession.h"

#include "updater/core/downloader.h"
#include "updater/core/installer.h"
#include "updater/core/updateconfig.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace mx::update {

namespace {
const QString Ready = u"就绪..."_s;
const QString Failed = u"更新失败，请稍后重试。"_s;
// Byte caps for the manifest (1 MiB) and its signature (4 KiB), separate from the configured cap
// for the listed files.
constexpr qint64 ManifestCap = 1024 * 1024;
constexpr qint64 SignatureCap = 4096;
} // namespace

UpdateSession::UpdateSession(QString appPath, QString product, QObject *parent)
    : QObject(parent), m_appPath(std::move(appPath)), m_product(std::move(product)),
      m_nam(new QNetworkAccessManager(this))
{
    // Read once here; a later change to update.ini is not seen by this session.
    const LocalConfig c = openLocalConfig(m_appPath);
    m_localVer = c.verText;
    m_baseUrl = c.baseUrl;
    m_publicKey = c.publicKey;
    m_maxBytes = c.maxBytes;
}

UpdateSession::~UpdateSession() = default;

QString UpdateSession::manifestUrl() const
{
    return m_baseUrl + m_product + u"/Netupdate.ini"_s;
}

QString UpdateSession::fileUrl(const QString &name) const
{
    return m_baseUrl + m_product + u'/' + name;
}

Verdict UpdateSession::check()
{
    emit statusChanged(u"正在检测升级配置文件..."_s);
    // The previous result is cleared first, so a failed check leaves no rows and update() will not
    // run.
    m_rows.clear();
    m_manifest = {};
    emit rowsChanged();
    // Every return goes through done, so the status line is back to the ready text whatever the
    // outcome.
    auto done = [this](Verdict v) {
        emit statusChanged(Ready);
        return v;
    };
    if (m_baseUrl.isEmpty() || m_publicKey.isEmpty())
        return done({Outcome::error(u"没有配置升级服务器，请检查update.ini中的[Server]节。"_s)});

    Downloader dl(m_nam);
    dl.setStallTimeout(m_stallMs);
    QByteArray manifest, signature;
    QBuffer mbuf(&manifest), sbuf(&signature);
    mbuf.open(QIODevice::WriteOnly);
    sbuf.open(QIODevice::WriteOnly);
    QString error;
    // The Downloader's error text is dropped; the user sees only the general failure text.
    if (!dl.get(QUrl(manifestUrl()), &mbuf, ManifestCap, {}, &error)
        || !dl.get(QUrl(manifestUrl() + u".sig"_s), &sbuf, SignatureCap, {}, &error))
        return done({Outcome::error(Failed)});
    // The signature covers the exact downloaded bytes and is checked before any of them is parsed.
    if (!verifySignature(manifest, signature, m_publicKey))
        return done({Outcome::error(u"升级配置文件的签名无效，已停止更新。"_s)});

    emit statusChanged(u"正在分析版本号..."_s);
    Manifest m;
    if (const Outcome o = parseManifest(manifest, &m); !o)
        return done({o});
    m_netVer = QString::number(m.version);
    int local = 0;
    if (!parseVersion(m_localVer, &local))
        return done({Outcome::error(u"本地版本号无效，请检查update.ini。"_s)});
    // Equal versions give an info outcome rather than success with no kind, so the window keeps
    // the update button disabled.
    if (m.version == local)
        return done({Outcome::info(u"当前系统版本已经是最新版，不需要更新。"_s)});
    // An older manifest, even one rightly signed, would roll back fixed files.
    if (m.version < local)
        return done({Outcome::error(u"服务器上的版本低于当前版本，不能降级更新。"_s)});

    emit statusChanged(u"正在分析升级文件列表..."_s);
    m_manifest = m;
    for (const ManifestFile &f : m.files)
        m_rows.append({f.name, m_baseUrl, u"未下载"_s});
    emit rowsChanged();
    // An empty file list is reported with its own outcome and the caption given here instead of
    // the default one.
    if (m_rows.isEmpty())
        return done({Outcome::refusedNotice(u"没有检测到升级文件列表"_s), u"信息"_s});
    return done({Outcome::success()});
}

Verdict UpdateSession::downloadAll(const QString &stageDir)
{
    Downloader dl(m_nam);
    dl.setStallTimeout(m_stallMs);
    qint64 total = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        // Row i and manifest file i are the same file, because check() built the rows from the
        // files in order.
        const ManifestFile &mf = m_manifest.files[i];
        m_rows[i].state = u"下载中"_s;
        emit rowChanged(i);
        const QString staged = stageDir + mf.name;
        // The listed name's subfolders are made under the staging folder; refusedName has already
        // kept the name inside it.
        QDir().mkpath(QFileInfo(staged).absolutePath());
        QFile out(staged);
        if (!out.open(QIODevice::WriteOnly))
            return {Outcome::error(Failed)};
        const qint64 before = total;
        QString error;
        const bool ok = dl.get(
            QUrl(fileUrl(mf.name)), &out, m_maxBytes - before,
            [this](qint64 got, qint64 size) { emit fileProgress(got, size); }, &error);
        out.close();
        // Resets the current-file bar after each file, whether or not it arrived.
        emit fileProgress(0, 0);
        if (!ok)
            return {Outcome::error(Failed)};
        // The size on disk is counted, and the next file's budget is taken from that total.
        total += QFileInfo(staged).size();
        QFile in(staged);
        QCryptographicHash sha(QCryptographicHash::Sha256);
        // The staged file is read back and hashed; any mismatch stops the update before install,
        // so no installed file is replaced.
        if (!in.open(QIODevice::ReadOnly) || !sha.addData(&in) || sha.result().toHex() != mf.sha256)
            return {Outcome::error(u"文件校验失败，未更新任何文件：%1"_s.arg(mf.name))};
        m_rows[i].state = u"完成"_s;
        emit rowChanged(i);
        emit overallProgress(i + 1, int(m_rows.size()));
    }
    return {Outcome::success()};
}

Verdict UpdateSession::update()
{
    if (m_rows.isEmpty())
        return {Outcome::refusedNotice(u"没有检测到升级文件列表。"_s)};
    emit statusChanged(u"正在下载更新文件..."_s);
    emit overallProgress(0, int(m_rows.size()));
    const QString stageDir = m_appPath + u"UpdateTmp/"_s;
    // Clears leftovers from an earlier run; the same call after install removes the staging folder
    // on every outcome.
    QDir(stageDir).removeRecursively();
    Verdict v = downloadAll(stageDir);
    if (v.outcome) {
        emit statusChanged(u"正在备份旧版本文件..."_s);
        QStringList names;
        for (const ManifestFile &f : m_manifest.files)
            names << f.name;
        // install gets the application folder, the staged files, the backup folder, the names in
        // manifest order and the new version.
        v.outcome = install({m_appPath, stageDir, m_appPath + u"UpdateBakFile/"_s, names, m_manifest.version});
    }
    QDir(stageDir).removeRecursively();
    emit statusChanged(Ready);
    if (!v.outcome)
        return v;
    // Only after a successful install does the session take the server version as its local one.
    m_localVer = m_netVer;
    return {Outcome::info(u"恭喜!本次更新已经完成，即将启动Morvix软件主程序。"_s)};
}

bool UpdateSession::startClient(const QString &appPath)
{
    // The client gets no handle of the updater's input or output: a caller reading the
    // updater's output to its end never waits for the client.
    QProcess client;
    // The client is "mxstock" in the given folder, and that folder is also its working directory.
    client.setProgram(appPath + u"mxstock"_s);
    client.setWorkingDirectory(appPath);
    client.setStandardInputFile(QProcess::nullDevice());
    client.setStandardOutputFile(QProcess::nullDevice());
    client.setStandardErrorFile(QProcess::nullDevice());
    // Detached, so the client outlives the updater; the result tells only whether it started.
    return client.startDetached();
}

} // namespace mx::update
