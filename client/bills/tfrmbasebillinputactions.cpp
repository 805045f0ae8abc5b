// What the user does in a bill entry window: the buttons and pickers, goods by picker and
// by scanner, the grid's menu, and the keyboard paths through header and grid.
#include "client/base/actiongate.h"
#include "client/bills/billgrid.h"
#include "client/bills/billlinemodel.h"
#include "client/bills/billpickers.h"
#include "client/bills/stockwarning.h"
#include "client/bills/typedchoice.h"
#include "client/masterdata/tfrmeditregister.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/shell/messages.h"
#include "core/data/helpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

bool isEnterKey(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(event);
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
           && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

// ---- buttons ---------------------------------------------------------------------------

namespace {
const QString DiscardQuestion = u"单据尚未保存，是否放弃本次修改？"_s;
} // namespace

bool TfrmBaseBillInput::mayDiscard()
{
    return !hasUnsavedChanges() || AskNoYes(DiscardQuestion, this);
}

void TfrmBaseBillInput::reject()
{
    if (!mayDiscard())
        return;
    TfrmBase::reject();
}

void TfrmBaseBillInput::btnAddClick()
{
    if (!mayDiscard())
        return;
    Fifsave = false;
    FOpt = otAdd;
    setWindowTitle(m_type.newCaption);
    NewBill();
    btnAdd->setEnabled(false);
    ActionGate::setEnabled(btnSave, true);
    ActionGate::setEnabled(btnSh, true);
    setModeControls();
}

void TfrmBaseBillInput::btnSaveClick()
{
    if (!CheckInput())
        return;
    if (FOpt != otView && !confirmStockShortfalls(m_ctx, m_type, draft(), StockStep::Save, this))
        return;
    bool ok = false;
    if (FOpt == otAdd && !m_savedNew)
        ok = SaveNewBill();
    else if (FOpt != otView)
        ok = SaveEditBill(); // an edited bill, or the new bill of this window stored before
    if (!ok) {
        ShowError(bills::texts::SaveFailed, this);
        return;
    }
    btnSave->setEnabled(false);
    if (FOpt == otAdd) {
        m_savedNew = true;
        ActionGate::setEnabled(btnAdd, true);
    }
    Fifsave = true;
    m_dirty = false;
    emit billStored(edtCode->text().trimmed());
    // A save whose connection went before its answer says so ("保存已完成").
    ShowInfo(m_savedText.isEmpty() ? bills::texts::SavedAsDraft : m_savedText, this);
}

void TfrmBaseBillInput::btnShClick()
{
    if (!Fifsave) {
        ShowWarning(bills::texts::NotSavedInWindow, this);
        return;
    }
    // The saved bill is what the window shows: its postings are the draft's.
    refreshStockBlocks(m_ctx);
    if (!confirmStockShortfalls(m_ctx, m_type, draft(), StockStep::Audit, this))
        return;
    if (AuditBill()) {
        if (FOpt == otAdd)
            ActionGate::setEnabled(btnAdd, true);
        emit billStored(edtCode->text().trimmed());
        ShowInfo(bills::texts::EntryAuditDone, this);
    }
}

void TfrmBaseBillInput::btnPrintClick()
{
    PrintBill();
}

void TfrmBaseBillInput::btnSelectEmpClick()
{
    const auto &pick = billPickers().employee;
    const QString name = pick ? pick(m_ctx, this).trimmed() : QString();
    // A cancelled picker keeps the person chosen before.
    if (!name.isEmpty() && name != personValue()) {
        m_empChoice->setValue(name);
        markEdited();
    } else {
        m_empChoice->setValue(personValue()); // a half-typed text gives way to the choice
    }
    edtEmp->setFocus();
    focusNextChild();
}

void TfrmBaseBillInput::btnSelectCustomClick()
{
    if (!edtCustomName)
        return;
    const auto &pick = billPickers().partner;
    // Sales and receipts want a customer, purchases and payments a supplier.
    const auto side = m_type.partner == bills::PartnerKind::Customer   ? masterdata::PartnerSide::Customers
                      : m_type.partner == bills::PartnerKind::Supplier ? masterdata::PartnerSide::Suppliers
                                                                       : masterdata::PartnerSide::Any;
    const QString partner = pick ? pick(m_ctx, this, side).trimmed() : QString();
    // A cancelled picker keeps the partner chosen before.
    if (partner.isEmpty() || partner == partnerValue()) {
        m_partnerChoice->setValue(partnerValue()); // a half-typed text gives way to the choice
        return;
    }
    m_partnerChoice->setValue(partner);
    SaveCusInfo(TextBefore(partner, u")"_s));
    markEdited();
}

void TfrmBaseBillInput::SaveCusInfo(const QString &CusCode)
{
    bills::PartnerDetails p;
    try {
        if (!bills::partnerDetails(m_ctx.db(), CusCode, &p))
            return;
    } catch (const DbError &e) {
        ShowError(e.message(), this);
        return;
    }
    FCusAddr = p.addr;
    FCusPhone = p.phone;
    FCusMan = p.man;
}

int TfrmBaseBillInput::pickWarehouseId() const
{
    const RefillComboBox *wh = cbbOutCK ? cbbOutCK : cbbInStock;
    if (!wh)
        return -100;
    const QString text = wh->choice();
    bool ok = false;
    const int id = KeyOfText(text, &ok);
    return ok && id >= 0 ? id : -100;
}

void TfrmBaseBillInput::btnSelectSPClick()
{
    if (readOnly())
        return;
    m_lines->pick();
}

void TfrmBaseBillInput::pickGoods()
{
    RefillComboBox *wh = cbbOutCK ? cbbOutCK : cbbInStock;
    if (pickWarehouseId() == -100) {
        ShowWarning(m_type.msg.pickWithoutWarehouse, this);
        wh->setFocus();
        openWarehouseList(wh);
        return;
    }
    const auto &pick = billPickers().goods;
    const QString code = pick ? pick(m_ctx, this, m_type.pickerFamily, pickWarehouseId()).trimmed() : QString();
    if (code.isEmpty())
        return;
    if (strGrid->currentLine() < 1)
        strGrid->setCurrentLine(strGrid->nextEmptyLine(), 1);
    const int line = strGrid->currentLine();
    const QString before = strGrid->cell(line, 1);
    FillSpToGrid(code, m_type.lineFamily);
    if (strGrid->cell(line, 1) != before || before.trimmed() == code)
        strGrid->goTo(line, m_type.enterPath.front());
}

void TfrmBaseBillInput::FillSpToGrid(const QString &AstrSpCode, const QString &AstrBillType)
{
    const QString code = AstrSpCode.trimmed();
    if (code.isEmpty())
        return;
    if (strGrid->lineOfGoods(code) > 0) {
        ShowWarning(m_type.msg.duplicateGoods, this);
        return;
    }
    bills::GoodsForLine goods;
    const Outcome o = bills::goodsByCode(m_ctx.db(), code, &goods);
    if (!o) {
        showOutcome(o, this);
        return;
    }
    int line = strGrid->currentLine();
    if (line < 1)
        line = strGrid->nextEmptyLine();
    if (!lineFromGoods(goods, AstrBillType, line))
        return;
    recomputeAmounts();
    markEdited();
}

bool TfrmBaseBillInput::lineFromGoods(const bills::GoodsForLine &goods, const QString &family, int line)
{
    strGrid->setCell(line, 1, goods.SpCode);
    strGrid->setCell(line, 2, goods.SpName);
    strGrid->setCell(line, 3, goods.SpKg);
    LineUnits::setUnits(strGrid, line, goods.SpDw, goods.PackDw.isEmpty() ? goods.SpDw : goods.PackDw);
    strGrid->setCell(line, 5, u"1"_s);
    Money price;
    if (bills::defaultLinePrice(goods, family, &price)) {
        // Shown with the price decimals ("12.30"), as a stored bill shows it, unless the
        // format would round the goods' price: the cell is what the save stores.
        const QString shown = price.format(m_ctx.params.PriceSet);
        Money back;
        strGrid->setCell(line, 6, Money::parse(shown, &back) && back == price ? shown : price.toPlainString());
    }
    strGrid->setCell(line, 8, goods.SpNote);
    return true;
}

int TfrmBaseBillInput::lineOfGoodsIn(const QString &spCode, const QString &unit) const
{
    for (int line = 1; line <= strGrid->lines(); ++line)
        if (strGrid->cell(line, 1).trimmed() == spCode.trimmed() && strGrid->cell(line, 4).trimmed() == unit.trimmed())
            return line;
    return 0;
}

void TfrmBaseBillInput::unitChosen(int line)
{
    const QString code = strGrid->cell(line, 1).trimmed();
    // A stock-take line has no price; its count is read in the unit chosen.
    if (code.isEmpty() || readOnly() || m_type.isStockTake())
        return;
    bills::GoodsForLine goods;
    if (const Outcome o = bills::goodsByCode(m_ctx.db(), code, &goods); !o) {
        showOutcome(o, this);
        return;
    }
    if (const masterdata::Pack *p = m_units->pack(code, strGrid->cell(line, 4))) {
        goods.PackDw = p->PackDw;
        goods.PackRate = p->PackRate;
        goods.PackPrice = p->PackPrice;
        goods.PackOutPrice = p->PackOutPrice;
    }
    Money price;
    if (bills::defaultLinePrice(goods, m_type.lineFamily, &price)) {
        const QString shown = price.format(m_ctx.params.PriceSet);
        Money back;
        strGrid->setCell(line, 6, Money::parse(shown, &back) && back == price ? shown : price.toPlainString());
    }
}

void TfrmBaseBillInput::addScannedQuantity(int line)
{
    strGrid->setCell(line, 5, (BillGrid::number(strGrid->cell(line, 5)) + Money::fromInt(1)).toPlainString());
}

void TfrmBaseBillInput::edtScanEnter()
{
    const QString text = edtScan->text().trimmed();
    edtScan->setFocus();
    if (text.isEmpty() || readOnly())
        return;
    auto refuse = [this](const Outcome &o) {
        showOutcome(o, this);
        edtScan->setFocus();
        edtScan->selectAll();
    };
    if (pickWarehouseId() == -100) {
        refuse(Outcome::warning(m_type.msg.pickWithoutWarehouse));
        return;
    }
    bills::GoodsForLine goods;
    const Outcome o = bills::goodsForScan(m_ctx.db(), text, &goods);
    if (!o) {
        refuse(o);
        return;
    }
    // A case scanned adds to the line in cases, a piece to the line in pieces.
    int line = unitsChosen() ? lineOfGoodsIn(goods.SpCode, goods.PackDw.isEmpty() ? goods.SpDw : goods.PackDw)
                             : strGrid->lineOfGoods(goods.SpCode);
    // A stock-take counts each goods on one line, beside its one book quantity.
    if (line == 0 && m_type.isStockTake() && strGrid->lineOfGoods(goods.SpCode) > 0) {
        refuse(Outcome::warning(m_type.msg.duplicateGoods));
        return;
    }
    if (line > 0) {
        addScannedQuantity(line);
    } else {
        line = strGrid->nextEmptyLine();
        if (!lineFromGoods(goods, m_type.lineFamily, line)) {
            // The line is left as it was; a refused stock-take goods writes nothing.
            edtScan->setFocus();
            edtScan->selectAll();
            return;
        }
        if (strGrid->cell(line, 5).trimmed().isEmpty())
            strGrid->setCell(line, 5, u"1"_s);
    }
    recomputeAmounts();
    markEdited();
    edtScan->clear();
    edtScan->setFocus();
}

// ---- grid ------------------------------------------------------------------------------

void TfrmBaseBillInput::DeleteDetailInfo(int line)
{
    if (line < 1 || line > strGrid->lines() || readOnly())
        return;
    // Only the window changes: the next save stores the lines and the total together. The
    // code of a bill not yet stored here is not reserved and may name another client's bill.
    if (FOpt == otEdit || m_savedNew) {
        const Outcome o = m_service.canEdit(m_type, edtCode->text());
        if (!o) {
            showOutcome(o, this);
            return;
        }
    }
    strGrid->removeLine(line);
    recomputeAmounts();
    markEdited();
}

void TfrmBaseBillInput::mmDelClick()
{
    if (!AskYesNo(bills::texts::DeleteLineQuestion, this))
        return;
    DeleteDetailInfo(strGrid->currentLine());
}

void TfrmBaseBillInput::mmAddRowClick()
{
    strGrid->appendLine();
}

void TfrmBaseBillInput::mmCleanClick()
{
    if (!AskYesNo(bills::texts::ClearGridQuestion, this))
        return;
    strGrid->clearLines(strGrid->lines());
    recomputeAmounts();
    markEdited();
}

void TfrmBaseBillInput::N2Click()
{
    QApplication::clipboard()->setText(strGrid->copyText());
}

void TfrmBaseBillInput::strGridEnter()
{
    const int line = strGrid->currentLine();
    const int column = strGrid->currentColumn();
    if (line < 1)
        return;
    const auto &path = m_type.enterPath;
    if (column == 1) {
        ActionGate::press(btnSelectSP);
        return;
    }
    const auto it = std::find(path.begin(), path.end(), column);
    if (it == path.end())
        return;
    if (it + 1 != path.end()) {
        strGrid->goTo(line, *(it + 1));
    } else if (line < strGrid->lines()) {
        strGrid->goTo(line + 1, 1);
    } else {
        ActionGate::press(btnSave); // only when the Save button itself could be clicked
    }
}

void TfrmBaseBillInput::strGridSelectCell()
{
    btnSelectSP->hide();
    const int column = strGrid->currentColumn();
    if (m_lines->pickerColumn(column) && FOpt != otView)
        placeGoodsButton();
}

void TfrmBaseBillInput::placeGoodsButton()
{
    const QModelIndex index = strGrid->model()->index(strGrid->currentRow(), strGrid->currentColumn());
    const QRect cell = strGrid->visualRect(index);
    const QPoint bottomRight = strGrid->viewport()->mapTo(strGrid, cell.bottomRight());
    btnSelectSP->move(bottomRight.x() - btnSelectSP->width() + 3, bottomRight.y() - btnSelectSP->height() + 3);
    btnSelectSP->show();
    btnSelectSP->raise();
}

// ---- keyboard --------------------------------------------------------------------------

// The function keys of every bill window, each through its button's gate and named in the
// button's tooltip (and in the manual's table of keys).
void TfrmBaseBillInput::buildKeys()
{
    const std::pair<QPushButton *, Qt::Key> keys[] = {
        {btnAdd, Qt::Key_F5}, {btnSave, Qt::Key_F6}, {btnSh, Qt::Key_F7}, {btnPrint, Qt::Key_F8}};
    for (const auto &[button, key] : keys) {
        auto *a = new QAction(this);
        a->setObjectName(button->objectName() + u"Key"_s);
        a->setShortcut(QKeySequence(key));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        ActionGate::follow(a, button);
        const QString caption = button->text().section(u'(', 0, 0);
        button->setToolTip(caption + u"（"_s + QKeySequence(key).toString(QKeySequence::NativeText) + u"）"_s);
    }
}

void TfrmBaseBillInput::keyPressEvent(QKeyEvent *event)
{
    // The bill windows chain their fields themselves; Enter never reaches a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    TfrmBase::keyPressEvent(event);
}

bool TfrmBaseBillInput::headerEnter(QObject *watched)
{
    // Enter on a focused button presses it, through the button's gate.
    if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
        ActionGate::press(button);
        return true;
    }
    if (watched == edtScan) {
        edtScanEnter();
        return true;
    }
    // The person and the partner: a typed code or name is taken (or refused, the field
    // back as it was); an empty field opens the picker, whose cancel keeps what was chosen
    // before; the path goes on once something is chosen.
    const std::tuple<QLineEdit *, QPushButton *, TypedChoice *> picked[] = {
        {edtEmp, btnSelectEmp, m_empChoice}, {edtCustomName, btnSelectCustom, m_partnerChoice}};
    for (const auto &[edit, button, choice] : picked) {
        if (!edit || watched != edit)
            continue;
        if (choice->typed() && !edit->text().trimmed().isEmpty()) {
            if (!choice->takeTyped()) {
                edit->setFocus();
                edit->selectAll();
                return true;
            }
        } else if (choice->value().isEmpty() || choice->typed()) {
            ActionGate::press(button);
        }
        if (choice->value().isEmpty())
            edit->setFocus();
        else
            nextHeaderStop(edit);
        return true;
    }
    if (auto *combo = qobject_cast<RefillComboBox *>(watched)) {
        if (combo->choice().isEmpty() && !readOnly())
            combo->showPopup();
        else
            nextHeaderStop(combo);
        return true;
    }
    if (auto *w = qobject_cast<QWidget *>(watched))
        nextHeaderStop(w);
    return true;
}

