#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

class QTreeWidget;

namespace mx {

// "系统初始化\清除所有系统数据": a checklist of tables whose rows are deleted, with a
// status per row. The stand-alone edition takes a safety copy of the account set first.
class TfrmInitSys : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmInitSys(ClientContext &ctx, QWidget *parent = nullptr);

    void RadioButton1Click(); // 全选
    void RadioButton2Click(); // 全不选
    void btnYesClick();       // 开始清除

private:
    void checkAll(bool checked);

    ClientContext &m_ctx;
    QTreeWidget *m_list;
};

} // namespace mx
