/*
 * Builds the stock view page: a goods-class tree on the left, and a search bar with the grid on
 * the right. Every selector (tree, warehouse, search, packing unit, refresh) builds a
 * StockViewQuery and passes it to ShowStock. ShowStock remembers the query, adds the hide-zero
 * setting and packing unit, loads the view, and keeps the typed rows in m_stock. The red row
 * colouring reads m_stock on each paint, together with IsShowWarning and the threshold text. Two
 * toolbar buttons run the stock and cost rebuilds on a separate connection through rebuild.
 */
#include "client/reports/tfrmviewstock.h"

#include "client/base/actionicons.h"
#include "client/bills/refillcombobox.h"
#include "client/masterdata/classtreeops.h"
#include "client/reports/reportcolumns.h"
#include "client/reports/showreport.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "client/shell/tfrmprocess.h"
#include "client/shell/workprogress.h"
#include "client/widgets/datagrid.h"
#include "core/bills/billlookups.h"
#include "core/reports/rebuild.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// Registers the page factory under the name TfrmViewStock.
const PageRegistrar registered(u"TfrmViewStock"_s, [](ClientContext &ctx) { return new TfrmViewStock(ctx); });

} // namespace

TfrmViewStock::TfrmViewStock(ClientContext &ctx, QWidget *parent) : TfrmBaseQueryNotLeftManager(ctx, parent)
{
    setObjectName(u"frmViewStock"_s);
    setWindowTitle(u"查看商品库存"_s);
    setModuleName(u"mmViewStock"_s);
    button(ManagerButton::View)->hide();
    // The padding spaces widen the refresh button.
    button(ManagerButton::Refresh)->setText(u"      刷新      "_s);
    addButton(u"ToolButton2"_s, u"核算库存"_s, u"重新核算各仓库的库存数量"_s, actionIcon(ActionIcon::RebuildStock),
              [this] { ToolButton2Click(); });
    addButton(u"ToolButton1"_s, u"核算成本"_s, u"重新核算各仓库商品的库存成本"_s, actionIcon(ActionIcon::RebuildCost),
              [this] { ToolButton1Click(); });
    // Both added rebuild buttons get the same minimum width.
    for (const char *name : {"ToolButton2", "ToolButton1"})
        button(QString::fromLatin1(name))->setMinimumWidth(67);

    tvSpClass = new QTreeWidget(this);
    tvSpClass->setObjectName(u"tvSpClass"_s);
    tvSpClass->setHeaderHidden(true);
    tvSpClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setLeftPanel(tvSpClass, 180);

    auto *area = new QWidget(this);
    auto *v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(area);
    bar->setObjectName(u"pnlSearch"_s);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    h->addWidget(new QLabel(u"按仓库查"_s, bar));
    // The box gets its items from the warehouse lookup passed here, which reads the context's
    // database.
    cbbStock = new RefillComboBox([this] { return bills::warehouseItems(context().db()); }, bar);
    cbbStock->setObjectName(u"cbbStock"_s);
    cbbStock->setMinimumWidth(110);
    h->addWidget(cbbStock);
    h->addWidget(new QLabel(u"查询字段 "_s, bar));
    cbbField = new QComboBox(bar);
    cbbField->setObjectName(u"cbbField"_s);
    cbbField->addItems({u"商品编码"_s, u"商品名称"_s, u"规格型号"_s, u"计量单位"_s});
    h->addWidget(cbbField);
    h->addWidget(new QLabel(u"查询内容"_s, bar));
    edtKey = new QLineEdit(bar);
    edtKey->setObjectName(u"edtKey"_s);
    h->addWidget(edtKey);
    // When checked, the search is exact (see btnSearchClick).
    cbxLike = new QCheckBox(u"精确查询"_s, bar);
    cbxLike->setObjectName(u"cbxLike"_s);
    h->addWidget(cbxLike);
    btnSearch = new QPushButton(u"查询(&S)"_s, bar);
    btnSearch->setObjectName(u"btnSearch"_s);
    btnSearch->setAutoDefault(false);
    h->addWidget(btnSearch);
    btnCheckCount = new QCheckBox(u"启用库存报警，当库存数量小于"_s, bar);
    btnCheckCount->setObjectName(u"btnCheckCount"_s);
    h->addWidget(btnCheckCount);
    edtCount = new QLineEdit(bar);
    edtCount->setObjectName(u"edtCount"_s);
    edtCount->setMaximumWidth(60);
    // The threshold box accepts only digits and dots, or empty text; the text is read again on
    // every paint.
    edtCount->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.]*"_s), edtCount));
    h->addWidget(edtCount);
    h->addWidget(new QLabel(u"时用红色来显示该记录"_s, bar));
    h->addWidget(new QLabel(u"按包装显示"_s, bar));
    cbbPack = new QComboBox(bar);
    cbbPack->setObjectName(u"cbbPack"_s);
    cbbPack->setMinimumWidth(60);
    h->addWidget(cbbPack);
    h->addStretch();
    v->addWidget(bar);
    v->addWidget(grid(), 1);
    setMainWidget(area);

    QList<GridColumn> columns;
    // Each column title is also its field name, so columnOfField and value look columns up by
    // these titles.
    for (const QString &t : reports::stockViewTitles()) {
        GridFormat f = GridFormat::Auto;
        if (t == u"库存数量"_s)
            f = GridFormat::Count;
        else if (t == u"平均价"_s || t == u"库存金额"_s)
            f = GridFormat::Price;
        columns.append({t, t, f, true});
    }
    grid()->setColumns(columns);
    // Row indices match m_stock.rows because ShowStock loads the grid in the same order. An index
    // out of range, or warnings switched off, gives the default colour.
    grid()->setRowColor([this](int record) {
        if (!IsShowWarning || record < 0 || record >= int(m_stock.rows.size()))
            return QColor();
        return reports::belowThreshold(m_stock.rows[size_t(record)].SpCount, edtCount->text()) ? QColor(Qt::red)
                                                                                               : QColor();
    });

    fillPackChoice(cbbPack, context().db(), this);
    // A new packing unit reruns the last query rather than resetting the filters.
    connect(cbbPack, &QComboBox::activated, this, [this] { ShowStock(m_query); });
    connect(cbbStock, &QComboBox::activated, this, [this] { cbbStockChange(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    // Both signals only repaint the grid; nothing is reloaded.
    connect(btnCheckCount, &QCheckBox::clicked, this, [this] { warningChanged(); });
    connect(edtCount, &QLineEdit::textEdited, this, [this] { warningChanged(); });

    // The tree selects its root when loaded, which lists all stock.
    LoadClassTree(context().db(), u"ZlSpClass"_s, tvSpClass, this);
    connect(tvSpClass, &QTreeWidget::currentItemChanged, this, [this] { tvSpClassChange(); });
    // The tree loaded before this connection was made, so its root selection sent no signal; the
    // first listing is run by hand.
    tvSpClassChange();
}

std::optional<int> TfrmViewStock::warehouse() const
{
    // The code takes the text before the first ')' as the id: "12)X" gives 12. Without a ')' the
    // whole text is parsed, so non-numeric text gives no warehouse.
    const QString text = cbbStock->choice();
    bool ok = false;
    const int id = text.left(text.indexOf(u')')).trimmed().toInt(&ok);
    if (text.isEmpty() || !ok)
        return std::nullopt;
    return id;
}

void TfrmViewStock::ShowStock(reports::StockViewQuery query)
{
    // The query is stored before hideZero and packUnit are set, so a later rerun picks up the
    // current values of both.
    m_query = query;
    // hideZero is set only when the ShowZero parameter equals 1.
    query.hideZero = context().params.ShowZero == 1;
    query.packUnit = cbbPack->currentText();
    try {
        runBusy([&](const GridLoadProgress &) {
            reports::StockView view = reports::loadStockView(context().db(), query);
            QList<QVariantList> rows;
            rows.reserve(qsizetype(view.rows.size()));
            // The value order must match stockViewTitles, the field list passed to loadRows below.
            for (const auto &r : view.rows)
                rows << QVariantList{r.CKName,
                                     r.SpPinPai,
                                     r.SpLow,
                                     r.SpHi,
                                     r.SpSN,
                                     r.SpCode,
                                     r.SpName,
                                     r.SpKg,
                                     r.SpDw,
                                     QVariant::fromValue(r.SpCount),
                                     QVariant::fromValue(r.averagePrice),
                                     QVariant::fromValue(r.value),
                                     r.packText};
            // m_stock is replaced before the grid loads, so the colour callback never pairs new
            // grid rows with old stock rows.
            m_stock = std::move(view);
            grid()->loadRows(reports::stockViewTitles(), rows);
        });
    } catch (const DbError &e) {
        // On failure the kept rows are cleared together with the grid, so colouring finds no stale
        // records.
        m_stock = {};
        grid()->closeData();
        ShowError(e.message(), this);
        return;
    }
    // An average price is never summed.
    grid()->setFooter(grid()->columnOfField(u"库存数量"_s), FooterKind::Sum);
    grid()->setFooter(grid()->columnOfField(u"库存金额"_s), FooterKind::Sum);
}

void TfrmViewStock::RefreshRecord()
{
    // Refresh reloads the packing choices and lists with an empty query, which drops the class,
    // warehouse and search filters.
    fillPackChoice(cbbPack, context().db(), this);
    ShowStock({});
}

void TfrmViewStock::tvSpClassChange()
{
    reports::StockViewQuery q;
    const QTreeWidgetItem *item = tvSpClass->currentItem();
    // The root item, or no current item, means no class filter.
    if (item && !isRootNode(item))
        q.classId = classIdOf(item);
    q.warehouse = warehouse();
    ShowStock(q);
}

// A warehouse change keeps only the warehouse and drops the class and search filters.
void TfrmViewStock::cbbStockChange()
{
    reports::StockViewQuery q;
    q.warehouse = warehouse();
    ShowStock(q);
}

void TfrmViewStock::btnSearchClick()
{
    reports::StockViewQuery q;
    // Field text that maps to no search field falls back to the code field.
    q.field = reports::stockSearchField(cbbField->currentText()).value_or(reports::StockSearchField::Code);
    q.key = edtKey->text().trimmed();
    q.exact = cbxLike->isChecked();
    q.warehouse = warehouse();
    ShowStock(q);
}

void TfrmViewStock::warningChanged()
{
    // Only the on/off flag is stored; the threshold is read from edtCount at paint time.
    IsShowWarning = btnCheckCount->isChecked();
    grid()->viewport()->update();
}

void TfrmViewStock::PrintRecord()
{
    // With no current row (-1), row 0 is used; a row with a blank 编码 is not printed.
    const int row = qMax(0, grid()->currentRow());
    if (grid()->value(row, u"编码"_s).toString().trimmed().isEmpty())
        return;
    // Prints every shown row, with the chosen row as master and no variables.
    ShowReport(context(), this, TBillType::btStockView, shownRows(), row);
}

void TfrmViewStock::rebuild(const QString &question, const QString &title,
                            Outcome (*work)(Database &, const WorkProgress &))
{
    if (!AskYesNo(question, this))
        return;
    // A transaction open on the main connection refuses the rebuild with a busy message.
    if (context().db().inTransaction()) {
        ShowWarning(u"系统正忙...请稍后再试。"_s, this);
        return;
    }
    // The rebuild runs beside the window on a connection of its own; 取消 stops its
    // statement at once and nothing changes.
    showOutcome(runOnOwnConnection(this, title, context().db(), u"计算失败。"_s, work), this);
}

void TfrmViewStock::ToolButton2Click()
{
    // Stock quantities are rebuilt after the shared question, under the title 核算库存.
    rebuild(reports::rebuildStockQuestion(), u"核算库存"_s, &reports::rebuildStock);
}

void TfrmViewStock::ToolButton1Click()
{
    // Stock costs are rebuilt after the shared question, under the title 核算成本.
    rebuild(reports::rebuildCostQuestion(), u"核算成本"_s, &reports::rebuildCost);
}

} // namespace mx
