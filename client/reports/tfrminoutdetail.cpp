/*
 * Builds the goods in/out detail report page on the left-filter query base. The constructor adds
 * the goods and warehouse filters, sets up the ledger grid, sets the period to the current month
 * and loads it at once. query() turns the dates, state and filter texts into a LedgerQuery,
 * RefreshRecord() runs the statement built from it, and PrintRecord() hands the shown rows and the
 * period to the report.
 */
#include "client/reports/tfrminoutdetail.h"

#include "client/bills/refillcombobox.h"
#include "client/reports/showreport.h"
#include "client/shell/moduleregistry.h"
#include "client/widgets/datagrid.h"
#include "core/bills/billlookups.h"

#include <QDateEdit>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// Registers a factory under the class name that builds this page from the client context.
const PageRegistrar registered(u"TfrmInOutDetail"_s, [](ClientContext &ctx) { return new TfrmInOutDetail(ctx); });

} // namespace

TfrmInOutDetail::TfrmInOutDetail(ClientContext &ctx, QWidget *parent) : TfrmBaseQueryLeftManager(ctx, parent)
{
    setObjectName(u"frmInOutDetail"_s);
    setWindowTitle(u"商品出入库明细报表"_s);
    setModuleName(u"mmInOutDetail"_s);
    using reports::Picker;
    addFilter({u"SpCode"_s, u"商品编码"_s, {}, u"btnSpCode"_s, u"cbbSpCode"_s, Picker::GoodsCode});
    addFilter({u"SpName"_s, u"商品名称"_s, {}, u"btnSpName"_s, u"cbbSpName"_s, Picker::GoodsName});
    addFilter({u"SpKg"_s, u"规格型号"_s, {}, u"btnKg"_s, u"cbbKg"_s, Picker::GoodsSpec});
    // The combo gets a lambda rather than a fixed list, so the warehouse items are read from the
    // context's database whenever it calls it.
    auto *stock = new RefillComboBox([this] { return bills::warehouseItems(context().db()); });
    stock->setObjectName(u"cbbStock"_s);
    addFilterPair(u"StockID"_s, u"仓库选择"_s, u"btnStock"_s, stock);
    refreshOnStateChange();

    const QStringList fields = reports::ledgerFields(), titles = reports::ledgerTitles();
    QList<GridColumn> columns;
    // Fields and titles are paired by index, so ledgerTitles() must be at least as long as
    // ledgerFields(); only the Qty column is formatted as a count.
    for (int i = 0; i < fields.size(); ++i)
        columns.append({fields[i], titles[i], fields[i] == u"Qty"_s ? GridFormat::Count : GridFormat::Auto, true});
    grid()->setColumns(columns);

    const QDate today = QDate::currentDate();
    dDate1->setDate(QDate(today.year(), today.month(), 1));
    // One month after the first of this month, less a day, is this month's last day whatever its
    // length.
    dDate2->setDate(dDate1->date().addMonths(1).addDays(-1));
    RefreshRecord();
}

reports::LedgerQuery TfrmInOutDetail::query() const
{
    reports::LedgerQuery q;
    q.from = dDate1->date();
    q.to = dDate2->date();
    q.state = state();
    const QMap<QString, QString> f = filterTexts();
    q.SpCode = f.value(u"SpCode"_s).trimmed();
    q.SpName = f.value(u"SpName"_s).trimmed();
    q.SpKg = f.value(u"SpKg"_s).trimmed();
    const QString stock = f.value(u"StockID"_s).trimmed();
    if (!stock.isEmpty()) {
        bool ok = false;
        // The number is taken from the text before the first ')', so "3)Main" gives 3; with no ')'
        // the whole text must be a number.
        const int id = stock.left(stock.indexOf(u')')).trimmed().toInt(&ok);
        // A warehouse text without its number matches no row.
        q.warehouse = ok ? id : -1;
    }
    return q;
}

void TfrmInOutDetail::RefreshRecord()
{
    // The Qty sum footer is set only when the statement opened.
    if (openStatement(reports::buildLedgerStatement(context().db().dialect(), query()), &reports::ledgerFailure))
        grid()->setFooter(grid()->columnOfField(u"Qty"_s), FooterKind::Sum);
}

void TfrmInOutDetail::PrintRecord()
{
    ShowReport(context(), this, TBillType::btInOutReport, shownRows(reports::ledgerTitles()),
               qMax(0, grid()->currentRow()),
               {{u"DateFrom"_s, dateText(dDate1->date())}, {u"DateTo"_s, dateText(dDate2->date())}});
}

} // namespace mx
