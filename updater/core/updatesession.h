#pragma once

#include "core/data/outcome.h"
#include "updater/core/manifest.h"

#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;

namespace mx::update {

// What a check or an update ends with: the outcome and the caption of its box.
struct Verdict {
    Outcome outcome;
    QString caption = QStringLiteral("提示");
};

// One row of the update list.
struct FileRow {
    QString name;
    QString server; // the base address, without the product folder
    QString state;  // "未下载", "下载中", "完成"
};

// The updater's work, shared by its window and its batch mode: check the
// server's signed manifest, then download every listed file to a staging
// folder, verify it and install all of them or none. Progress and status texts
// come as signals.
class UpdateSession : public QObject {
    Q_OBJECT
public:
    // `appPath` ends in "/"; `product` is the product folder on the server
    // ("mxck").
    UpdateSession(QString appPath, QString product, QObject *parent = nullptr);
    ~UpdateSession() override;

    const QString &appPath() const { return m_appPath; }
    // The folder of the client program: the application folder unless the programs are
    // installed apart from the user's files (core/data/appfolders.h).
    const QString &programPath() const { return m_programPath.isEmpty() ? m_appPath : m_programPath; }
    void setProgramPath(const QString &path) { m_programPath = path; }
    QString FLocalVerNo() const { return m_localVer; }
    QString FNetVerNo() const { return m_netVer; }
    const QList<FileRow> &rows() const { return m_rows; }
    QString manifestUrl() const;
    void setStallTimeout(int ms) { m_stallMs = ms; }

    // Fetches and verifies the manifest; rows() lists the files of a newer
    // version.
    Verdict check();
    // Installs the checked files (after a successful check).
    Verdict update();

    // Starts the client program of the application folder.
    static bool startClient(const QString &appPath);

signals:
    void statusChanged(const QString &text);
    void rowsChanged();
    void rowChanged(int row);
    void fileProgress(qint64 received, qint64 total);
    void overallProgress(int done, int total);

private:
    QString fileUrl(const QString &name) const;
    Verdict downloadAll(const QString &stageDir);

    QString m_appPath;
    QString m_programPath;
    QString m_product;
    QString m_localVer;
    QString m_netVer;
    QString m_baseUrl;
    QString m_publicKey;
    qint64 m_maxBytes = 0;
    int m_stallMs = 30000;
    Manifest m_manifest;
    QList<FileRow> m_rows;
    QNetworkAccessManager *m_nam;
};

} // namespace mx::update
