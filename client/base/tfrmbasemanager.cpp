/*
 * Builds the shared frame of module pages: a toolbar row of tool buttons, a horizontal splitter
 * holding an optional left panel and a main widget, and a context menu. Menu entries are bound by
 * name to toolbar buttons and run them through ActionGate::press. syncMenu recomputes their
 * enabled state and icons when the menu opens, when an entry is added, and when a toolbar button
 * changes its enabled state or visibility. Built-in handlers cover export, column settings,
 * closing and grid navigation. The grid's column layout is restored on the first show, after
 * rights are applied, and saved once on close, guarded by m_shown and m_closing.
 */
#include "client/base/tfrmbasemanager.h"

#include "client/base/actiongate.h"
#include "client/base/actionicons.h"
#include "client/shell/messages.h"
#include "client/shell/modulerights.h"
#include "client/shell/tfrmprocess.h"
#include "client/widgets/datagrid.h"
#include "client/widgets/gridexport.h"
#include "client/widgets/gridservices.h"
#include "client/widgets/tfrmsetcol.h"
#include "core/data/helpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>


using namespace Qt::StringLiterals;

namespace mx {

TfrmBaseManager::TfrmBaseManager(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmBaseManager"_s);
    setWindowTitle(u"frmBaseManager"_s);

    m_toolBar = new QWidget(this);
    m_toolBar->setObjectName(u"ttBar"_s);
    m_toolLayout = new QHBoxLayout(m_toolBar);
    m_toolLayout->setContentsMargins(2, 2, 2, 2);
    m_toolLayout->setSpacing(0);
    // The trailing stretch keeps the buttons packed to the left; every later insertion goes at
    // count() - 1 so buttons and separators stay before it.
    m_toolLayout->addStretch();

    m_body = new QSplitter(Qt::Horizontal, this);
    m_body->setObjectName(u"Splitter1"_s);
    // Neither the left panel nor the main area can be dragged down to zero width.
    m_body->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    layout->addWidget(m_body, 1);

    m_popup = new QMenu(this);
    m_popup->setObjectName(u"PopupMenu"_s);
    // Entries are re-synced each time the menu opens, so changes to rights or button state since
    // the last sync are picked up.
    connect(m_popup, &QMenu::aboutToShow, this, &TfrmBaseManager::syncMenu);
}

TfrmBaseManager::~TfrmBaseManager() = default;

TfrmBaseManager::ButtonSpec TfrmBaseManager::buttonSpec(ManagerButton which)
{
    switch (which) {
    case ManagerButton::Add:
        // Fields are object name, caption, hint and image index; the index is the position in
        // image()'s table, so Add uses 0 and Settings uses 14.
        return {u"btnAdd"_s, u"    新增    "_s, u"打开新增记录窗体"_s, 0};
    case ManagerButton::Modify:
        return {u"btnMod"_s, u"修改"_s, u"打开修改当前记录的窗体"_s, 1};
    case ManagerButton::Delete:
        return {u"btnDel"_s, u"删除"_s, u"删除记录选中的记录"_s, 2};
    case ManagerButton::View:
        return {u"btnView"_s, u"查看"_s, u"打开查看当前记录的窗体"_s, 3};
    case ManagerButton::Refresh:
        return {u"btnRefresh"_s, u"刷新"_s, u"刷新当前数据列表"_s, 4};
    case ManagerButton::Export:
        return {u"btnExcel"_s, u"导出"_s, u"把当前数据列表中的所有记录导出到EXCEL文件"_s, 5};
    case ManagerButton::Print:
        return {u"btnPrint"_s, u"打印"_s, u"打印当前数据列表中的所有记录"_s, 6};
    case ManagerButton::Audit:
        return {u"btnSh"_s, u"审核"_s, u"过帐(审核)当前记录"_s, 7};
    case ManagerButton::CancelAudit:
        return {u"btnNoSh"_s, u"去审"_s, u"出帐(去审)当前记录"_s, 8};
    case ManagerButton::Close:
        return {u"btnClose"_s, u"退出"_s, u"退出当前窗体"_s, 9};
    case ManagerButton::First:
        return {u"btnFirst"_s, u"首笔"_s, u"定位到第一条记录"_s, 10};
    case ManagerButton::Prior:
        return {u"btnUp"_s, u"上笔"_s, u"当前记录的上一条记录"_s, 11};
    case ManagerButton::Next:
        return {u"btnNext"_s, u"下笔"_s, u"当前记录的下一条记录"_s, 12};
    case ManagerButton::Last:
        return {u"btnLast"_s, u"尾笔"_s, u"定位到最后一条记录"_s, 13};
    case ManagerButton::Settings:
        return {u"btnSet"_s, u"设置"_s, QString(), 14};
    }
    // Only reached for a value outside the enum; the empty spec has an empty name and image index
    // 0.
    return {};
}

QIcon TfrmBaseManager::image(int index)
{
    // The toolbar's image list, by the index every window's buttons use.
    static const ActionIcon icons[] = {
        ActionIcon::Add,    ActionIcon::Modify, ActionIcon::Delete, ActionIcon::View,        ActionIcon::Refresh,
        ActionIcon::Export, ActionIcon::Print,  ActionIcon::Audit,  ActionIcon::CancelAudit, ActionIcon::Close,
        ActionIcon::First,  ActionIcon::Prior,  ActionIcon::Next,   ActionIcon::Last,        ActionIcon::Settings,
    };
    // An index outside the table, such as -1 or 15, gives a null icon instead of reading past the
    // array.
    if (index < 0 || index >= int(std::size(icons)))
        return {};
    return actionIcon(icons[index]);
}

DataGrid *TfrmBaseManager::createGrid(const QString &objectName)
{
    m_grid = new DataGrid(this);
    m_grid->setObjectName(objectName);
    m_grid->setNumberFormats(m_ctx.params);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // An empty menu is not shown, so a window without menu entries gets no blank popup.
        if (!m_popup->isEmpty())
            m_popup->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    // A double click goes through the virtual gridDoubleClicked, so derived windows can change
    // what it does.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { gridDoubleClicked(); });
    // A second call replaces m_grid, and setMainWidget disposes of the previous grid.
    setMainWidget(m_grid);
    return m_grid;
}

void TfrmBaseManager::setMainWidget(QWidget *widget)
{
    // The previous main widget goes, unless the new one holds it (a grid under a search bar).
    if (m_main && m_main != widget && !widget->isAncestorOf(m_main))
        m_main->deleteLater();
    m_main = widget;
    // The main widget is appended after any left panel and given stretch 1, so it takes the spare
    // width.
    m_body->addWidget(widget);
    m_body->setStretchFactor(m_body->indexOf(widget), 1);
}

void TfrmBaseManager::setLeftPanel(QWidget *panel, int width)
{
    // The panel goes to index 0, before the main area, with stretch 0, so resizing the window
    // widens only the main widget.
    m_body->insertWidget(0, panel);
    m_body->setStretchFactor(0, 0);
    QList<int> sizes = m_body->sizes();
    // The width is written into the splitter's size list when it has one; the resize below also
    // sets the panel's own width.
    if (!sizes.isEmpty()) {
        sizes[0] = width;
        m_body->setSizes(sizes);
    }
    panel->resize(width, panel->height());
}

QToolButton *TfrmBaseManager::addButton(ManagerButton which, std::function<void()> handler,
                                        const QString &caption)
{
    const ButtonSpec spec = buttonSpec(which);
    // Only Export, Settings, Close and the four navigation buttons get a built-in handler; any
    // other button passed without a handler stays unconnected.
    if (!handler) {
        switch (which) {
        case ManagerButton::Export:
            // The sheet name is the trimmed window title, and m_grid is read at click time, so a
            // grid created after the button is still the one exported.
            handler = [this] { ToExcel(m_grid, windowTitle().trimmed()); };
            break;
        case ManagerButton::Settings:
            handler = [this] { ShowSetCol(m_grid); };
            break;
        case ManagerButton::Close:
            handler = [this] { close(); };
            break;
        case ManagerButton::First:
        case ManagerButton::Prior:
        case ManagerButton::Next:
        case ManagerButton::Last:
            // which is captured by value, so each of the four navigation buttons calls navigate
            // with its own direction.
            handler = [this, which] { navigate(which); };
            break;
        default:
            break;
        }
    }
    // A non-empty caption replaces the standard text; the name, hint and image always come from
    // the spec.
    return addButton(spec.name, caption.isEmpty() ? spec.caption : caption, spec.hint, spec.image,
                     std::move(handler));
}

QToolButton *TfrmBaseManager::addButton(const QString &name, const QString &caption, const QString &hint,
                                        int image, std::function<void()> handler)
{
    return addButton(name, caption, hint, TfrmBaseManager::image(image), std::move(handler));
}

QToolButton *TfrmBaseManager::addButton(const QString &name, const QString &caption, const QString &hint,
                                        const QIcon &icon, std::function<void()> handler)
{
    auto *b = new QToolButton(m_toolBar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumSize(55, 44);
    b->setFocusPolicy(Qt::NoFocus);
    // Without a handler the button does nothing when clicked, but it still exists under its name
    // for menu entries and triggerButton to find.
    if (handler)
        connect(b, &QToolButton::clicked, this, [handler = std::move(handler)] { handler(); });
    b->installEventFilter(this); // its enabled state is mirrored by the menu
    // Inserting before the trailing stretch keeps the buttons in the order they were added.
    m_toolLayout->insertWidget(m_toolLayout->count() - 1, b);
    return b;
}

void TfrmBaseManager::addButtonSeparator()
{
    auto *sep = new QFrame(m_toolBar);
    sep->setFrameShape(QFrame::VLine);
    sep->setFrameShadow(QFrame::Sunken);
    m_toolLayout->insertWidget(m_toolLayout->count() - 1, sep);
}

QAction *TfrmBaseManager::addMenuItem(const QString &name, const QString &caption,
                                      const QString &buttonName, const QKeySequence &shortcut)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    // Only entries with a shortcut are added to the window itself. WidgetWithChildrenShortcut
    // limits the key to times when focus is inside this page, so open pages with the same shortcut
    // do not clash.
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a); // the shortcut works while the menu is closed
    }
    // The entry keeps the button's name and looks the button up each time it fires, so it does not
    // hold a pointer that could go stale.
    connect(a, &QAction::triggered, this, [this, buttonName] { triggerButton(buttonName); });
    m_popup->addAction(a);
    m_menuButtons.append({a, buttonName});
    // Syncing at once gives the new entry its enabled state and its button's icon before the menu
    // is ever opened.
    syncMenu();
    return a;
}

