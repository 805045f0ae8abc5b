/*
 * The common entry window for bills. It builds a header whose fields depend on the bill type
 * (warehouses, partner or department, bank, note boxes, scan box), then a line grid, bottom
 * buttons and a context menu. Each opening mode sets FOpt and the caption, then creates or loads a
 * draft through m_service; the Record variants then run the window modally. draft() gathers the
 * header and the grid lines into one BillDraft, which the service checks, saves and audits.
 * m_version travels with saves, audits and the unchanged checks, while m_loading and m_dirty keep
 * programmatic filling apart from user edits.
 */
#include "client/bills/tfrmbasebillinput.h"

#include "client/base/actiongate.h"
#include "client/base/actionicons.h"
#include "client/bills/billgrid.h"
#include "client/bills/billlinemodel.h"
#include "client/bills/billpickers.h"
#include "client/bills/typedchoice.h"
#include "client/masterdata/modal.h"
#include "client/masterdata/pickerwindows.h"
#include "client/masterdata/tfrmeditregister.h"
#include "client/reports/showreport.h"
#include "client/reports/tfrmprintlabel.h"
#include "client/shell/messages.h"
#include "client/shell/modulerights.h"
#include "core/bills/financelookups.h"
#include "core/data/helpers.h"
#include "core/reports/printkinds.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

const QString PrintNotFound = u"不能执行打印，系统找不到该单据，请保存本单据再执行打印。"_s;
const QString PrintErrorPrefix = u"打印出错,读取系统表失败，错误信息："_s;

// Makes a named line edit; a read-only one gets a grey background so it does not look typeable.
QLineEdit *lineEdit(QWidget *parent, const QString &name, bool readOnly = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    if (readOnly)
        e->setStyleSheet(u"QLineEdit { background: #f0f0f0; }"_s);
    return e;
}

QPushButton *pushButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Neither auto-default nor default, so Enter in a field or in the grid never clicks a bottom
    // button of the dialog.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QPushButton *smallButton(QWidget *parent, const QString &name, const QString &caption = u">>"_s)
{
    QPushButton *b = pushButton(parent, name, caption);
    b->setFixedSize(24, 21);
    // With no focus the button drops out of the Tab order, so Tab moves only between the inputs.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TfrmBaseBillInput::TfrmBaseBillInput(ClientContext &ctx, const bills::BillType &type, QWidget *parent)
    : TfrmBase(parent), m_ctx(ctx), m_service(ctx.db(), ctx.params), m_type(type)
{
    // The line model and the unit cache exist before InitGrid, whose unit column reads m_units.
    m_lines = makeLineModel(*this);
    m_units = std::make_unique<LineUnits>(ctx.db());
    setObjectName(type.entryObject);
    setWindowTitle(type.newCaption);
    resize(867, 560);
    buildHeader();

    strGrid = new BillGrid(this);
    // The goods picker button is a child of the grid rather than of the header, and it starts
    // hidden.
    btnSelectSP = smallButton(strGrid, u"btnSelectSP"_s);
    btnSelectSP->hide();
    ActionGate::setFloating(btnSelectSP);
    // buildBottom adds to the layout buildHeader set on the window, and buildMenu's followers need
    // btnSelectSP and btnPrint, so this order must stay.
    buildBottom();
    buildMenu();
    buildKeys();

    auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
    // Index 1 puts the grid between the header (index 0) and the bottom bar; stretch 1 gives it
    // the spare height.
    layout->insertWidget(1, strGrid, 1);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmBaseBillInput::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBaseBillInput::btnSaveClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmBaseBillInput::btnPrintClick);
    connect(btnSh, &QPushButton::clicked, this, &TfrmBaseBillInput::btnShClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSelectEmp, &QPushButton::clicked, this, &TfrmBaseBillInput::btnSelectEmpClick);
    connect(btnSelectSP, &QPushButton::clicked, this, &TfrmBaseBillInput::btnSelectSPClick);
    // Types whose partner is a department or none have no partner button, so it is null here.
    if (btnSelectCustom)
        connect(btnSelectCustom, &QPushButton::clicked, this, &TfrmBaseBillInput::btnSelectCustomClick);

    connect(strGrid, &BillGrid::enterPressed, this, &TfrmBaseBillInput::strGridEnter);
    connect(strGrid, &BillGrid::cellsEdited, this, [this] {
        recomputeAmounts();
        markEdited();
    });
    connect(strGrid, &QTableWidget::currentCellChanged, this, [this] { strGridSelectCell(); });
    connect(strGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        // Double-clicking the goods code column (1) acts like pressing the goods picker button.
        if (column == 1)
            ActionGate::press(btnSelectSP);
    });
    strGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The popup point arrives in viewport coordinates, hence the mapping through the viewport.
    connect(strGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pMenu->popup(strGrid->viewport()->mapToGlobal(p)); });

    // InitGrid sets up the columns for this type and, for goods lines, the unit choice column.
    InitGrid();
    Fifsave = false;
    btnAdd->setEnabled(false);
    dDate->setDate(QDate::currentDate());
}

