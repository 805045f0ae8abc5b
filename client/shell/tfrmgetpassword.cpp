/*
 * Recovers an operator's password in two steps. Leaving the code field looks up that operator's
 * hint question and fills it in. Submit passes code, question and answer to login::checkRecovery;
 * on success it freezes those three fields and enables the new-password fields and the Set button.
 * Set sends all five values to login::recoverPassword and accepts the dialog on success. Any
 * refused step puts the focus on the field named by the outcome.
 */
#include "client/shell/tfrmgetpassword.h"

#include "client/shell/dialogedits.h"
#include "client/shell/messages.h"
#include "core/admin/login.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

TfrmGetPassWord::TfrmGetPassWord(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmGetPassWord"_s);
    setWindowTitle(u"找回密码"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    edtUserCode = newDialogEdit(this, u"edtUserCode"_s);
    edtWen = newDialogEdit(this, u"edtWen"_s);
    edtTi = newDialogEdit(this, u"edtTi"_s);
    edtNewPassWord = newDialogEdit(this, u"edtNewPassWord"_s, EditKind::Password);
    edtNewPassWord2 = newDialogEdit(this, u"edtNewPassWord2"_s, EditKind::Password);
    // The new-password fields and their button stay disabled until btnYesClick has accepted the
    // identity.
    edtNewPassWord->setEnabled(false);
    edtNewPassWord2->setEnabled(false);

    btnYes = new QPushButton(u"提交(&Y)"_s, this);
    btnYes->setObjectName(u"btnYes"_s);
    btnSetPwd = new QPushButton(u"设置新密码(&S)"_s, this);
    btnSetPwd->setObjectName(u"btnSetPwd"_s);
    btnSetPwd->setEnabled(false);
    btnClose = new QPushButton(u"关闭(&C)"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    for (QPushButton *b : {btnYes, btnSetPwd, btnClose})
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(u"用户编码"_s, edtUserCode);
    form->addRow(u"密码提示问题"_s, edtWen);
    form->addRow(u"密码提示答案"_s, edtTi);
    auto *note = new QLabel(u"验证通过后请设置新密码："_s, this);
    note->setObjectName(u"lblNewPassWord"_s);
    form->addRow(note);
    form->addRow(u"新密码"_s, edtNewPassWord);
    form->addRow(u"确认新密码"_s, edtNewPassWord2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnYes);
    buttons->addWidget(btnSetPwd);
    buttons->addWidget(btnClose);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // This filter passes the code field's focus-out to eventFilter, which starts the hint lookup.
    edtUserCode->installEventFilter(this);
    connect(btnYes, &QPushButton::clicked, this, &TfrmGetPassWord::btnYesClick);
    connect(btnSetPwd, &QPushButton::clicked, this, &TfrmGetPassWord::btnSetPwdClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    edtUserCode->setFocus();
}

void TfrmGetPassWord::edtUserCodeExit()
{
    const QString code = edtUserCode->text().trimmed();
    // A blank code queries nothing. A lookup returning an empty question leaves whatever is
    // already in the question field.
    if (code.isEmpty())
        return;
    try {
        const QString question = login::hintQuestion(m_ctx.db(), code);
        if (!question.isEmpty())
            edtWen->setText(question);
    } catch (const DbError &e) {
        ShowError(e.message(), this);
    }
}

void TfrmGetPassWord::focusField(const QString &field)
{
    // The outcome names a field by its object name, which is why every edit is given a name
    // matching its member.
    if (auto *w = findChild<QWidget *>(field))
        w->setFocus();
}

void TfrmGetPassWord::btnYesClick()
{
    const Outcome o = login::checkRecovery(m_ctx.db(), edtUserCode->text(), edtWen->text(), edtTi->text());
    showOutcome(o, this);
    if (!o) {
        focusField(o.field);
        return;
    }
    // The identity is settled: it can no longer change under the new password.
    for (QLineEdit *e : {edtUserCode, edtWen, edtTi})
        e->setReadOnly(true);
    btnYes->setEnabled(false);
    edtNewPassWord->setEnabled(true);
    edtNewPassWord2->setEnabled(true);
    btnSetPwd->setEnabled(true);
    edtNewPassWord->setFocus();
}

void TfrmGetPassWord::btnSetPwdClick()
{
    // The identity fields are read and sent again rather than remembered from the first check.
    // Because they are read-only by now, the service judges the same values it accepted.
    const Outcome o = login::recoverPassword(m_ctx.db(), edtUserCode->text(), edtWen->text(), edtTi->text(),
                                             edtNewPassWord->text(), edtNewPassWord2->text());
    showOutcome(o, this);
    if (!o) {
        focusField(o.field);
        return;
    }
    accept();
}

bool TfrmGetPassWord::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtUserCode && event->type() == QEvent::FocusOut)
        edtUserCodeExit();
    // Passing the event on to TfrmBase keeps the Enter handling for the code field as well.
    return TfrmBase::eventFilter(watched, event);
}

} // namespace mx