void TfrmBaseManager::addMenuSeparator()
{
    m_popup->addSeparator();
}

QToolButton *TfrmBaseManager::button(const QString &name) const
{
    // Only direct children of the toolbar are searched, matched by objectName.
    return m_toolBar->findChild<QToolButton *>(name, Qt::FindDirectChildrenOnly);
}

QToolButton *TfrmBaseManager::button(ManagerButton which) const
{
    return button(buttonSpec(which).name);
}

bool TfrmBaseManager::triggerButton(const QString &name)
{
    return ActionGate::press(button(name));
}

void TfrmBaseManager::syncMenu()
{
    for (const auto &[action, name] : std::as_const(m_menuButtons)) {
        // An entry is enabled only when the gate allows its button and the entry itself is not
        // refused, so a window enabling the button cannot revive an entry that rights refused.
        action->setEnabled(ActionGate::allows(button(name)) && !ActionGate::refused(action));
        // the entry wears its button's picture, also when a window gave the button another
        if (const QToolButton *b = button(name))
            action->setIcon(b->icon());
    }
}

bool TfrmBaseManager::eventFilter(QObject *watched, QEvent *event)
{
    // EnabledChange covers enabling and disabling, and HideToParent and ShowToParent cover
    // visibility; events from widgets other than the toolbar's own buttons are not acted on.
    if ((event->type() == QEvent::EnabledChange || event->type() == QEvent::HideToParent
         || event->type() == QEvent::ShowToParent)
        && qobject_cast<QToolButton *>(watched) && watched->parent() == m_toolBar)
        syncMenu();
    // The event is never consumed here; the base class's filter still decides what happens to it.
    return TfrmBase::eventFilter(watched, event);
}

