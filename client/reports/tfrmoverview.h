#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

#include <QList>
#include <QStringList>

class QChart;
class QChartView;
class QLabel;
class QPushButton;

namespace mx {

// "经营概况": the module page of charts over the account set: the last twelve months'
// audited sales and purchases, the ten best-selling goods, the stock value by warehouse and
// the goods outside their stock limits with a link opening the warning list. Refreshed on
// demand ("刷新"), exported as a PNG picture ("导出图片").
class TfrmOverview : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmOverview(ClientContext &ctx, QWidget *parent = nullptr);

    // Reads the figures again; false after showing the error.
    bool refresh();
    // Writes the page's charts as a PNG file (through a temporary file); false after
    // showing why not.
    bool exportPng(const QString &file);

    // What a chart shows: its title, the category labels along its axis and each bar set's
    // name and values, read back from the chart itself.
    struct Shown {
        QString title;
        QStringList categories, sets;
        QList<QList<double>> values;
        QList<double> ticks; // where the value axis puts its ticks
    };
    static Shown shown(QChartView *view);

    QChartView *chartMonths, *chartGoods, *chartStock;
    QLabel *lblPeriod, *lblWarning;
    QPushButton *btnRefresh, *btnExport, *btnClose;

private:
    void btnExportClick();
    void openWarnings();

    ClientContext &m_ctx;
    QWidget *m_sheet; // what the picture shows
};

} // namespace mx
