/*
 * Main window. It builds its menu from the menu catalogue, keeps each module window as a tab page
 * (at most one per window class, recorded in m_pages) and fills a six-panel status bar. runItem
 * carries out a menu item: it opens a page, calls a registered dialog runner or handles a built-in
 * command; chooseMenuItem adds the rights check in front. Closing asks for confirmation and may
 * back up, unless quitNow has set m_quitting. A restored server connection reloads every open list
 * page.
 */
#include "client/shell/tfrmmain.h"

#include "client/bills/tfrmbasedatamanager.h"
#include "client/masterdata/modal.h"
#include "client/shell/connectionwatch.h"
#include "client/shell/launcher.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "client/shell/modulerights.h"
#include "client/shell/tfrmlogin.h"
#include "client/shell/tfrmprocess.h"
#include "client/shell/tfrmui.h"
#include "core/admin/autobackup.h"
#include "core/data/dataservices.h"
#include "core/data/helpers.h"
#include "core/data/menucatalogue.h"
#include "core/data/rights.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace mx {

namespace {
const QString AppTitle = u"Morvix仓库管理软件"_s;

// The small round badge in front of the support contacts.
QPixmap contactIcon(const QColor &colour)
{
    // A 16 x 16 transparent picture: a coloured 14-px disk with a 6-px white dot near its top.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 14, 14);
    p.setBrush(Qt::white);
    p.drawEllipse(5, 4, 6, 6);
    return pm;
}
// A panel of the status bar: its own width when the window has room, narrower (down to
// nothing) when it has not, so panels never run over each other.
class StatusPanel : public QWidget {
public:
    StatusPanel(int width, QWidget *parent) : QWidget(parent), m_width(width)
    {
        // With the Maximum policy and the width as the hint, the panel never grows past its width;
        // the zero minimum hint lets it shrink to nothing when the bar is short of room.
        setMaximumWidth(width);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return {m_width, QWidget::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QWidget::minimumSizeHint().height()}; }

private:
    int m_width;
};

// A panel's text, cut with "…" when its panel is narrower than the text; the whole text is
// its tip.
class PanelText : public QLabel {
public:
    PanelText(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        setToolTip(text);
        // Ignored horizontally, so the length of the text never widens the panel; the panel alone
        // decides the width.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect r = contentsRect();
        // For example, a text 260 px wide in a 180-px panel is drawn cut to fit with "…" at the
        // end, while the tip still holds the whole text.
        painter.drawText(r, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

} // namespace

TfrmMain::TfrmMain(ClientContext &ctx, QWidget *parent)
    : QMainWindow(parent), m_ctx(ctx), m_now([] { return QDateTime::currentDateTime(); })
{
    setObjectName(u"frmMain"_s);
    // An account set opened for viewing says so for as long as it is open.
    setWindowTitle(AppTitle + GetShortVersion() + (ctx.db().readOnly() ? u"（只读）"_s : QString()));

    m_menu = new QMenuBar(this);
    m_menu->setObjectName(u"MainMenu"_s);
    setMenuBar(m_menu);
    buildMenu();

    m_mainPage = new QTabWidget(this);
    m_mainPage->setObjectName(u"MainPage"_s);
    m_mainPage->setDocumentMode(true);
    // Closing a page selects the tab to its left rather than the one to its right.
    m_mainPage->tabBar()->setSelectionBehaviorOnRemove(QTabBar::SelectLeftTab);
    m_mainPage->tabBar()->setFixedHeight(22);
    setCentralWidget(m_mainPage);
    connect(m_mainPage, &QTabWidget::currentChanged, this, [this] { activateCurrent(); });
    // A double-click on the tab bar closes the current page through closeRequest, so the page can
    // still refuse.
    connect(m_mainPage->tabBar(), &QTabBar::tabBarDoubleClicked, this, [this](int) {
        if (QWidget *page = m_mainPage->currentWidget())
            closeRequest(page);
    });

    buildStatusBar();
    // A lost server connection: told in the status bar while it is opened again; then the
    // open lists load anew (once the work that noticed the loss is through).
    auto *watch = new ConnectionWatch(ctx.db(), this, this);
    // Only TfrmBaseDataManager pages reload; other pages are left as they are.
    connect(watch, &ConnectionWatch::restored, this, [this] {
        for (int i = 0; i < m_mainPage->count(); ++i)
            if (auto *list = qobject_cast<TfrmBaseDataManager *>(m_mainPage->widget(i)))
                list->RefreshRecord();
    }, Qt::QueuedConnection);

    // A failing outcome from MenuPop is shown as an error, but the window still opens.
    if (const Outcome o = MenuPop(m_ctx, m_menu); !o)
        ShowError(o.text, this);
}

TfrmMain::~TfrmMain()
{
    // The pages go with the window; nothing is to be activated while they do.
    disconnect(m_mainPage, nullptr, this, nullptr);
}

TfrmMain *TfrmMain::of(QWidget *w)
{
    // Walks up from w through its parents, w included, so any widget inside a page can find the
    // main window; returns null when none of them is a TfrmMain.
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *m = qobject_cast<TfrmMain *>(p))
            return m;
    return nullptr;
}

void TfrmMain::buildMenu()
{
    QHash<QString, QMenu *> menus;
    // The catalogue is read in order. A menu must come before its items, because items look up
    // their parent in menus; an item whose parent menu is not found is dropped.
    for (const menu::MenuItem &item : menu::mainMenu()) {
        if (item.action == menu::MenuAction::Menu) {
            QMenu *m = item.parent.isEmpty() ? m_menu->addMenu(item.caption)
                                             : menus.value(item.parent)->addMenu(item.caption);
            m->setObjectName(item.name);
            m->menuAction()->setObjectName(item.name);
            m->menuAction()->setVisible(!item.hidden);
            menus.insert(item.name, m);
            // m_items holds submenu actions as well as items, so menuItem finds both by name.
            m_items.insert(item.name, m->menuAction());
            continue;
        }
        QMenu *parent = menus.value(item.parent);
        if (!parent)
            continue;
        QAction *a = new QAction(item.caption, parent);
        // An item appended to the catalogue for its rights key may stand elsewhere.
        QAction *before = item.name == u"mmChangeOper"_s ? m_items.value(u"mmOut"_s) : nullptr;
        parent->insertAction(before, a);
        a->setObjectName(item.name);
        a->setVisible(!item.hidden);
        const QString name = item.name;
        connect(a, &QAction::triggered, this, [this, name] { runItem(name); });
        m_items.insert(item.name, a);
    }
}

void TfrmMain::buildStatusBar()
{
    QStatusBar *sb = statusBar();
    sb->setObjectName(u"sbMain"_s);
    sb->setSizeGripEnabled(false);
    // Widths in pixels, in panel order. Panels 2 and 3 carry the support contacts and open a chat
    // when clicked.
    const int widths[6] = {200, 200, 180, 180, 200, 100};
    const QString texts[6] = {
        u"当前账套："_s + m_ctx.params.CurDBName,
        u"操作员：["_s + m_ctx.params.CurUserCode + u"]"_s + m_ctx.params.CurUserName,
        u"技术支持QQ："_s + vendor::SupportQQ1,
        u"售后服务QQ："_s + vendor::SupportQQ2,
        u"程序版本号："_s + GetFullVersion(),
        m_ctx.params.DBType == 326 ? u"单机版"_s : u"网络版"_s,
    };
    for (int i = 0; i < 6; ++i) {
        auto *panel = new StatusPanel(widths[i], sb);
        // The object names carry the panel index. eventFilter tells the contact panels apart by
        // it, and mmChangeOperClick finds the operator text as sbMainText1.
        panel->setObjectName(u"sbMainPanel"_s + QString::number(i));
        auto *lay = new QHBoxLayout(panel);
        lay->setContentsMargins(2, 0, 2, 0);
        lay->setSpacing(3);
        if (i == 2 || i == 3) {
            auto *image = new QLabel(panel);
            image->setObjectName(i == 2 ? u"Image1"_s : u"Image2"_s);
            image->setPixmap(contactIcon(i == 2 ? QColor(20, 140, 220) : QColor(240, 130, 20)));
            lay->addWidget(image);
            panel->setCursor(Qt::PointingHandCursor);
            panel->installEventFilter(this);
        }
        auto *label = new PanelText(texts[i], panel);
        label->setObjectName(u"sbMainText"_s + QString::number(i));
        lay->addWidget(label, 1);
        if (i == 2)
            m_qq1 = label;
        if (i == 3)
            m_qq2 = label;
        sb->addWidget(panel);
    }
}

QAction *TfrmMain::menuItem(const QString &name) const
{
    return m_items.value(name);
}

void TfrmMain::chooseMenuItem(const QString &name)
{
    if (itemAllowed(name))
        runItem(name);
}

bool TfrmMain::itemAllowed(const QString &name)
{
    QAction *a = menuItem(name);
    if (!a)
        return false;
    // A visible item answers with its enabled state. A hidden item, which the user cannot reach
    // from the menu, is checked with rights::menuAllowed for the current operator instead. A
    // database error counts as not allowed.
    if (a->isVisible())
        return a->isEnabled();
    try {
        return rights::menuAllowed(m_ctx.db(), m_ctx.params.CurUserCode, name);
    } catch (const DbError &e) {
        ShowError(e.message(), this);
        return false;
    }
}

QWidget *TfrmMain::openPage(const QString &windowClass) const
{
    return m_pages.value(windowClass).data();
}

TfrmUI *TfrmMain::homePage() const
{
    return qobject_cast<TfrmUI *>(openPage(u"TfrmUI"_s));
}

QWidget *TfrmMain::ShowMPIForm(const QString &windowClass)
{
    if (windowClass == u"TfrmUI"_s)
        return ShowMPIForm(windowClass, [this] { return new TfrmUI(m_ctx, this); });
    const PageFactory *factory = findPage(windowClass);
    // A class that is neither registered nor open gives null. When the page is already open,
    // create is never called, so a null factory is never used.
    if (!factory && !openPage(windowClass))
        return nullptr;
    return ShowMPIForm(windowClass, [this, factory] { return (*factory)(m_ctx); });
}

QWidget *TfrmMain::ShowMPIForm(const QString &windowClass, const std::function<QWidget *()> &create)
{
    QWidget *page = openPage(windowClass);
    if (!page) {
        // create runs only for a class with no open page; choosing the same menu item twice brings
        // the existing page forward.
        page = create();
        if (!page)
            return nullptr;
        // A module window becomes the page of its tab: no frame of its own, freed when closed.
        page->setParent(m_mainPage, Qt::Widget);
        page->setAttribute(Qt::WA_DeleteOnClose);
        m_pages.insert(windowClass, page);
        // The tab caption is the page's title at creation; later title changes do not reach the
        // tab.
        m_mainPage->addTab(page, page->windowTitle().trimmed());
        if (auto *dlg = qobject_cast<QDialog *>(page))
            connect(dlg, &QDialog::finished, this, [this, dlg] { CloseMPISheet(dlg); });
    }
    m_mainPage->setCurrentWidget(page);
    page->show();
    page->raise();
    return page;
}

void TfrmMain::CloseMPISheet(QWidget *page)
{
    const int index = m_mainPage->indexOf(page);
    // A page already taken off returns here. A dialog page closed through closeRequest reaches
    // this method twice, once through finished and once after close, and the second call does
    // nothing.
    if (index < 0)
        return;
    m_mainPage->removeTab(index);
    // The map is keyed by window class, so the page has to be found by its value.
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
        if (it.value() == page) {
            m_pages.erase(it);
            break;
        }
    }
    page->hide();
    // Deleted later rather than now, because this can run from inside the page's own signal or
    // close handling.
    page->deleteLater();
    activateCurrent();
}

void TfrmMain::activateCurrent()
{
    if (QWidget *page = m_mainPage->currentWidget()) {
        page->raise();
        page->setFocus();
    }
}

void TfrmMain::closeRequest(QWidget *page)
{
    if (page->close())
        CloseMPISheet(page);
}

void TfrmMain::mmCloseClick()
{
    // Counting down keeps the indexes still to be visited valid while tabs are removed.
    for (int i = m_mainPage->count() - 1; i >= 0; --i)
        if (QWidget *page = m_mainPage->widget(i))
            closeRequest(page);
}

void TfrmMain::mmChangeOperClick()
{
    mmCloseClick();
    // The home page may stay open; any other page still open means its close was refused, and the
    // operator change stops.
    for (int i = 0; i < m_mainPage->count(); ++i)
        if (m_mainPage->widget(i) != homePage())
            return; // a page kept open (a bill the user went back to)
    TfrmLogin login(m_ctx, this);
    runModal(&login);
    if (!login.CanLogin())
        return; // the operator before stays
    // The menu is set again for the new operator and the operator panel is rewritten; the other
    // panels keep their text.
    showOutcome(MenuPop(m_ctx, m_menu), this);
    if (auto *label = findChild<QLabel *>(u"sbMainText1"_s)) {
        label->setText(u"操作员：["_s + m_ctx.params.CurUserCode + u"]"_s + m_ctx.params.CurUserName);
        label->setToolTip(label->text());
    }
}

void TfrmMain::runItem(const QString &name)
{
    const menu::MenuItem *item = menu::findItem(name);
    if (!item)
        return;
    switch (item->action) {
    case menu::MenuAction::Menu:
    case menu::MenuAction::None:
        return;
    case menu::MenuAction::Page:
        ShowMPIForm(item->target);
        return;
    case menu::MenuAction::Dialog:
        if (name == u"mmStockWarning"_s)
            break; // the check comes before the window
        runDialog(item->target, name);
        return;
    case menu::MenuAction::Builtin:
        break;
    }
    if (name == u"mmStockWarning"_s) {
        mmStockWarningClick();
    } else if (name == u"mmClose"_s) {
        mmCloseClick();
    } else if (name == u"mmOut"_s) {
        close();
    } else if (name == u"mmChangeOper"_s) {
        mmChangeOperClick();
    } else if (name == u"mmUpdate"_s) {
        mmUpdateClick();
    } else if (name == u"N40"_s) {
        openAddress(QUrl::fromLocalFile(m_ctx.params.HelpFile), this);
    } else if (name == u"N24"_s) {
        openAddress(QUrl(vendor::WebSite), this);
    } else if (name == u"N9"_s) {
        openAddress(QUrl(vendor::WebShop), this);
    } else if (name == u"QQQQ1"_s) {
        openAddress(qqChatAddress(vendor::SupportQQ1), this);
    } else {
        // Backup, restore, compaction and the edition switch belong to the administration
        // windows, which register a runner under the item's own name.
        runDialog(name, name);
    }
}

void TfrmMain::runDialog(const QString &target, const QString &itemName)
{
    // For example, the target "TfrmX:2" gives class "TfrmX" and argument 2. A target without a
    // colon gives argument 0, and so does non-numeric text after the colon.
    const qsizetype colon = target.indexOf(u':');
    const QString cls = colon < 0 ? target : target.left(colon);
    const int arg = colon < 0 ? 0 : target.mid(colon + 1).toInt();
    const DialogRunner *runner = findDialog(cls);
    // Only the mmSysSet item reports a missing runner or a runner's exception, with a notice. For
    // any other item a missing runner is silent and an exception passes on to the caller.
    const bool reportFailure = itemName == u"mmSysSet"_s;
    if (!runner) {
        if (reportFailure)
            ShowNotice(u"打开窗体失败。"_s, this, AppTitle);
        return;
    }
    try {
        (*runner)(m_ctx, this, arg);
    } catch (const std::exception &) {
        if (reportFailure)
            ShowNotice(u"打开窗体失败。"_s, this, AppTitle);
        else
            throw;
    }
}

bool TfrmMain::stockWarningWindow(bool warnWhenNone)
{
    bool warns = false;
    try {
        warns = IfShowStockWarning(m_ctx.db());
    } catch (const DbError &e) {
        ShowError(e.message(), this);
        return false;
    }
    // The warning window opens only when there is something to warn about and its runner is
    // registered; the return value tells the caller whether there was.
    if (warns) {
        if (const DialogRunner *r = findDialog(u"TfrmShowStockWarning"_s))
            (*r)(m_ctx, this, 0);
    } else if (warnWhenNone) {
        ShowWarning(u"当前还没有货品库存上下限报警。"_s, this);
    }
    return warns;
}

void TfrmMain::mmStockWarningClick()
{
    stockWarningWindow(true);
}

void TfrmMain::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // The start warning runs once per process, after the first paint has finished.
    if (m_ctx.params.ShowStartWarning == 1) {
        // Reset before the deferred call, so later paints do not schedule it again.
        m_ctx.params.ShowStartWarning = 0;
        // Only for an operator who may open the warning list himself.
        QTimer::singleShot(0, this, [this] {
            if (itemAllowed(u"mmStockWarning"_s))
                stockWarningWindow(false);
        });
    }
}

