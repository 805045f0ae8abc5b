/*
 * Builds one statement page for each StatementDef, each registered under the def's window class.
 * The constructor sets the columns from the def, adds the partner filter already checked, hides
 * the state options and sets the current month, without loading. RefreshRecord() runs the
 * statement and keeps its result for result(); ViewRecord() opens the bill of the current row;
 * PrintRecord() sends the shown rows with the period and partner to the def's template.
 */
#include "client/reports/tfrmpartnerstatement.h"

#include "client/reports/reportcolumns.h"
#include "client/reports/showreport.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "client/widgets/datagrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// Each factory captures the address of its def and the page keeps a reference to it, so the defs
// must stay alive while pages are made and shown.
const bool registered = [] {
    for (const reports::StatementDef &d : reports::statementDefs()) {
        const reports::StatementDef *def = &d;
        registerPage(d.windowClass, [def](ClientContext &ctx) { return new TfrmPartnerStatement(ctx, *def); });
    }
    return true;
}();

} // namespace

TfrmPartnerStatement::TfrmPartnerStatement(ClientContext &ctx, const reports::StatementDef &def, QWidget *parent)
    : TfrmBaseQueryLeftManager(ctx, parent), m_def(def), m_columns(reports::statementColumns(def))
{
    // Naming the flag here counts it as used.
    Q_UNUSED(registered);
    setObjectName(def.objectName);
    setWindowTitle(def.caption);
    setModuleName(def.rightsKey);
    grid()->setColumns(gridColumns(m_columns));
    // The partner is what the statement is about: its box starts checked.
    addFilter({u"UnitCode"_s, u"往来单位"_s, u"a.UnitCode"_s, u"btnUnit"_s, u"cbbUnit"_s, reports::Picker::Partner,
               reports::FilterValue::CodeBefore, false});
    // Checked and enabled so the partner filter applies from the first refresh.
    filterCheck(u"UnitCode"_s)->setChecked(true);
    filterCombo(u"UnitCode"_s)->setEnabled(true);
    // Only audited bills move a balance: the state options do not apply.
    if (auto *box = findChild<QGroupBox *>(u"GroupBox1"_s))
        box->setVisible(false);
    const QDate today = QDate::currentDate();
    dDate1->setDate(QDate(today.year(), today.month(), 1));
    dDate2->setDate(dDate1->date().addMonths(1).addDays(-1));
    // Nothing to show until a partner is chosen.
}

reports::StatementQuery TfrmPartnerStatement::query() const
{
    return {dDate1->date(), dDate2->date(), filterTexts().value(u"UnitCode"_s)};
}

void TfrmPartnerStatement::RefreshRecord()
{
    reports::StatementResult r;
    const Outcome o = reports::runStatement(context().db(), m_def, query(), &r);
    // On failure the grid's data is closed so no rows stay beside the error, and m_result keeps
    // the last successful result.
    if (!o) {
        grid()->closeData();
        showOutcome(o, this);
        return;
    }
    m_result = std::move(r);
    grid()->loadRows(m_result.rows.fields, m_result.rows.rows);
    setSumFooters(grid(), m_columns);
}

void TfrmPartnerStatement::ViewRecord()
{
    const int row = grid()->currentRow();
    // With no current row the code is empty, so the warning shows even though the type is read
    // from row 0.
    const QString code = row >= 0 ? grid()->value(row, u"BillCode"_s).toString().trimmed() : QString();
    const QString table = reports::statementBillTable(m_def, grid()->value(qMax(row, 0), u"BillType"_s).toString());
    // An empty table means the row's bill type has no bill to open.
    if (code.isEmpty() || table.isEmpty()) {
        ShowWarning(u"没有明细信息。"_s, this);
        return;
    }
    openBill(table, code);
}

void TfrmPartnerStatement::PrintRecord()
{
    QStringList fields;
    // The printed fields follow the order of the statement's columns.
    for (const auto &c : m_columns)
        fields << c.field;
    ShowReport(context(), this, m_def.printKind, shownRows(fields), qMax(0, grid()->currentRow()),
               {{u"DateFrom"_s, dateText(dDate1->date())},
                {u"DateTo"_s, dateText(dDate2->date())},
                {u"Partner"_s, query().partner.trimmed()}});
}

} // namespace mx
