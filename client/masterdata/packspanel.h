#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"
#include "core/masterdata/packs.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace mx {

// The dialog of one packing unit (TfrmEditPack): unit, factor, bar code, prices. Saving
// goes through the packs service; a refused input keeps the dialog open on its field.
class TfrmEditPack : public TfrmBase {
    Q_OBJECT
public:
    TfrmEditPack(ClientContext &ctx, const masterdata::Pack &pack, const QString &baseDw, QWidget *parent = nullptr);

    QLineEdit *edtPackDw, *edtPackRate, *edtPackSN, *edtPackPrice, *edtPackOutPrice;
    QPushButton *btnSave, *btnClose;

    int storedId() const { return m_stored; }

private:
    void save();

    ClientContext &m_ctx;
    masterdata::Pack m_pack;
    int m_stored = 0;
};

// The packing units of one goods item in the goods dialog (grdPacks with 添加包装, 修改包装,
// 删除包装). A goods item not yet stored has none; in view mode they are shown only.
class PacksPanel : public QWidget {
    Q_OBJECT
public:
    PacksPanel(ClientContext &ctx, QWidget *parent = nullptr);

    // Shows the units of `spCode` (empty: a goods item not yet stored).
    void load(const QString &spCode, const QString &baseDw, bool editable);
    // The unit of the grid's row, or nullptr.
    const masterdata::Pack *packAt(int row) const;

    QTableWidget *grdPacks;
    QPushButton *btnPackAdd, *btnPackEdit, *btnPackDel;
    QLabel *lblPackHint;

private:
    void reload();
    void edit(const masterdata::Pack &pack);
    void removeCurrent();
    void updateButtons();

    ClientContext &m_ctx;
    QString m_spCode, m_baseDw;
    bool m_editable = false;
    QList<masterdata::Pack> m_packs;
};

} // namespace mx