void TfrmBaseManager::navigate(ManagerButton which)
{
    // Navigation is ignored unless there is an open grid with at least one row.
    if (!m_grid || !m_grid->isOpen() || m_grid->isEmpty())
        return;
    switch (which) {
    case ManagerButton::First:
        m_grid->First();
        break;
    case ManagerButton::Prior:
        m_grid->Prior();
        break;
    case ManagerButton::Next:
        m_grid->Next();
        break;
    case ManagerButton::Last:
        m_grid->Last();
        break;
    default:
        break;
    }
}

void TfrmBaseManager::gridDoubleClicked()
{
    // The View button is found by its standard name "btnView", so the gate decides whether a
    // double click opens the record.
    triggerButton(buttonSpec(ManagerButton::View).name);
}

QFileDialog *TfrmBaseManager::saveDialog()
{
    // The dialog is made on the first export and the same one is reused for every later export.
    if (!m_saveDlg)
        m_saveDlg = createExportDialog(this);
    return m_saveDlg;
}

void TfrmBaseManager::ToExcel(DataGrid *grid, const QString &sheetName)
{
    // The suggested file name is built from the current database name and the window title, with
    // today's date and an ".xls" suffix; suggestedFileName decides how they are joined.
    exportGridInteractive(this, saveDialog(), grid, sheetName,
                          suggestedFileName({m_ctx.params.CurDBName, windowTitle()}, QDate::currentDate(), u".xls"_s));
}