TfrmBaseBillInput::~TfrmBaseBillInput() = default;

void TfrmBaseBillInput::buildHeader()
{
    auto *layout = new QVBoxLayout(this);
    auto *header = new QWidget(this);
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(0, 0, 0, 0);
    // Each place takes grid columns col*3 (label) and col*3+1 (input), three places to a row. For
    // example, the third place of a row uses columns 6 and 7, and the next call moves to the next
    // row.
    int row = 0, col = 0;
    // Adds a labelled input (with an optional ">>" button) to the next place of the header.
    auto place = [&](const QString &label, QWidget *input, QWidget *button = nullptr) {
        auto *l = new QLabel(label, header);
        l->setBuddy(input);
        grid->addWidget(l, row, col * 3);
        if (button) {
            auto *box = new QWidget(header);
            auto *h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(1);
            h->addWidget(input, 1);
            h->addWidget(button);
            grid->addWidget(box, row, col * 3 + 1);
        } else {
            grid->addWidget(input, row, col * 3 + 1);
        }
        if (++col == 3) {
            col = 0;
            ++row;
        }
    };

    edtCode = lineEdit(header, u"edtCode"_s, true);
    place(u"单据编号"_s, edtCode);
    dDate = new QDateEdit(header);
    dDate->setObjectName(u"dDate"_s);
    dDate->setDisplayFormat(u"yyyy-MM-dd"_s);
    dDate->setCalendarPopup(true);
    place(u"业务日期 "_s, dDate);
    // The person and the partner take a typed code or name, or the picker's choice.
    const QString typeHint = u"输入编码或名称，回车选择"_s;
    edtEmp = lineEdit(header, u"edtEmp"_s);
    edtEmp->setPlaceholderText(typeHint);
    m_empChoice = new TypedChoice(m_ctx, masterdata::PickerKind::Employees, edtEmp);
    // A pick made through the typed choice counts as an edit of the bill.
    connect(m_empChoice, &TypedChoice::chosen, this, [this] { markEdited(); });
    btnSelectEmp = smallButton(header, u"btnSelectEmp"_s);
    place(u"经手人"_s, edtEmp, btnSelectEmp);

    Database &db = m_ctx.db();
    auto warehouses = [&db] { return bills::warehouseItems(db); };
    // A warehouse can be added from the bill, as a partner can from its picker.
    auto addButton = [&](const QString &name) {
        QPushButton *b = smallButton(header, name, u"+"_s);
        b->setToolTip(u"新增仓库"_s);
        return b;
    };
    // Only transfers have an outgoing warehouse, and it is placed before the receiving one.
    if (m_type.isTransfer()) {
        cbbOutCK = new RefillComboBox(warehouses, header);
        cbbOutCK->setObjectName(m_type.outWarehouseField);
        btnAddOutCK = addButton(u"btnAddOutCK"_s);
        place(m_type.outWarehouseLabel, cbbOutCK, btnAddOutCK);
        connect(btnAddOutCK, &QPushButton::clicked, this, [this] { addWarehouse(cbbOutCK); });
    }
    // Finance bills carry no goods, so they have no warehouse and no add button.
    if (!m_type.isFinance()) {
        cbbInStock = new RefillComboBox(warehouses, header);
        cbbInStock->setObjectName(m_type.warehouseField);
        btnAddCK = addButton(u"btnAddCK"_s);
        place(m_type.warehouseLabel, cbbInStock, btnAddCK);
        connect(btnAddCK, &QPushButton::clicked, this, [this] { addWarehouse(cbbInStock); });
    }

    // The partner is either a department list, nothing, or, for every other kind, a typed code or
    // name with a picker button; a type never gets both a department and a typed partner.
    switch (m_type.partner) {
    case bills::PartnerKind::Department:
        cbbDept = new RefillComboBox([&db] { return bills::departmentItems(db); }, header);
        cbbDept->setObjectName(m_type.partnerField);
        place(m_type.partnerLabel, cbbDept);
        break;
    case bills::PartnerKind::None:
        break;
    default:
        edtCustomName = lineEdit(header, u"edtCustomName"_s);
        edtCustomName->setPlaceholderText(typeHint);
        m_partnerChoice = new TypedChoice(m_ctx, masterdata::PickerKind::Partners, edtCustomName);
        connect(m_partnerChoice, &TypedChoice::chosen, this, [this](const QString &partner) {
            // SaveCusInfo receives only the part of the chosen text before ')'.
            SaveCusInfo(TextBefore(partner, u")"_s));
            markEdited();
        });
        btnSelectCustom = smallButton(header, u"btnSelectCustom"_s,
                                      m_type.code == u"SXTH"_s ? u"..."_s : u">>"_s);
        place(m_type.partnerLabel, edtCustomName, btnSelectCustom);
        break;
    }
    // The original bill number box exists only for types that name an original column.
    if (!m_type.originalColumn.isEmpty()) {
        edtDBillCode = lineEdit(header, u"edtDBillCode"_s);
        place(u"原始单号"_s, edtDBillCode);
    }
    // edtFpCode is always created but never shown, so loadBill, NewBill and draft carry fpCode for
    // every type without a null check.
    edtFpCode = lineEdit(header, u"edtFpCode"_s);
    edtFpCode->hide();
    if (m_type.isFinance()) {
        // The bank account; typing is not possible, the list is read afresh on each drop-down.
        cbbBank = new RefillComboBox([&db] { return bills::bankItems(db); }, header);
        cbbBank->setObjectName(u"cbbBank"_s);
        place(m_type.bankLabel, cbbBank);
    }
    // With a remark column the type has two boxes, note and remark. Otherwise the single edtRemark
    // box holds the draft's note, as loadBill and draft mirror.
    if (!m_type.remarkColumn.isEmpty()) {
        // Income and expenses name their purpose box by its column (edtSRNote, edtZCNote).
        edtNote = lineEdit(header, m_type.isFinance() ? u"edt"_s + m_type.noteColumn : u"edtNote"_s);
        place(m_type.noteLabel, edtNote);
        edtRemark = lineEdit(header, u"edtRemark"_s);
        place(m_type.remarkLabel, edtRemark);
    } else {
        edtRemark = lineEdit(header, u"edtRemark"_s);
        place(m_type.noteLabel.isEmpty() ? u"摘要说明"_s : m_type.noteLabel, edtRemark);
    }
    // On finance bills the read-only total sits in the header.
    if (m_type.isFinance()) {
        edtMoney = lineEdit(header, u"edtMoney"_s, true);
        edtMoney->setText(u"0"_s);
        place(m_type.totalLabel, edtMoney);
    }
    // The scan box: a barcode or goods code and Enter add the goods to the lines.
    edtScan = lineEdit(header, u"edtScan"_s);
    edtScan->setPlaceholderText(u"扫描条码或输入商品编码后回车"_s);
    if (m_type.isFinance()) {
        edtScan->hide(); // no goods on these bills
    } else {
        // The scan box always starts a fresh row at column 0, whatever the fields before it left.
        if (col != 0) {
            col = 0;
            ++row;
        }
        place(u"条码扫描"_s, edtScan);
    }
    layout->addWidget(header);

    connect(dDate, &QDateEdit::dateChanged, this, [this] { markEdited(); });
    // Boxes this type lacks are null and skipped. textEdited fires only on typing, so setText in
    // loadBill or NewBill does not mark the bill.
    for (QLineEdit *e : {edtDBillCode, edtNote, edtRemark})
        if (e)
            connect(e, &QLineEdit::textEdited, this, [this] { markEdited(); });
    // activated fires only on a user's pick, not on refill or setChoice, so filling the lists
    // never marks the bill.
    for (QComboBox *c : {static_cast<QComboBox *>(cbbInStock), static_cast<QComboBox *>(cbbOutCK),
                         static_cast<QComboBox *>(cbbDept), static_cast<QComboBox *>(cbbBank)})
        if (c)
            connect(c, &QComboBox::activated, this, [this] { markEdited(); });
}

