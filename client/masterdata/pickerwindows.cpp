/*
 * Implements the record pickers and the fee item chooser. TfrmSelectRecord is set up from the
 * PickerDef of its kind. choose() runs prepare(), which loads the class tree and lists the
 * selected class, then runs the dialog modally and returns the text that the picker service's
 * take() produced from the current row. Listing, quick narrowing and field searches each build a
 * Filter through the service and reopen the grid with its statement. For goods, the current row's
 * stock in warehouse FCKID is shown below the grid. TfrmSelectFee lists the fee items and returns
 * the chosen item's name.
 */
#include "client/masterdata/pickerwindows.h"

#include "client/masterdata/classtreeops.h"
#include "client/masterdata/gridcolumns.h"
#include "client/masterdata/inputs.h"
#include "client/masterdata/modal.h"
#include "client/masterdata/tfrmeditregister.h"
#include "client/shell/messages.h"
#include "client/shell/tfrmmain.h"
#include "client/widgets/datagrid.h"
#include "client/widgets/gridservices.h"
#include "core/data/rights.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace mx::masterdata;

namespace mx {

namespace {

// The picker's grid: its columns with their titles and formats, filled by the listing.
DataGrid *makeGrid(QWidget *parent, ClientContext &ctx, const PickerDef &def)
{
    auto *grid = new DataGrid(parent);
    grid->setObjectName(u"DBGrid"_s);
    grid->setNumberFormats(ctx.params);
    grid->setColumns(gridColumns(def.columns));
    return grid;
}

// A row of the grid as the service reads it: the picker's fields under their own names
// (PostgreSQL hands them back in lower case); no row when `row` is outside the list.
RowSet rowOf(const DataGrid *grid, const PickerDef &def, int row)
{
    RowSet rs;
    if (row < 0 || row >= grid->rowCount())
        return rs;
    QVariantList values;
    for (const ListColumn &c : def.columns) {
        // Fields and values line up by position, in the picker's column order: fields[i] names
        // values[i], which btnSelectClick relies on to fill m_chosen.
        rs.fields << c.field;
        values << grid->value(row, c.field);
    }
    rs.rows.push_back(std::move(values));
    return rs;
}

// Sets the busy cursor for its scope and restores it on any exit, including an exception thrown by
// a query.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

bool menuEnabled(ClientContext &ctx, QWidget *w, const QString &item)
{
    // The main window's menu action decides when one is found for w; otherwise the rights are read
    // for the current user, and a database error counts as not allowed.
    if (TfrmMain *main = TfrmMain::of(w))
        if (QAction *a = main->menuItem(item))
            return a->isEnabled();
    try {
        return rights::menuAllowed(ctx.db(), ctx.params.CurUserCode, item);
    } catch (const DbError &) {
        return false;
    }
}

TfrmSelectRecord::TfrmSelectRecord(ClientContext &ctx, PickerKind kind, QWidget *parent)
    : TfrmBase(parent), m_ctx(ctx), m_def(pickerDef(kind)), m_svc(ctx.db(), kind)
{
    // The object name is windowClass without its first character; it is also the key under which
    // the grid layout is saved and restored.
    setObjectName(m_def.windowClass.mid(1));
    setWindowTitle(m_def.caption);
    setToolTip(m_def.hint);

    tvClass = new QTreeWidget(this);
    tvClass->setObjectName(u"tvClass"_s);
    tvClass->setHeaderHidden(true);
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *lblField = new QLabel(u"查询字段 "_s, this);
    cbbField = new ChoiceBox(this);
    cbbField->setObjectName(u"cbbField"_s);
    for (const auto &f : m_def.searchFields)
        cbbField->addItem(f.caption, f.field);
    // With no field chosen (index -1), typing in the key box narrows the list by quick search;
    // choosing a field switches to an explicit search.
    cbbField->setCurrentIndex(-1);
    auto *lblKey = new QLabel(u"查询内容"_s, this);
    edtKey = new QLineEdit(this);
    edtKey->setObjectName(u"edtKey"_s);
    btnSearch = new QPushButton(u"查询(&F)"_s, this);
    btnSearch->setObjectName(u"btnSearch"_s);

    // rows keep the query's order until a title is clicked
    DBGrid = makeGrid(this, ctx, m_def);

    btnSelect = new QPushButton(u"选中(&S)"_s, this);
    btnSelect->setObjectName(u"btnSelect"_s);
    btnAdd = new QPushButton(m_def.addCaption, this);
    btnAdd->setObjectName(u"btnAdd"_s);
    btnClose = new QPushButton(m_def.returnCaption, this);
    btnClose->setObjectName(u"btnClose"_s);
    for (QPushButton *b : {btnSearch, btnSelect, btnAdd, btnClose})
        b->setAutoDefault(false);

    auto *search = new QHBoxLayout;
    search->addWidget(lblField);
    search->addWidget(cbbField);
    search->addWidget(lblKey);
    search->addWidget(edtKey, 1);
    search->addWidget(btnSearch);
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(search);
    rightLayout->addWidget(DBGrid, 1);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(tvClass);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 620});