void TfrmBaseManager::ShowSetCol(DataGrid *grid)
{
    // A null grid is ignored, so the settings button does nothing before a grid exists.
    if (!grid)
        return;
    TfrmSetCol dlg(this);
    dlg.ShowMe(grid);
}

void TfrmBaseManager::runBusy(const std::function<void(const GridLoadProgress &)> &work)
{
    // The guard restores the cursor in its destructor, so the cursor is restored even when the
    // work throws, since errors pass through runBusy.
    struct CursorGuard {
        CursorGuard() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~CursorGuard() { QApplication::restoreOverrideCursor(); }
    } cursor;
    BusyStrip strip(this);
    // Paint events run between batches of rows; input waits until the work is done.
    const GridLoadProgress progress = [](int) {
        // Excluding user input keeps clicks and keys from starting another action in the middle of
        // a load, while paint events still run.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    work(progress);
}

void TfrmBaseManager::FormShow()
{
    // Rights are applied before the layout is restored, so refused controls are already disabled
    // when the page first becomes usable.
    applyRights();
    // Only m_grid's layout is restored, and only when that grid is open.
    if (m_grid && m_grid->isOpen())
        GetDBGridCol(m_ctx.params, objectName(), m_grid);
}

void TfrmBaseManager::FormClose()
{
    if (m_grid && m_grid->isOpen())
        SaveDBGridCol(m_ctx.params, objectName(), m_grid);
}

void TfrmBaseManager::applyRights()
{
    // Without a module name no rights check runs, and every control keeps the state the window
    // gave it.
    if (m_moduleName.isEmpty())
        return;
    const Outcome o = ModuleIfTrue(m_ctx, m_moduleName, this);
    // A failed rights check is only reported in a message; the window stays open.
    if (!o)
        showOutcome(o, this);
}

void TfrmBaseManager::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // m_shown makes FormShow run once per window, not on every later show.
    if (!m_shown) {
        m_shown = true;
        // FormShow is handed to runWhenShown rather than called directly inside the show event.
        runWhenShown([this] { FormShow(); });
    }
}

void TfrmBaseManager::closeEvent(QCloseEvent *event)
{
    // m_closing makes the layout save run only once, however many close events arrive; reject also
    // checks it so it can tell a real close from Escape.
    if (!m_closing) {
        m_closing = true;
        FormClose();
    }
    TfrmBase::closeEvent(event);
}

void TfrmBaseManager::reject()
{
    // Escape does not close a module page; closing goes through close() (the tab, the
    // exit button), which saves the layout first.
    if (m_closing)
        TfrmBase::reject();
}

} // namespace mx