void TfrmBaseBillInput::buildBottom()
{
    auto *bottom = new QWidget(this);
    auto *h = new QHBoxLayout(bottom);
    h->setContentsMargins(0, 0, 0, 0);
    // Bills with money show their read-only total at the left of the button row.
    if (m_type.hasMoney) {
        auto *l = new QLabel(u"合计金额"_s, bottom);
        edtMoney = lineEdit(bottom, u"edtMoney"_s, true);
        edtMoney->setText(u"0"_s);
        edtMoney->setMaximumWidth(160);
        l->setBuddy(edtMoney);
        h->addWidget(l);
        h->addWidget(edtMoney);
    }
    h->addStretch(1);
    btnAdd = pushButton(bottom, u"btnAdd"_s, u"新增(&A)"_s);
    btnSave = pushButton(bottom, u"btnSave"_s, u"保存(&S)"_s);
    btnPrint = pushButton(bottom, u"btnPrint"_s, u"打印(&P)"_s);
    btnSh = pushButton(bottom, u"btnSh"_s, u"审核(&Y)"_s);
    btnClose = pushButton(bottom, u"btnClose"_s, u"关闭(&C)"_s);
    // the same pictures as the list windows' toolbars
    const std::pair<QPushButton *, ActionIcon> pictures[] = {{btnAdd, ActionIcon::Add},
                                                             {btnSave, ActionIcon::Save},
                                                             {btnPrint, ActionIcon::Print},
                                                             {btnSh, ActionIcon::Audit},
                                                             {btnClose, ActionIcon::Close}};
    for (const auto &[b, icon] : pictures) {
        b->setIcon(actionIcon(icon));
        h->addWidget(b);
    }
    if (m_type.code == u"CKJH"_s) {
        // Labels for the goods received, before the goods go onto the shelves.
        btnLabel = pushButton(bottom, u"btnLabel"_s, u"打印标签"_s);
        btnLabel->setIcon(actionIcon(ActionIcon::Print));
        // The label button goes directly after Print.
        h->insertWidget(h->indexOf(btnPrint) + 1, btnLabel);
        connect(btnLabel, &QPushButton::clicked, this, &TfrmBaseBillInput::btnLabelClick);
    }
    // layout() is the vertical layout made in buildHeader, so the bottom bar lands below the grid
    // inserted at index 1.
    layout()->addWidget(bottom);
}

