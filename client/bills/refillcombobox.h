#pragma once

#include <QComboBox>
#include <QStringList>
#include <functional>

namespace mx {

// A drop-down list that refills itself each time it opens (warehouses, departments), so it
// always shows the current register. Typed characters are discarded (no search by the
// first letters either); the arrow keys, Tab and Enter work as in any list.
class RefillComboBox : public QComboBox {
    Q_OBJECT
public:
    RefillComboBox(std::function<QStringList()> items, QWidget *parent = nullptr);
    // Refills the list and keeps the chosen text.
    void refill();
    // Chooses a display text; a text the list lacks is added, the empty text clears.
    void setChoice(const QString &text);
    QString choice() const { return currentIndex() < 0 ? QString() : currentText().trimmed(); }
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<QStringList()> m_items;
};

} // namespace mx
