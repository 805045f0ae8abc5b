/*
 * Lets the logged-in operator change his own password. The code and name come read-only from the
 * session parameters. Save passes the code and the three password fields to changeOwnPassword.
 * Success closes the dialog; failure keeps it open and focuses and selects the field the Outcome
 * names, ready for retyping.
 */
#include "client/admin/tfrmmodpwd.h"

#include "client/masterdata/modal.h"
#include "client/shell/dialogedits.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "core/admin/operators.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

TfrmModPWD::TfrmModPWD(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmModPWD"_s);
    setWindowTitle(u"修改当前用户密码"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The secret flag picks the password kind; the plain fields, code and name, are made
    // read-only.
    const auto edit = [this](const QString &name, bool secret) {
        QLineEdit *e = newDialogEdit(this, name, secret ? EditKind::Password : EditKind::Plain, 200);
        e->setReadOnly(!secret);
        return e;
    };
    edtCurUser = edit(u"edtCurUser"_s, false);
    edtUserName = edit(u"edtUserName"_s, false);
    edtOldPWD = edit(u"edtOldPWD"_s, true);
    edtNewPWD = edit(u"edtNewPWD"_s, true);
    edtNewPWD2 = edit(u"edtNewPWD2"_s, true);
    btnSave = new QPushButton(u"保存(&S)"_s, this);
    btnSave->setObjectName(u"btnSave"_s);
    btnClose = new QPushButton(u"关闭(&C)"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    for (QPushButton *b : {btnSave, btnClose})
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(u"当前用户"_s, edtCurUser);
    // The empty label places the operator's name directly under the code.
    form->addRow(QString(), edtUserName);
    form->addRow(u"旧密码"_s, edtOldPWD);
    form->addRow(u"新密码"_s, edtNewPWD);
    form->addRow(u"确认新密码"_s, edtNewPWD2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // btnSaveClick reads the code back from this read-only field, so the password changed is
    // always the session operator's.
    edtCurUser->setText(ctx.params.CurUserCode);
    edtUserName->setText(ctx.params.CurUserName);
    connect(btnSave, &QPushButton::clicked, this, &TfrmModPWD::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    edtOldPWD->setFocus();
}

void TfrmModPWD::btnSaveClick()
{
    const Outcome o = operators::changeOwnPassword(m_ctx.db(), edtCurUser->text(), edtOldPWD->text(), edtNewPWD->text(),
                                                   edtNewPWD2->text());
    showOutcome(o, this);
    if (o) {
        accept();
        return;
    }
    // The lookup is by object name; for example, an Outcome naming edtOldPWD focuses the old
    // password with its text selected. If no line edit has that name, nothing moves.
    if (auto *e = findChild<QLineEdit *>(o.field)) {
        e->setFocus();
        e->selectAll();
    }
}

namespace {
// The dialog is built on the stack and run through runModal.
const DialogRegistrar registerModPwd(u"TfrmModPWD"_s, [](ClientContext &ctx, QWidget *parent, int) {
    TfrmModPWD dlg(ctx, parent);
    runModal(&dlg);
});
} // namespace

} // namespace mx
