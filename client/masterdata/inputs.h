#pragma once

#include <QComboBox>

class QLineEdit;
class QWidget;

namespace mx {

// ClearInputs: every edit and memo of the dialog is emptied, every date picker set to
// now; combo boxes keep their text.
void ClearInputs(QWidget *dialog);
// LockInputs: every control of the dialog is disabled except those named btnClose and
// btnPrint (any case).
void LockInputs(QWidget *dialog);
// Numeric inputs take digits and the decimal point only (typed or pasted).
void makeNumeric(QLineEdit *edit);

// A combo box that takes no typing; Enter still moves on. Dropping it down either shows
// its fixed entries or, with a handler set, runs the handler instead (the goods dialog
// opens its colour, brand and specification lists that way). Made editable, it takes
// typing like any combo box and still runs its handler when dropped down.
class ChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceBox(QWidget *parent = nullptr);
    void showPopup() override;
    void setDropHandler(std::function<void()> handler) { m_handler = std::move(handler); }
    // Shows a text that need not be one of the entries.
    void setShownText(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_handler;
};

} // namespace mx