void TfrmMain::mmUpdateClick()
{
    mmCloseClick();
    // The pages and the database connection are closed before the updater starts.
    m_ctx.db().close();
    // The updater may be missing: the client ends all the same.
    startProgram(m_ctx.params.programDir() + u"Update"_s, {u"mxck"_s});
    quitNow();
}

void TfrmMain::quitNow()
{
    // The flag makes closeEvent skip the exit question and the backup.
    m_quitting = true;
    close();
    QApplication::quit();
}

void TfrmMain::AutoBackup()
{
    BusyStrip busy(this);
    // Backups go to the Backup folder under AppPath, stamped with the time from m_now, which the
    // constructor sets to the current date and time. A failure only warns, and closing goes on.
    const Outcome o = backup::autoBackup(m_ctx.db(), m_ctx.params.AppPath + u"Backup"_s, m_now());
    if (!o)
        ShowWarning(o.text, this);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (!m_quitting) {
        // When OutIfTip is 0 the user is asked first; answering No cancels the close and keeps the
        // window open.
        if (m_ctx.params.OutIfTip == 0 && !AskYesNo(u"是否真的要退出Morvix仓库管理软件？"_s, this)) {
            event->ignore();
            return;
        }
        if (m_ctx.params.AutoBackup == 1 && m_ctx.params.DBType == 326)
            AutoBackup();
    }
    // Set here so that any later close of this window neither asks nor backs up again.
    m_quitting = true;
    event->accept();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName().startsWith(u"sbMainPanel"_s)) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            openAddress(qqChatAddress(watched->objectName().endsWith(u'2') ? vendor::SupportQQ1 : vendor::SupportQQ2),
                        this);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace mx
