/*
 * Builds a modal stock-alert dialog, registered by name. The registrar constructs it, loads the
 * rows and shows it only if loading succeeded. The constructor builds the grid and buttons and
 * gates the reorder button on the purchase-receipt menu and control rights. Reorder saves drafts
 * through the report service, opens each in a bill entry window and then reloads the grid. Column
 * layout is restored on show and saved in done, whichever way the dialog closes.
 */
#include "client/reports/tfrmshowstockwarning.h"

#include "client/base/actiongate.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/masterdata/modal.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "client/widgets/datagrid.h"
#include "client/widgets/gridexport.h"
#include "client/widgets/gridservices.h"
#include "core/bills/billtype.h"
#include "core/data/dataservices.h"
#include "core/data/helpers.h"
#include "core/data/rights.h"
#include "core/reports/reorder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// The integer argument of the registrar is ignored. When load fails, the error has already gone to
// the parent and no dialog appears.
const DialogRegistrar registered(u"TfrmShowStockWarning"_s, [](ClientContext &ctx, QWidget *parent, int) {
    TfrmShowStockWarning dlg(ctx, parent);
    if (dlg.load())
        runModal(&dlg);
});

} // namespace

TfrmShowStockWarning::TfrmShowStockWarning(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmShowStockWarning"_s);
    setWindowTitle(u"库存警报"_s);
    DBGrid = new DataGrid(this);
    DBGrid->setObjectName(u"DBGrid"_s);
    DBGrid->setNumberFormats(ctx.params);
    DBGrid->setColumns({{u"StockID"_s, u"仓库ID"_s},
                        {u"SpCode"_s, u"商品编码"_s},
                        {u"SpName"_s, u"商品名称"_s},
                        {u"SpKg"_s, u"规格型号"_s},
                        {u"SpDW"_s, u"计量单位"_s},
                        {u"SpColor"_s, u"颜色"_s},
                        {u"SpPinPai"_s, u"品牌"_s},
                        {u"SpLow"_s, u"库存下限"_s},
                        {u"SpHi"_s, u"库存上限"_s},
                        {u"SpCount"_s, u"库存数量"_s, GridFormat::Count}});
    auto *note = new QLabel(u"提示：在【系统管理】-【系统参数设置】中可以取消该窗口的显示 "_s, this);
    BitBtn1 = new QPushButton(u"导出EXCEL(&E)"_s, this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setAutoDefault(false);
    btnReorder = new QPushButton(u"生成采购单"_s, this);
    btnReorder->setObjectName(u"btnReorder"_s);
    btnReorder->setAutoDefault(false);
    BitBtn2 = new QPushButton(u"退出(&C)"_s, this);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    BitBtn2->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(note, 1);
    buttons->addWidget(btnReorder);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid, 1);
    layout->addLayout(buttons);
    setFixedSize(760, 420);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmShowStockWarning::BitBtn1Click);
    connect(btnReorder, &QPushButton::clicked, this, &TfrmShowStockWarning::btnReorderClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The drafts are purchase receipts: whoever may not add and save those may not make them here.
    try {
        Database &db = ctx.db();
        const QString user = ctx.params.CurUserCode;
        // A control missing from the returned map counts as allowed, because value() defaults to
        // true.
        const auto controls = rights::controlRights(db, user, u"mmCKJH"_s);
        if (!rights::menuAllowed(db, user, u"mmCKJH"_s) || !controls.value(u"btnAdd"_s, true)
            || !controls.value(u"btnSave"_s, true))
            ActionGate::refuse(btnReorder);
    } catch (const DbError &) {
        ActionGate::refuse(btnReorder); // rights unknown: nothing is allowed
    }
}

bool TfrmShowStockWarning::load()
{
    try {
        // Any DbError becomes a false result, so callers only test the return value.
        DBGrid->open(m_ctx.db(), stockWarningSql());
    } catch (const DbError &e) {
        // The parent shows the error, since this dialog is not visible when load runs from the
        // registrar.
        ShowError(e.message(), parentWidget());
        return false;
    }
    return true;
}

void TfrmShowStockWarning::BitBtn1Click()
{
    // The export dialog is created on the first export and reused for later ones.
    if (!m_saveDlg)
        m_saveDlg = createExportDialog(this);
    // The suggested name joins the database name and window title with today's date and a .xls
    // suffix.
    exportGridInteractive(this, m_saveDlg, DBGrid, u"StockWarning"_s,
                          suggestedFileName({m_ctx.params.CurDBName, windowTitle()}, QDate::currentDate(), u".xls"_s));
}

void TfrmShowStockWarning::btnReorderClick()
{
    // The gate is checked again at click time, in case the refused button is triggered anyway.
    if (!ActionGate::allows(btnReorder))
        return;
    QStringList codes;
    const Outcome o = reports::createReorderBills(m_ctx.db(), m_ctx.params, &codes);
    // The outcome is shown on success as well as on failure.
    showOutcome(o, this);
    if (!o)
        return;
    // The CKJH bill type is looked up once and used for every draft.
    const bills::BillType &type = *bills::findBillType(u"CKJH"_s);
    for (const auto &code : codes) {
        // Each entry window is owned here and destroyed at the end of its iteration, after
        // EditRecord returns.
        std::unique_ptr<TfrmBaseBillInput> entry(createBillInput(m_ctx, type, this));
        entry->EditRecord(code);
    }
    // Reloads the list after the drafts are saved; a load failure shows its own error.
    load();
}

void TfrmShowStockWarning::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // Restoring runs after the base show, and it uses objectName as the key that done saves under.
    GetDBGridCol(m_ctx.params, objectName(), DBGrid);
}

void TfrmShowStockWarning::done(int r)
{
    // The layout is saved before the base done closes the dialog, whatever the result code.
    SaveDBGridCol(m_ctx.params, objectName(), DBGrid);
    TfrmBase::done(r);
}

} // namespace mx