void TfrmBaseBillInput::buildMenu()
{
    pMenu = new QMenu(this);
    pMenu->setObjectName(u"pMenu"_s);
    // item wires a menu entry straight to a slot of this window.
    auto item = [this](const QString &name, const QString &caption, auto slot) {
        QAction *a = pMenu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The items that stand for a button act through the button's gate.
    auto follower = [this](const QString &name, const QString &caption, QPushButton *button) {
        QAction *a = pMenu->addAction(caption);
        a->setObjectName(name);
        ActionGate::follow(a, button);
        return a;
    };
    mmAddSp = follower(u"mmAddSp"_s, u"增加信息"_s, btnSelectSP);
    mmPrint = follower(u"mmPrint"_s, u"打印单据"_s, btnPrint);
    mmPrint->setIcon(btnPrint->icon());
    mmDel = item(u"mmDel"_s, u"删除选中行"_s, &TfrmBaseBillInput::mmDelClick);
    N2 = item(u"N2"_s, u"复制表格信息"_s, &TfrmBaseBillInput::N2Click);
    pMenu->addSeparator()->setObjectName(u"N1"_s);
    mmAddRow = item(u"mmAddRow"_s, u"增加表格行"_s, &TfrmBaseBillInput::mmAddRowClick);
    mmClean = item(u"mmClean"_s, u"清除表格数据"_s, &TfrmBaseBillInput::mmCleanClick);
}

void TfrmBaseBillInput::InitGrid()
{
    strGrid->setup(m_type);
    // Only goods lines get the unit choice column (4); its choices are built per line each time
    // they are asked for.
    if (unitsChosen()) {
        strGrid->setChoiceColumn(4, [this](int line) {
            // A line without a goods code offers no units.
            const QString code = strGrid->cell(line, 1).trimmed();
            if (code.isEmpty())
                return QStringList();
            return m_units->unitsOf(code, LineUnits::baseUnit(strGrid, line));
        });
        // UniqueConnection keeps a repeated InitGrid from connecting unitChosen twice.
        connect(strGrid, &BillGrid::choiceMade, this, &TfrmBaseBillInput::unitChosen, Qt::UniqueConnection);
    }
}

bool TfrmBaseBillInput::unitsChosen() const
{
    return m_type.lines == bills::LineModel::Goods;
}

void TfrmBaseBillInput::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // m_shown limits FormShow to the first show; later shows only run the base handler.
    if (!m_shown) {
        m_shown = true;
        runWhenShown([this] { FormShow(); });
    }
}

