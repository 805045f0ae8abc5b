#pragma once

#include "client/base/tfrmbasemanager.h"
#include "core/data/outcome.h"
#include "core/reports/printdata.h"
#include "core/reports/reportdef.h"
#include "core/reports/reportquery.h"

#include <QStringList>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;

namespace mx {

// The base of the query windows (reports, stock view, ledger): a toolbar of view, refresh,
// export, print, exit and settings over the read-only result grid "DBGrid" with its footer
// row. The three operations below do nothing here; each window overrides those it needs.
// The base refuses them on an empty result with the program's texts.
class TfrmBaseQueryManager : public TfrmBaseManager {
    Q_OBJECT
public:
    explicit TfrmBaseQueryManager(ClientContext &ctx, QWidget *parent = nullptr);

    virtual void ViewRecord() {}
    virtual void RefreshRecord() {}
    virtual void PrintRecord() {}

    void btnViewClick();
    void btnExcelClick();
    void btnPrintClick();

    // The grid holds a result with at least one row.
    bool hasData() const;
    // The grid's rows in the order shown, every field of the result, as a printout takes
    // them; `names` renames the fields in result order (the ledger prints under its titles).
    RowSet shownRows(const QStringList &names = {}) const;

protected:
    // Runs a statement into the grid behind the waiting strip. A failure closes the grid's
    // result and shows the box `failure` makes of the driver's message; false then.
    bool openStatement(const reports::Statement &statement, const std::function<Outcome(const QString &)> &failure);
    // Shows a stored bill read-only in its type's entry window, as the bill lists do.
    void openBill(const QString &typeCode, const QString &billCode);
};

// A query window with the left page "查询信息": the period, the filter pairs (a check box
// that enables its combo box), the state options and "生成报表".
class TfrmBaseQueryLeftManager : public TfrmBaseQueryManager {
    Q_OBJECT
public:
    explicit TfrmBaseQueryLeftManager(ClientContext &ctx, QWidget *parent = nullptr);

    QTabWidget *pgLeft;
    QDateEdit *dDate1, *dDate2;
    QPushButton *btnCount;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3;

    reports::BillState state() const;
    // The texts of the checked filters by key (blank ones included; the statement skips them).
    QMap<QString, QString> filterTexts() const;
    QCheckBox *filterCheck(const QString &key) const;
    QComboBox *filterCombo(const QString &key) const;

protected:
    // Adds a filter pair; its combo opens the filter's picker instead of a list.
    QComboBox *addFilter(const reports::ReportFilter &filter);
    // Adds a pair over a combo of the caller's (a list of warehouses).
    void addFilterPair(const QString &key, const QString &caption, const QString &checkName, QComboBox *combo);
    // The state options refresh the result at once when clicked.
    void refreshOnStateChange();
    // Adds a control of the caller's below the filter pairs.
    void addLeftWidget(QWidget *widget);

private:
    void pick(const reports::ReportFilter &filter, QComboBox *combo);

    struct Pair {
        QString key;
        QCheckBox *check;
        QComboBox *combo;
    };
    std::vector<Pair> m_pairs;
    QVBoxLayout *m_filterLayout;
};

// A query window without the left page (the stock view).
class TfrmBaseQueryNotLeftManager : public TfrmBaseQueryManager {
    Q_OBJECT
public:
    using TfrmBaseQueryManager::TfrmBaseQueryManager;
};

// Runs a statement into a window's grid behind the waiting strip. A failure closes the
// grid's result and shows the box `failure` makes of the driver's message; false then.
bool openStatementIn(TfrmBaseManager *window, const reports::Statement &statement,
                     const std::function<Outcome(const QString &)> &failure);
// A date picker showing yyyy-MM-dd with a drop-down calendar.
QDateEdit *newDateEdit(QWidget *parent, const QString &objectName);

// Sets a combo's text, whether it takes typing or not.
void setComboText(QComboBox *combo, const QString &text);

} // namespace mx
