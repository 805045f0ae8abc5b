/*
 * Two list-only query windows over the bank accounts, each registered under a page name with a
 * factory that takes a context. The detail window puts a top bar with the period, the account
 * combo and a search button above the base grid. It fills the grid through openStatementIn with a
 * statement built from the database dialect and the current query, then sums the footers and fits
 * the column widths. The balance window runs a fixed statement and only sets its footer sums. Both
 * hide the editing, viewing and print buttons and keep refresh.
 */
#include "client/reports/tfrmbankdetail.h"

#include "client/bills/refillcombobox.h"
#include "client/reports/reportcolumns.h"
#include "client/reports/tfrmbasequerymanager.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "client/widgets/datagrid.h"
#include "client/widgets/gridservices.h"
#include "core/bills/billlookups.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// Each pairs a page name with a lambda that creates the window from a context. As namespace-scope
// constants they are constructed before main runs.
const PageRegistrar detailPage(u"TfrmBankDetail"_s, [](ClientContext &ctx) { return new TfrmBankDetail(ctx); });
const PageRegistrar balancePage(u"TfrmViewBankMoney"_s, [](ClientContext &ctx) { return new TfrmViewBankMoney(ctx); });

// Both windows show refresh, export, settings, navigation and exit only.
void listOnly(TfrmBaseManager *w, const QString &refreshCaption)
{
    // Print is hidden along with the editing buttons, so neither window offers printing.
    for (ManagerButton b :
         {ManagerButton::Add, ManagerButton::Modify, ManagerButton::Delete, ManagerButton::View, ManagerButton::Print})
        w->button(b)->setVisible(false);
    // Refresh is shown explicitly and given the caller's caption, which is the only difference
    // between the two windows here.
    QToolButton *refresh = w->button(ManagerButton::Refresh);
    refresh->setVisible(true);
    refresh->setText(refreshCaption);
}

} // namespace

TfrmBankDetail::TfrmBankDetail(ClientContext &ctx, QWidget *parent) : TfrmBaseBaseInfoNotLeftManager(ctx, parent)
{
    setObjectName(u"frmBankDetail"_s);
    setWindowTitle(u"银行帐户收支明细"_s);
    listOnly(this, u"    刷新    "_s);

    auto *bar = new QWidget(this);
    bar->setObjectName(u"pnlTop"_s);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    dDate1 = newDateEdit(bar, u"dDate1"_s);
    dDate2 = newDateEdit(bar, u"dDate2"_s);
    // The lambda reads context().db() each time it is called, not once at construction.
    cbbBank = new RefillComboBox([this] { return bills::bankItems(context().db()); }, bar);
    cbbBank->setObjectName(u"cbbBank"_s);
    cbbBank->setMinimumWidth(220);
    btnSearch = new QPushButton(u"查询(&S)"_s, bar);
    btnSearch->setObjectName(u"btnSearch"_s);
    btnSearch->setAutoDefault(false);
    h->addWidget(new QLabel(u"开始日期 "_s, bar));
    h->addWidget(dDate1);
    h->addWidget(new QLabel(u"结束日期 "_s, bar));
    h->addWidget(dDate2);
    h->addWidget(new QLabel(u"银行帐户 "_s, bar));
    h->addWidget(cbbBank);
    h->addWidget(btnSearch);
    h->addStretch();
    auto *main = new QWidget(this);
    auto *v = new QVBoxLayout(main);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar);
    v->addWidget(grid(), 1);
    setMainWidget(main);
    // Search filters by the chosen account. The constructor's first load and RefreshRecord call
    // refresh(false) and list every account.
    connect(btnSearch, &QPushButton::clicked, this, [this] { refresh(true); });

    grid()->setFooterVisible(true);
    grid()->setColumns(gridColumns(reports::bankDetailColumns()));
    // The default period is the current month. In a 30-day month, the first day plus one month
    // minus one day gives the 30th as the end date.
    const QDate today = QDate::currentDate();
    dDate1->setDate(QDate(today.year(), today.month(), 1));
    dDate2->setDate(dDate1->date().addMonths(1).addDays(-1));
    refresh(false);
}

reports::BankDetailQuery TfrmBankDetail::query(bool withBank) const
{
    reports::BankDetailQuery q;
    q.from = dDate1->date();
    q.to = dDate2->date();
    // Without withBank, q.bank keeps its default value and the statement is built without an
    // account.
    if (withBank)
        q.bank = reports::bankKeyOf(cbbBank->choice());
    return q;
}

void TfrmBankDetail::refresh(bool withBank)
{
    // On failure, openStatementIn has already closed the grid and shown bankDetailFailure's
    // message, so the footers and widths are left alone.
    if (!openStatementIn(this, reports::buildBankDetailStatement(context().db().dialect(), query(withBank)), &reports::bankDetailFailure))
        return;
    setSumFooters(grid(), reports::bankDetailColumns());
    FitGridColumnWidths(grid());
}

TfrmViewBankMoney::TfrmViewBankMoney(ClientContext &ctx, QWidget *parent) : TfrmBaseBaseInfoNotLeftManager(ctx, parent)
{
    setObjectName(u"frmViewBankMoney"_s);
    setWindowTitle(u"银行帐户余额查询"_s);
    setModuleName(u"mmBankView"_s);
    listOnly(this, u"     刷新    "_s);
    grid()->setFooterVisible(true);
    grid()->setColumns(gridColumns(reports::bankBalanceColumns()));
    refresh();
}

void TfrmViewBankMoney::refresh()
{
    // Any failure message is shown as a plain error Outcome. Footers are set only after a
    // successful open, and column widths are not fitted here.
    if (openStatementIn(this, reports::buildBankBalanceStatement(), [](const QString &m) { return Outcome::error(m); }))
        setSumFooters(grid(), reports::bankBalanceColumns());
}

} // namespace mx