void TfrmBaseBillInput::FormShow()
{
    setModeControls();
    // The refused controls stay disabled whatever the window enables later (ActionGate).
    showOutcome(ModuleIfTrue(m_ctx, m_type.rightsKey, this), this);
    // Adding a warehouse follows the warehouse register's menu entry.
    for (QPushButton *b : {btnAddCK, btnAddOutCK})
        if (b && !menuEnabled(m_ctx, this, masterdata::registerDef(masterdata::RegisterId::Warehouses).rightsModule))
            ActionGate::refuse(b);
    // In view mode nothing takes focus. Otherwise the partner box takes it if the type has one,
    // else the person box.
    if (FOpt != otView) {
        if (edtCustomName)
            edtCustomName->setFocus();
        else
            edtEmp->setFocus();
    }
}

// ---- opening modes -------------------------------------------------------------------

bool TfrmBaseBillInput::prepareAdd()
{
    setWindowTitle(m_type.newCaption);
    FOpt = otAdd;
    // ok is false only when the service cannot provide a new bill; the mode controls are set
    // either way.
    const bool ok = NewBill();
    setModeControls();
    return ok;
}

void TfrmBaseBillInput::AddRecord()
{
    prepareAdd();
    runModal(this);
}

bool TfrmBaseBillInput::showStored(const QString &ABillCode)
{
    bills::BillDraft d;
    bills::BillState st;
    // A failed load is shown, and EditRecord and ViewRecord then do not open the window.
    const Outcome o = m_service.load(m_type, ABillCode, &d, &st);
    if (!o) {
        showOutcome(o, this);
        return false;
    }
    loadBill(d);
    // The stored version is passed back with draft(), the audit and the unchanged checks before
    // printing.
    m_version = d.version;
    if (edtMoney)
        edtMoney->setText(st.BillMoney.format(m_ctx.params.MoneySet));
    setModeControls();
    return true;
}