    auto *bottom = new QHBoxLayout;
    if (kind == PickerKind::Goods) {
        lblCKID = new QLabel(u"仓库："_s, this);
        lblCKID->setObjectName(u"lblCKID"_s);
        lblStock = new QLabel(u"当前库存量："_s, this);
        lblStock->setObjectName(u"lblStock"_s);
        bottom->addWidget(lblCKID);
        bottom->addWidget(lblStock);
    }
    bottom->addStretch();
    bottom->addWidget(btnSelect);
    bottom->addWidget(btnAdd);
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    resize(860, 520);

    // Each change of tree node reruns the listing for that class and the classes under it.
    connect(tvClass, &QTreeWidget::currentItemChanged, this, [this] { listClass(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(false); });
    connect(btnSelect, &QPushButton::clicked, this, &TfrmSelectRecord::btnSelectClick);
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] { btnSelectClick(); });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmSelectRecord::btnAddClick);
    // Closing clears the result, so choose() returns an empty text.
    connect(btnClose, &QPushButton::clicked, this, [this] {
        m_result.clear();
        m_chosen.clear();
        reject();
    });
    connect(DBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showStock(); });
    edtKey->installEventFilter(this);
    DBGrid->installEventFilter(this);
    cbbField->installEventFilter(this);
    // Only user edits emit textEdited; setText from the grid's key forwarding does not, which is
    // why eventFilter calls narrow itself.
    connect(edtKey, &QLineEdit::textEdited, this, [this] {
        if (quickSearch())
            narrow();
    });
}

void TfrmSelectRecord::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    DBGrid->setFocus();
    // Gives the grid a current row on showing, so Enter and the stock label have a row to act on.
    if (DBGrid->currentRow() < 0 && DBGrid->rowCount() > 0)
        DBGrid->setCurrentRow(0);
}

bool TfrmSelectRecord::quickSearch() const
{
    return cbbField->currentIndex() < 0;
}

void TfrmSelectRecord::narrow()
{
    try {
        WaitCursor wait;
        const Filter f = m_svc.quickFilter(edtKey->text());
        DBGrid->open(m_ctx.db(), m_svc.statement(f), f.params);
    } catch (const DbError &e) {
        ShowError(e.message(), this);
        return;
    }
    // The narrowed list starts on its first row, so Enter takes the first match.
    if (DBGrid->rowCount() > 0)
        DBGrid->setCurrentRow(0);
    showStock();
}

TfrmSelectRecord::~TfrmSelectRecord() = default;

