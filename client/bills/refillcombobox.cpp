/*
 * A drop-down whose items come from a supplied function. refill reads the items again and restores
 * the earlier choice, and showPopup refills before each opening. setChoice picks a text or appends
 * it, and printable keys other than space are swallowed.
 */
#include "client/bills/refillcombobox.h"

#include "core/data/database.h"

#include <QKeyEvent>

namespace mx {

RefillComboBox::RefillComboBox(std::function<QStringList()> items, QWidget *parent)
    : QComboBox(parent), m_items(std::move(items))
{
    setEditable(false);
    setMinimumWidth(140);
}

void RefillComboBox::refill()
{
    const QString chosen = choice();
    QStringList items;
    try {
        items = m_items();
    } catch (const DbError &) {
        // A failing list fill keeps what the list had.
        return;
    }
    // Blocking signals keeps clear() and the re-adding from reporting index changes to listeners
    // while the list is rebuilt.
    const QSignalBlocker block(this);
    clear();
    addItems(items);
    setCurrentIndex(chosen.isEmpty() ? -1 : findText(chosen));
    // A chosen text the fresh list lacks is appended and chosen again, so a bill still shows its
    // stored entry.
    if (!chosen.isEmpty() && currentIndex() < 0) {
        addItem(chosen);
        setCurrentIndex(count() - 1);
    }
}

void RefillComboBox::setChoice(const QString &text)
{
    const QString t = text.trimmed();
    const QSignalBlocker block(this);
    if (t.isEmpty()) {
        setCurrentIndex(-1);
        return;
    }
    int i = findText(t);
    if (i < 0) {
        addItem(t);
        i = count() - 1;
    }
    setCurrentIndex(i);
}

void RefillComboBox::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // Space and non-printing keys still reach QComboBox's own handling.
    if (!text.isEmpty() && text.at(0).isPrint() && text.at(0) != u' ') {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void RefillComboBox::showPopup()
{
    refill();
    QComboBox::showPopup();
}

} // namespace mx