bool TfrmBaseBillInput::prepareEdit(const QString &ABillCode)
{
    ActionGate::setEnabled(btnSave, true);
    setWindowTitle(m_type.editCaption);
    FOpt = otEdit;
    return showStored(ABillCode);
}

void TfrmBaseBillInput::EditRecord(const QString &ABillCode)
{
    if (prepareEdit(ABillCode))
        runModal(this);
}

bool TfrmBaseBillInput::prepareView(const QString &ABillCode)
{
    // View mode hides the editing buttons before loading; setModeControls, called from showStored,
    // disables the rest.
    btnSelectSP->setEnabled(false);
    btnSelectSP->hide();
    btnSelectEmp->setEnabled(false);
    btnSave->hide();
    btnSh->hide();
    btnAdd->hide();
    setWindowTitle(m_type.viewCaption);
    FOpt = otView;
    return showStored(ABillCode);
}

void TfrmBaseBillInput::ViewRecord(const QString &ABillCode)
{
    if (prepareView(ABillCode))
        runModal(this);
}

void TfrmBaseBillInput::setModeControls()
{
    const bool fixed = readOnly();
    for (QObject *c :
         {static_cast<QObject *>(btnSelectCustom), static_cast<QObject *>(cbbInStock), static_cast<QObject *>(cbbOutCK),
          static_cast<QObject *>(cbbDept), static_cast<QObject *>(cbbBank), static_cast<QObject *>(btnSelectEmp),
          static_cast<QObject *>(btnSelectSP), static_cast<QObject *>(edtScan), static_cast<QObject *>(mmAddRow),
          static_cast<QObject *>(btnAddCK), static_cast<QObject *>(btnAddOutCK),
          static_cast<QObject *>(mmDel)})
        ActionGate::setEnabled(c, !fixed);
    // A stored bill's lines are never cleared in one go.
    ActionGate::setEnabled(mmClean, !fixed && FOpt != otEdit);
    for (QLineEdit *e : {edtDBillCode, edtNote, edtRemark, edtEmp, edtCustomName})
        if (e)
            e->setReadOnly(fixed);
    dDate->setReadOnly(fixed);
    strGrid->setLinesEditable(!fixed);
    // The goods picker button is hidden as well as disabled, since it floats on the grid.
    if (fixed)
        btnSelectSP->hide();
}

void TfrmBaseBillInput::loadBill(const bills::BillDraft &d)
{
    // While m_loading is set, markEdited ignores whatever the filling fires; m_dirty is reset at
    // the end, so a freshly loaded bill counts as unchanged.
    m_loading = true;
    edtCode->setText(d.BillCode.trimmed());
    dDate->setDate(d.dDate.isValid() ? d.dDate : QDate::currentDate());
    m_empChoice->setValue(d.person);
    if (m_partnerChoice)
        m_partnerChoice->setValue(d.partner == u")"_s ? QString() : d.partner);
    if (cbbDept) {
        // Each list is refilled before choosing, so the stored name is matched against current
        // entries; setChoice appends it if the register no longer lists it.
        cbbDept->refill();
        cbbDept->setChoice(d.partner);
    }
    if (cbbInStock) {
        cbbInStock->refill();
        cbbInStock->setChoice(d.warehouse);
    }
    if (cbbOutCK) {
        cbbOutCK->refill();
        cbbOutCK->setChoice(d.outWarehouse);
    }
    if (cbbBank) {
        cbbBank->refill();
        cbbBank->setChoice(d.bank);
    }
    if (edtDBillCode)
        edtDBillCode->setText(d.originalCode);
    edtFpCode->setText(d.fpCode);
    if (edtNote) {
        edtNote->setText(d.note);
        edtRemark->setText(d.remark);
    } else {
        // Without a note box the draft's note shows in edtRemark, the reverse of what draft()
        // reads.
        edtRemark->setText(d.note);
    }
    FCusAddr = d.partnerAddr;
    FCusPhone = d.partnerPhone;
    FCusMan = d.partnerMan;
    m_lines->showLines(d);
    m_dirty = false;
    m_loading = false;
}

