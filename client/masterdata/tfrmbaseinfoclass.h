#pragma once

#include "client/base/tfrmbasemanager.h"

class QMenu;
class QTreeWidget;

namespace mx {

// The class windows (TfrmZlSpInfoClass, TfrmZlCustomClass, TfrmZlEmployeeClass): the
// class tree of one class table filling the window, with buttons to add a class at the
// selected level or below it, rename, delete and reload.
class TfrmBaseInfoClass : public TfrmBaseManager {
    Q_OBJECT
public:
    // windowClass is one of the three class windows.
    TfrmBaseInfoClass(ClientContext &ctx, const QString &windowClass, QWidget *parent = nullptr);

    virtual void NewSibling();
    virtual void NewChild();
    virtual void ModifyCurrent();
    virtual void DeleteCurrent();
    virtual void RefreshTree();

    QTreeWidget *tvClass;
    QMenu *PopupMenu1;
    const QString &classTable() const { return m_table; }

protected:
    void FormShow() override;

private:
    QString m_table;
};

} // namespace mx
