#pragma once

#include <QDialog>

#include <functional>

namespace mx {

// The root of the program's windows and dialogs: sees every key first; Enter moves the
// focus to the next control in tab order and never reaches the control itself.
class TfrmBase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBase(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void childEvent(QChildEvent *event) override;
    // A window without a parent opens centred on its screen.
    void showEvent(QShowEvent *event) override;
    // Runs a window's first-show work (loading its rows, applying rights) from showEvent:
    // at once, or, when this page is being shown as part of its top-level window's own
    // show (a page opened before the main window appears), once that show has ended. Qt
    // walks the top-level window's children while it shows them, and work that runs the
    // event loop (the please-wait strip, a message box) lets objects it holds be freed.
    void runWhenShown(const std::function<void()> &work);

private:
    void watch(QObject *o);
    bool handleEnter(QKeyEvent *event);
};

} // namespace mx