// ---- the seven operations ------------------------------------------------------------

bool TfrmBaseBillInput::NewBill()
{
    bills::BillDraft d;
    const Outcome o = m_service.newBill(m_type, &d);
    if (!o)
        return false;
    // m_loading covers the resets below, so the date change and the cleared boxes do not mark the
    // new bill as edited.
    m_loading = true;
    edtCode->setText(d.BillCode.trimmed());
    FCusAddr.clear();
    FCusPhone.clear();
    FCusMan.clear();
    dDate->setDate(QDate::currentDate());
    // The person in charge stays: one person often enters several bills in a row.
    m_empChoice->setValue(m_empChoice->value());
    if (m_partnerChoice)
        m_partnerChoice->setValue({});
    if (cbbDept)
        cbbDept->setChoice({});
    // Empty text clears the choice to index -1, leaving the list itself as it was.
    for (RefillComboBox *c : {cbbInStock, cbbOutCK, cbbBank})
        if (c)
            c->setChoice({});
    for (QLineEdit *e : {edtDBillCode, edtNote, edtRemark, edtFpCode, edtScan})
        if (e)
            e->clear();
    if (edtMoney)
        edtMoney->setText(u"0"_s);
    strGrid->clearLines();
    // The fresh bill starts as not audited, not saved and unchanged, with version 0.
    m_audited = false;
    m_savedNew = false;
    m_dirty = false;
    m_version = 0;
    m_loading = false;
    return true;
}

bills::BillDraft TfrmBaseBillInput::draft() const
{
    bills::BillDraft d;
    d.BillCode = edtCode->text().trimmed();
    d.dDate = dDate->date();
    d.person = personValue();
    // A type has either a typed partner or a department, never both, so only one of these two sets
    // partner.
    if (m_partnerChoice)
        d.partner = partnerValue();
    if (cbbDept)
        d.partner = cbbDept->choice();
    if (cbbInStock)
        d.warehouse = cbbInStock->choice();
    if (cbbOutCK)
        d.outWarehouse = cbbOutCK->choice();
    if (cbbBank)
        d.bank = cbbBank->choice();
    if (edtDBillCode)
        d.originalCode = edtDBillCode->text().trimmed();
    if (edtNote) {
        d.note = edtNote->text().trimmed();
        d.remark = edtRemark->text().trimmed();
    } else {
        d.note = edtRemark->text().trimmed();
    }
    d.fpCode = edtFpCode->text().trimmed();
    d.partnerAddr = FCusAddr;
    d.partnerPhone = FCusPhone;
    d.partnerMan = FCusMan;
    d.version = m_version;
    // The grid lines are read last, into the same draft.
    m_lines->readLines(d);
    return d;
}

QString TfrmBaseBillInput::personValue() const
{
    return m_empChoice->value();
}

QString TfrmBaseBillInput::partnerValue() const
{
    return m_partnerChoice ? m_partnerChoice->value() : QString();
}

void TfrmBaseBillInput::recomputeAmounts()
{
    m_lines->recompute();
}

void TfrmBaseBillInput::markEdited()
{
    // A change after the save is not in the stored bill: it must be saved again before the
    // audit, which posts the stored lines. A saved new bill is saved again as a change.
    if (m_loading || readOnly())
        return;
    m_dirty = true;
    // Fifsave set means the bill has been saved with nothing changed since. The first edit after
    // that clears it and enables Save again.
    if (!Fifsave)
        return;
    Fifsave = false;
    ActionGate::setEnabled(btnSave, true);
}

bool TfrmBaseBillInput::CheckInput()
{
    // A refusal carries the name of the field at fault, which focusField uses to put the cursor
    // there.
    const Outcome o = m_service.checkInput(m_type, draft());
    if (o)
        return true;
    showOutcome(o, this);
    focusField(o.field);
    return false;
}