void TfrmSelectRecord::applyPriceColumns()
{
    if (m_def.kind != PickerKind::Goods)
        return;
    const PriceColumn pc = priceColumnFor(BillType);
    // The bill type picks which price column shows: the selling price for Selling, the purchase
    // price for Purchase; any other value hides both.
    DBGrid->setColumnVisible(DBGrid->columnOfField(u"SpOutPrice"_s), pc == PriceColumn::Selling);
    DBGrid->setColumnVisible(DBGrid->columnOfField(u"SpPrice"_s), pc == PriceColumn::Purchase);
    // With FCKID equal to -100 the warehouse and stock labels are hidden, and showStock returns
    // early for the same value.
    const bool stock = FCKID != -100;
    lblCKID->setVisible(stock);
    lblStock->setVisible(stock);
    if (stock)
        lblCKID->setText(warehouseLabelText(m_ctx.db(), FCKID));
}

void TfrmSelectRecord::prepare()
{
    m_result.clear();
    m_chosen.clear();
    // The add button is enabled as the picker's menu item is, looked up from the parent widget, or
    // from the picker itself when it has none.
    btnAdd->setEnabled(menuEnabled(m_ctx, parentWidget() ? parentWidget() : this, m_def.menuItem));
    // selecting the root lists every record in use; only a tree that could not be read
    // (root kept, nothing selected anew) leaves the listing to be done here
    const int listed = m_listings;
    if (side != PartnerSide::Any && m_def.kind == PickerKind::Partners) {
        // The side's class is listed once, not all partners first.
        {
            // The blocker's scope ends before listClass, so the current-item changes caused by
            // loading and by selectSideClass list nothing.
            const QSignalBlocker quiet(tvClass);
            LoadClassTree(m_ctx.db(), m_def.classTable, tvClass, this);
            selectSideClass();
        }
        listClass();
    } else {
        LoadClassTree(m_ctx.db(), m_def.classTable, tvClass, this);
    }
    // In the partner branch listClass has just run, so this fires only for the other kinds, when
    // loading the tree raised no change.
    if (m_listings == listed)
        listClass();
    // The saved layout is applied once per dialog object, and only once the grid is open.
    if (!m_layoutRestored && DBGrid->isOpen()) {
        GetDBGridCol(m_ctx.params, objectName(), DBGrid);
        m_layoutRestored = true;
    }
    // the calling bill decides the price column, whatever the saved layout shows
    applyPriceColumns();
}

bool TfrmSelectRecord::selectSideClass()
{
    QTreeWidgetItem *root = tvClass->topLevelItemCount() > 0 ? tvClass->topLevelItem(0) : nullptr;
    if (!isRootNode(root))
        return false;
    // Only the root's direct children are offered to sideClassId, each with parent 0 and its shown
    // name.
    std::vector<ClassNode> top;
    for (int i = 0; i < root->childCount(); ++i)
        top.push_back({classIdOf(root->child(i)), 0, root->child(i)->text(0)});
    const int id = sideClassId(top, side);
    // An id of 0 skips the search and returns false, as does an id not among the root's children.
    for (int i = 0; id != 0 && i < root->childCount(); ++i) {
        if (classIdOf(root->child(i)) == id) {
            tvClass->setCurrentItem(root->child(i));
            return true;
        }
    }
    return false;
}

void TfrmSelectRecord::done(int r)
{
    // Saving before the base done lets the layout be stored while the grid is still open.
    if (DBGrid->isOpen())
        SaveDBGridCol(m_ctx.params, objectName(), DBGrid);
    TfrmBase::done(r);
}

QString TfrmSelectRecord::choose()
{
    prepare();
    // m_result is set only by btnSelectClick, so a closed or cancelled picker returns the empty
    // text that prepare left.
    runModal(this);
    return m_result;
}

