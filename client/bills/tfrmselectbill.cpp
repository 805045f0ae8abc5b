/*
 * Implements the modal open-bill chooser. The constructor builds the grid with its fixed captioned
 * columns, the hint and the two buttons. choose() loads the bills for FType and FCode and runs the
 * dialog, and btnSelectClick stores the current row's bill code in FStrCode before accepting.
 * FStrCode is cleared at each load, so closing the dialog without choosing returns the empty text.
 */
#include "client/bills/tfrmselectbill.h"

#include "client/masterdata/modal.h"
#include "client/shell/messages.h"
#include "client/widgets/datagrid.h"
#include "client/widgets/gridservices.h"
#include "core/bills/financelookups.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

TfrmSelectBill::TfrmSelectBill(ClientContext &ctx, QWidget *parent) : GridChooser(ctx, parent)
{
    setObjectName(u"frmSelectBill"_s);
    setWindowTitle(u"单据选择"_s);
    setGrid(new DataGrid(this));
    DBGrid->setObjectName(u"DBGrid"_s);
    DBGrid->setNumberFormats(ctx.params);
    DBGrid->setColumns({{u"单据编号"_s, {}, GridFormat::Text},
                        {u"业务日期"_s, {}, GridFormat::Date},
                        {u"往来单位简码"_s, {}, GridFormat::Text},
                        {u"往来单位"_s, {}, GridFormat::Text},
                        {u"经手人"_s, {}, GridFormat::Text},
                        {u"订单号"_s, {}, GridFormat::Text},
                        {u"单据金额"_s, {}, GridFormat::Money},
                        {u"已结金额"_s, {}, GridFormat::Money},
                        {u"未结金额"_s, {}, GridFormat::Money},
                        {u"备注"_s, {}, GridFormat::Text}});
    lblHint = new QLabel(u"提示：双击表格可选入当前选中的单据"_s, this);
    lblHint->setObjectName(u"lblHint"_s);
    btnSelect = new QPushButton(u"选择单据(&S)"_s, this);
    btnSelect->setObjectName(u"btnSelect"_s);
    btnClose = new QPushButton(u"关闭窗口(&C)"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    // With auto-default off, neither button becomes the dialog's default when it takes focus.
    for (QPushButton *b : {btnSelect, btnClose})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblHint);
    buttons->addStretch();
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid, 1);
    layout->addLayout(buttons);
    // Wide enough for the codes and the three amounts whole on a 1024 x 768 screen.
    resize(900, 400);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmSelectBill::btnSelectClick);
    // Closing rejects the dialog and leaves FStrCode as ShowBillInfo cleared it.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSelectBill::ShowBillInfo()
{
    // Cleared first, so that every early return below leaves no choice behind.
    FStrCode.clear();
    if (FType.isEmpty())
        return;
    QVariantMap params;
    const QString sql = bills::openBillsSql(m_ctx.db(), FType, FCode, &params);
    if (sql.isEmpty())
        return; // a kind of its own: nothing to list
    try {
        DBGrid->open(m_ctx.db(), sql, params);
    } catch (const DbError &e) {
        ShowError(e.message(), this);
        return;
    }
    // Restores the column layout saved under this dialog's object name once the data is in.
    GetDBGridCol(m_ctx.params, objectName(), DBGrid);
    if (!DBGrid->isEmpty())
        DBGrid->setCurrentRow(0);
}

QString TfrmSelectBill::choose()
{
    ShowBillInfo();
    runModal(this);
    return FStrCode;
}

void TfrmSelectBill::btnSelectClick()
{
    const int row = DBGrid->currentRow();
    // Checks for an open, non-empty grid with a current row before the code is read, and says so
    // when there is none.
    if (!DBGrid->isOpen() || DBGrid->isEmpty() || row < 0) {
        ShowInfo(u"当前没有业务单据信息。"_s, this);
        return;
    }
    FStrCode = DBGrid->value(row, u"单据编号"_s).toString().trimmed();
    accept();
}

} // namespace mx
