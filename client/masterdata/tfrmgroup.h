#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

class QPushButton;
class QTableWidget;

namespace mx {

// The colour (1), brand (2) and specification (3) lists of the goods: add, rename,
// delete, and a double click chooses a name for the goods dialog.
class TfrmGroup : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmGroup(ClientContext &ctx, QWidget *parent = nullptr);

    // Sets the kind, the caption and the list, then shows the dialog modally.
    void ShowME(int tableType);
    // The same without showing (tests).
    bool load(int tableType);
    // The name chosen by a double click, empty otherwise.
    QString FClassName;

    QTableWidget *DBGrid;
    QPushButton *btnAdd;
    QPushButton *btnMod;
    QPushButton *btnDel;
    QPushButton *btnClose;

    void btnAddClick();
    void btnModClick();
    void btnDelClick();
    void chooseRow(int row);

private:
    void refresh(const QString &current = {});
    ClientContext &m_ctx;
    int FTableType = 0;
};

} // namespace mx
