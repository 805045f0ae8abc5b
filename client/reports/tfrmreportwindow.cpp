/*
 * Builds one generic report page from a ReportDef table entry: caption, columns, filters, view and
 * print behaviour. The registration lambda creates one page factory per table entry. The
 * constructor sets the opening period and loads once. query collects the left page's dates, state,
 * filters and packing unit. RefreshRecord either opens a built statement directly in the grid or,
 * when the packing unit adds columns, runs the report service and loads its rows. ViewRecord opens
 * the current row's bill, and PrintRecord hands the shown rows and the period to the report
 * dialog.
 */
#include "client/reports/tfrmreportwindow.h"

#include "client/reports/reportcolumns.h"
#include "client/reports/showreport.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "client/widgets/datagrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// Every report of the table is a module page under its window class name.
const bool registered = [] {
    for (const reports::ReportDef &d : reports::reportDefs()) {
        // The factory captures a pointer to the table entry and the window keeps a reference, so
        // the entries from reportDefs must outlive every page.
        const reports::ReportDef *def = &d;
        registerPage(d.windowClass, [def](ClientContext &ctx) { return new TfrmReportWindow(ctx, *def); });
    }
    return true;
}();

} // namespace

TfrmReportWindow::TfrmReportWindow(ClientContext &ctx, const reports::ReportDef &def, QWidget *parent)
    : TfrmBaseQueryLeftManager(ctx, parent), m_def(def)
{
    // Refers to the registration flag so that it counts as used.
    Q_UNUSED(registered);
    setObjectName(def.objectName);
    setWindowTitle(def.caption);
    setModuleName(def.rightsKey());
    grid()->setColumns(gridColumns(def.columns));
    for (const auto &f : def.filters)
        addFilter(f);
    if (def.stateRefreshesAtOnce)
        refreshOnStateChange();
    button(ManagerButton::View)->setVisible(def.view != reports::ViewAction::Hidden);
    // Only reports that list goods quantities get the packing-unit box; in all others cbbPack
    // stays null.
    if (reports::listsGoodsQuantities(def)) {
        addLeftWidget(new QLabel(u"按包装显示"_s));
        cbbPack = new QComboBox;
        cbbPack->setObjectName(u"cbbPack"_s);
        addLeftWidget(cbbPack);
        fillPackChoice(cbbPack, context().db(), this);
        // As in the stock view, another unit shows at once.
        connect(cbbPack, &QComboBox::activated, this, [this] { RefreshRecord(); });
    }

    // The opening period comes from the definition and today's date, and the first load follows at
    // once.
    const reports::ReportQuery opening = reports::ReportQuery::opening(def, QDate::currentDate());
    dDate1->setDate(opening.from);
    dDate2->setDate(opening.to);
    RefreshRecord();
}

reports::ReportQuery TfrmReportWindow::query() const
{
    reports::ReportQuery q;
    q.from = dDate1->date();
    q.to = dDate2->date();
    q.state = state();
    q.filters = filterTexts();
    // With no box, packUnit keeps its default value.
    if (cbbPack)
        q.packUnit = cbbPack->currentText().trimmed();
    return q;
}

void TfrmReportWindow::RefreshRecord()
{
    const reports::ReportDef &def = m_def;
    const reports::ReportQuery q = query();
    const std::vector<reports::ReportColumn> columns = reports::queryColumns(def, q);
    grid()->setColumns(gridColumns(columns));
    // Equal column counts mean the query added no packing column, for example when the unit is
    // blank, so the statement can go straight to the grid.
    if (columns.size() == def.columns.size()) {
        if (!openStatement(reports::buildStatement(def, q),
                           [&def](const QString &message) { return reports::reportFailure(def, message); }))
            return;
    } else {
        // The quantities in a packing unit are made from each row's figures, so the rows go
        // through the report service first.
        Outcome o = Outcome::success();
        // The lambda writes o by reference; the result is checked only after the busy run ends.
        runBusy([&](const GridLoadProgress &) {
            reports::ReportResult r;
            o = reports::runReport(context().db(), def, q, &r);
            if (o)
                grid()->loadRows(r.fields, r.rows);
        });
        if (!o) {
            // A failed run clears the grid rather than leaving the previous rows.
            grid()->closeData();
            showOutcome(o, this);
            return;
        }
    }
    // Footers follow the definition's columns even when the packing unit added a column.
    setSumFooters(grid(), def.columns);
}

void TfrmReportWindow::ViewRecord()
{
    if (m_def.view != reports::ViewAction::OpenBill)
        return;
    // With no data or no current row the code is empty, and the definition's own warning is shown.
    const QString code = hasData() && grid()->currentRow() >= 0
                             ? grid()->currentValue(m_def.viewCodeColumn).toString().trimmed()
                             : QString();
    if (code.isEmpty()) {
        ShowWarning(m_def.viewEmptyText, this);
        return;
    }
    openBill(m_def.viewBillType, code);
}

void TfrmReportWindow::PrintRecord()
{
    if (!hasData()) {
        ShowWarning(u"没有数据可打印。"_s, this);
        return;
    }
    // With no current row (-1), row 0 is printed.
    const int row = qMax(0, grid()->currentRow());
    // A row without a BillCode is skipped silently when the definition requires one.
    if (m_def.printNeedsBillCode && grid()->value(row, u"BillCode"_s).toString().trimmed().isEmpty())
        return;
    // The templates name the fields as the table spells them (PostgreSQL hands them over
    // in lower case).
    QStringList fields;
    for (const auto &c : reports::queryColumns(m_def, query()))
        fields << c.field;
    RowSet rows = shownRows(fields);
    reports::addPackFieldForPrint(m_def, &rows);
    // The period is passed as text under the names DateFrom and DateTo.
    ShowReport(context(), this, m_def.printKind, rows, row,
               {{u"DateFrom"_s, dateText(dDate1->date())}, {u"DateTo"_s, dateText(dDate2->date())}});
}

} // namespace mx
