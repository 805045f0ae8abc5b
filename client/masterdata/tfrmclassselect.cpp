/*
 * Runs a modal dialog that shows one class table as a tree and returns the chosen class as display
 * text. load stores the table name and fills the tree through LoadClassTree, ShowMe loads and then
 * runs the dialog modally, and chooseClass wraps both and returns GetClass. The two add buttons
 * insert a class through the shared class-tree operations and then reload the whole tree. The
 * select button, a double click and Enter all go through btnYesClick, which sets FClass and
 * accepts. Closing clears FClass, so the caller gets an empty result.
 */
#include "client/masterdata/tfrmclassselect.h"

#include "client/masterdata/classtreeops.h"
#include "client/masterdata/modal.h"
#include "client/shell/messages.h"
#include "core/data/helpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

TfrmClassSelect::TfrmClassSelect(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmClassSelect"_s);
    setWindowTitle(u"类别选择"_s);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(u"TreeView1"_s);
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->installEventFilter(this);
    btnRootAdd = new QPushButton(u"新增顶级分类"_s, this);
    btnRootAdd->setObjectName(u"btnRootAdd"_s);
    btnSubAdd = new QPushButton(u"新增下级分类"_s, this);
    btnSubAdd->setObjectName(u"btnSubAdd"_s);
    btnYes = new QPushButton(u"选入分类"_s, this);
    btnYes->setObjectName(u"btnYes"_s);
    btnNo = new QPushButton(u"关闭(&C)"_s, this);
    btnNo->setObjectName(u"btnNo"_s);
    // Auto-default is off, so Enter in the tree presses no button; the event filter turns Enter
    // into a choice instead.
    for (QPushButton *b : {btnRootAdd, btnSubAdd, btnYes, btnNo})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnRootAdd);
    buttons->addWidget(btnSubAdd);
    buttons->addStretch();
    buttons->addWidget(btnYes);
    buttons->addWidget(btnNo);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TreeView1);
    layout->addLayout(buttons);
    resize(420, 460);

    // Both add buttons use FTableName, which load sets. They reload the tree afterwards so the new
    // class appears.
    connect(btnRootAdd, &QPushButton::clicked, this, [this] {
        AddSiblingClass(m_ctx.db(), FTableName, TreeView1, this);
        LoadClassTree(m_ctx.db(), FTableName, TreeView1, this);
    });
    connect(btnSubAdd, &QPushButton::clicked, this, [this] {
        AddChildClass(m_ctx.db(), FTableName, TreeView1, this);
        LoadClassTree(m_ctx.db(), FTableName, TreeView1, this);
    });
    connect(btnYes, &QPushButton::clicked, this, &TfrmClassSelect::btnYesClick);
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { btnYesClick(); });
    connect(btnNo, &QPushButton::clicked, this, [this] {
        // A close must give an empty result to the caller, whatever was set before.
        FClass.clear();
        reject();
    });
    TreeView1->setFocus();
}

// Fills the tree without showing the dialog; ShowMe calls it before running modally.
void TfrmClassSelect::load(const QString &classTableName)
{
    FTableName = classTableName;
    LoadClassTree(m_ctx.db(), FTableName, TreeView1, this);
}

void TfrmClassSelect::ShowMe(const QString &classTableName)
{
    load(classTableName);
    TreeView1->setFocus();
    runModal(this);
}

void TfrmClassSelect::btnYesClick()
{
    const QTreeWidgetItem *item = TreeView1->currentItem();
    // An item with empty text counts as no selection.
    if (!item || item->text(0).isEmpty()) {
        ShowNotice(u"请选择。"_s, this);
        return;
    }
    // A root node is refused, so only classes below a top-level node can be chosen.
    if (isRootNode(item)) {
        ShowNotice(u"顶级分类不能选择。"_s, this);
        return;
    }
    // The result joins the class id and the item text through DisplayText, for example "7)办公用品"
    // for id 7.
    FClass = DisplayText(classIdOf(item), item->text(0));
    accept();
}

bool TfrmClassSelect::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the tree takes the class instead of moving on.
    if (watched == TreeView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnYesClick();
            // Returning true consumes the key, so the tree never handles Enter itself.
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

QString chooseClass(ClientContext &ctx, const QString &classTable, QWidget *parent)
{
    // The dialog lives on the stack; GetClass is read after runModal returns, whether it was
    // accepted or closed.
    TfrmClassSelect dlg(ctx, parent);
    dlg.ShowMe(classTable);
    return dlg.GetClass();
}

} // namespace mx
