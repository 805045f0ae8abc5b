/*
 * Builds and runs the operator dialog for adding or editing an operator. AddUser or EditUser sets
 * the mode and clears the fields. Edit mode then fills them from the stored row, and either call
 * runs the dialog modally. Keys typed in the code and password fields pass through eventFilter,
 * which swallows characters outside the allowed set. btnSaveClick gathers every field into one
 * OperatorInput and picks addOperator or editOperator by the mode set earlier. On failure, focus
 * moves to the widget whose object name equals the Outcome's field, so the object names set here
 * are what that lookup finds.
 */
#include "client/admin/tfrmedituser.h"

#include "client/masterdata/modal.h"
#include "client/shell/messages.h"
#include "core/admin/operatorrights.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// Longest note kept, in characters; the textChanged handler cuts anything longer back to this,
// whether typed or pasted.
constexpr int NoteWidth = 255;

// Only the ASCII ranges pass; QChar::isLetterOrNumber would also let Chinese and other Unicode
// letters through.
bool asciiLetterOrDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Backspace, Tab and Enter always pass; other typed characters are checked.
bool controlKey(QChar c)
{
    return c == u'\b' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

// Every widget is created with this dialog as parent, so Qt deletes it with the dialog.
TfrmEditUser::TfrmEditUser(ClientContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(u"frmEditUser"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The lambda caps each line edit's length: 10 for the code, 20 for the name and both
    // passwords, 50 for the answer.
    const auto edit = [this](const QString &name, int width) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(width);
        e->setMinimumWidth(220);
        return e;
    };
    edtCode = edit(u"edtCode"_s, 10);
    edtName = edit(u"edtName"_s, 20);
    edtPwd1 = edit(u"edtPwd1"_s, 20);
    edtPwd2 = edit(u"edtPwd2"_s, 20);
    edtTi = edit(u"edtTi"_s, 50);
    for (QLineEdit *e : {edtPwd1, edtPwd2})
        e->setEchoMode(QLineEdit::Password);
    cbbState = new QComboBox(this);
    cbbState->setObjectName(u"cbbState"_s);
    cbbState->addItems({operators::StateInUse, operators::StateStopped});
    cbbState->setEditable(false); // picked, never typed
    cbbWen = new QComboBox(this);
    cbbWen->setObjectName(u"cbbWen"_s);
    cbbWen->setEditable(true); // the ten questions or free text
    cbbWen->addItems(operators::hintQuestions());
    mmNote = new QPlainTextEdit(this);
    mmNote->setObjectName(u"mmNote"_s);
    mmNote->setFixedHeight(60);
    // setPlainText on the cut text fires textChanged once more; that second call finds 255
    // characters or fewer and does nothing, so the handler does not loop.
    connect(mmNote, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = mmNote->toPlainText();
        if (t.size() > NoteWidth)
            mmNote->setPlainText(t.left(NoteWidth));
    });
    btnSave = new QPushButton(u"保存(&S)"_s, this);
    btnSave->setObjectName(u"btnSave"_s);
    btnExit = new QPushButton(u"退出(&E)"_s, this);
    btnExit->setObjectName(u"btnExit"_s);
    // With autoDefault off, Enter pressed in a field does not click Save or Exit.
    for (QPushButton *b : {btnSave, btnExit})
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(u"用户编码 "_s, edtCode);
    form->addRow(u"用户名称 "_s, edtName);
    form->addRow(u"登陆密码 "_s, edtPwd1);
    form->addRow(u"验证密码 "_s, edtPwd2);
    form->addRow(u"使用状态 "_s, cbbState);
    form->addRow(u"用户描述 "_s, mmNote);
    form->addRow(u"提示问题 "_s, cbbWen);
    form->addRow(u"问题答案"_s, edtTi);
    auto *note = new QLabel(u"提示：提示问题、问题答案用于找回密码"_s, this);
    note->setObjectName(u"lblNote"_s);
    form->addRow(note);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    // The dialog's size follows the layout's size hint and cannot be dragged larger or smaller.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // Only the code and the two password fields are filtered; name, note and answer accept any
    // text.
    for (QLineEdit *e : {edtCode, edtPwd1, edtPwd2})
        e->installEventFilter(this);
    connect(btnSave, &QPushButton::clicked, this, &TfrmEditUser::btnSaveClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

// Returning true swallows the key, so the refused character never reaches the field. Returning
// false lets the edit handle it as usual.
bool TfrmEditUser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const QString text = static_cast<QKeyEvent *>(event)->text();
    if (text.isEmpty())
        return false; // arrows, Delete, modifiers
    // The code field takes only ASCII letters and digits, and the password fields also take ! . _
    // ~. For example, typing "_" in a password passes. The same key in the code field shows
    // 非法的用户编号 and is dropped. If one key event carries several characters, one bad character
    // refuses them all.
    const bool codeField = watched == edtCode;
    for (QChar c : text) {
        const bool ok = controlKey(c) || asciiLetterOrDigit(c)
                        || (!codeField && (c == u'!' || c == u'.' || c == u'_' || c == u'~'));
        if (!ok) {
            ShowWarning(codeField ? u"非法的用户编号。"_s : u"非法的密码字符。"_s, this);
            return true;
        }
    }
    return false;
}

// Both modes start from empty fields, so nothing from an earlier run of the same dialog object
// stays behind; clearEditText empties the text of the editable question box.
void TfrmEditUser::clearFields()
{
    for (QLineEdit *e : {edtCode, edtName, edtPwd1, edtPwd2, edtTi})
        e->clear();
    mmNote->clear();
    cbbWen->setCurrentIndex(-1);
    cbbWen->clearEditText();
}

// Index 0 of cbbState is StateInUse, the first item added in the constructor. The call returns
// true only when btnSaveClick accepted the dialog.
bool TfrmEditUser::AddUser()
{
    m_mode = operators::EditMode::Add;
    clearFields();
    cbbState->setCurrentIndex(0);
    setWindowTitle(u"新增用户"_s);
    edtCode->setFocus();
    return runModal(this) == QDialog::Accepted;
}

// Password, question and answer stay empty, because only code, name, note and state are loaded
// from the row. A lookup error or a missing operator returns false without showing the dialog.
bool TfrmEditUser::EditUser(const QString &AUserCode)
{
    m_mode = operators::EditMode::Edit;
    clearFields();
    setWindowTitle(u"修改用户"_s);
    edtCode->setReadOnly(true);
    // The read-only code field takes the button colour as its background, so it looks locked.
    QPalette pal = edtCode->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    edtCode->setPalette(pal);
    std::optional<operators::OperatorRow> row;
    try {
        row = operators::findOperator(m_ctx.db(), AUserCode);
    } catch (const DbError &e) {
        ShowError(e.message(), this);
        return false;
    }
    if (!row) {
        ShowWarning(u"没有此用户信息。"_s, this);
        return false;
    }
    edtCode->setText(row->code);
    edtName->setText(row->name);
    mmNote->setPlainText(row->note);
    // A useState of 1 selects index 0 (in use); any other value shows the second item, stopped.
    cbbState->setCurrentIndex(row->useState == 1 ? 0 : 1);
    edtName->setFocus();
    return runModal(this) == QDialog::Accepted;
}

void TfrmEditUser::btnSaveClick()
{
    operators::OperatorInput in{edtCode->text(),         edtName->text(),       edtPwd1->text(),       edtPwd2->text(),
                                cbbState->currentText(), mmNote->toPlainText(), cbbWen->currentText(), edtTi->text()};
    // Edit mode also passes the logged-in operator's code from the session parameters.
    const Outcome o = m_mode == operators::EditMode::Add
                          ? operators::addOperator(m_ctx.db(), in)
                          : operators::editOperator(m_ctx.db(), m_ctx.params.CurUserCode, in);
    // Default rights are granted only after a successful add. If the grant fails, its error is
    // shown but o stays successful, so the dialog still closes as saved.
    if (o && m_mode == operators::EditMode::Add) {
        // A new operator may change his own password and hint question from the start.
        try {
            operators::grantDefaultRights(m_ctx.db(), edtCode->text());
        } catch (const DbError &e) {
            ShowError(e.message(), this);
        }
    }
    showOutcome(o, this);
    if (o) {
        accept();
        return;
    }
    // On failure the dialog stays open. If no child's object name equals o.field, focus does not
    // move.
    if (auto *w = findChild<QWidget *>(o.field))
        w->setFocus();
}

} // namespace mx
