#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

class QLineEdit;
class QPushButton;

namespace mx {

// "修改当前用户密码": the logged-in operator changes his own password; the old one is
// checked against the stored hash.
class TfrmModPWD : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmModPWD(ClientContext &ctx, QWidget *parent = nullptr);
    void btnSaveClick();

    QLineEdit *edtCurUser, *edtUserName, *edtOldPWD, *edtNewPWD, *edtNewPWD2;
    QPushButton *btnSave, *btnClose;

private:
    ClientContext &m_ctx;
};

} // namespace mx
