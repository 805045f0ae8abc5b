/*
 * Login dialog. The operator is named by code, looked up when the code field loses focus, or by a
 * name picked from a combo that is refilled from the database each time it drops down; either way
 * the other field is set to match. m_settingName marks the changes the dialog makes itself, so
 * cbbNameChange reacts only to the user's choice. Login passes code, name and password with the
 * parameters to login::logIn, and CanLogin tells the caller whether it succeeded. On first show
 * the dialog centres itself, fills in a code and runs the lookup.
 */
#include "client/shell/tfrmlogin.h"

#include "client/shell/messages.h"
#include "client/shell/tfrmgetpassword.h"
#include "core/admin/login.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

void LoginNameCombo::showPopup()
{
    // The signal is emitted before the base class opens the list, so the connected slot refills it
    // and the popup shows the fresh names.
    emit aboutToDropDown();
    QComboBox::showPopup();
}

void LoginNameCombo::keyPressEvent(QKeyEvent *event)
{
    // Typed keys never reach the box: they open the list instead.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QComboBox::keyPressEvent(event);
        return;
    }
    event->accept();
    showPopup();
}

namespace {

// The band across the top of the dialog.
QPixmap banner(int width, int height)
{
    QPixmap pm(width, height);
    QPainter p(&pm);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor(30, 90, 160));
    g.setColorAt(1, QColor(90, 160, 220));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = QApplication::font();
    f.setPointSize(16);
    f.setBold(true);
    p.setFont(f);
    // The title's rectangle loses 14 px at the bottom, so the title sits above the centre line;
    // the subtitle's rectangle starts 30 px down, so it sits below.
    p.drawText(pm.rect().adjusted(20, 0, 0, -14), Qt::AlignLeft | Qt::AlignVCenter, u"Morvix仓库管理软件"_s);
    f.setPointSize(9);
    f.setBold(false);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(22, 30, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, u"仓库 · 进销存 · 库存管理"_s);
    return pm;
}

} // namespace

