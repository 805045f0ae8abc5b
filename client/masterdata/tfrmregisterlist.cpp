/*
 * One list window serves every register and is configured from its RegisterDef: columns, visible
 * buttons, search fields, texts and the statements of its RegisterService. Registers with a class
 * tree list the records under the chosen node, and the others list all records. Add, edit and view
 * run the register's edit dialog, then re-list under the filter kept in m_filter and move to the
 * last stored key. Delete checks references first and removes only the grid row. For goods, the
 * print button opens the import dialog, and two extra buttons print labels or generate bar codes
 * for the selected rows.
 */
#include "client/masterdata/tfrmregisterlist.h"

#include "client/base/actionicons.h"
#include "client/masterdata/classtreeops.h"
#include "client/masterdata/gridcolumns.h"
#include "client/masterdata/inputs.h"
#include "client/masterdata/modal.h"
#include "client/masterdata/tfrmeditregister.h"
#include "client/reports/tfrmprintlabel.h"
#include "client/base/actiongate.h"
#include "core/masterdata/barcodes.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "client/widgets/datagrid.h"

#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace mx::masterdata;

namespace mx {

TfrmRegisterList::TfrmRegisterList(ClientContext &ctx, const RegisterDef &def, QWidget *parent)
    : TfrmBaseBaseInfoManager(ctx, def.hasClassTree() ? Side::Left : Side::NotLeft, parent), m_def(def),
      m_svc(ctx.db(), def)
{
    // The object name is the window class without its first character.
    setObjectName(def.windowClass.mid(1));
    setWindowTitle(def.caption);
    setModuleName(def.rightsModule);
    grid()->setColumns(gridColumns(def.columns));
    button(u"btnRefresh"_s)->setVisible(def.refreshVisible);
    button(u"btnMod"_s)->setVisible(def.canModify);
    if (def.id == RegisterId::Goods) {
        // The goods list's print button imports goods from a spreadsheet.
        QToolButton *import = button(u"btnPrint"_s);
        import->setText(u"导入"_s);
        import->setIcon(actionIcon(ActionIcon::Import));
        import->setVisible(true);
        import->setEnabled(true);
        // Labels and bar codes for several goods at once: the list selects more than one row.
        grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
        addButton(u"btnLabel"_s, u"打印标签"_s, u"为选中的商品打印条码标签"_s, actionIcon(ActionIcon::Print),
                  [this] { PrintLabels(); });
        addButton(u"btnBarcode"_s, u"生成条码"_s, u"为选中的没有条码的商品生成店内条码"_s,
                  actionIcon(ActionIcon::Barcode), [this] { GenerateBarcodes(); });
        addMenuSeparator();
        addMenuItem(u"N13"_s, u"打印标签"_s, u"btnLabel"_s);
        addMenuItem(u"N14"_s, u"生成条码"_s, u"btnBarcode"_s);
    }
    if (cbbField) {
        FillComboBoxField();
        cbbField->setCurrentIndex(-1); // no search field until the user picks one
    }
}

void TfrmRegisterList::FormShow()
{
    // the data first; the base then applies the rights and restores the saved layout
    if (tvClass)
        reloadClasses(); // selecting the root lists every record
    else
        RefreshRecord({});
    TfrmBaseManager::FormShow();
}

void TfrmRegisterList::reloadClasses()
{
    LoadClassTree(context().db(), m_def.classTable, tvClass, this);
}

// With no current node, or with the root current, all records are listed. Any other node filters
// by the class IDs collected from it.
void TfrmRegisterList::classChosen()
{
    const QTreeWidgetItem *item = tvClass->currentItem();
    if (!item || isRootNode(item))
        RefreshRecord({});
    else
        RefreshRecord(classFilter(CollectClassIDs(item)));
}

void TfrmRegisterList::FillComboBoxField()
{
    for (const SearchField &f : m_def.searchFields)
        addFieldObj({f.field, f.caption});
}

void TfrmRegisterList::SearchRecord(const QString &field, const QString &key, bool exact)
{
    Filter f;
    // The filter is built for the database's SQL dialect. A refused search shows its outcome and
    // keeps the current list and filter.
    const Outcome o = searchFilter(context().db().dialect(), m_def, field, key, exact, &f);
    if (!o) {
        showOutcome(o, this);
        return;
    }
    RefreshRecord(f);
}

void TfrmRegisterList::RefreshRecord(const Filter &AWhere)
{
    // each refresh replaces the previous filter
    m_filter = AWhere;
    // A database error while opening the grid shows a box, but m_filter still holds the new
    // filter, so a later showStored runs it again.
    try {
        runBusy([&](const GridLoadProgress &progress) {
            grid()->open(context().db(), m_svc.listStatement(AWhere), AWhere.params, progress);
        });
    } catch (const DbError &e) {
        ShowError(e.message(), this);
    }
}

void TfrmRegisterList::PrintRecord()
{
    if (m_def.id != RegisterId::Goods)
        return;
    // the goods import dialog, when the program has it
    if (const DialogRunner *import = findDialog(u"TfrmExcelToSp"_s)) {
        (*import)(context(), this, 0);
        // The goods list is reloaded without a filter after the import dialog closes, whatever the
        // import did.
        RefreshRecord({});
    }
}

void TfrmRegisterList::applyRights()
{
    // The base's rights must be applied first, because the check below reads whether btnMod was
    // refused.
    TfrmBaseBaseInfoManager::applyRights();
    // Giving goods a bar code changes them: only for an operator who may modify goods.
    if (QToolButton *codes = button(u"btnBarcode"_s); codes && ActionGate::refused(button(u"btnMod"_s)))
        ActionGate::refuse(codes);
}

QStringList TfrmRegisterList::selectedKeys() const
{
    QStringList keys;
    // A closed or empty grid gives no keys, which the callers treat as nothing selected.
    if (!grid()->isOpen() || grid()->isEmpty())
        return keys;
    for (const int row : grid()->selectedRows())
        keys << grid()->value(row, m_def.keyField).toString().trimmed();
    return keys;
}

void TfrmRegisterList::PrintLabels()
{
    const QStringList codes = selectedKeys();
    if (codes.isEmpty()) {
        ShowWarning(m_def.emptyText, this);
        return;
    }
    TfrmPrintLabel dlg(context(), codes, this);
    runModal(&dlg);
}

void TfrmRegisterList::GenerateBarcodes()
{
    const QStringList codes = selectedKeys();
    if (codes.isEmpty()) {
        ShowWarning(m_def.emptyText, this);
        return;
    }
    // The question counts every selected row, including goods that already have a code.
    if (!AskYesNo(u"为选中的 %1 个商品中没有条码的商品生成店内条码（20 开头的 EAN-13 条码）吗？"_s.arg(codes.size()),
                  this))
        return;
    QList<GeneratedBarcode> made;
    // The spCode of each entry in made is used as a key to find the row again after the re-list.
    const Outcome o = generateBarcodes(context().db(), codes, &made);
    showOutcome(o, this);
    if (!made.isEmpty()) {
        QVariantList keys;
        for (const auto &m : made)
            keys << m.spCode;
        showStored(keys);
    }
}

bool TfrmRegisterList::warnIfEmpty(const QString &text)
{
    // This returns true, after the warning, whenever there is no current row to act on.
    if (grid()->isOpen() && !grid()->isEmpty() && grid()->currentRow() >= 0)
        return false;
    ShowWarning(text, this);
    return true;
}

QVariant TfrmRegisterList::currentKey() const
{
    // A counter key stays as read. Other keys become trimmed text, the same form that selectedKeys
    // and showStored compare.
    const QVariant v = grid()->currentValue(m_def.keyField);
    if (m_def.keyIsCounter)
        return v;
    return v.toString().trimmed();
}

// The edit dialog is created for each call and destroyed on leaving. Its stored keys are read
// while it still exists. A std::exception from creating or running it shows "打开窗体失败" with its
// message and skips the refresh. An empty key list leaves the list as it is.
template <typename F> void TfrmRegisterList::runDialog(F &&action)
{
    QVariantList stored;
    try {
        std::unique_ptr<TfrmEditRegister> dlg(createEditDialog(context(), m_def.id, this));
        action(dlg.get());
        stored = dlg->storedKeys();
    } catch (const std::exception &e) {
        ShowError(u"打开窗体失败。"_s + QString::fromUtf8(e.what()), this);
        return;
    }
    if (!stored.isEmpty())
        showStored(stored);
}

void TfrmRegisterList::AddRecord()
{
    runDialog([](TfrmEditRegister *d) { d->AddRecord(); });
}

void TfrmRegisterList::EditRecord()
{
    if (warnIfEmpty(m_def.emptyTextModify.isEmpty() ? m_def.emptyText : m_def.emptyTextModify))
        return;
    const QVariant key = currentKey();
    // A null or blank key ends without a message.
    if (key.toString().isEmpty())
        return;
    runDialog([&](TfrmEditRegister *d) { d->EditRecord(key); });
}

void TfrmRegisterList::ViewRecord()
{
    if (warnIfEmpty(m_def.emptyText))
        return;
    const QVariant key = currentKey();
    if (key.toString().isEmpty())
        return;
    runDialog([&](TfrmEditRegister *d) { d->ViewRecord(key); });
}

void TfrmRegisterList::DelRecord()
{
    if (warnIfEmpty(m_def.emptyText))
        return;
    const QVariant key = currentKey();
    // The row is taken before the checks and the question, so the row removed is the one that was
    // current. The list is not read again.
    const int row = grid()->currentRow();
    // A failed reference check shows its reason and deletes nothing.
    if (const Outcome refs = m_svc.checkReferences(key); !refs) {
        showOutcome(refs, this);
        return;
    }
    if (!AskYesNo(m_def.deleteQuestion, this))
        return;
    const Outcome o = m_svc.remove(key);
    showOutcome(o, this);
    if (o.ok)
        grid()->removeRow(row);
}

void TfrmRegisterList::showStored(const QVariantList &keys)
{
    // keys must not be empty, because last() is read; both callers check this. The first row whose
    // trimmed key equals the last stored key becomes current. If no row matches, the current row
    // stays where the re-list left it.
    RefreshRecord(m_filter);
    const QString last = keys.last().toString();
    for (int r = 0; r < grid()->rowCount(); ++r) {
        if (grid()->value(r, m_def.keyField).toString().trimmed() == last) {
            grid()->setCurrentRow(r);
            break;
        }
    }
}

namespace {

// Each register's list window is a module page under its window class name.
const bool registered = [] {
    for (const RegisterDef &def : registers()) {
        // Each page factory captures the address of its definition, and the window keeps that
        // definition by reference.
        const RegisterDef *d = &def;
        registerPage(def.windowClass, [d](ClientContext &ctx) -> QWidget * { return new TfrmRegisterList(ctx, *d); });
    }
    return true;
}();

} // namespace

} // namespace mx
