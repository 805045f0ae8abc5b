#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace mx {

// "修改当前操作员的密码提示问题": password, old question and old answer must match what is
// stored before the new question and answer (stored hashed) replace them.
class TfrmModWenTi : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmModWenTi(ClientContext &ctx, QWidget *parent = nullptr);
    void btnYesClick();

    QLineEdit *edtCode, *edtPassword, *edtOldDaan, *edtNewDaan;
    QComboBox *cbbOldWenTi, *cbbNewWenTi;
    QPushButton *btnYes, *btnCancel;

private:
    ClientContext &m_ctx;
};

} // namespace mx
