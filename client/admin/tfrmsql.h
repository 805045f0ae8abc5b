#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

class QPlainTextEdit;
class QRadioButton;

namespace mx {

class DataGrid;

// "SQL脚本维护工具": a query shown in the grid (read-only), or update lines run together
// in one transaction after one confirmation.
class TfrmSQL : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSQL(ClientContext &ctx, QWidget *parent = nullptr);

    void BitBtn1Click(); // 执行
    void BitBtn2Click(); // 载入SQL文件
    void BitBtn4Click(); // 清空命令
    // The file the load button reads (tests give it instead of the dialog).
    void loadFile(const QString &path);
    DataGrid *grid() const { return m_grid; }

private:
    ClientContext &m_ctx;
    QRadioButton *m_query, *m_update;
    QPlainTextEdit *m_sql;
    DataGrid *m_grid;
};

} // namespace mx
