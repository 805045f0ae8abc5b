#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

class QLineEdit;
class QRadioButton;

namespace mx {

// "服务器配置程序": the network edition's server, port, login role and password. Opened by
// 【系统管理】 "服务器连接设置" and by the start-up when the server cannot be reached. Saves
// only; the values are used at the next start.
class TfrmNetConfig : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmNetConfig(const QString &appPath, QWidget *parent = nullptr);

    void FormShow();
    void btnLocalClick();
    void btnNetClick();
    void btnYesClick();

private:
    QString m_appPath;
    QRadioButton *m_local, *m_net;
    QLineEdit *m_ip, *m_port, *m_name, *m_pwd;
};

} // namespace mx
