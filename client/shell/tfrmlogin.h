#pragma once

#include "client/shell/context.h"

#include <QComboBox>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mx {

// The operator combo of the login: a name can only be picked from the list, which is
// filled afresh each time it drops down.
class LoginNameCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void aboutToDropDown();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The login dialog: identifies the operator against ZlUserInfo and sets the current
// operator. Not a TfrmBase: Enter in the password presses the login button.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(ClientContext &ctx, QWidget *parent = nullptr);

    bool CanLogin() const { return m_canLogin; }

    // The dialog's handlers, public for the tests.
    void FormShow();
    void edtCodeExit();
    void cbbNameDropDown();
    void cbbNameChange(const QString &text);
    void btnLoginClick();
    void btnExitClick();
    void Label3Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setName(const QString &name);

    ClientContext &m_ctx;
    bool m_canLogin = false;
    bool m_shown = false;
    bool m_settingName = false;
    QLineEdit *edtCode;
    LoginNameCombo *cbbName;
    QLineEdit *edtPassWord;
    QPushButton *btnLogin;
    QPushButton *btnExit;
    QLabel *Label3;
};

} // namespace mx
