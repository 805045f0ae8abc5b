#include "client/reports/tfrmoverview.h"

#include "client/masterdata/modal.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "core/data/filewrite.h"
#include "core/data/rights.h"
#include "core/reports/overview.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

const PageRegistrar registered(u"TfrmOverview"_s, [](ClientContext &ctx) {
    auto *page = new TfrmOverview(ctx);
    page->refresh();
    return page;
});

const QString NoData = u"暂无数据"_s;

// Qt picks the Japanese shapes of the CJK font without a family named.
QFont chineseFont(int points)
{
    QFont f(u"Noto Sans CJK SC"_s);
    f.setPointSize(points);
    return f;
}

QChartView *newChartView(const QString &name, QWidget *parent)
{
    auto *chart = new QChart;
    chart->setTitleFont(chineseFont(11));
    chart->legend()->setFont(chineseFont(9));
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(360, 260);
    return view;
}

// Replaces the chart's series by one bar series with the categories given; the value axis
// starts at 0 unless a value is negative.
void showBars(QChart *chart, const QString &title, QAbstractBarSeries *series, const QStringList &categories,
              bool horizontal)
{
    chart->removeAllSeries();
    // A removed axis is handed back to the caller; kept, each refresh would leak two.
    for (auto *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(title);
    chart->addSeries(series);
    auto *names = new QBarCategoryAxis;
    names->append(categories);
    names->setLabelsFont(chineseFont(8));
    // Qt elides every category label of a side axis to "..." however wide the chart is;
    // the labels are kept short instead (goodsLabel).
    names->setTruncateLabels(false);
    auto *values = new QValueAxis;
    values->setLabelsFont(chineseFont(8));
    values->setLabelFormat(u"%.0f"_s);
    double lo = 0, hi = 0;
    for (auto *set : series->barSets())
        for (int i = 0; i < set->count(); ++i) {
            lo = std::min(lo, set->at(i));
            hi = std::max(hi, set->at(i));
        }
    // Nothing to draw is said in words, not left to an empty frame.
    if (lo == 0 && hi == 0)
        chart->setTitle(title + u"\n"_s + NoData);
    // Ticks on whole numbers (never 0, 0, 1, 1 from a fractional step): a step of 1, 2 or 5
    // times a power of ten, about five of them over the range.
    const double top = hi > lo ? hi * 1.1 : lo + 1;
    double step = 1;
    while ((top - lo) / step > 5)
        step *= (QString::number(step).startsWith(u'2') ? 2.5 : 2);
    const double from = std::floor(lo / step) * step, to = std::ceil(top / step) * step;
    values->setRange(from, to);
    values->setTickCount(int(std::lround((to - from) / step)) + 1);
    chart->addAxis(names, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(names);
    series->attachAxis(values);
    chart->legend()->setVisible(series->count() > 1);
}

// A goods item on the best-seller axis: its name cut to twelve characters, then its code.
QString goodsLabel(const QString &name, const QString &code)
{
    constexpr int MaxName = 12;
    const QString shown = name.size() > MaxName ? name.left(MaxName - 1) + u'…' : name;
    return shown + u' ' + code;
}

} // namespace

TfrmOverview::TfrmOverview(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmOverview"_s);
    setWindowTitle(u"经营概况"_s);
    lblPeriod = new QLabel(this);
    lblPeriod->setObjectName(u"lblPeriod"_s);
    btnRefresh = new QPushButton(u"刷新(&R)"_s, this);
    btnRefresh->setObjectName(u"btnRefresh"_s);
    btnExport = new QPushButton(u"导出图片(&P)"_s, this);
    btnExport->setObjectName(u"btnExport"_s);
    btnClose = new QPushButton(u"关闭(&C)"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    for (auto *b : {btnRefresh, btnExport, btnClose})
        b->setAutoDefault(false);
    auto *bar = new QHBoxLayout;
    bar->addWidget(lblPeriod, 1);
    bar->addWidget(btnRefresh);
    bar->addWidget(btnExport);
    bar->addWidget(btnClose);

    m_sheet = new QWidget(this);
    m_sheet->setObjectName(u"pnlCharts"_s);
    m_sheet->setAutoFillBackground(true);
    chartMonths = newChartView(u"chartMonths"_s, m_sheet);
    chartGoods = newChartView(u"chartGoods"_s, m_sheet);
    chartStock = newChartView(u"chartStock"_s, m_sheet);
    lblWarning = new QLabel(m_sheet);
    lblWarning->setObjectName(u"lblWarning"_s);
    lblWarning->setTextFormat(Qt::RichText);
    lblWarning->setFont(chineseFont(10));
    auto *grid = new QGridLayout(m_sheet);
    grid->addWidget(chartMonths, 0, 0, 1, 2);
    grid->addWidget(chartGoods, 1, 0);
    grid->addWidget(chartStock, 1, 1);
    grid->addWidget(lblWarning, 2, 0, 1, 2);
    // Ten goods names need their own line each beside the bars; Qt hides those that touch.
    // The months chart gives up the height so the page still fits a 1024 x 768 screen.
    chartGoods->setMinimumHeight(340);
    chartMonths->setMinimumHeight(200);
    grid->setRowStretch(0, 2);
    grid->setRowStretch(1, 3);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_sheet, 1);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmOverview::refresh);
    connect(btnExport, &QPushButton::clicked, this, &TfrmOverview::btnExportClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lblWarning, &QLabel::linkActivated, this, &TfrmOverview::openWarnings);
}

