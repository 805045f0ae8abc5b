/*
 * Gives every program dialog one keyboard rule. Each widget child, added at any depth, gets this
 * dialog as its event filter, and Enter anywhere moves the focus to the next control in tab order;
 * on a focused button it presses the button instead. A parentless window is centred when first
 * shown, and runWhenShown holds back work that must not run during the top-level window's own
 * show.
 */
#include "client/shell/tfrmbase.h"

#include "client/base/actiongate.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

namespace mx {

TfrmBase::TfrmBase(QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void TfrmBase::showEvent(QShowEvent *event)
{
    // WA_Moved is set once the window has been positioned, so a window placed by code or by the
    // user keeps its place.
    if (!parentWidget() && isWindow() && !testAttribute(Qt::WA_Moved)) {
        if (const QScreen *s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}

void TfrmBase::runWhenShown(const std::function<void()> &work)
{
    const QWindow *top = window()->windowHandle();
    // A stand-alone window, or a page whose top-level window is already visible, runs the work
    // now; otherwise the queued call runs once the current show has returned to the event loop.
    if (isWindow() || (top && top->isVisible()))
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::QueuedConnection);
}

void TfrmBase::watch(QObject *o)
{
    if (!o->isWidgetType())
        return;
    // A dialog opened over this window (an entry window over its list) walks its own keys.
    if (o != this && static_cast<QWidget *>(o)->isWindow())
        return;
    o->installEventFilter(this);
    // Children that existed before the widget was added are walked here; later ones arrive through
    // the ChildAdded case in eventFilter.
    for (QObject *c : o->children())
        watch(c);
}

void TfrmBase::childEvent(QChildEvent *event)
{
    QDialog::childEvent(event);
    if (event->added())
        watch(event->child());
}

namespace {

bool isEnter(const QKeyEvent *event)
{
    // Ctrl+Enter and Alt+Enter are left to the control.
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

bool TfrmBase::handleEnter(QKeyEvent *event)
{
    if (!isEnter(event))
        return false;
    focusNextChild();
    return true;
}

bool TfrmBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on a focused button presses it (through its gate) instead of moving on.
        if (auto *button = qobject_cast<QAbstractButton *>(watched);
            button && isEnter(key) && button->hasFocus()) {
            ActionGate::press(button);
            return true;
        }
        if (handleEnter(key))
            return true;
    }
    if (event->type() == QEvent::ChildAdded)
        watch(static_cast<QChildEvent *>(event)->child());
    return QDialog::eventFilter(watched, event);
}

void TfrmBase::keyPressEvent(QKeyEvent *event)
{
    if (handleEnter(event))
        return;
    QDialog::keyPressEvent(event);
}

} // namespace mx
