#pragma once

#include "core/data/reconnect.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QMainWindow;

namespace mx {

// Shows the user that a lost server connection is being opened again: the text in the main
// window's status bar, or in a small window of its own where there is no main window. It is
// painted at once before each try (no events are run meanwhile, so no other work can start
// on the connection while it is down). Once connected again, restored() lets the open lists
// load anew; a failure is told by the work that failed.
class ConnectionWatch : public QObject {
    Q_OBJECT
public:
    explicit ConnectionWatch(Database &db, QMainWindow *window = nullptr, QObject *parent = nullptr);
    ~ConnectionWatch() override;
    // What is shown now (empty: nothing).
    const QString &notice() const { return m_notice; }

signals:
    void noticeChanged(const QString &text);
    void restored();

private:
    void told(ReconnectState state);
    void show(const QString &text);

    Database &m_db;
    QPointer<QMainWindow> m_window;
    QLabel *m_note = nullptr; // the small window
    QString m_notice;
};

} // namespace mx
