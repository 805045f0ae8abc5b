/*
 * Builds the new-account-set dialog and passes its name, password and note to
 * accountsets::createAccountSet when confirmed. btnYesClick shows the returned outcome. It keeps
 * the dialog open only when the outcome blames the name field and closes it otherwise, storing the
 * trimmed name in m_created on success so that createdName can report it.
 */
#include "client/shell/tfrmadddb.h"

#include "client/shell/messages.h"
#include "core/data/accountsetlist.h"
#include "core/data/accountsets.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>


using namespace Qt::StringLiterals;

namespace mx {

TfrmAddDB::TfrmAddDB(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmAddDB"_s);
    setWindowTitle(u"新建账套"_s);
    // Replaces all window flags, so the dialog has a title bar and a close button and cannot be
    // resized.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    edtName = new QLineEdit(this);
    edtName->setObjectName(u"edtName"_s);
    edtPWD = new QLineEdit(this);
    edtPWD->setObjectName(u"edtPWD"_s);
    edtPWD->setEchoMode(QLineEdit::Password);
    mmNote = new QPlainTextEdit(this);
    mmNote->setObjectName(u"mmNote"_s);
    mmNote->setTabChangesFocus(true);
    mmNote->setFixedHeight(70);
    btnYes = new QPushButton(u"确定(&Y)"_s, this);
    btnYes->setObjectName(u"btnYes"_s);
    btnClose = new QPushButton(u"取消(&C)"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    // With auto-default off, no button is pressed by Enter on its own; Enter in the fields is left
    // to TfrmBase, which moves the focus on.
    for (QPushButton *b : {btnYes, btnClose})
        b->setAutoDefault(false);

    // The hint shows the default password that AccountSetList derives from the program path, read
    // once when the dialog is built.
    auto *pwdNote = new QLabel(u"(默认密码："_s + AccountSetList::defaultPassword(ctx.params.AppPath) + u")"_s, this);
    pwdNote->setObjectName(u"Label4"_s);
    auto *pwdRow = new QHBoxLayout;
    pwdRow->addWidget(edtPWD);
    pwdRow->addWidget(pwdNote);
    auto *form = new QFormLayout;
    form->addRow(u"账套名称："_s, edtName);
    form->addRow(u"账套密码："_s, pwdRow);
    form->addRow(u"账套说明："_s, mmNote);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnYes);
    buttons->addWidget(btnClose);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    setMinimumWidth(400);

    connect(btnYes, &QPushButton::clicked, this, &TfrmAddDB::btnYesClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    edtName->setFocus();
}

void TfrmAddDB::btnYesClick()
{
    // The service checks the name in the dialog's order and copies the template; a refused
    // name keeps the dialog open with the name selected.
    const Outcome o = accountsets::createAccountSet(m_ctx.params.AppPath, edtName->text(), edtPWD->text(),
                                                    mmNote->toPlainText());
    showOutcome(o, this);
    // A refusal tied to another field, or one naming no field, still falls through to accept with
    // m_created left empty; only a blamed name keeps the dialog open.
    if (!o && o.field == u"edtName"_s) {
        edtName->setFocus();
        // Selecting the text lets the next keystrokes replace a refused name; a blank name has
        // nothing worth selecting.
        if (!edtName->text().trimmed().isEmpty())
            edtName->selectAll();
        return;
    }
    if (o)
        m_created = edtName->text().trimmed();
    accept();
}

} // namespace mx