void TfrmSelectRecord::listClass()
{
    // Counted before the query, so prepare sees the attempt even if the query fails.
    ++m_listings;
    WaitCursor wait;
    const QTreeWidgetItem *item = tvClass->currentItem();
    try {
        // The root, or no current item, lists without class ids; any other node lists its own
        // class and every class beneath it.
        const Filter f = m_svc.listFilter(item && !isRootNode(item) ? CollectClassIDs(item) : QList<int>{});
        DBGrid->open(m_ctx.db(), m_svc.statement(f), f.params);
    } catch (const DbError &e) {
        ShowError(e.message(), this);
    }
    showStock();
}

void TfrmSelectRecord::btnSearchClick(bool fromEnter)
{
    Filter f;
    // An unchosen field is passed as an empty name; a refusal naming cbbField or edtKey steers the
    // user to the field list or to the key box.
    const Outcome o = m_svc.searchFilter(cbbField->currentIndex() < 0 ? QString() : cbbField->currentData().toString(),
                                         edtKey->text(), &f);
    if (!o) {
        showOutcome(o, this);
        if (o.field == u"cbbField"_s)
            cbbField->QComboBox::showPopup();
        else if (o.field == u"edtKey"_s)
            edtKey->setFocus();
        return;
    }
    try {
        WaitCursor wait;
        DBGrid->open(m_ctx.db(), m_svc.statement(f), f.params);
    } catch (const DbError &e) {
        ShowError(e.message(), this);
        return;
    }
    showStock();
    // Only a search started by Enter returns focus to the key box, with its text selected for the
    // next query.
    if (fromEnter) {
        edtKey->setFocus();
        edtKey->selectAll();
    }
}

int TfrmSelectRecord::currentRow() const
{
    const int row = DBGrid->currentRow();
    // With no current row but a non-empty grid, row 0 is used; -1 is returned only for an empty
    // grid.
    return row >= 0 ? row : (DBGrid->rowCount() > 0 ? 0 : -1);
}

void TfrmSelectRecord::showStock()
{
    if (m_def.kind != PickerKind::Goods || FCKID == -100)
        return;
    const int row = currentRow();
    if (row < 0) {
        lblStock->setText(u"当前库存量：0"_s);
        return;
    }
    // The stock is read from the database on each row change, for the row's SpCode in warehouse
    // FCKID.
    lblStock->setText(stockLabelText(m_ctx.db(), FCKID, DBGrid->value(row, u"SpCode"_s).toString()));
}

void TfrmSelectRecord::btnSelectClick()
{
    QString text;
    // An empty grid yields a RowSet with no row, which is handed to take as it is.
    const RowSet rs = rowOf(DBGrid, m_def, currentRow());
    const Outcome o = m_svc.take(rs, 0, &text);
    if (!o) {
        showOutcome(o, this);
        return;
    }
    m_result = text;
    m_chosen.clear();
    // m_chosen maps each picker field name to the taken row's value.
    for (int c = 0; c < rs.fields.size(); ++c)
        m_chosen.insert(rs.fields[c], rs.rows.front()[c]);
    accept();
}

void TfrmSelectRecord::btnAddClick()
{
    if (!m_def.reg)
        return;
    // The register's edit dialog adds one record and is destroyed before the tree's root is
    // selected and the list reread, so the new record can appear.
    std::unique_ptr<TfrmEditRegister> dlg(createEditDialog(m_ctx, *m_def.reg, this));
    dlg->AddRecord();
    dlg.reset();
    // Selecting the root lists all classes; listClass also runs directly, because no change signal
    // fires when the root was already current.
    if (tvClass->topLevelItemCount() > 0)
        tvClass->setCurrentItem(tvClass->topLevelItem(0));
    listClass();
}

