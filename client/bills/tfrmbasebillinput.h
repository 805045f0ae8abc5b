#pragma once

#include "client/shell/context.h"
#include "client/bills/lineunits.h"
#include "client/bills/refillcombobox.h"
#include "client/shell/tfrmbase.h"
#include "core/bills/billdraft.h"
#include "core/bills/billlookups.h"
#include "core/bills/billservice.h"
#include "core/bills/billtype.h"

#include <memory>

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace mx {

class BillGrid;
class BillLineModel;
class TypedChoice;

// The entry window of every bill type: a header (code, date, person, partner or
// department, warehouses or bank account, remarks), the lines grid with its pop-up menu and
// keyboard paths, a scan box for goods, and the buttons new, save, print, audit and close.
// The bill type's row in the bill type table decides captions, columns, checks and
// messages; its line model (goods, business bills settled, fee items) what the grid holds;
// the service stores and posts. Opened modally in one of three modes by the list windows
// and the reports.
class TfrmBaseBillInput : public TfrmBase {
    Q_OBJECT
public:
    enum TOpType { otAdd, otEdit, otView };

    TfrmBaseBillInput(ClientContext &ctx, const bills::BillType &type, QWidget *parent = nullptr);
    ~TfrmBaseBillInput() override;

    const bills::BillType &billType() const { return m_type; }
    ClientContext &context() { return m_ctx; }
    TOpType FOpt = otAdd;
    bool Fifsave = false;
    QString FCusAddr, FCusPhone, FCusMan;

    // Opening modes: each prepares the window and shows it modally.
    void AddRecord();
    void EditRecord(const QString &ABillCode);
    void ViewRecord(const QString &ABillCode);
    // The same preparations without showing (AddRecord & co. call them); false when the
    // bill could not be loaded (nothing is then shown).
    bool prepareAdd();
    bool prepareEdit(const QString &ABillCode);
    bool prepareView(const QString &ABillCode);

    // The seven operations of the bill types.
    virtual void InitGrid();
    bool AuditBill();
    bool SaveNewBill();
    bool SaveEditBill();
    void PrintBill();
    bool CheckInput();
    bool NewBill();
    // Puts the goods of a code into the current line with quantity 1 and the family's
    // default price; refuses goods already in the grid.
    virtual void FillSpToGrid(const QString &AstrSpCode, const QString &AstrBillType);
    void DeleteDetailInfo(int line);
    void SaveCusInfo(const QString &CusCode);

    // Event handlers of the buttons, pickers, grid menu and scan box.
    void btnAddClick();
    void btnSaveClick();
    void btnShClick();
    void btnPrintClick();
    void btnLabelClick();
    void btnSelectEmpClick();
    void btnSelectCustomClick();
    void btnSelectSPClick();
    void mmDelClick();
    void mmAddRowClick();
    void mmCleanClick();
    void N2Click();
    void edtScanEnter();

    // The bill as the controls hold it, and the amounts recomputed from the grid.
    bills::BillDraft draft() const;
    void recomputeAmounts();
    // The warehouse whose stock the goods picker shows (the transfer's source).
    int pickWarehouseId() const;
    // The goods picker into the current line (the ">>" of goods lines).
    void pickGoods();
    // A change after the save: the bill must be saved again before the audit.
    void markEdited();
    // The chosen person in charge and partner ("CusCode)CusName"), whatever is being typed.
    QString personValue() const;
    QString partnerValue() const;
    // Whether the lines are shown only (view mode, or the bill shown is audited).
    bool linesReadOnly() const { return readOnly(); }
    // The units the goods lines may be entered in (base and packing units).
    LineUnits &lineUnits() { return *m_units; }
    // Whether the goods lines offer the unit drop-down (every goods bill but the stock-take).
    bool unitsChosen() const;
    // Whether the window holds a change that no save has stored.
    bool hasUnsavedChanges() const { return m_dirty && !readOnly(); }
    // Esc, the close box and 关闭: a window with unsaved changes asks before it closes.
    void reject() override;

    // Controls, by their object names.
    QLineEdit *edtCode;
    QDateEdit *dDate;
    QLineEdit *edtEmp;
    QPushButton *btnSelectEmp;
    QLineEdit *edtCustomName = nullptr;   // suppliers, customers, counterparts
    QPushButton *btnSelectCustom = nullptr;
    RefillComboBox *cbbDept = nullptr;    // department bills
    RefillComboBox *cbbInStock = nullptr; // the warehouse; the transfer's destination (cbbInCK)
    RefillComboBox *cbbOutCK = nullptr;   // the transfer's source
    RefillComboBox *cbbBank = nullptr;    // finance bills: "iID)BankName)BankCode"
    QLineEdit *edtDBillCode = nullptr;    // "原始单号"
    QLineEdit *edtFpCode;
    QLineEdit *edtNote = nullptr; // "入库说明", "盘点说明", "收入说明" (types with two remarks)
    QLineEdit *edtRemark;
    QLineEdit *edtMoney = nullptr; // "合计金额"; finance bills: "本次收款", "单据金额" ...
    QLineEdit *edtScan;
    BillGrid *strGrid;
    QPushButton *btnSelectSP;
    // "+" beside a warehouse list: adds a warehouse from the bill (btnAddCK for the
    // warehouse, btnAddOutCK for the transfer's source).
    QPushButton *btnAddCK = nullptr;
    QPushButton *btnAddOutCK = nullptr;
    QPushButton *btnAdd, *btnSave, *btnPrint, *btnSh, *btnClose;
    QPushButton *btnLabel = nullptr; // a purchase receipt's "打印标签"
    QMenu *pMenu;
    QAction *mmAddSp, *mmPrint, *mmDel, *N2, *mmAddRow, *mmClean;

signals:
    // A bill was stored or audited in this window (the lists show it at once).
    void billStored(const QString &code);

protected:
    // The line values of chosen goods: the base writes price and quantity 1, the
    // stock-take the book quantity (refusing goods never kept in the warehouse).
    virtual bool lineFromGoods(const bills::GoodsForLine &goods, const QString &family, int line);
    // Raises the quantity of a line by one scan.
    virtual void addScannedQuantity(int line);

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    ClientContext &m_ctx;
    bills::BillService m_service;

private:
    // Loads a stored bill into the window (edit and view); shows the refusal otherwise.
    bool showStored(const QString &ABillCode);
    void buildHeader();
    void buildBottom();
    void buildMenu();
    void FormShow();
    void loadBill(const bills::BillDraft &d);
    // Makes the inputs, pickers and the grid's changing menu items follow the mode: read-only
    // in view mode and once the bill shown is audited.
    void setModeControls();
    bool readOnly() const { return FOpt == otView || m_audited; }
    void strGridEnter();
    void strGridSelectCell();
    void placeGoodsButton();
    void focusField(const QString &field);
    bool headerEnter(QObject *watched);
    // The Enter path of the header after `from`: the next field of the fixed order, then
    // every required field still empty (person, warehouses, department, bank), then the lines.
    void nextHeaderStop(QWidget *from);
    // Enters a required field: a picker opens, a drop-down drops down.
    void enterRequired(QWidget *field);
    // Drops a warehouse list down; an account set without warehouses offers to add one.
    void openWarehouseList(RefillComboBox *combo);
    // Adds a warehouse through the warehouse register's dialog and chooses it in `combo`.
    void addWarehouse(RefillComboBox *combo);
    QPushButton *addButtonOf(const QWidget *combo) const;
    // Asks before replacing or dropping changes no save has stored; true to go on.
    bool mayDiscard();
    void buildKeys();
    // Another unit chosen in a line: the price becomes that unit's default price.
    void unitChosen(int line);
    // The line holding the goods in the unit (code and unit compared trimmed), 0 when none.
    int lineOfGoodsIn(const QString &spCode, const QString &unit) const;

    const bills::BillType &m_type;
    std::unique_ptr<BillLineModel> m_lines;
    std::unique_ptr<LineUnits> m_units;
    TypedChoice *m_empChoice = nullptr;
    TypedChoice *m_partnerChoice = nullptr;
    bool m_shown = false;
    bool m_loading = false;
    bool m_audited = false;
    bool m_savedNew = false; // the new bill of this window is stored: later saves change it
    bool m_dirty = false;    // a change typed or chosen since the bill was shown or saved
    QString m_savedText;     // what the last save that went through said
    // The stored bill's version this window shows: its save, audit and print refuse when
    // another client saved (or deleted) the bill since.
    qint64 m_version = 0;
    // Whether the window shows a stored bill (opened one, or saved its new one).
    bool showsStoredBill() const { return FOpt != otAdd || m_savedNew; }
};

// The entry window of a bill type (the stock-take's own for KCPD).
TfrmBaseBillInput *createBillInput(ClientContext &ctx, const bills::BillType &type, QWidget *parent = nullptr);

} // namespace mx
