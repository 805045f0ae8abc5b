#pragma once

#include "client/masterdata/gridchooser.h"
#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"
#include "core/masterdata/pickers.h"

#include <QVariantMap>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace mx {

class ChoiceBox;
class DataGrid;

// The goods, partner and employee pickers (TfrmSelectSp, TfrmSelectCustom, TfrmSelectEmp):
// a class tree, a search bar, the records in use, and take / add / return buttons. The
// grid's column layout is restored when the picker is prepared and saved when it closes.
class TfrmSelectRecord : public TfrmBase {
    Q_OBJECT
public:
    TfrmSelectRecord(ClientContext &ctx, masterdata::PickerKind kind, QWidget *parent = nullptr);
    ~TfrmSelectRecord() override;

    // Goods only, set before showing: the calling bill's kind ("SX", "JH", ...) and the
    // warehouse whose stock is shown (-100: none).
    QString BillType;
    int FCKID = -100;
    // Partners only, set before showing: the side the calling field wants; the picker
    // opens on that side's class, the other classes a click away.
    masterdata::PartnerSide side = masterdata::PartnerSide::Any;

    // Prepares the lists and shows the dialog modally; returns the result text.
    QString choose();
    // Prepares without showing (also called by choose()).
    void prepare();

    QString result() const { return m_result; }
    QString GetSpCode() const { return m_result; }
    QString GetCusCode() const { return m_result; }
    QString GetEmpCode() const { return m_result; }
    // Every field of the chosen row (the goods' specification, unit, prices ...).
    QVariantMap chosenRow() const { return m_chosen; }

    QTreeWidget *tvClass;
    ChoiceBox *cbbField;
    QLineEdit *edtKey;
    QPushButton *btnSearch;
    DataGrid *DBGrid;
    QPushButton *btnSelect;
    QPushButton *btnAdd;
    QPushButton *btnClose;
    QLabel *lblCKID = nullptr;
    QLabel *lblStock = nullptr;

    void btnSearchClick(bool fromEnter = false);
    void btnSelectClick();
    void btnAddClick();
    void listClass();

    void done(int r) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Opens with the focus in the list, on its first row.
    void showEvent(QShowEvent *event) override;

private:
    // Without a chosen search field, the key typed narrows the list to the records whose
    // code or name contains it.
    void narrow();
    bool quickSearch() const;
    void showStock();
    int currentRow() const;
    void applyPriceColumns();
    // Makes the class of the side current (without listing); false when there is none.
    bool selectSideClass();

    ClientContext &m_ctx;
    const masterdata::PickerDef &m_def;
    masterdata::PickerService m_svc;
    QString m_result;
    QVariantMap m_chosen;
    bool m_layoutRestored = false;
    int m_listings = 0; // listClass() runs, so preparing lists exactly once
};

// The fee item picker: the names of the fee items; "选择(&S)" takes one. Its column layout
// is kept like the other pickers', restored when it first lists.
class TfrmSelectFee : public GridChooser {
    Q_OBJECT
public:
    explicit TfrmSelectFee(ClientContext &ctx, QWidget *parent = nullptr);
    QString choose();
    void prepare();
    QString FstrFeeName;

    QPushButton *btnSelect;
    QPushButton *btnClose;
    void btnSelectClick() override;

    void done(int r) override;

private:
    masterdata::PickerService m_svc;
    bool m_layoutRestored = false;
};

// The employee picker for a name input (warehouse keeper, bill handler): the name or empty.
QString pickEmployeeName(ClientContext &ctx, QWidget *parent);

// Whether the operator may open a register's menu entry (`item`, e.g. "mmCkInfo"): the main
// window's menu item when there is one, else the rights rows themselves.
bool menuEnabled(ClientContext &ctx, QWidget *w, const QString &item);

// Return or keypad Enter pressed: the key every picker takes its current row with.
bool isEnterPress(const QEvent *event);

} // namespace mx