TfrmLogin::TfrmLogin(ClientContext &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_ctx(ctx)
{
    setObjectName(u"frmLogin"_s);
    setWindowTitle(u"系统登陆"_s);

    auto *image = new QLabel(this);
    image->setObjectName(u"Image1"_s);
    image->setPixmap(banner(420, 70));

    edtCode = new QLineEdit(this);
    edtCode->setObjectName(u"edtCode"_s);
    edtCode->setMaxLength(20);
    edtCode->setToolTip(u"请输入您的用户编码"_s);
    cbbName = new LoginNameCombo(this);
    cbbName->setObjectName(u"cbbName"_s);
    cbbName->setToolTip(u"请选择您的用户名称"_s);
    edtPassWord = new QLineEdit(this);
    edtPassWord->setObjectName(u"edtPassWord"_s);
    edtPassWord->setMaxLength(20);
    edtPassWord->setEchoMode(QLineEdit::Password);
    edtPassWord->setToolTip(u"请正确键入您的验证密码"_s);
    btnLogin = new QPushButton(u"登陆(&L)"_s, this);
    btnLogin->setObjectName(u"btnLogin"_s);
    btnExit = new QPushButton(u"退出(&E)"_s, this);
    btnExit->setObjectName(u"btnExit"_s);
    // Neither button is a default button, so Enter is handled only in eventFilter: in the code
    // field it moves on, and in the password field it clicks Login.
    for (QPushButton *b : {btnLogin, btnExit}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto *label2 = new QLabel(u"默认密码空"_s, this);
    label2->setObjectName(u"Label2"_s);
    // The hint holds only while the delivered administrator has no password.
    label2->setVisible(login::adminPasswordEmpty(m_ctx.db()));
    Label3 = new QLabel(u"<u>找回密码 </u>"_s, this);
    Label3->setObjectName(u"Label3"_s);
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->installEventFilter(this);

    auto *codeLabel = new QLabel(u"登陆用户(&O)"_s, this);
    codeLabel->setBuddy(edtCode);
    auto *nameLabel = new QLabel(u"用户名称"_s, this);
    nameLabel->setBuddy(cbbName);
    auto *pwdLabel = new QLabel(u"验证密码(&P)"_s, this);
    pwdLabel->setBuddy(edtPassWord);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(24, 16, 24, 4);
    grid->setVerticalSpacing(8);
    grid->setHorizontalSpacing(10);
    grid->addWidget(codeLabel, 0, 0);
    grid->addWidget(edtCode, 0, 1);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(cbbName, 1, 1);
    grid->addWidget(pwdLabel, 2, 0);
    grid->addWidget(edtPassWord, 2, 1);
    grid->addWidget(label2, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 4, 24, 12);
    buttons->addWidget(Label3);
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnExit);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(image);
    lay->addLayout(grid);
    lay->addLayout(buttons);
    // The width matches the 420-px banner and the height is what the layout asks for; the dialog
    // cannot be resized.
    setFixedSize(420, sizeHint().height());

    setTabOrder(edtCode, cbbName);
    setTabOrder(cbbName, edtPassWord);
    setTabOrder(edtPassWord, btnLogin);
    setTabOrder(btnLogin, btnExit);

    edtCode->installEventFilter(this);
    edtPassWord->installEventFilter(this);
    connect(cbbName, &LoginNameCombo::aboutToDropDown, this, &TfrmLogin::cbbNameDropDown);
    connect(cbbName, &QComboBox::currentTextChanged, this, &TfrmLogin::cbbNameChange);
    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
    connect(btnExit, &QPushButton::clicked, this, &TfrmLogin::btnExitClick);
    edtCode->setFocus();
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show centres the dialog and fills in a code; if the dialog is hidden and
    // shown again, it keeps what was typed.
    if (m_shown)
        return;
    m_shown = true;
    if (!parentWidget()) {
        if (const QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    FormShow();
}

void TfrmLogin::FormShow()
{
    // When IfLogin is 1 the last operator's code is offered; otherwise the name list is filled and
    // the code "admin" is offered. In both cases the lookup then fills the name, and the focus
    // goes straight to the password.
    if (m_ctx.params.IfLogin == 1) {
        edtCode->setText(m_ctx.params.LastLoginUser.trimmed());
    } else {
        cbbNameDropDown();
        edtCode->setText(u"admin"_s);
    }
    edtCodeExit();
    edtPassWord->setFocus();
}

void TfrmLogin::setName(const QString &name)
{
    // The guard keeps cbbNameChange from querying again for a name set here.
    m_settingName = true;
    int i = cbbName->findText(name);
    // A name missing from the list, as before the list has ever dropped down, is added so that it
    // can be shown.
    if (i < 0) {
        cbbName->addItem(name);
        i = cbbName->count() - 1;
    }
    cbbName->setCurrentIndex(i);
    m_settingName = false;
}

void TfrmLogin::edtCodeExit()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // A match replaces the typed code with the stored one and selects its name; no match
        // leaves both fields as they are.
        if (const auto op = login::findByCode(m_ctx.db(), edtCode->text())) {
            edtCode->setText(op->code);
            setName(op->name);
        }
    } catch (const DbError &e) {
        // The override cursor is restored before the message box, so the box does not appear under
        // a wait cursor.
        QApplication::restoreOverrideCursor();
        ShowError(e.message(), this);
        return;
    }
    QApplication::restoreOverrideCursor();
}

void TfrmLogin::cbbNameDropDown()
{
    QStringList names;
    try {
        names = login::operatorNames(m_ctx.db());
    } catch (const DbError &e) {
        ShowError(e.message(), this);
        return;
    }
    const QString current = cbbName->currentText();
    m_settingName = true;
    cbbName->clear();
    for (const QString &n : names) {
        cbbName->addItem(n);
        // Lets the combo repaint while a long list is added, without taking clicks or keys in the
        // meantime.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Filling the list chooses nothing; the name shown before stays.
    cbbName->setCurrentIndex(current.isEmpty() ? -1 : cbbName->findText(current));
    m_settingName = false;
}

void TfrmLogin::cbbNameChange(const QString &text)
{
    // Skipped while m_settingName is set, because those changes already come from a lookup; also
    // skipped for blank text, as while the list is being cleared.
    if (m_settingName || text.trimmed().isEmpty())
        return;
    try {
        if (const auto op = login::findByName(m_ctx.db(), text)) {
            edtCode->setText(op->code);
            setName(op->name);
            edtPassWord->setFocus();
        }
    } catch (const DbError &e) {
        ShowError(e.message(), this);
    }
}

void TfrmLogin::btnLoginClick()
{
    Outcome o;
    try {
        o = login::logIn(m_ctx.db(), m_ctx.params, edtCode->text(), cbbName->currentText(), edtPassWord->text());
    } catch (const DbError &e) {
        ShowError(e.message(), this);
        return;
    }
    // Database errors are shown as errors. A refused login is shown as a warning, and the focus
    // goes to the field it names; for a wrong password the text is selected as well.
    if (!o) {
        ShowWarning(o.text, this, u"提示"_s);
        if (o.field == u"edtCode"_s) {
            edtCode->setFocus();
        } else if (o.field == u"edtPassWord"_s) {
            edtPassWord->selectAll();
            edtPassWord->setFocus();
        }
        return;
    }
    // m_canLogin is set before accept, so a caller reading CanLogin after exec returns sees the
    // result.
    m_canLogin = true;
    accept();
}

void TfrmLogin::btnExitClick()
{
    m_canLogin = false;
    reject();
}

void TfrmLogin::Label3Click()
{
    TfrmGetPassWord dlg(m_ctx, this);
    dlg.exec();
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    // The underlined label acts as a link: a mouse release on it opens password recovery, and the
    // event goes no further.
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) {
        Label3Click();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Moving the focus away from the code raises its FocusOut, so the name lookup below still
        // runs before the password is typed.
        if (enter && watched == edtCode) {
            edtPassWord->setFocus();
            return true;
        }
        if (enter && watched == edtPassWord) {
            btnLogin->click();
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut && watched == edtCode)
        edtCodeExit();
    return QDialog::eventFilter(watched, event);
}

} // namespace mx
