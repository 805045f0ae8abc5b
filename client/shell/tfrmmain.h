#pragma once

#include "client/shell/context.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QLabel;
class QMenuBar;
class QTabWidget;

namespace mx {

class TfrmUI;

// The main window: the menu of every module, a tab strip with one page per open module
// window (at most one per window class), the status bar and the home page.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(ClientContext &ctx, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The main window a page or dialog lives in, or nullptr.
    static TfrmMain *of(QWidget *w);

    ClientContext &context() { return m_ctx; }

    // Shows the module page of a window class registered in the module registry, creating
    // it and its tab on first use; nullptr when the class is not registered.
    QWidget *ShowMPIForm(const QString &windowClass);
    // The same with the page's own factory (the home page, tests).
    QWidget *ShowMPIForm(const QString &windowClass, const std::function<QWidget *()> &create);
    // Removes the tab of a page that has closed and activates the page before it.
    void CloseMPISheet(QWidget *page);
    // The open page of a window class, or nullptr.
    QWidget *openPage(const QString &windowClass) const;
    QTabWidget *mainPage() const { return m_mainPage; }
    TfrmUI *homePage() const;

    // A menu item by its name ("mmCKJH"), and choosing it as the menu does.
    QAction *menuItem(const QString &name) const;
    void chooseMenuItem(const QString &name);
    // Whether the operator may choose the item: its entry is enabled; a hidden entry,
    // which is never enabled on screen, by its rights row alone.
    bool itemAllowed(const QString &name);

    void mmCloseClick();
    // "切换操作员": every page closes (each asking as at quitting), then the login dialog;
    // a successful login makes its operator current, with his menu rights and status bar.
    void mmChangeOperClick();
    void mmUpdateClick();
    void mmStockWarningClick();
    // Ends the program at once: no exit question, no automatic backup (after a restore or
    // before an update, when the account set must not be touched again).
    void quitNow();
    // Tests set the clock that names the automatic backup.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildMenu();
    void buildStatusBar();
    void runItem(const QString &name);
    void runDialog(const QString &target, const QString &itemName);
    void closeRequest(QWidget *page);
    void activateCurrent();
    void AutoBackup();
    // Runs the stock warning check and shows the warning window when goods are outside
    // their limits; true when they are.
    bool stockWarningWindow(bool warnWhenNone);

    ClientContext &m_ctx;
    QMenuBar *m_menu;
    QTabWidget *m_mainPage;
    QHash<QString, QAction *> m_items;
    QHash<QString, QPointer<QWidget>> m_pages;
    QLabel *m_qq1 = nullptr;
    QLabel *m_qq2 = nullptr;
    bool m_quitting = false;
    std::function<QDateTime()> m_now;
};

} // namespace mx
