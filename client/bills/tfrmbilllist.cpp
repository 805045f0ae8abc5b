/*
 * Implements the list window of one bill type. At static start every bill type is registered as a
 * module page that builds a list over it, and the constructor sets the grid columns from the type
 * and runs the opening query. SearchRecord turns the query state into SQL, loads the grid under a
 * busy indicator and sets the footer sums. Add, change and view open an entry window whose stored
 * bills are written back into their rows by showBill. Delete, audit and un-audit ask the bill
 * service first and then remove or refresh the row, and audit and un-audit ask about stock
 * shortfalls before that.
 */
#include "client/bills/tfrmbilllist.h"

#include "client/bills/stockwarning.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/reports/showreport.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "client/widgets/datagrid.h"
#include "core/reports/printkinds.h"

#include <QApplication>
#include <memory>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

const QString OpenFailed = u"打开窗体失败。"_s;

// Picks the grid format by field name: the bill date as a date, the three amount fields as money,
// the input and last-change times as date-times, and anything else is left to the grid.
GridFormat formatOf(const QString &field)
{
    if (field == u"dDate"_s)
        return GridFormat::Date;
    if (field == u"BillMoney"_s || field == u"GetedMoney"_s || field == u"NotGetMoney"_s)
        return GridFormat::Money;
    if (field == u"InputDate"_s || field == u"LastDate"_s)
        return GridFormat::DateTime;
    return GridFormat::Auto;
}

// Every bill list (stock bills, receipts, payments, income, expenses) is a module page
// under its window class name.
const bool registered = [] {
    for (const bills::BillType &t : bills::allBillTypes()) {
        // The lambda captures the address of the element in the list allBillTypes returns, and
        // each page dereferences it, so that element must stay valid for as long as pages can be
        // created.
        const bills::BillType *type = &t;
        registerPage(t.listClass, [type](ClientContext &ctx) { return new TfrmBillList(ctx, *type); });
    }
    return true;
}();

} // namespace

TfrmBillList::TfrmBillList(ClientContext &ctx, const bills::BillType &type, QWidget *parent)
    : TfrmBaseDataLeftManager(ctx, parent), m_type(type), m_service(ctx.db(), ctx.params)
{
    Q_UNUSED(registered);
    setObjectName(type.listObject);
    setWindowTitle(type.listCaption);
    setModuleName(type.rightsKey);
    QList<GridColumn> columns;
    // A column is visible unless the type marks it hidden, and the footer is shown as soon as any
    // one column asks for a sum.
    bool sums = false;
    for (const auto &c : type.listColumns) {
        columns.append({c.field, c.title, formatOf(c.field), !c.hidden});
        sums = sums || c.footerSum;
    }
    grid()->setColumns(columns);
    grid()->setFooterVisible(sums);
    openingQuery();
}

QString TfrmBillList::currentCode() const
{
    if (!hasRow())
        return {};
    return grid()->currentValue(u"BillCode"_s).toString().trimmed();
}

bool TfrmBillList::hasRow() const
{
    // A row counts only when the grid is open, not empty and has a current row; an open grid with
    // current row -1 has none.
    return grid()->isOpen() && !grid()->isEmpty() && grid()->currentRow() >= 0;
}

QStringList TfrmBillList::FillComboBoxField()
{
    QStringList captions;
    for (const auto &f : m_type.searchFields)
        captions << f.caption;
    return captions;
}

void TfrmBillList::SearchRecord(const bills::BillSearch &search)
{
    QString sql;
    QVariantMap params;
    const Outcome o = bills::billListSql(context().db(), m_type, search, &sql, &params);
    // When the query state cannot be turned into SQL, the grid keeps what it showed before.
    if (!o) {
        showOutcome(o, this);
        return;
    }
    try {
        runBusy([&](const GridLoadProgress &progress) { grid()->open(context().db(), sql, params, progress); });
    } catch (const DbError &e) {
        ShowError(e.message(), this);
        return;
    }
    // Footer sums are matched to grid columns by field name without regard to case, so a list
    // column BillMoney matches a grid field billmoney.
    for (int c = 0; c < grid()->columnCount(); ++c)
        for (const auto &lc : m_type.listColumns)
            if (lc.footerSum && lc.field.compare(grid()->columnField(c), Qt::CaseInsensitive) == 0)
                grid()->setFooter(c, FooterKind::Sum);
    // The first row is made current when the load left none, so the actions that need a row work
    // at once.
    if (!grid()->isEmpty() && grid()->currentRow() < 0)
        grid()->setCurrentRow(0);
}

void TfrmBillList::RefreshRecord()
{
    // Back to the current month, all states, no field search; the lists keep their choice.
    TSearchObj = bills::BillSearch::currentMonth();
    SearchRecord(TSearchObj);
}

