#pragma once

#include "client/base/tfrmbasemanager.h"
#include "core/masterdata/listquery.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QTreeWidget;

namespace mx {

class ChoiceBox;

// An entry of the search field list: the column and the caption shown.
struct TFieldObj {
    QString FEnName;
    QString FChName;
};

// The list window of master data: toolbar, grid, context menu and navigation; with a
// class tree on the left and a search bar above the grid when built with them. The
// operations do nothing here; the concrete window fills them in.
class TfrmBaseBaseInfoManager : public TfrmBaseManager {
    Q_OBJECT
public:
    ~TfrmBaseBaseInfoManager() override;

    virtual void AddRecord() {}
    virtual void EditRecord() {}
    virtual void DelRecord() {}
    virtual void ViewRecord() {}
    // Lists the records under a filter (empty: all).
    virtual void RefreshRecord(const masterdata::Filter &AWhere) { Q_UNUSED(AWhere); }
    virtual void PrintRecord() {}
    // Fills the search field list (cbbField), which was emptied before.
    virtual void FillComboBoxField() {}
    virtual void SearchRecord(const QString &field, const QString &key, bool exact);

    // The tree and the search bar (nullptr without them).
    QTreeWidget *tvClass = nullptr;
    QMenu *PopupMenu1 = nullptr;
    ChoiceBox *cbbField = nullptr;
    QLineEdit *edtKey = nullptr;
    QCheckBox *cbxLike = nullptr;
    QPushButton *btnSearch = nullptr;

    void btnSearchClick();
    void addFieldObj(const TFieldObj &field);

protected:
    enum class Side { NotLeft, Left };
    TfrmBaseBaseInfoManager(ClientContext &ctx, Side side, QWidget *parent = nullptr);

    // The class tree's menu entry "刷新类别" and the tree's selection.
    virtual void reloadClasses() {}
    virtual void classChosen() {}
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void buildLeft();

    bool m_classListed = false; // the list shows the chosen class node's records
};

// The list window with the class tree and the search bar (goods, partners, employees).
class TfrmBaseBaseInfoLeftManager : public TfrmBaseBaseInfoManager {
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoLeftManager(ClientContext &ctx, QWidget *parent = nullptr)
        : TfrmBaseBaseInfoManager(ctx, Side::Left, parent)
    {
    }
};

// The list window without them (warehouses, fee items, bank accounts, bank balances).
class TfrmBaseBaseInfoNotLeftManager : public TfrmBaseBaseInfoManager {
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoNotLeftManager(ClientContext &ctx, QWidget *parent = nullptr)
        : TfrmBaseBaseInfoManager(ctx, Side::NotLeft, parent)
    {
    }
};

} // namespace mx
