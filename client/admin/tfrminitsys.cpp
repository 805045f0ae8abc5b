/*
 * Lists each table of initsys::rows() as a checkable row and deletes the data of the ticked ones
 * on request, writing 已清除 or 已失败 in each row's status column. The two radio buttons tick or untick
 * every row. Clearing first asks for confirmation and then requires at least one tick. For the
 * Access edition it then takes a safety copy of the account set and stops if that fails. clearRow
 * receives the row's position in the list, so the list must keep initsys::rows() order.
 */
#include "client/admin/tfrminitsys.h"

#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "core/admin/initsys.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

TfrmInitSys::TfrmInitSys(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmInitSys"_s);
    setWindowTitle(u"系统初始化\\清除所有系统数据"_s);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"lstView"_s);
    m_list->setRootIsDecorated(false);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHeaderLabels({u"数据表名"_s, u"表名描述"_s, u"状态"_s});
    m_list->setColumnWidth(0, 150);
    m_list->setColumnWidth(1, 200);
    m_list->setColumnWidth(2, 100);
    m_list->setStyleSheet(u"QTreeView::item { border: 1px solid #d0d0d0; }"_s); // grid lines
    // The rows stand in the list's order, so a row's index is its place in initsys::rows().
    for (const initsys::Row &row : initsys::rows()) {
        auto *item = new QTreeWidgetItem(m_list, {row.table, row.description, QString()});
        // Rows can be ticked but their text cannot be edited.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(0, Qt::Unchecked);
    }

    auto *all = new QRadioButton(u"全选"_s, this);
    all->setObjectName(u"RadioButton1"_s);
    auto *none = new QRadioButton(u"全不选"_s, this);
    none->setObjectName(u"RadioButton2"_s);
    auto *yes = new QPushButton(u"开始清除(&Y)"_s, this);
    yes->setObjectName(u"btnYes"_s);
    auto *close = new QPushButton(u"关闭(&C)"_s, this);
    close->setObjectName(u"btnClose"_s);
    connect(all, &QRadioButton::clicked, this, &TfrmInitSys::RadioButton1Click);
    connect(none, &QRadioButton::clicked, this, &TfrmInitSys::RadioButton2Click);
    connect(yes, &QPushButton::clicked, this, &TfrmInitSys::btnYesClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(500, 560);
}

// Sets column 0's check state on every top-level row.
void TfrmInitSys::checkAll(bool checked)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmInitSys::RadioButton1Click()
{
    checkAll(true);
}

void TfrmInitSys::RadioButton2Click()
{
    checkAll(false);
}

void TfrmInitSys::btnYesClick()
{
    if (!AskYesNo(u"是否真的要执行系统初始化\\清除所有系统数据操作，系统初始化后，数据将不能再恢复，继续吗？"_s, this))
        return;
    // The tick check runs after the confirmation, so an empty selection still asks the question
    // first.
    bool any = false;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        any = any || m_list->topLevelItem(i)->checkState(0) == Qt::Checked;
    if (!any) {
        ShowWarning(u"至少要选中列表中的一个项目。"_s, this);
        return;
    }
    // The wait cursor has to be restored on every way out; the failed-copy return restores it
    // before showing its error.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The stand-alone account set is copied first, so a wrong tick can be undone by a
    // restore; without the copy nothing is cleared.
    QString copy;
    // copy stays empty for any other edition, so no copy is taken and no closing message is shown.
    if (m_ctx.params.DBType == int(Edition::Access)) {
        const Outcome o = initsys::safetyCopy(m_ctx.db(), m_ctx.tdm.accountSetFile(),
                                              m_ctx.params.AppPath + u"Backup"_s, QDateTime::currentDateTime(), &copy);
        if (!o) {
            QApplication::restoreOverrideCursor();
            ShowError(u"清除前备份当前账套失败，没有清除任何数据。"_s + o.text, this);
            return;
        }
    }
    // Every status cell is blanked first, so rows left unticked show nothing after a run.
    // processEvents lets the list repaint each status between clears.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QApplication::processEvents();
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        item->setText(2, QString());
        if (item->checkState(0) == Qt::Checked)
            item->setText(2, initsys::clearRow(m_ctx.db(), i) ? u"已清除"_s : u"已失败"_s);
    }
    QApplication::restoreOverrideCursor();
    if (!copy.isEmpty())
        ShowInfo(u"清除前的账套数据已备份到："_s + QDir::toNativeSeparators(copy), this);
}

namespace {
// The dialog runs modally with exec and is destroyed when the lambda returns.
const DialogRegistrar registerInitSys(u"TfrmInitSys"_s, [](ClientContext &ctx, QWidget *parent, int) {
    TfrmInitSys dlg(ctx, parent);
    dlg.exec();
});
} // namespace

} // namespace mx
