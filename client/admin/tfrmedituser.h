#pragma once

#include "client/shell/context.h"
#include "core/admin/operators.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mx {

// The operator dialog of the user manager, in add or edit mode. It never shows a stored
// password: in edit mode both password fields start empty and stay empty to keep it.
class TfrmEditUser : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditUser(ClientContext &ctx, QWidget *parent = nullptr);

    // Both return true when the operator was saved.
    bool AddUser();
    bool EditUser(const QString &AUserCode);
    void btnSaveClick();

    QLineEdit *edtCode, *edtName, *edtPwd1, *edtPwd2, *edtTi;
    QComboBox *cbbState, *cbbWen;
    QPlainTextEdit *mmNote;
    QPushButton *btnSave, *btnExit;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearFields();

    ClientContext &m_ctx;
    operators::EditMode m_mode = operators::EditMode::Add;
};

} // namespace mx