void TfrmBillList::showBill(const QString &code)
{
    QVariantMap row;
    bool found = false;
    // When the bill cannot be read, no longer exists, or the grid is closed, the list is left as
    // it is.
    const Outcome o = bills::billListRow(context().db(), m_type, code, &row, &found);
    if (!o || !found || !grid()->isOpen())
        return;
    // Codes are compared trimmed on both sides, as currentCode trims them. A match updates that
    // row in place; otherwise the bill is appended and made current.
    for (int r = 0; r < grid()->rowCount(); ++r) {
        if (grid()->value(r, u"BillCode"_s).toString().trimmed() == code.trimmed()) {
            grid()->updateRow(r, row);
            grid()->setCurrentRow(r);
            return;
        }
    }
    grid()->setCurrentRow(grid()->appendRow(row));
}

void TfrmBillList::openEntry(const std::function<void(TfrmBaseBillInput *)> &open)
{
    try {
        // The entry window lives only until open returns. Bills it stores in that time reach
        // showBill through billStored.
        std::unique_ptr<TfrmBaseBillInput> entry(createBillInput(context(), m_type, this));
        connect(entry.get(), &TfrmBaseBillInput::billStored, this, [this](const QString &code) { showBill(code); });
        open(entry.get());
    } catch (const std::exception &e) {
        ShowError(OpenFailed + QString::fromUtf8(e.what()), this);
    }
}

void TfrmBillList::AddRecord()
{
    openEntry([](TfrmBaseBillInput *w) { w->AddRecord(); });
}

void TfrmBillList::EditRecord()
{
    if (!hasRow()) {
        ShowWarning(m_type.msg.noRecordEdit, this);
        return;
    }
    const QString code = currentCode();
    const Outcome o = m_service.canEdit(m_type, code);
    // The row is refreshed even when the service refuses the change, so it shows the bill as it
    // now stands.
    if (!o) {
        showOutcome(o, this);
        showBill(code);
        return;
    }
    openEntry([&code](TfrmBaseBillInput *w) { w->EditRecord(code); });
    // Refreshes the row once the entry window has closed, whether or not anything was stored.
    showBill(code);
}

void TfrmBillList::ViewRecord()
{
    if (!hasRow()) {
        ShowWarning(m_type.msg.noRecordView, this);
        return;
    }
    const QString code = currentCode();
    openEntry([&code](TfrmBaseBillInput *w) { w->ViewRecord(code); });
}

void TfrmBillList::DelRecord()
{
    if (!hasRow()) {
        ShowWarning(m_type.msg.noRecordDelete, this);
        return;
    }
    const QString code = currentCode();
    const Outcome check = m_service.canDelete(m_type, code);
    if (!check) {
        showOutcome(check, this);
        showBill(code);
        return;
    }
    // A declined question leaves the bill and its row untouched.
    if (!AskYesNo(m_type.msg.deleteQuestion, this))
        return;
    // The row index is taken before the removal, and the row is dropped only when the service
    // reports success.
    const int row = grid()->currentRow();
    const Outcome o = m_service.remove(m_type, code);
    showOutcome(o, this);
    if (o)
        grid()->removeRow(row);
}

void TfrmBillList::PrintRecord()
{
    if (!hasRow()) {
        ShowWarning(bills::texts::NothingToPrint, this);
        return;
    }
    // A report kind name that printKindFromName does not know prints nothing and shows no message.
    const auto kind = printKindFromName(m_type.reportKind);
    if (kind)
        ShowReport(context(), this, *kind, currentCode());
}

bool TfrmBillList::confirmStock(const QString &code, StockStep step)
{
    // The shortfall question is asked only when the bill loads and its IsSH flag is false for an
    // audit or true for an un-audit.
    refreshStockBlocks(context());
    bills::BillDraft d;
    bills::BillState st;
    // A bill that is gone or already in the state asked for gets the service's own answer.
    if (!m_service.load(m_type, code, &d, &st) || st.IsSH != (step == StockStep::Unaudit))
        return true;
    return confirmStockShortfalls(context(), m_type, d, step, this);
}

void TfrmBillList::ConfirRecord()
{
    if (!hasRow()) {
        ShowInfo(m_type.msg.noBillAudit, this);
        return;
    }
    const QString code = currentCode();
    // A declined stock question stops before the service is asked.
    if (!confirmStock(code, StockStep::Audit))
        return;
    const Outcome o = m_service.audit(m_type, code, bills::AuditOrigin::ListWindow);
    showOutcome(o, this);
    // The row is refreshed whether the audit succeeded or not.
    showBill(code);
}

void TfrmBillList::CancelRecord()
{
    if (!hasRow()) {
        ShowInfo(m_type.msg.noBillUnaudit, this);
        return;
    }
    const QString code = currentCode();
    if (!confirmStock(code, StockStep::Unaudit))
        return;
    const Outcome o = m_service.unaudit(m_type, code);
    showOutcome(o, this);
    showBill(code);
}

} // namespace mx