void TfrmBaseBillInput::nextHeaderStop(QWidget *from)
{
    // Receipts and payments go from the partner straight to their remark.
    QList<QWidget *> order;
    if (edtCustomName)
        order << edtCustomName;
    if (!m_type.isFinance())
        order << edtDBillCode << edtNote;
    order << edtRemark;
    order.removeAll(nullptr);
    const qsizetype i = order.indexOf(from);
    if (i >= 0 && i + 1 < order.size()) {
        order[i + 1]->setFocus();
        return;
    }
    if (edtNote && from == edtNote) {
        edtRemark->setFocus();
        return;
    }
    // Then every required field still empty, then the lines.
    if (!readOnly()) {
        const QList<QWidget *> required{edtCustomName, edtEmp, cbbOutCK, cbbInStock, cbbDept, cbbBank};
        for (QWidget *w : required) {
            if (!w || w == from)
                continue;
            const bool empty = w == edtEmp             ? personValue().isEmpty()
                               : w == edtCustomName ? partnerValue().isEmpty()
                                                    : static_cast<RefillComboBox *>(w)->choice().isEmpty();
            if (empty) {
                enterRequired(w);
                return;
            }
        }
    }
    strGrid->goTo(1, 1);
}

void TfrmBaseBillInput::enterRequired(QWidget *field)
{
    field->setFocus();
    if (auto *combo = qobject_cast<RefillComboBox *>(field)) {
        if (addButtonOf(combo))
            openWarehouseList(combo);
        else
            combo->showPopup();
    }
}