bool TfrmSelectRecord::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Typing on the list narrows it: the keys go to the search box.
        if (watched == DBGrid && !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            edtKey->setFocus();
            // The typed character replaces the key box's text, so narrowing starts again from that
            // single character.
            edtKey->setText(text);
            if (quickSearch())
                narrow();
            return true;
        }
        // Down from the search box goes on into the narrowed list.
        if (watched == edtKey && key->key() == Qt::Key_Down && DBGrid->rowCount() > 0) {
            DBGrid->setFocus();
            // Moves one row down, clamped to the list: from current row -1 to row 0, or from the
            // last row to itself.
            DBGrid->setCurrentRow(std::min(DBGrid->rowCount() - 1, std::max(0, DBGrid->currentRow() + 1)));
            return true;
        }
    }
    if (isEnterPress(event)) {
        if (watched == edtKey) {
            // A narrowed list: Enter takes its current row; a chosen field searches.
            if (quickSearch() && !edtKey->text().trimmed().isEmpty())
                btnSelectClick();
            else
                btnSearchClick(true);
            return true;
        }
        if (watched == DBGrid) {
            btnSelectClick();
            return true;
        }
        if (watched == cbbField) {
            // Enter on the field list moves to the key box rather than searching.
            edtKey->setFocus();
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmSelectRecord::mouseDoubleClickEvent(QMouseEvent *event)
{
    // a double click anywhere on the partner picker takes the row
    if (m_def.kind == PickerKind::Partners)
        btnSelectClick();
    TfrmBase::mouseDoubleClickEvent(event);
}

TfrmSelectFee::TfrmSelectFee(ClientContext &ctx, QWidget *parent)
    : GridChooser(ctx, parent), m_svc(ctx.db(), PickerKind::FeeItems)
{
    setObjectName(u"frmSelectFee"_s);
    setWindowTitle(pickerDef(PickerKind::FeeItems).caption);
    setGrid(makeGrid(this, ctx, pickerDef(PickerKind::FeeItems)));
    DBGrid->horizontalHeader()->setStretchLastSection(true);
    btnSelect = new QPushButton(u"选择(&S)"_s, this);
    btnSelect->setObjectName(u"btnSelect"_s);
    btnClose = new QPushButton(u"关闭(&C)"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    for (QPushButton *b : {btnSelect, btnClose})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid, 1);
    layout->addLayout(buttons);
    resize(320, 400);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmSelectFee::btnSelectClick);
    connect(btnClose, &QPushButton::clicked, this, [this] {
        FstrFeeName.clear();
        reject();
    });
}

void TfrmSelectFee::prepare()
{
    FstrFeeName.clear();
    try {
        // A failed read shows the error and leaves the grid as it was; the chooser still opens.
        DBGrid->open(m_ctx.db(), m_svc.statement(m_svc.listFilter()));
    } catch (const DbError &e) {
        ShowError(u"获取费用项目失败。"_s + e.message(), this);
    }
    if (!m_layoutRestored && DBGrid->isOpen()) {
        GetDBGridCol(m_ctx.params, objectName(), DBGrid);
        m_layoutRestored = true;
    }
}

QString TfrmSelectFee::choose()
{
    prepare();
    runModal(this);
    return FstrFeeName;
}

void TfrmSelectFee::btnSelectClick()
{
    const int row = DBGrid->currentRow();
    QString name;
    // Without a current row, row 0 is used; rowOf gives no row when the grid is empty.
    const Outcome o = m_svc.take(rowOf(DBGrid, pickerDef(PickerKind::FeeItems), row >= 0 ? row : 0), 0, &name);
    if (!o) {
        showOutcome(o, this);
        return;
    }
    FstrFeeName = name;
    accept();
}

void TfrmSelectFee::done(int r)
{
    GridChooser::done(r); // the layout is saved, then the query closed
    // Closing the data first would make GridChooser::done skip the save, which needs an open grid.
    DBGrid->closeData();
}

bool isEnterPress(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    // Both the main Return key and the keypad Enter count.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QString pickEmployeeName(ClientContext &ctx, QWidget *parent)
{
    // Returns the picked text, or an empty text when the picker is closed without a choice.
    TfrmSelectRecord dlg(ctx, PickerKind::Employees, parent);
    return dlg.choose();
}

} // namespace mx
