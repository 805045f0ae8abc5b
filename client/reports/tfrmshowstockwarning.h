#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

class QFileDialog;
class QPushButton;

namespace mx {

class DataGrid;

// "库存警报": the stock rows outside their goods' lower or upper limit, shown modally from
// the menu and at start-up; "导出EXCEL(&E)" exports them; "生成采购单" saves a draft
// purchase receipt per warehouse for the goods below their lower limit and opens each for
// review (refused with the purchase receipt's rights).
class TfrmShowStockWarning : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmShowStockWarning(ClientContext &ctx, QWidget *parent = nullptr);

    // Loads the rows; false after showing the error.
    bool load();
    void BitBtn1Click();
    void btnReorderClick();

    DataGrid *DBGrid;
    QPushButton *BitBtn1, *BitBtn2, *btnReorder;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    ClientContext &m_ctx;
    QFileDialog *m_saveDlg = nullptr;
};

} // namespace mx
