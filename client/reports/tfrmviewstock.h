#pragma once

#include "client/reports/tfrmbasequerymanager.h"
#include "core/data/progress.h"
#include "core/reports/stockview.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace mx {

class RefillComboBox;

// "查看商品库存": the stock of every goods item per warehouse with its average price and
// value, filtered by goods class, warehouse or a search field; rows under the threshold of
// "启用库存报警" are painted red. "核算库存" and "核算成本" rebuild the stock table from the
// audited bills.
class TfrmViewStock : public TfrmBaseQueryNotLeftManager {
    Q_OBJECT
public:
    explicit TfrmViewStock(ClientContext &ctx, QWidget *parent = nullptr);

    QTreeWidget *tvSpClass;
    RefillComboBox *cbbStock;
    QComboBox *cbbField;
    QLineEdit *edtKey;
    QCheckBox *cbxLike;
    QPushButton *btnSearch;
    QCheckBox *btnCheckCount;
    QLineEdit *edtCount;
    // "按包装显示": the packing unit the 包装数量 column shows quantities in (empty: none).
    QComboBox *cbbPack;
    bool IsShowWarning = false;

    // Loads the stock the filters ask for (the setting ShowZero applies).
    void ShowStock(reports::StockViewQuery query);
    void tvSpClassChange();
    void cbbStockChange();
    void btnSearchClick();
    void ToolButton2Click(); // 核算库存
    void ToolButton1Click(); // 核算成本

    void RefreshRecord() override;
    void PrintRecord() override;

    const reports::StockView &stock() const { return m_stock; }

private:
    std::optional<int> warehouse() const;
    void warningChanged();
    void rebuild(const QString &question, const QString &title, Outcome (*work)(Database &, const WorkProgress &));

    reports::StockView m_stock;
    reports::StockViewQuery m_query; // the filters of the rows shown, for another packing unit
};

} // namespace mx
