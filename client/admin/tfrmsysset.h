#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace mx {

// "系统设置": the company data, the decimals and the program switches, one page each.
// Switching to a page loads it from its store; saving writes the active page only.
class TfrmSysSet : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSysSet(ClientContext &ctx, QWidget *parent = nullptr);

    void MainPageChange();
    void btnSaveClick();

private:
    QString activeCaption() const;

    ClientContext &m_ctx;
    QTabWidget *m_pages;
    std::array<QLineEdit *, 9> m_company{};
    QComboBox *m_price, *m_count, *m_money;
    QComboBox *m_capitals; // "大写金额格式" on the switches' page
    std::array<QCheckBox *, 7> m_switches{};
};

} // namespace mx
