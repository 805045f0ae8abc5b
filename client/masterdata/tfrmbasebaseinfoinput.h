#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

#include <QVariant>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mx {

// The edit dialog of a master-data record, opened in one of three modes: add (0),
// modify (1), view (2). A bottom row of buttons (save, add, close in tab order) and the
// code input edtCode; the concrete dialog adds its inputs to inputLayout() and fills in
// the virtual operations.
class TfrmBaseBaseInfoInput : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoInput(ClientContext &ctx, QWidget *parent = nullptr);

    int FOpt = 0;

    QPushButton *btnAdd;
    QPushButton *btnSave;
    QPushButton *btnClose;
    QLabel *lblCode;
    QLineEdit *edtCode;

    // True when the new record was stored.
    virtual bool InsertRecord() { return true; }
    // True when the modified record was stored.
    virtual bool UpdateRecord() { return true; }
    // True when the inputs may be saved; a failed check has shown its message.
    virtual bool CheckInput() { return true; }
    virtual void AddRecord();
    virtual void EditRecord(const QVariant &ACode);
    virtual void ViewRecord(const QVariant &ACode);

    void btnAddClick();
    void btnSaveClick();

protected:
    QGridLayout *inputLayout() const { return m_inputs; }
    ClientContext &m_ctx;

private:
    QGridLayout *m_inputs;
};

} // namespace mx
