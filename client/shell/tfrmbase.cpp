#include "client/shell/tfrmbase.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QScreen>

namespace mx {

TfrmBase::TfrmBase(QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void TfrmBase::showEvent(QShowEvent *event)
{
    if (!parentWidget() && isWindow() && !testAttribute(Qt::WA_Moved)) {
        if (const QScreen *s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}

void TfrmBase::watch(QObject *o)
{
    if (!o->isWidgetType())
        return;
    // A dialog opened over this window (an entry window over its list) walks its own keys.
    if (o != this && static_cast<QWidget *>(o)->isWindow())
        return;
    o->installEventFilter(this);
    for (QObject *c : o->children())
        watch(c);
}

void TfrmBase::childEvent(QChildEvent *event)
{
    QDialog::childEvent(event);
    if (event->added())
        watch(event->child());
}

bool TfrmBase::handleEnter(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    focusNextChild();
    return true;
}

bool TfrmBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && handleEnter(static_cast<QKeyEvent *>(event)))
        return true;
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
