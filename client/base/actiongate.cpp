/*
 * Keeps a refused control disabled whatever later enables it, and lets menu actions follow a
 * button. A refusal is a dynamic property on the object; setEnabled combines the requested state
 * with it. follow routes an action's trigger to press on the button and hangs one Followers child
 * on the button. Its event filter recomputes every follower's state whenever the button is
 * enabled, disabled, shown or hidden. A hidden button counts as usable only when it is marked
 * floating.
 */
#include "client/base/actiongate.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QPointer>

namespace mx {

namespace {

const char RefusedProperty[] = "mxRightsRefused";
const char FloatingProperty[] = "mxFloatingButton";

// Lives on a followed button and keeps its followers' enabled state in step with it.
class Followers : public QObject {
public:
    // Parented to the button, so it is deleted with it; the object name lets followersOf find the
    // single instance.
    explicit Followers(QAbstractButton *button) : QObject(button), m_button(button)
    {
        setObjectName(QStringLiteral("mxGateFollowers"));
        button->installEventFilter(this);
    }
    void add(QAction *item)
    {
        m_items.append(item);
        update();
    }
    void update()
    {
        const bool on = ActionGate::allows(m_button);
        // A deleted action turns its QPointer null and is skipped; a follower is on only if the
        // button allows it and the action itself is not refused.
        for (const QPointer<QAction> &item : std::as_const(m_items))
            if (item)
                item->setEnabled(on && !ActionGate::refused(item));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::EnabledChange:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            update();
            break;
        default:
            break;
        }
        // The filter only observes the event and never consumes it.
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractButton *m_button;
    QList<QPointer<QAction>> m_items;
};

Followers *followersOf(QAbstractButton *button, bool create)
{
    auto *f = button->findChild<Followers *>(QStringLiteral("mxGateFollowers"), Qt::FindDirectChildrenOnly);
    if (!f && create)
        f = new Followers(button);
    return f;
}

void applyEnabled(QObject *control, bool on)
{
    if (auto *w = qobject_cast<QWidget *>(control))
        w->setEnabled(on);
    else if (auto *a = qobject_cast<QAction *>(control))
        a->setEnabled(on);
}

} // namespace

void ActionGate::refuse(QObject *control)
{
    if (!control)
        return;
    control->setProperty(RefusedProperty, true);
    applyEnabled(control, false);
    // Refusing a button also disables its followers at once.
    if (auto *b = qobject_cast<QAbstractButton *>(control))
        sync(b);
}

bool ActionGate::refused(const QObject *control)
{
    return control && control->property(RefusedProperty).toBool();
}

void ActionGate::setEnabled(QObject *control, bool on)
{
    if (control)
        applyEnabled(control, on && !refused(control));
}

void ActionGate::setFloating(QAbstractButton *button)
{
    button->setProperty(FloatingProperty, true);
}

bool ActionGate::allows(const QAbstractButton *button)
{
    if (!button || !button->isEnabled() || refused(button))
        return false;
    // A refused or disabled button is never allowed; a hidden one is allowed only when it is
    // floating.
    return !button->isHidden() || button->property(FloatingProperty).toBool();
}

bool ActionGate::press(QAbstractButton *button)
{
    if (!allows(button))
        return false;
    button->click();
    return true;
}

void ActionGate::follow(QAction *item, QAbstractButton *button)
{
    // press checks allows again when the action is triggered, so an action can never click a
    // button that is refused or hidden.
    QObject::connect(item, &QAction::triggered, button, [button] { press(button); });
    followersOf(button, true)->add(item);
}

void ActionGate::sync(QAbstractButton *button)
{
    if (Followers *f = followersOf(button, false))
        f->update();
}

} // namespace mx
