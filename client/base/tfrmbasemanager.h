#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"
#include "client/widgets/gridstore.h"

#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <functional>

class QAction;
class QFileDialog;
class QHBoxLayout;
class QMenu;
class QSplitter;
class QToolButton;

namespace mx {

class DataGrid;

// The toolbar buttons the list windows share, in the order of their images.
enum class ManagerButton {
    Add, Modify, Delete, View, Refresh, Export, Print, Audit, CancelAudit, Close,
    First, Prior, Next, Last, Settings
};

// The base of every module page (lists, bill lists, reports, class trees): a toolbar of
// captioned buttons, an optional left panel beside the main area (usually a DataGrid),
// a context menu whose entries follow their buttons, export and column settings, record
// navigation, and the grid layout restored when first shown and saved when closed.
//
// A derived window declares its buttons and menu in a few lines:
//   addButton(ManagerButton::Add, [this] { AddRecord(); });
//   addButton(ManagerButton::Export);            // built in: ToExcel on the grid
//   addMenuItem(u"N1"_s, u"新增记录"_s, u"btnAdd"_s, QKeySequence(Qt::CTRL | Qt::Key_A));
// The buttons without a handler of their own (export, settings, exit, navigation) do the
// base's work. The window's objectName names its layout file and its rights.
class TfrmBaseManager : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmBaseManager(ClientContext &ctx, QWidget *parent = nullptr);
    ~TfrmBaseManager() override;

    ClientContext &context() { return m_ctx; }
    DataGrid *grid() const { return m_grid; }
    QToolButton *button(const QString &name) const;
    QToolButton *button(ManagerButton which) const;
    QMenu *popupMenu() const { return m_popup; }
    QWidget *toolBar() const { return m_toolBar; }
    // The save dialog of the export ("SaveDlg"), made when first needed.
    QFileDialog *saveDialog();
    // The menu item whose rights govern this window's controls (e.g. "mmCKJH").
    void setModuleName(const QString &name) { m_moduleName = name; }
    const QString &moduleName() const { return m_moduleName; }

    // Exports a grid: the flow of the lists' "导出" button.
    virtual void ToExcel(DataGrid *grid, const QString &sheetName);
    // The column settings dialog on a grid.
    void ShowSetCol(DataGrid *grid);
    // Runs long work with the waiting strip and the busy cursor; the progress it hands to
    // the work keeps the window painting while rows load. Errors pass through.
    void runBusy(const std::function<void(const GridLoadProgress &)> &work);

    // The standard texts of a button: object name, caption, hint, image index.
    struct ButtonSpec {
        QString name;
        QString caption;
        QString hint;
        int image;
    };
    static ButtonSpec buttonSpec(ManagerButton which);
    // The 24x24 toolbar images by index (0 add ... 14 settings).
    static QIcon image(int index);

protected:
    // Builds the main grid of the window in the main area.
    DataGrid *createGrid(const QString &objectName = QStringLiteral("DBGrid"));
    void setMainWidget(QWidget *widget);
    void setLeftPanel(QWidget *panel, int width = 209);

    QToolButton *addButton(ManagerButton which, std::function<void()> handler = {},
                           const QString &caption = {});
    QToolButton *addButton(const QString &name, const QString &caption, const QString &hint,
                           int image, std::function<void()> handler);
    QToolButton *addButton(const QString &name, const QString &caption, const QString &hint, const QIcon &icon,
                           std::function<void()> handler);
    void addButtonSeparator();
    // A context-menu entry that does what button `buttonName` does, only while the action
    // gate lets that button through (enabled, not hidden, allowed by rights).
    QAction *addMenuItem(const QString &name, const QString &caption, const QString &buttonName,
                         const QKeySequence &shortcut = {});
    void addMenuSeparator();

    // Presses a button through the action gate: only when it is enabled, not hidden and
    // allowed by rights.
    bool triggerButton(const QString &name);

    // First show: rights, then the saved grid layout. Derived windows load their data
    // before (in their constructor) or override and call this after loading.
    virtual void FormShow();
    // Closing: saves the grid layout (errors ignored). The main window removes the tab.
    virtual void FormClose();
    // Disables the controls the operator's rights refuse below moduleName().
    virtual void applyRights();
    // A double click on a grid row: view the record when the view button allows it.
    virtual void gridDoubleClicked();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncMenu();
    void navigate(ManagerButton which);

    ClientContext &m_ctx;
    QString m_moduleName;
    QWidget *m_toolBar = nullptr;
    QHBoxLayout *m_toolLayout = nullptr;
    QSplitter *m_body = nullptr;
    QWidget *m_main = nullptr;
    DataGrid *m_grid = nullptr;
    QMenu *m_popup = nullptr;
    QFileDialog *m_saveDlg = nullptr;
    QList<QPair<QAction *, QString>> m_menuButtons; // entry -> button it follows
    bool m_shown = false;
    bool m_closing = false;
};

} // namespace mx