bool TfrmOverview::refresh()
{
    reports::Overview o;
    try {
        o = reports::loadOverview(m_ctx.db(), QDate::currentDate());
    } catch (const DbError &e) {
        ShowError(e.message(), this);
        return false;
    }
    lblPeriod->setText(u"统计期间：%1 至 %2（已审核单据）"_s.arg(o.from.toString(u"yyyy-MM-dd"_s),
                                                                 o.until.addDays(-1).toString(u"yyyy-MM-dd"_s)));

    auto *sales = new QBarSet(u"销售额"_s), *purchases = new QBarSet(u"采购额"_s);
    QStringList months;
    for (const auto &m : o.months) {
        months << m.month.toString(u"yyyy-MM"_s);
        *sales << m.sales.toDouble();
        *purchases << m.purchases.toDouble();
    }
    auto *monthSeries = new QBarSeries;
    monthSeries->append({sales, purchases});
    showBars(chartMonths->chart(), u"近十二个月销售额与采购额（元）"_s, monthSeries, months, false);

    // Best first from the top: a horizontal axis lists its first category at the bottom.
    auto *goodsAmount = new QBarSet(u"销售额"_s);
    QStringList goods;
    for (auto it = o.topGoods.rbegin(); it != o.topGoods.rend(); ++it) {
        goods << goodsLabel(it->SpName, it->SpCode);
        *goodsAmount << it->amount.toDouble();
    }
    auto *goodsSeries = new QHorizontalBarSeries;
    goodsSeries->append(goodsAmount);
    showBars(chartGoods->chart(), u"销售额前十的商品（元）"_s, goodsSeries, goods, true);

    auto *value = new QBarSet(u"库存金额"_s);
    QStringList warehouses;
    for (const auto &w : o.stockValue) {
        warehouses << (w.CKName.isEmpty() ? u"仓库%1"_s.arg(w.stockId) : w.CKName);
        *value << w.value.toDouble();
    }
    auto *stockSeries = new QBarSeries;
    stockSeries->append(value);
    showBars(chartStock->chart(), u"各仓库库存金额（元）"_s, stockSeries, warehouses, false);

    lblWarning->setText(u"超出库存上下限的商品：%1 种（%2 条库存记录）　<a href=\"warnings\">查看库存警报</a>"_s
                            .arg(o.goodsOutsideLimits)
                            .arg(o.warningRows));
    return true;
}

TfrmOverview::Shown TfrmOverview::shown(QChartView *view)
{
    Shown s;
    QChart *chart = view->chart();
    s.title = chart->title();
    for (auto *axis : chart->axes())
        if (auto *names = qobject_cast<QBarCategoryAxis *>(axis))
            s.categories = names->categories();
        else if (auto *values = qobject_cast<QValueAxis *>(axis); values && values->tickCount() > 1)
            for (int i = 0; i < values->tickCount(); ++i)
                s.ticks << values->min() + i * (values->max() - values->min()) / (values->tickCount() - 1);
    for (auto *series : chart->series())
        if (auto *bars = qobject_cast<QAbstractBarSeries *>(series))
            for (auto *set : bars->barSets()) {
                s.sets << set->label();
                QList<double> v;
                for (int i = 0; i < set->count(); ++i)
                    v << set->at(i);
                s.values << v;
            }
    return s;
}

void TfrmOverview::openWarnings()
{
    // The link is the menu item's way in: the same right decides.
    try {
        if (!rights::menuAllowed(m_ctx.db(), m_ctx.params.CurUserCode, u"mmStockWarning"_s)) {
            ShowWarning(u"没有分配此权限。"_s, this);
            return;
        }
    } catch (const DbError &e) {
        ShowError(e.message(), this);
        return;
    }
    if (const DialogRunner *r = findDialog(u"TfrmShowStockWarning"_s))
        (*r)(m_ctx, this, 0);
}

void TfrmOverview::btnExportClick()
{
    QFileDialog dlg(this);
    dlg.setObjectName(u"SaveDlg"_s);
    dlg.setWindowTitle(u"导出图片"_s);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setNameFilter(u"PNG 图片 (*.png)"_s);
    dlg.setDefaultSuffix(u"png"_s);
    dlg.selectFile(u"经营概况.png"_s);
    if (runModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    if (exportPng(dlg.selectedFiles().constFirst()))
        ShowInfo(u"图片已导出。"_s, this);
}

bool TfrmOverview::exportPng(const QString &file)
{
    // The charts lay out their titles and labels on posted events: bring them up to date
    // first, so a picture taken right after a refresh is complete.
    QCoreApplication::sendPostedEvents();
    const QPixmap picture = m_sheet->grab();
    QString error;
    const bool ok = files::writeThenRename(
        file, files::Existing::Replace,
        [&](const QString &tmp, QString *err) {
            if (picture.save(tmp, "PNG"))
                return true;
            *err = u"无法写入图片文件。"_s;
            return false;
        },
        &error);
    if (!ok)
        ShowError(u"导出图片失败："_s + error, this);
    return ok;
}

} // namespace mx
