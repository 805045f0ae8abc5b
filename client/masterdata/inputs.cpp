/*
 * Clears or disables a dialog's inputs by walking its child widgets, restricts a line edit to
 * digits and points, and defines a combo box that refuses typing and can run a handler instead of
 * opening its list.
 */
#include "client/masterdata/inputs.h"

#include <QAbstractButton>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace mx {

void ClearInputs(QWidget *dialog)
{
    for (QLineEdit *e : dialog->findChildren<QLineEdit *>()) {
        // the line edit inside a combo box or a date picker is not an input of its own
        if (qobject_cast<QComboBox *>(e->parentWidget()) || qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
            continue;
        e->clear();
    }
    for (QPlainTextEdit *m : dialog->findChildren<QPlainTextEdit *>())
        m->clear();
    for (QTextEdit *m : dialog->findChildren<QTextEdit *>())
        m->clear();
    // Date pickers are reset to the current date and time rather than left empty.
    for (QDateTimeEdit *d : dialog->findChildren<QDateTimeEdit *>())
        d->setDateTime(QDateTime::currentDateTime());
}

void LockInputs(QWidget *dialog)
{
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (name.compare(u"btnClose"_s, Qt::CaseInsensitive) == 0
            || name.compare(u"btnPrint"_s, Qt::CaseInsensitive) == 0)
            continue;
        // only the controls themselves; their inner parts follow them
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QPlainTextEdit *>(w)
            || qobject_cast<QTextEdit *>(w)) {
            if (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                continue;
            w->setEnabled(false);
        }
    }
}

void makeNumeric(QLineEdit *edit)
{
    // The pattern accepts an empty text and any mix of digits and points, for example 1.2.3; it
    // admits no sign and no comma.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.]*"_s), edit));
}

ChoiceBox::ChoiceBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
}

void ChoiceBox::showPopup()
{
    // With a handler set, the list never opens from here; the handler runs instead.
    if (m_handler) {
        m_handler();
        return;
    }
    QComboBox::showPopup();
}

void ChoiceBox::setShownText(const QString &text)
{
    int i = findText(text);
    // A text not among the entries is appended as a new entry and chosen; an empty text that is
    // not found leaves index -1, so the box shows nothing.
    if (i < 0 && !text.isEmpty()) {
        addItem(text);
        i = count() - 1;
    }
    setCurrentIndex(i);
}

void ChoiceBox::keyPressEvent(QKeyEvent *event)
{
    if (isEditable()) {
        QComboBox::keyPressEvent(event); // an editable box takes typing into its line
        return;
    }
    const bool altArrow =
        (event->modifiers() & Qt::AltModifier) && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up);
    if (altArrow || event->key() == Qt::Key_F4) {
        QComboBox::keyPressEvent(event); // opens the list
        return;
    }
    // Tab, Backtab and both Enter keys go to the base class so that focus moves on; any other key
    // is swallowed, so letters do not jump to matching entries.
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        QComboBox::keyPressEvent(event);
        return;
    default:
        event->accept(); // the combo box takes no typing
    }
}

} // namespace mx
