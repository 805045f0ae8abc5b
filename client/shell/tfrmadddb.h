#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mx {

// Creating an account set (stand-alone edition): a copy of the empty template, listed in
// the account-set list with its password.
class TfrmAddDB : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmAddDB(ClientContext &ctx, QWidget *parent = nullptr);

    void btnYesClick();
    // The name of the account set created, empty when none was.
    QString createdName() const { return m_created; }

private:
    ClientContext &m_ctx;
    QString m_created;
    QLineEdit *edtName;
    QLineEdit *edtPWD;
    QPlainTextEdit *mmNote;
    QPushButton *btnYes;
    QPushButton *btnClose;
};

} // namespace mx
