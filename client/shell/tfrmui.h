#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"

#include <QStringList>
#include <QUrl>

class QTextBrowser;

namespace mx {

class TfrmMain;

// The home page: nav/index.html in a browser view whose links carry markers that open
// modules. It is always open: every close request is refused.
class TfrmUI : public TfrmBase {
    Q_OBJECT
public:
    TfrmUI(ClientContext &ctx, TfrmMain *main);

    // Looks for the markers in the address in their fixed order; the first one found
    // decides and the navigation is cancelled (true). No marker: false, navigate.
    bool UIWebBeforeNavigate2(const QUrl &url);
    QTextBrowser *browser() const { return UIWeb; }
    // Shows the home page's "开始使用" list while the account set lacks warehouses or goods,
    // each step a link that opens it and marked once done; gone when none is needed. Runs
    // each time the page is shown.
    void showFirstSteps();
    // Every marker in the order it is tested.
    static QStringList markers();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void navigate(const QUrl &url);
    void clickItem(const QString &itemName);
    void startConfiguredProgram(const QString &key, const QString &fallback);

    ClientContext &m_ctx;
    TfrmMain *m_main;
    QTextBrowser *UIWeb;
    bool m_loaded = false;
    QString m_stepsShown; // the "开始使用" block the page shows now
};

} // namespace mx
