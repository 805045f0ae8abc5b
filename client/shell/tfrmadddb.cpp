#include "client/shell/tfrmadddb.h"

#include "client/shell/messages.h"
#include "core/data/accountsetlist.h"
#include "core/data/helpers.h"

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#if __has_include("core/data/accountsets.h")
#include "core/data/accountsets.h"
#define MX_HAVE_CREATE_ACCOUNT_SET 1
#endif

using namespace Qt::StringLiterals;

namespace mx {

TfrmAddDB::TfrmAddDB(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmAddDB"_s);
    setWindowTitle(u"新建账套"_s);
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
    for (QPushButton *b : {btnYes, btnClose})
        b->setAutoDefault(false);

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
    const QString name = edtName->text().trimmed();
    const auto refuse = [this](const QString &text, bool select) {
        ShowWarning(text, this);
        edtName->setFocus();
        if (select)
            edtName->selectAll();
    };
    if (name.isEmpty()) {
        refuse(u"请输入账套名称！"_s, false);
        return;
    }
    if (name.toUpper() == u"MXSALE.MDB"_s) {
        refuse(u"系统演示账套，不能建立，请重新输入。"_s, true);
        return;
    }
    if (!isSafeFileName(name)) {
        refuse(unsafeAccountSetNameText(), true);
        return;
    }
    QString password = edtPWD->text().trimmed();
    if (password.isEmpty())
        password = AccountSetList::defaultPassword(m_ctx.params.AppPath);
    if (QFile::exists(m_ctx.params.dataDir() + name + u".MDB"_s)) {
        refuse(u"该账套文件已存在，请重新输入。"_s, true);
        return;
    }
#ifdef MX_HAVE_CREATE_ACCOUNT_SET
    const Outcome o = accountsets::createAccountSet(m_ctx.params.AppPath, name, password,
                                                    mmNote->toPlainText().trimmed());
#else
    const Outcome o = Outcome::error(u"建立账套失败。"_s);
#endif
    showOutcome(o, this);
    if (o)
        m_created = name;
    accept();
}

} // namespace mx
