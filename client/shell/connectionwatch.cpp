/*
 * Turns the database's reconnect states into a visible note. told() maps Trying to the
 * reconnecting text and every other state to an empty one. show() writes that text to the main
 * window's status bar or, with no main window, to a frameless always-on-top label made on first
 * need. Restored also emits restored().
 */
#include "client/shell/connectionwatch.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

using namespace Qt::StringLiterals;

namespace mx {

ConnectionWatch::ConnectionWatch(Database &db, QMainWindow *window, QObject *parent)
    : QObject(parent), m_db(db), m_window(window)
{
    setReconnectObserver(m_db, [this](ReconnectState s) { told(s); });
}

ConnectionWatch::~ConnectionWatch()
{
    // Cleared first so that no reconnect notice reaches this object while it is being destroyed.
    setReconnectObserver(m_db, {});
    delete m_note;
}

void ConnectionWatch::told(ReconnectState state)
{
    show(state == ReconnectState::Trying ? ReconnectingText : QString());
    if (state == ReconnectState::Restored)
        emit restored();
}

void ConnectionWatch::show(const QString &text)
{
    // An unchanged text returns early, so noticeChanged is emitted only on a real change, while
    // told() still emits restored().
    if (text == m_notice)
        return;
    m_notice = text;
    if (m_window) {
        QStatusBar *bar = m_window->statusBar();
        if (text.isEmpty())
            bar->clearMessage();
        else
            bar->showMessage(text);
        bar->repaint();
    } else if (text.isEmpty()) {
        if (m_note)
            m_note->hide();
    } else {
        if (!m_note) {
            m_note = new QLabel;
            m_note->setObjectName(u"lblReconnecting"_s);
            m_note->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
            m_note->setMargin(12);
        }
        m_note->setText(text);
        m_note->adjustSize();
        m_note->show();
        m_note->repaint();
    }
    emit noticeChanged(text);
}

} // namespace mx