QPushButton *TfrmBaseBillInput::addButtonOf(const QWidget *combo) const
{
    if (combo && combo == cbbInStock)
        return btnAddCK;
    if (combo && combo == cbbOutCK)
        return btnAddOutCK;
    return nullptr;
}

namespace {
const QString NoWarehouseQuestion = u"当前账套还没有仓库，是否现在新增一个仓库？"_s;
} // namespace

void TfrmBaseBillInput::openWarehouseList(RefillComboBox *combo)
{
    combo->refill();
    QPushButton *add = addButtonOf(combo);
    if (combo->count() == 0 && add && ActionGate::allows(add)) {
        if (AskYesNo(NoWarehouseQuestion, this))
            ActionGate::press(add);
        return;
    }
    combo->showPopup();
}

void TfrmBaseBillInput::addWarehouse(RefillComboBox *combo)
{
    if (readOnly() || !combo)
        return;
    std::unique_ptr<TfrmEditRegister> dlg(
        createEditDialog(m_ctx, masterdata::RegisterId::Warehouses, this));
    dlg->AddRecord();
    const QVariantList stored = dlg->storedKeys();
    dlg.reset();
    combo->refill();
    combo->setFocus();
    if (stored.isEmpty())
        return;
    // The warehouse stored last is the one the user just added.
    const int id = stored.last().toInt();
    for (int i = 0; i < combo->count(); ++i) {
        bool ok = false;
        if (KeyOfText(combo->itemText(i), &ok) == id && ok) {
            combo->setChoice(combo->itemText(i));
            markEdited();
            return;
        }
    }
}

bool TfrmBaseBillInput::eventFilter(QObject *watched, QEvent *event)
{
    if (isEnterKey(event)) {
        // The grid and its cell editors walk their own path.
        for (QObject *o = watched; o; o = o->parent())
            if (o == strGrid)
                return false;
        return headerEnter(watched);
    }
    return TfrmBase::eventFilter(watched, event);
}

} // namespace mx
