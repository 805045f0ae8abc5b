/*
 * A modal list of the names of one pick-list kind, chosen by the number passed to load or ShowME.
 * The kind supplies the caption and the add and rename prompts, and PickListService reads and
 * changes the names in the database. Each change shows its outcome and then re-reads the whole
 * list, keeping the row of the changed name current. A double click stores the row's trimmed name
 * in FClassName and accepts, while closing clears FClassName and rejects, so a caller sees an
 * empty name unless a row was chosen.
 */
#include "client/masterdata/tfrmgroup.h"

#include "client/masterdata/modal.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "core/masterdata/picklists.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace mx::masterdata;

namespace mx {

TfrmGroup::TfrmGroup(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmGroup"_s);
    DBGrid = new QTableWidget(0, 1, this);
    DBGrid->setObjectName(u"DBGrid"_s);
    DBGrid->setHorizontalHeaderLabels({u"名称"_s});
    DBGrid->setColumnWidth(0, 225);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->verticalHeader()->setDefaultSectionSize(22);
    btnAdd = new QPushButton(u"新增(&A)"_s, this);
    btnAdd->setObjectName(u"btnAdd"_s);
    btnMod = new QPushButton(u"修改(&M)"_s, this);
    btnMod->setObjectName(u"btnMod"_s);
    btnDel = new QPushButton(u"删除(&D)"_s, this);
    btnDel->setObjectName(u"btnDel"_s);
    btnClose = new QPushButton(u"关闭(&C)"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnAdd, btnMod, btnDel, btnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(DBGrid);
    layout->addLayout(buttons);
    setFixedSize(380, 320);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmGroup::btnAddClick);
    connect(btnMod, &QPushButton::clicked, this, &TfrmGroup::btnModClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmGroup::btnDelClick);
    connect(btnClose, &QPushButton::clicked, this, [this] {
        FClassName.clear();
        reject();
    });
    connect(DBGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { chooseRow(row); });
}

// An unknown kind leaves FTableType, the caption and the list unchanged and returns false, so
// ShowME then shows nothing.
bool TfrmGroup::load(int tableType)
{
    const PickListKind *kind = pickListKind(tableType);
    if (!kind)
        return false;
    FTableType = tableType;
    setWindowTitle(kind->caption);
    refresh();
    return true;
}

void TfrmGroup::ShowME(int tableType)
{
    if (load(tableType))
        runModal(this);
}

void TfrmGroup::refresh(const QString &current)
{
    const PickListKind *kind = pickListKind(FTableType);
    if (!kind)
        return;
    QStringList names;
    // A read failure shows its error box and then empties the grid, because names stays empty.
    try {
        names = PickListService(m_ctx.db(), *kind).names();
    } catch (const DbError &e) {
        ShowError(e.message(), this);
    }
    DBGrid->setRowCount(int(names.size()));
    // The current row is the one whose name equals current, else the first row: with names {红, 蓝,
    // 绿} and current 蓝 it is row 1, and with an empty current it is row 0.
    int currentRow = names.isEmpty() ? -1 : 0;
    for (int i = 0; i < names.size(); ++i) {
        DBGrid->setItem(i, 0, new QTableWidgetItem(names[i]));
        if (!current.isEmpty() && names[i] == current)
            currentRow = i;
    }
    if (currentRow >= 0)
        DBGrid->setCurrentCell(currentRow, 0);
}

void TfrmGroup::btnAddClick()
{
    const PickListKind *kind = pickListKind(FTableType);
    if (!kind)
        return;
    const QString name = InputBox(u"新增记录"_s, kind->addPrompt, {}, this);
    // A name that is empty after trimming stores nothing. The untrimmed text goes to add, and the
    // trimmed text is what the refresh looks for.
    if (name.trimmed().isEmpty())
        return;
    const Outcome o = PickListService(m_ctx.db(), *kind).add(name);
    showOutcome(o, this);
    // The refresh runs even when add failed; if the name is not in the list, the first row becomes
    // current.
    refresh(name.trimmed());
}

void TfrmGroup::btnModClick()
{
    const PickListKind *kind = pickListKind(FTableType);
    const int row = DBGrid->currentRow();
    if (!kind || row < 0)
        return;
    // The text shown in the row is the key that rename replaces, and it also prefills the input
    // box.
    const QString old = DBGrid->item(row, 0)->text();
    const QString name = InputBox(u"修改记录"_s, kind->modPrompt, old, this);
    if (name.trimmed().isEmpty())
        return;
    const Outcome o = PickListService(m_ctx.db(), *kind).rename(old, name);
    showOutcome(o, this);
    refresh(name.trimmed());
}

void TfrmGroup::btnDelClick()
{
    const PickListKind *kind = pickListKind(FTableType);
    const int row = DBGrid->currentRow();
    if (!kind || row < 0)
        return;
    if (!AskYesNo(u"确定要删除吗？"_s, this))
        return;
    // No name is passed to the refresh, so after a delete the first row becomes current.
    showOutcome(PickListService(m_ctx.db(), *kind).remove(DBGrid->item(row, 0)->text()), this);
    refresh();
}

void TfrmGroup::chooseRow(int row)
{
    // A double click on a blank row or outside the rows chooses nothing and leaves the dialog
    // open.
    if (row < 0 || row >= DBGrid->rowCount())
        return;
    const QString name = DBGrid->item(row, 0)->text().trimmed();
    if (name.isEmpty())
        return;
    FClassName = name;
    accept();
}

namespace {
// The dialog lives only for this call, and the runner returns nothing, so FClassName does not
// reach the caller through this path.
const DialogRegistrar registerGroup(u"TfrmGroup"_s, [](ClientContext &ctx, QWidget *parent, int arg) {
    TfrmGroup dlg(ctx, parent);
    dlg.ShowME(arg);
});
} // namespace

} // namespace mx
