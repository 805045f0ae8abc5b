#pragma once

// A small account set for the bill windows: two warehouses, goods in use and stopped, a
// supplier, and pickers that answer from a script.
#include "client/bills/billpickers.h"
#include "client/shell/context.h"
#include "core/bills/billtype.h"
#include "tests/support/pickrow.h"
#include "tests/support/recordingsink.h"
#include "tests/support/testaccountset.h"

#include <QStringList>

class QComboBox;
class QDialog;
class QLineEdit;

namespace mx {
class BillGrid;
class TfrmBaseBillInput;
} // namespace mx

namespace billgui {

struct Fixture {
    mx::test::TestAccountSet set;
    mx::ClientContext ctx{set.tdm(), set.params()};
    mx::test::RecordingSink sink;
    int whA = 0, whB = 0;
    QString whAText, whBText;
    // What the pickers return next; the goods picker takes the codes in order.
    QString employee = QStringLiteral("张三");
    QString partner = QStringLiteral("S01)东方公司");
    QList<mx::masterdata::PartnerSide> partnerSides; // the sides the partner picker was opened for
    QStringList goods;
    QStringList goodsFamilies; // the price families the goods picker was opened with
    QList<int> goodsWarehouses;

    Fixture();
    ~Fixture();
    bool ok() const { return set.ok(); }
    // The master-data pickers instead of the script.
    void useRealPickers() { mx::billPickers() = m_previous; }

    // A stored bill of the type on a date, audited when asked; returns its code.
    QString storeBill(const QString &typeCode, const QDate &date, bool audited, const QString &qty = QStringLiteral("3"));
    // Goods in use named by their code, with a barcode.
    void addGoods(const QString &spCode, const QString &barcode);
    mx::Money stockCount(int warehouse, const QString &spCode);
    bool stockRowExists(int warehouse, const QString &spCode);
    int count(const QString &sql);

private:
    mx::BillPickers m_previous;
};

// The open cell editor of the grid, or nullptr.
QLineEdit *cellEditor(mx::BillGrid *grid);
// Chooses a display text in a drop-down list as the user does.
void choose(QComboBox *combo, const QString &text);
using mx::test::pickRow;
// Types a barcode into the scan box and presses Enter.
void scan(mx::TfrmBaseBillInput *w, const QString &text);

} // namespace billgui
