#pragma once

#include "client/base/tfrmbasemanager.h"
#include "core/bills/billquery.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace mx {

class RefillComboBox;

// The base of the bill lists: the toolbar and pop-up menu of the bill actions (new, change,
// delete, view, refresh, export, print, audit, un-audit, close, settings, navigation) over
// the master grid "DBGridMain". The actions are the virtual operations below.
class TfrmBaseDataManager : public TfrmBaseManager {
    Q_OBJECT
public:
    explicit TfrmBaseDataManager(ClientContext &ctx, QWidget *parent = nullptr);

    virtual void AddRecord() {}
    virtual void EditRecord() {}
    virtual void DelRecord() {}
    virtual void ViewRecord() {}
    virtual void RefreshRecord() {}
    virtual void PrintRecord() {}
    virtual void ConfirRecord() {}
    virtual void CancelRecord() {}
};

// A bill list with the query panel "查询信息" on the left: year and month lists, a search
// field with its value and the exact-search box, and the audit-state options. The query
// state `TSearchObj` starts on the current month, all states, no field search.
class TfrmBaseDataLeftManager : public TfrmBaseDataManager {
    Q_OBJECT
public:
    explicit TfrmBaseDataLeftManager(ClientContext &ctx, QWidget *parent = nullptr);

    bills::BillSearch TSearchObj;

    // Fills the search field list (captions); refilled each time it drops down.
    virtual QStringList FillComboBoxField() { return {}; }
    // Runs the query of the current state.
    virtual void SearchRecord(const bills::BillSearch &search) { Q_UNUSED(search); }

    void lsbYearClick(const QString &item);
    void lsbMonthClick(const QString &item);
    void btnSearchClick();
    // Selects "今年" and the current month and runs the opening query.
    void openingQuery();

    QTabWidget *pgLeft;
    QListWidget *lsbYear;
    QListWidget *lsbMonth;
    RefillComboBox *cbbField;
    QLineEdit *edtKey;
    QCheckBox *cbxLike;
    QPushButton *btnSearch;
    QRadioButton *btnShed, *btnNotSh, *btnAll;

protected:
    void search() { SearchRecord(TSearchObj); }
    void setState(bills::AuditFilter state);
};

} // namespace mx
