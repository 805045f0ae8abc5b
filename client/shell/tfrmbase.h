#pragma once

#include <QDialog>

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

private:
    void watch(QObject *o);
    bool handleEnter(QKeyEvent *event);
};

} // namespace mx
