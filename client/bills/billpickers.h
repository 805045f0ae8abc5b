#pragma once

#include "client/shell/context.h"

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace mx {

// The pickers a bill entry window chooses with. Each returns the picker's result text, or
// the empty text when nothing was chosen:
//   employee: the employee's name; partner: "CusCode)CusName"; goods: the goods code,
//   offered with the price column of `family` ("JH"/"SX") and the stock of warehouse
//   `warehouseId` (-100: none).
struct BillPickers {
    std::function<QString(ClientContext &, QWidget *)> employee;
    std::function<QString(ClientContext &, QWidget *)> partner;
    std::function<QString(ClientContext &, QWidget *, const QString &family, int warehouseId)> goods;
};

// The pickers in use: the master-data pickers unless replaced.
BillPickers &billPickers();

// Shows a bill dialog modally. Tests install a runner that drives the dialog in place of
// its event loop; the dialog's state is then read as after exec().
using BillModalRunner = std::function<void(QDialog *)>;
int runBillModal(QDialog *dialog);

class BillModalScope {
public:
    explicit BillModalScope(BillModalRunner runner);
    ~BillModalScope();
    BillModalScope(const BillModalScope &) = delete;
    BillModalScope &operator=(const BillModalScope &) = delete;

private:
    BillModalRunner m_previous;
};

} // namespace mx
