#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

class QLineEdit;
class QPushButton;

namespace mx {

// Password recovery: whoever knows an operator's hint question and answer may set a new
// password for that operator. The old password is never shown (it is stored hashed).
class TfrmGetPassWord : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmGetPassWord(ClientContext &ctx, QWidget *parent = nullptr);

    void edtUserCodeExit();
    void btnYesClick();
    void btnSetPwdClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusField(const QString &field);

    ClientContext &m_ctx;
    QLineEdit *edtUserCode;
    QLineEdit *edtWen;
    QLineEdit *edtTi;
    QLineEdit *edtNewPassWord;
    QLineEdit *edtNewPassWord2;
    QPushButton *btnYes;
    QPushButton *btnSetPwd;
    QPushButton *btnClose;
};

} // namespace mx
