#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

class QPushButton;
class QTreeWidget;

namespace mx {

// "类别选择": picks a class of a class table for an edit dialog; the result is the class
// display text "7)办公用品", empty when nothing was chosen.
class TfrmClassSelect : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmClassSelect(ClientContext &ctx, QWidget *parent = nullptr);

    // Loads the tree of the class table and shows the dialog modally.
    void ShowMe(const QString &classTableName);
    // Loads without showing (tests drive the dialog themselves).
    void load(const QString &classTableName);
    QString GetClass() const { return FClass; }

    QTreeWidget *TreeView1;
    QPushButton *btnRootAdd;
    QPushButton *btnSubAdd;
    QPushButton *btnYes;
    QPushButton *btnNo;

    void btnYesClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ClientContext &m_ctx;
    QString FTableName;
    QString FClass;
};

// Runs the selection dialog for an edit dialog's class input; the result replaces the
// input's text unchanged (an empty result empties it).
QString chooseClass(ClientContext &ctx, const QString &classTable, QWidget *parent);

} // namespace mx
