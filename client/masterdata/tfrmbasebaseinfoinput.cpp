/*
 * Builds the shared frame of a record edit dialog: the code input, a grid layout that subclasses
 * fill with their own inputs, and add, save and close buttons. FOpt holds the mode; AddRecord sets
 * it to 0, EditRecord to 1 and ViewRecord to 2, and the add button sets it back to 0. btnSaveClick
 * runs the subclass's CheckInput and then, by mode, InsertRecord or UpdateRecord. After an insert
 * the dialog clears itself for the next record; after an update it closes with accept.
 */
#include "client/masterdata/tfrmbasebaseinfoinput.h"

#include "client/masterdata/inputs.h"
#include "client/shell/messages.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

TfrmBaseBaseInfoInput::TfrmBaseBaseInfoInput(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    // a fixed border with the system menu only
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    lblCode = new QLabel(u"编码"_s, this);
    lblCode->setObjectName(u"lblCode"_s);
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(u"edtCode"_s);
    lblCode->setBuddy(edtCode);

    btnAdd = new QPushButton(u"新增(&A)"_s, this);
    btnAdd->setObjectName(u"btnAdd"_s);
    btnSave = new QPushButton(u"保存(&S)"_s, this);
    btnSave->setObjectName(u"btnSave"_s);
    btnClose = new QPushButton(u"关闭(&C)"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    // With autoDefault off, Enter pressed in an input does not press one of these buttons.
    for (QPushButton *b : {btnAdd, btnSave, btnClose})
        b->setAutoDefault(false);
    btnAdd->setEnabled(false);

    m_inputs = new QGridLayout;
    m_inputs->setHorizontalSpacing(8);
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_inputs);
    layout->addStretch();
    layout->addWidget(bevel);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized, matching the fixed border set
    // above.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order runs save, add, close, unlike the left-to-right layout order of add, save, close.
    setTabOrder(btnSave, btnAdd);
    setTabOrder(btnAdd, btnClose);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmBaseBaseInfoInput::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBaseBaseInfoInput::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    edtCode->setFocus();
}

void TfrmBaseBaseInfoInput::AddRecord()
{
    FOpt = 0;
    setWindowTitle(u"新增记录"_s);
    ClearInputs(this);
}

void TfrmBaseBaseInfoInput::EditRecord(const QVariant &)
{
    FOpt = 1;
    // While modifying, the code cannot be edited and the add button cannot be used.
    edtCode->setEnabled(false);
    btnAdd->setEnabled(false);
    setWindowTitle(u"修改记录"_s);
}

void TfrmBaseBaseInfoInput::ViewRecord(const QVariant &)
{
    LockInputs(this);
    // Mode 2 makes a save fall into the default branch below, which reports an error instead of
    // storing anything.
    FOpt = 2;
    setWindowTitle(u"查看记录"_s);
}

void TfrmBaseBaseInfoInput::btnAddClick()
{
    FOpt = 0;
    setWindowTitle(u"新增记录"_s);
    ClearInputs(this);
    // Focus moves to the code only when it can take it, for example not after EditRecord has
    // disabled it.
    if (edtCode->isVisible() && edtCode->isEnabled())
        edtCode->setFocus();
    btnSave->setEnabled(true);
    btnAdd->setEnabled(false);
}

void TfrmBaseBaseInfoInput::btnSaveClick()
{
    // A failed check stops before any store is attempted.
    if (!CheckInput())
        return;
    switch (FOpt) {
    case 0:
        // A false return from InsertRecord shows nothing and keeps the inputs as typed; a thrown
        // std::exception shows its what() text.
        try {
            if (InsertRecord()) {
                ShowInfo(u"保存成功，可继续录入下笔记录。"_s, this);
                // Resets the dialog to mode 0 with the inputs cleared and add disabled, ready for
                // the next record.
                btnAddClick();
            }
        } catch (const std::exception &e) {
            ShowError(u"保存失败，错误信息："_s + QString::fromUtf8(e.what()), this);
        }
        break;
    case 1:
        try {
            if (UpdateRecord()) {
                ShowInfo(u"保存成功，即将关闭该窗口。"_s, this);
                // Closes the dialog with an accepted result only after the update returned true.
                accept();
            }
        } catch (const std::exception &e) {
            ShowError(u"修改失败，错误信息："_s + QString::fromUtf8(e.what()), this);
        }
        break;
    default:
        ShowError(u"保存失败，不是新增或修改状态。"_s, this);
        break;
    }
}

} // namespace mx