void TfrmBaseBillInput::focusField(const QString &field)
{
    if (field == u"edtEmp"_s) {
        // For the person and partner fields the picker is opened through the gate; if the press
        // returns false, the box takes focus instead.
        if (!ActionGate::press(btnSelectEmp))
            edtEmp->setFocus();
    } else if (field == u"edtCustomName"_s && btnSelectCustom) {
        if (!ActionGate::press(btnSelectCustom))
            edtCustomName->setFocus();
    } else if (auto *combo = findChild<QComboBox *>(field)) {
        combo->setFocus();
        if (auto *refill = qobject_cast<RefillComboBox *>(combo); refill && addButtonOf(refill))
            openWarehouseList(refill);
        else
            combo->showPopup();
    } else if (field == u"strGrid"_s) {
        strGrid->setFocus();
    } else if (auto *w = findChild<QWidget *>(field)) {
        w->setFocus();
    }
}

bool TfrmBaseBillInput::SaveNewBill()
{
    bills::BillDraft d = draft();
    // saveNew may fill in the draft's code and version, which are read back into the window.
    const Outcome o = m_service.saveNew(m_type, d);
    if (!o) {
        showOutcome(o, this);
        return false;
    }
    edtCode->setText(d.BillCode);
    m_version = d.version;
    m_savedText = o.text;
    return true;
}

bool TfrmBaseBillInput::SaveEditBill()
{
    bills::BillDraft d = draft();
    const Outcome o = m_service.saveEdit(m_type, d);
    if (!o) {
        showOutcome(o, this);
        return false;
    }
    // The new version from saveEdit lets the next audit or print match what was just stored.
    m_version = d.version;
    m_savedText = o.text;
    return true;
}

bool TfrmBaseBillInput::AuditBill()
{
    // Posts the bill only as this window shows it.
    const Outcome o = m_service.audit(m_type, edtCode->text(), bills::AuditOrigin::EntryWindow, m_version);
    if (!o) {
        // The refusal or failure says it all; a second box would only repeat it.
        if (o.text.isEmpty())
            ShowError(bills::texts::EntryAuditFailed, this);
        else
            showOutcome(o, this);
        return false;
    }
    // m_audited must be set before setModeControls so the fields turn read-only at once.
    m_audited = true;
    btnSh->setEnabled(false);
    btnSave->setEnabled(false);
    // Nothing typed now would ever be stored: the window is read-only until an un-audit.
    setModeControls();
    return true;
}

void TfrmBaseBillInput::btnLabelClick()
{
    // The labels come from the stored receipt, as the printout does.
    if (showsStoredBill()) {
        if (const Outcome o = m_service.checkUnchanged(m_type, edtCode->text(), m_version); !o) {
            showOutcome(o, this);
            return;
        }
    }
    try {
        // A bill never saved has no stored row, so labels are refused with the same warning as
        // printing.
        if (!m_service.state(m_type, edtCode->text()).exists) {
            ShowWarning(PrintNotFound, this);
            return;
        }
    } catch (const DbError &e) {
        ShowError(PrintErrorPrefix + e.message(), this);
        return;
    }
    // The code is trimmed for the label dialog, as it is for the report.
    TfrmPrintLabel dlg(m_ctx, edtCode->text().trimmed(), this);
    runModal(&dlg);
}

void TfrmBaseBillInput::PrintBill()
{
    // A stored bill prints only as this window shows it.
    if (showsStoredBill()) {
        if (const Outcome o = m_service.checkUnchanged(m_type, edtCode->text(), m_version); !o) {
            showOutcome(o, this);
            return;
        }
    }
    try {
        const bills::BillState st = m_service.state(m_type, edtCode->text());
        if (!st.exists) {
            ShowWarning(PrintNotFound, this);
            return;
        }
    } catch (const DbError &e) {
        ShowError(PrintErrorPrefix + e.message(), this);
        return;
    }
    // A report kind name that printKindFromName does not know leaves the print without any
    // message.
    const auto kind = printKindFromName(m_type.reportKind);
    if (!kind)
        return;
    ShowReport(m_ctx, this, *kind, edtCode->text().trimmed());
}

} // namespace mx
