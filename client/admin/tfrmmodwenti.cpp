/*
 * Lets the logged-in operator replace his password hint question and answer. The constructor shows
 * the operator as code and name and pre-fills the old question from storage when it can be read.
 * btnYesClick passes the password, both old values and both new values to changeHint. Success
 * closes the dialog; on failure it stays open with the message shown.
 */
#include "client/admin/tfrmmodwenti.h"

#include "client/masterdata/modal.h"
#include "client/shell/dialogedits.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "core/admin/operators.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

TfrmModWenTi::TfrmModWenTi(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmModWenTi"_s);
    setWindowTitle(u"修改当前操作员的密码提示问题"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    const auto edit = [this](const QString &name) { return newDialogEdit(this, name); };
    // Both question boxes get the same list and start with no item and empty text, so the user
    // picks a question or types one.
    const auto questions = [this](const QString &name) {
        auto *c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(true); // the ten questions or free text
        c->addItems(operators::hintQuestions());
        c->setCurrentIndex(-1);
        c->clearEditText();
        return c;
    };
    // This field is read-only, so the code recovered from it at save time is the one written here.
    edtCode = edit(u"edtCode"_s);
    edtCode->setReadOnly(true);
    edtPassword = newDialogEdit(this, u"edtPassword"_s, EditKind::Password);
    cbbOldWenTi = questions(u"cbbOldWenTi"_s);
    edtOldDaan = edit(u"edtOldDaan"_s);
    cbbNewWenTi = questions(u"cbbNewWenTi"_s);
    edtNewDaan = edit(u"edtNewDaan"_s);
    btnYes = new QPushButton(u"确定(&Y)"_s, this);
    btnYes->setObjectName(u"btnYes"_s);
    btnCancel = new QPushButton(u"取消(&C)"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    for (QPushButton *b : {btnYes, btnCancel})
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(u"当前操作员"_s, edtCode);
    form->addRow(u"操作员密码"_s, edtPassword);
    form->addRow(u"旧的密码问题"_s, cbbOldWenTi);
    form->addRow(u"旧的密码答案"_s, edtOldDaan);
    form->addRow(u"新的密码问题 "_s, cbbNewWenTi);
    form->addRow(u"新的密码答案"_s, edtNewDaan);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnYes);
    buttons->addWidget(btnCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // The field shows the code and name joined by ')', for example "001)张三"; btnYesClick takes the
    // text before the first ')', giving "001".
    edtCode->setText(ctx.params.CurUserCode + u')' + ctx.params.CurUserName);
    try {
        // On a database error the constructor still completes and the old question box stays
        // empty, for the user to type.
        cbbOldWenTi->setEditText(operators::storedQuestion(ctx.db(), ctx.params.CurUserCode));
    } catch (const DbError &) {
        // the old question is only a help: the box stays empty
    }
    connect(btnYes, &QPushButton::clicked, this, &TfrmModWenTi::btnYesClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtPassword->setFocus();
}

void TfrmModWenTi::btnYesClick()
{
    // section with index 0 keeps everything before the first ')'; with no ')' it returns the whole
    // text.
    const QString code = edtCode->text().section(u')', 0, 0);
    const Outcome o = operators::changeHint(m_ctx.db(), code, edtPassword->text(), cbbOldWenTi->currentText(),
                                            edtOldDaan->text(), cbbNewWenTi->currentText(), edtNewDaan->text());
    showOutcome(o, this);
    // Unlike the password dialog, a failure moves no focus; the user corrects the fields and
    // presses the button again.
    if (o)
        accept();
}

namespace {
const DialogRegistrar registerModWenTi(u"TfrmModWenTi"_s, [](ClientContext &ctx, QWidget *parent, int) {
    TfrmModWenTi dlg(ctx, parent);
    runModal(&dlg);
});
} // namespace

} // namespace mx
