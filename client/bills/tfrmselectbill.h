#pragma once

#include "client/masterdata/gridchooser.h"

class QLabel;
class QPushButton;

namespace mx {

// The open-bill chooser "单据选择" of receipts and payments: the partner's audited business
// bills with an amount still open (returns negated). The caller sets FType ("OUT" sales,
// "IN" purchases) and FCode (the partner code) and reads GetBillCode() after choose().
class TfrmSelectBill : public GridChooser {
    Q_OBJECT
public:
    explicit TfrmSelectBill(ClientContext &ctx, QWidget *parent = nullptr);

    QString FType;
    QString FCode;
    QString FStrCode;

    // Lists the bills (an empty FType lists nothing) and restores the grid's layout.
    void ShowBillInfo();
    QString GetBillCode() const { return FStrCode; }
    // ShowBillInfo, then modal; the chosen code or the empty text.
    QString choose();

    void btnSelectClick() override;

    QLabel *lblHint;
    QPushButton *btnSelect;
    QPushButton *btnClose;
};

} // namespace mx
