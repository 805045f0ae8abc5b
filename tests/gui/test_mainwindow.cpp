// The main window on both editions: the menu and its rights, module pages and their tabs,
// the home page's markers, exit with its question and automatic backup, the updater.
#include "client/base/tfrmbasemanager.h"
#include "client/widgets/datagrid.h"
#include "client/shell/launcher.h"
#include "client/shell/moduleregistry.h"
#include "client/shell/modulerights.h"
#include "client/shell/tfrmabout.h"
#include "client/shell/tfrmlogin.h"
#include "client/shell/tfrmmain.h"
#include "client/shell/tfrmprocess.h"
#include "client/shell/tfrmui.h"
#include "core/admin/autobackup.h"
#include "core/data/helpers.h"
#include "core/data/inifile.h"
#include "core/data/menucatalogue.h"
#include "core/data/settings.h"
#include "tests/support/modalstandin.h"
#include "tests/support/recordingsink.h"
#include "tests/support/sourcedir.h"
#include "tests/support/testaccountset.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QStatusBar>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::test::RecordingSink;
using mx::test::TestAccountSet;

namespace {

// A module page for the tests: counts its instances and may refuse to close.
class DummyPage : public QWidget {
public:
    // The title is padded with spaces so that tab captions can be checked for trimming, and the
    // count of instances is shared across the whole run, which is why cases compare differences of
    // it.
    explicit DummyPage(const QString &title)
    {
        setWindowTitle(u"  "_s + title + u" "_s);
        ++created;
    }
    // Copied from refuseClose when the page is built, so setting refuseClose only around one
    // construction makes only that one page refuse.
    bool refuses = refuseClose;
    static inline int created = 0;
    static inline bool refuseClose = false;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        // An ignored close event keeps the page, and with it its tab, open.
        if (refuses)
            e->ignore();
        else
            e->accept();
    }
};

void registerDummy(const QString &cls)
{
    // The lambda captures cls by value, so each registered class builds a page titled with its own
    // class name.
    mx::registerPage(cls, [cls](mx::ClientContext &) { return new DummyPage(cls); });
}

// Records the addresses the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Filled by the slot named open, which is the method name passed to
    // QDesktopServices::setUrlHandler below.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

struct MainFixture {
    TestAccountSet set;
    mx::ClientContext ctx{set.tdm(), set.params()};
    RecordingSink sink;
    // Every case starts as admin, with OutIfTip 1 and automatic backup off; the cases about exit
    // change these before they build the window.
    MainFixture()
    {
        set.params().CurUserCode = u"admin"_s;
        set.params().CurUserName = u"超级管理员"_s;
        set.params().OutIfTip = 1;
        set.params().AutoBackup = 0;
    }
    bool isServer() const { return set.edition() == mx::Edition::Server; }
    // An operator with admin's rights, except the items refused here.
    void addOperator(const QString &code, const QStringList &refused)
    {
        // The operator gets an empty password and the name shown in the status bar check below,
        // and copies of all admin's module rows with CanPop 1; each refused name is then set to
        // CanPop 0.
        set.db().exec(u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UserNote, UseState, UserWenTi, UserDaan) "
                      u"VALUES (:c, '操作员', '', '', 1, '', '')"_s,
                      {{u":c"_s, code}});
        set.db().exec(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
                      u"SELECT :c, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, 1 FROM ZlUserModule "
                      u"WHERE UserCode = 'admin'"_s,
                      {{u":c"_s, code}});
        for (const QString &item : refused)
            set.db().exec(u"UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = :c AND ModuleEnName = :m"_s,
                          {{u":c"_s, code}, {u":m"_s, item}});
        // The new operator becomes the current user, so a window built afterwards applies these
        // rights.
        set.params().CurUserCode = code;
    }
    // Lists the files in Backup under the application path; a missing folder gives an empty list.
    QStringList backups() const { return QDir(set.appPath() + u"Backup"_s).entryList(QDir::Files); }
};

void flushDeletes()
{
    // Closed pages are only deleted when their DeferredDelete events are delivered; without this,
    // tab counts taken right after a close would still include them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList tabTexts(mx::TfrmMain &main)
{
    QStringList out;
    for (int i = 0; i < main.mainPage()->count(); ++i)
        out << main.mainPage()->tabText(i);
    return out;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Registered once for the whole run, so these classes build DummyPages instead of real
        // windows in every case.
        for (const QString &cls : {u"TfrmDeptLRCKDetail"_s, u"TfrmZlCustomClass"_s, u"TfrmZlCustom"_s,
                                   u"TfrmCKJH"_s, u"TfrmSXTH"_s})
            registerDummy(cls);
    }

    void menuHoldsEveryItem()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        QStringList tops;
        for (QAction *a : main.menuBar()->actions())
            tops << a->text();
        QCOMPARE(tops, (QStringList{u"【系统管理】"_s, u"【基础资料】"_s, u"【入库管理】"_s, u"【出库管理】"_s,
                                    u"【仓库管理】"_s, u"【财务管理】"_s, u"【报表中心】"_s, u"【系统帮助】"_s}));
        // The catalogue must hold exactly 112 items, and each one must exist as a QAction with its
        // caption and visibility as listed.
        QCOMPARE(int(mx::menu::mainMenu().size()), 112);
        for (const auto &item : mx::menu::mainMenu()) {
            QAction *a = main.findChild<QAction *>(item.name);
            QVERIFY2(a, qPrintable(item.name));
            QCOMPARE(a->text(), item.caption);
            QCOMPARE(a->isVisible(), !item.hidden);
            // admin has every right, so each visible item must be enabled.
            if (!item.hidden)
                QVERIFY2(a->isEnabled(), qPrintable(item.name)); // admin may use everything
        }
        // The finance menu is shown: its receipts, payments, income and expenses are reachable.
        QVERIFY(main.menuItem(u"N6"_s)->isVisible());
        QVERIFY(main.menuItem(u"mmSRDJ"_s)->isVisible());
        QCOMPARE(main.windowTitle(), u"Morvix仓库管理软件"_s + mx::GetShortVersion());
    }

    void statusBarTexts()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        // Reads the text of the status label named sbMainText followed by the panel index.
        const auto panel = [&main](int i) { return main.findChild<QLabel *>(u"sbMainText"_s + QString::number(i))->text(); };
        QCOMPARE(panel(0), u"当前账套："_s + f.set.params().CurDBName);
        QCOMPARE(panel(1), u"操作员：[admin]超级管理员"_s);
        QCOMPARE(panel(4), u"程序版本号："_s + mx::GetFullVersion());
        // The last panel names the edition of the account set.
        QCOMPARE(panel(5), f.isServer() ? u"网络版"_s : u"单机版"_s);
        QVERIFY(main.findChild<QLabel *>(u"Image1"_s));
        QVERIFY(main.findChild<QLabel *>(u"Image2"_s));
    }

    // The panels keep their widths when the window has room; in a narrow window they get
    // narrower, each within the bar and none over the next, the whole text in its tip.
    void statusBarPanelsNeverOverlap()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        main.show();
        // The designed widths of the six panels, checked exactly only in the 1400-pixel window.
        const int widths[6] = {200, 200, 180, 180, 200, 100};
        for (const int windowWidth : {1400, 640}) {
            main.resize(windowWidth, 600);
            QApplication::processEvents();
            // Makes sure the 640 request really made the window narrower than 1000, since a
            // minimum width could keep it wide; for 1400 the check passes at once.
            QVERIFY2(main.width() < 1000 || windowWidth > 1000, qPrintable(QString::number(main.width())));
            QStatusBar *bar = main.statusBar();
            for (int i = 0; i < 6; ++i) {
                QWidget *panel = main.findChild<QWidget *>(u"sbMainPanel"_s + QString::number(i));
                const QRect r = panel->geometry();
                QVERIFY2(r.left() >= 0 && r.right() < bar->width(), qPrintable(QString::number(i)));
                if (windowWidth > 1000)
                    QCOMPARE(r.width(), widths[i]);
                if (i > 0) {
                    const QRect before = main.findChild<QWidget *>(u"sbMainPanel"_s + QString::number(i - 1))->geometry();
                    // Each panel's right edge must lie strictly left of the next panel's left
                    // edge.
                    QVERIFY2(before.right() < r.left(), qPrintable(QString::number(i)));
                }
                auto *text = main.findChild<QLabel *>(u"sbMainText"_s + QString::number(i));
                // The tooltip always carries the whole text, so a panel that is cut short can
                // still be read.
                QCOMPARE(text->toolTip(), text->text());
            }
        }
    }

    void rightsGreyButNeverHide()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // Four refusals, each showing a different rule: an ordinary item, an item one level below
        // a sub-menu, a top-level menu and an item that is hidden by design.
        f.addOperator(u"op"_s, {u"mmCKJH"_s, u"mmGYSum"_s, u"N20"_s, u"mmFeeClass"_s});
        mx::TfrmMain main(f.ctx);
        QVERIFY(!main.menuItem(u"mmCKJH"_s)->isEnabled());
        QVERIFY(main.menuItem(u"mmCKJH"_s)->isVisible());
        QVERIFY(main.menuItem(u"mmSXTH"_s)->isEnabled());
        QVERIFY(!main.menuItem(u"mmGYSum"_s)->isEnabled()); // one level below a sub-menu
        QVERIFY(main.menuItem(u"N20"_s)->isEnabled());       // top-level menus stay as designed
        QVERIFY(!main.menuItem(u"mmFeeClass"_s)->isVisible()); // hidden by design, still hidden
        QVERIFY(f.sink.boxes.isEmpty());

        // A disabled item cannot be chosen; the home page tells why.
        main.chooseMenuItem(u"mmCKJH"_s);
        QVERIFY(!main.openPage(u"TfrmCKJH"_s));
        mx::TfrmUI ui(f.ctx, &main);
        // The home page link is consumed (the call returns true) but refused with a message, and
        // the page stays closed.
        QVERIFY(ui.UIWebBeforeNavigate2(QUrl(u"$ckjh$"_s)));
        QCOMPARE(f.sink.texts(), QStringList{u"没有分配此权限。"_s});
        QCOMPARE(f.sink.boxes.first().caption, u"系统警告"_s);
        QVERIFY(!main.openPage(u"TfrmCKJH"_s));
        // A hidden item refused by rights is refused through its link as well.
        f.sink.clear();
        QVERIFY(ui.UIWebBeforeNavigate2(QUrl(u"$zlfeeclass$"_s)));
        QCOMPARE(f.sink.texts(), QStringList{u"没有分配此权限。"_s});
        QVERIFY(!main.openPage(u"TfrmZlFeeClass"_s));
    }

    void controlRightsDisableOnly()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.addOperator(u"op"_s, {});
        // The MainKey of op's mmCKJH row becomes the UpKey of the control rows below, which ties
        // those rows to that menu entry.
        const int parentKey = f.set.db().scalar(u"SELECT MainKey FROM ZlUserModule WHERE UserCode = 'op' AND ModuleEnName = 'mmCKJH'"_s).toInt();
        int key = 90000;
        // The keys run from 90001; btnEdit is allowed, while btnAdd and btnDel are refused.
        for (const auto &[name, canPop] : {std::pair{u"btnAdd"_s, 0}, std::pair{u"btnEdit"_s, 1}, std::pair{u"btnDel"_s, 0}})
            f.set.db().exec(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
                            u"VALUES ('op', :k, :u, :n, '', 0, :p)"_s,
                            {{u":k"_s, ++key}, {u":u"_s, parentKey}, {u":n"_s, name}, {u":p"_s, canPop}});
        QWidget window;
        QPushButton *buttons[4];
        const QString names[4] = {u"btnAdd"_s, u"btnEdit"_s, u"btnDel"_s, u"btnOther"_s};
        for (int i = 0; i < 4; ++i) {
            buttons[i] = new QPushButton(&window);
            buttons[i]->setObjectName(names[i]);
        }
        // btnEdit is allowed by its row but was disabled beforehand, and it must stay disabled.
        buttons[1]->setEnabled(false); // designed disabled: rights never enable
        auto *action = new QAction(&window);
        action->setObjectName(u"btnDel"_s);
        // Refused rows disable every matching widget and QAction, matched by object name; btnOther
        // has no row and stays enabled.
        QVERIFY(mx::ModuleIfTrue(f.ctx, u"mmCKJH"_s, &window));
        QVERIFY(!buttons[0]->isEnabled());
        QVERIFY(!buttons[1]->isEnabled());
        QVERIFY(!buttons[2]->isEnabled());
        QVERIFY(!action->isEnabled());
        QVERIFY(buttons[3]->isEnabled());
        // Another menu entry's rows do not apply.
        QPushButton other;
        other.setObjectName(u"btnAdd"_s);
        // The same button name under mmSXTH is untouched, because the control rows belong to
        // mmCKJH alone.
        QVERIFY(mx::ModuleIfTrue(f.ctx, u"mmSXTH"_s, &other));
        QVERIFY(other.isEnabled());
    }

    void onePagePerClassAndTabs()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.ShowMPIForm(u"TfrmUI"_s);
        QCOMPARE(tabTexts(main), QStringList{u"软件首页"_s});

        // Two menu items open the same window class, which gets a single page: the second choice
        // returns the same widget and creates nothing new.
        const int before = DummyPage::created;
        main.chooseMenuItem(u"mmDeptLrCKDetail"_s);
        QWidget *page = main.openPage(u"TfrmDeptLRCKDetail"_s);
        QVERIFY(page);
        main.chooseMenuItem(u"mmSpLrCKDetail"_s); // another item, the same window class
        QCOMPARE(main.openPage(u"TfrmDeptLRCKDetail"_s), page);
        QCOMPARE(DummyPage::created, before + 1);
        QCOMPARE(tabTexts(main), (QStringList{u"软件首页"_s, u"TfrmDeptLRCKDetail"_s})); // caption trimmed

        main.chooseMenuItem(u"mmCKJH"_s);
        main.chooseMenuItem(u"mmSXTH"_s);
        // Home, the detail page, TfrmCKJH and TfrmSXTH make four tabs; choosing the detail item
        // again only activates its tab, so three pages exist in all.
        QCOMPARE(main.mainPage()->count(), 4);
        main.chooseMenuItem(u"mmDeptLrCKDetail"_s); // activates the open one
        QCOMPARE(main.mainPage()->currentWidget(), page);
        QCOMPARE(DummyPage::created, before + 3);

        // Double-clicking the strip closes the active page and activates the one before it.
        main.mainPage()->setCurrentIndex(3);
        QTabBar *bar = main.mainPage()->tabBar();
        QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        flushDeletes();
        QCOMPARE(tabTexts(main), (QStringList{u"软件首页"_s, u"TfrmDeptLRCKDetail"_s, u"TfrmCKJH"_s}));
        QCOMPARE(main.mainPage()->currentIndex(), 2);
        QVERIFY(!main.openPage(u"TfrmSXTH"_s));

        // The home page refuses.
        main.mainPage()->setCurrentIndex(0);
        // Neither a double-click nor Escape sent to the home page closes it; the count stays 3.
        QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        flushDeletes();
        QCOMPARE(main.mainPage()->count(), 3);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(main.homePage(), &esc);
        QCOMPARE(main.mainPage()->count(), 3);

        // A page may refuse as well; closing all leaves the refusers.
        DummyPage::refuseClose = true;
        main.chooseMenuItem(u"mmSXTH"_s);
        DummyPage::refuseClose = false;
        auto *stubborn = static_cast<DummyPage *>(main.openPage(u"TfrmSXTH"_s));
        // Close-all removes the detail page and TfrmCKJH but leaves the refusing page and the home
        // page.
        main.mmCloseClick();
        flushDeletes();
        QCOMPARE(tabTexts(main), (QStringList{u"软件首页"_s, u"TfrmSXTH"_s}));
        stubborn->refuses = false;
        main.chooseMenuItem(u"mmClose"_s);
        flushDeletes();
        QCOMPARE(tabTexts(main), QStringList{u"软件首页"_s});

        // Reopened after closing: a fresh window.
        const int count = DummyPage::created;
        main.chooseMenuItem(u"mmDeptLrCKDetail"_s);
        QCOMPARE(DummyPage::created, count + 1);
    }

    // Pages opened before the main window appears (at start-up) are shown with it: each
    // loads its rows once the window is up, and showing it is safe (loading ran the event
    // loop inside Qt's walk over the window's children, which then met freed objects).
    void pagesOpenedBeforeTheWindowIsShown_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("rows");
        // Expected grid rows: the two warehouses inserted below, the one goods row, and no bills.
        QTest::newRow("register list") << u"TfrmZlCKInfo"_s << 2;
        QTest::newRow("register list with classes") << u"TfrmZlSp"_s << 1;
        QTest::newRow("bill list") << u"TfrmCKDB"_s << 0;
    }
    void pagesOpenedBeforeTheWindowIsShown()
    {
        QFETCH(QString, page);
        QFETCH(int, rows);
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        for (const QString &name : {u"一号仓"_s, u"二号仓"_s})
            f.set.db().exec(u"INSERT INTO ZlCKInfo (CKName) VALUES (:n)"_s, {{u":n"_s, name}});
        f.set.db().exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpState) VALUES ('G1', '砂纸', 0, '启用')"_s);
        mx::TfrmMain main(f.ctx);
        // The page is opened while the main window is still hidden and must become the current tab
        // at once.
        main.ShowMPIForm(u"TfrmUI"_s);
        auto *opened = qobject_cast<mx::TfrmBaseManager *>(main.ShowMPIForm(page));
        QVERIFY(opened);
        QCOMPARE(main.mainPage()->currentWidget(), opened);
        main.show();
        // Rows are loaded only after the window is shown, so the check waits for the grid to open
        // before counting rows.
        QTRY_VERIFY(opened->grid()->isOpen());
        QCOMPARE(opened->grid()->rowCount(), rows);
        QCOMPARE(tabTexts(main).size(), 2);
        QVERIFY2(f.sink.boxes.isEmpty(), qPrintable(f.sink.lastText()));
    }

    void homePageMarkers()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        main.ShowMPIForm(u"TfrmUI"_s);
        // Shown first, so the pages below open into a visible window.
        main.show(); // pages open into a shown window, as in the program
        mx::TfrmUI *ui = main.homePage();
        QVERIFY(ui);

        // The customer class marker is tested before the customer one.
        QVERIFY(ui->UIWebBeforeNavigate2(QUrl(u"file:///nav/$zlcustomclass$$zlcustom$"_s)));
        QVERIFY(main.openPage(u"TfrmZlCustomClass"_s));
        QVERIFY(!main.openPage(u"TfrmZlCustom"_s));
        // The customer page needs its own marker.
        QVERIFY(ui->UIWebBeforeNavigate2(QUrl(u"$zlcustom$"_s)));
        QVERIFY(main.openPage(u"TfrmZlCustom"_s));

        // A hidden item's link opens its page: only the rights decide.
        QVERIFY(ui->UIWebBeforeNavigate2(QUrl(u"$zlbank$"_s)));
        QVERIFY(main.openPage(u"TfrmZlBank"_s));
        QVERIFY(f.sink.boxes.isEmpty());

        // No marker: the browser navigates.
        QVERIFY(!ui->UIWebBeforeNavigate2(QUrl(u"file:///nav/other.html"_s)));

        // Addresses for the desktop: the web site catches every "$mx...", QQ chats.
        UrlRecorder rec;
        // These handlers record the addresses instead of opening them; the three markers must
        // produce the three addresses in order, and the handlers are removed before the
        // comparison.
        QDesktopServices::setUrlHandler(u"https"_s, &rec, "open");
        QDesktopServices::setUrlHandler(u"tencent"_s, &rec, "open");
        QVERIFY(ui->UIWebBeforeNavigate2(QUrl(u"$mxsoft$"_s)));
        QVERIFY(ui->UIWebBeforeNavigate2(QUrl(u"$taobao$"_s)));
        QVERIFY(ui->UIWebBeforeNavigate2(QUrl(u"$online$"_s)));
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QDesktopServices::unsetUrlHandler(u"tencent"_s);
        QCOMPARE(rec.urls, (QList<QUrl>{QUrl(mx::vendor::WebSite), QUrl(mx::vendor::WebShop),
                                        mx::qqChatAddress(mx::vendor::SupportQQ1)}));

        // Programs to start are settings.
        QStringList started;
        // The starter records each program and reports success. The notepad marker starts a
        // program name this test never wrote, while the calculator marker starts the value written
        // under Programs/Calculator just before.
        mx::setProgramStarter([&started](const QString &p, const QStringList &) {
            started << p;
            return true;
        });
        mx::IniFile::writeValue(mx::sysset::path(f.set.appPath()), u"Programs"_s, u"Calculator"_s, u"kcalc"_s);
        QVERIFY(ui->UIWebBeforeNavigate2(QUrl(u"$notedpad$"_s)));
        QVERIFY(ui->UIWebBeforeNavigate2(QUrl(u"$cale$"_s)));
        mx::setProgramStarter(nullptr);
        QCOMPARE(started, (QStringList{u"gnome-text-editor"_s, u"kcalc"_s}));

        // "$out$" closes the main window, which asks first.
        f.set.params().OutIfTip = 0;
        f.sink.clear();
        // The exit question is answered no, so the window stays open.
        f.sink.answers = {false};
        main.show();
        QVERIFY(ui->UIWebBeforeNavigate2(QUrl(u"sub7.html"_s)));
        QCOMPARE(f.sink.texts(), QStringList{u"是否真的要退出Morvix仓库管理软件？"_s});
        QVERIFY(main.isVisible());
    }

    // "切换操作员" (above "退出系统", usable without any right): the pages close, the login
    // dialog comes; a cancel keeps the operator, a login makes the other operator current
    // with his menu rights and his name in the status bar.
    void switchOperator()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // addOperator made clerk current; admin is set back as the operator the window starts
        // with.
        f.addOperator(u"clerk"_s, {u"mmCKJH"_s});
        f.set.params().CurUserCode = u"admin"_s;
        mx::TfrmMain main(f.ctx);
        main.ShowMPIForm(u"TfrmUI"_s);
        main.show();
        QAction *item = main.menuItem(u"mmChangeOper"_s);
        QVERIFY(item);
        QCOMPARE(item->text(), u"切换操作员"_s);
        QVERIFY(item->isEnabled());
        const QList<QAction *> system = main.menuItem(u"N38"_s)->menu()->actions();
        // The switch item must sit directly above mmOut in the system menu.
        QCOMPARE(system.indexOf(item) + 1, system.indexOf(main.menuItem(u"mmOut"_s)));
        QVERIFY(main.menuItem(u"mmCKJH"_s)->isEnabled());
        auto *status = main.findChild<QLabel *>(u"sbMainText1"_s);
        QVERIFY(status);
        // Builds the handler for the modal login dialog: a cancel clicks Exit; otherwise it types
        // the code, runs the code field's leave handler and logs in with an empty password, which
        // matches the empty stored password of an operator added by addOperator.
        auto logIn = [&f](const QString &code, bool cancel) {
            return [&f, code, cancel](QDialog *d) {
                auto *login = qobject_cast<mx::TfrmLogin *>(d);
                QVERIFY(login);
                if (cancel) {
                    login->findChild<QPushButton *>(u"btnExit"_s)->click();
                    return;
                }
                login->findChild<QLineEdit *>(u"edtCode"_s)->setText(code);
                login->edtCodeExit();
                login->findChild<QLineEdit *>(u"edtPassWord"_s)->setText(QString());
                login->findChild<QPushButton *>(u"btnLogin"_s)->click();
            };
        };
        main.chooseMenuItem(u"mmCKJH"_s);
        QVERIFY(main.openPage(u"TfrmCKJH"_s));
        {
            mx::test::ModalStandIn run(logIn(QString(), true));
            item->trigger();
        }
        QCOMPARE(f.set.params().CurUserCode, u"admin"_s);
        QVERIFY(status->text().contains(u"[admin]"_s));
        QVERIFY(main.menuItem(u"mmCKJH"_s)->isEnabled());
        // Even a cancelled switch has already closed the open pages.
        QVERIFY(!main.openPage(u"TfrmCKJH"_s)); // the pages closed first
        {
            mx::test::ModalStandIn run(logIn(u"clerk"_s, false));
            item->trigger();
        }
        QVERIFY2(f.sink.boxes.isEmpty(), qPrintable(f.sink.texts().join(u'|')));
        QCOMPARE(f.set.params().CurUserCode, u"clerk"_s);
        QCOMPARE(status->text(), u"操作员：[clerk]操作员"_s);
        // The clerk's refused item is now disabled, while an item not refused stays enabled.
        QVERIFY(!main.menuItem(u"mmCKJH"_s)->isEnabled());
        QVERIFY(main.menuItem(u"mmCKTH"_s)->isEnabled());
    }

    // An account set without warehouses or goods shows "开始使用" on the home page: each
    // step a link that opens it, marked once done, and the list gone once warehouses and
    // goods exist; the page's other links stay.
    void homePageFirstSteps()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::Database &db = f.set.db();
        // With these four tables empty, the home page offers its first-steps list.
        for (const QString &t : {u"ZlCKInfo"_s, u"ZlSpInfo"_s, u"ZlCustom"_s, u"ZlCompany"_s})
            db.exec(u"DELETE FROM "_s + t);
        QVERIFY(QDir().mkpath(f.set.appPath() + u"nav"_s));
        // The page delivered with the sources is copied into the account set's nav folder, where
        // the home page reads it.
        QVERIFY(QFile::copy(mx::test::sourceDir() + u"/resources/nav/index.html"_s, f.set.appPath() + u"nav/index.html"_s));
        mx::TfrmMain main(f.ctx);
        main.ShowMPIForm(u"TfrmUI"_s);
        main.show();
        mx::TfrmUI *ui = main.homePage();
        QVERIFY(ui);
        auto text = [ui] { return ui->browser()->toPlainText(); };
        QVERIFY2(text().contains(u"开始使用"_s), qPrintable(text()));
        for (const QString &step : {u"1. 填写企业信息"_s, u"2. 建立仓库"_s, u"3. 录入货品"_s, u"4. 录入客户和供应商"_s,
                                    u"5. 录入第一张单据"_s})
            QVERIFY2(text().contains(step), qPrintable(step));
        QVERIFY(!text().contains(u"已完成"_s));
        QVERIFY(text().contains(u"货品基础资料管理"_s)); // the rest of the page
        // Each step is a link that opens its window.
        const QString html = ui->browser()->toHtml();
        for (const QString &link : {u"$sysset$"_s, u"$zlckinfo$"_s, u"$zlspinfo$"_s, u"$zlcustom$"_s, u"$ckjh$"_s})
            QVERIFY2(html.contains(u"href=\""_s + link + u"\""_s), qPrintable(link));
        emit ui->browser()->anchorClicked(QUrl(u"$zlckinfo$"_s));
        QVERIFY(main.openPage(u"TfrmZlCKInfo"_s));
        QVERIFY(f.sink.boxes.isEmpty());

        // A warehouse: the step is done when the page shows again.
        db.exec(u"INSERT INTO ZlCKInfo (CKName) VALUES ('总仓')"_s);
        // Hiding and showing the home page rebuilds it from the current data.
        ui->hide();
        ui->show();
        QVERIFY(text().contains(u"建立仓库 ✓ 已完成"_s));
        QVERIFY(!text().contains(u"录入货品，或在货品资料中从 Excel 导入 ✓"_s));
        // And goods: nothing left to guide.
        db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpState) VALUES ('G01', '复印纸', '启用')"_s);
        ui->hide();
        ui->show();
        // With warehouses and goods both present the list is gone, while the rest of the page
        // stays.
        QVERIFY(!text().contains(u"开始使用"_s));
        QVERIFY(text().contains(u"货品基础资料管理"_s));
    }

    // Without a program for QQ addresses (the usual Linux desktop) the QQ entries say so.
    void addressWithoutAProgramSaysWhy()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        main.ShowMPIForm(u"TfrmUI"_s);
        main.show();
        // The expected text quotes the address exactly as its display string shows it.
        const QString expected = u"无法打开“"_s + mx::qqChatAddress(mx::vendor::SupportQQ1).toDisplayString()
                                 + u"”：本机没有设置打开此类地址的程序。"_s;
        main.chooseMenuItem(u"QQQQ1"_s);
        // The menu item and the $online$ marker each fail once, giving two identical warning
        // boxes.
        QVERIFY(main.homePage()->UIWebBeforeNavigate2(QUrl(u"$online$"_s)));
        QCOMPARE(f.sink.texts(), (QStringList{expected, expected}));
        QCOMPARE(f.sink.boxes.first().caption, u"系统警告"_s);
    }

    void homePageCarriesEveryMarker()
    {
        // Reads the delivered page from the folder given by MX_APP_DIR, not from the test's
        // account set.
        QFile page(qEnvironmentVariable("MX_APP_DIR") + u"/nav/index.html"_s);
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        const QStringList markers = mx::TfrmUI::markers();
        // Exactly 70 markers, and each must start an href somewhere in the page.
        QCOMPARE(markers.size(), 70);
        for (const QString &m : markers)
            QVERIFY2(html.contains(u"href=\""_s + m), qPrintable(m));
        // The order matters when one address carries both markers, as in homePageMarkers.
        QVERIFY(markers.indexOf(u"$zlcustomclass$"_s) < markers.indexOf(u"$zlcustom$"_s));
        QVERIFY(markers.indexOf(u"$zlemployeeclass$"_s) < markers.indexOf(u"$zlemployee$"_s));
    }

    void exitWithNoKeepsRunning()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.set.params().OutIfTip = 0;
        f.set.params().AutoBackup = 1;
        mx::TfrmMain main(f.ctx);
        main.show();
        // Answering no keeps the window and the database open, after exactly one question box, and
        // makes no backup even though automatic backup is on.
        f.sink.answers = {false};
        QVERIFY(!main.close());
        QVERIFY(main.isVisible());
        QVERIFY(f.set.db().isOpen());
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes.first().caption, u"系统询问"_s);
        QVERIFY(f.backups().isEmpty());
    }

    void exitBacksUpOncePerSecond()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.isServer())
            QSKIP("the automatic backup is the stand-alone edition's");
        f.set.params().OutIfTip = 0;
        f.set.params().AutoBackup = 1;
        // A fixed clock fixes the backup name: the date, a space, the time with underscores
        // between its fields (09_05_07 here), and ".MDB".
        const QDateTime when(QDate(2024, 3, 15), QTime(9, 5, 7));
        {
            mx::TfrmMain main(f.ctx);
            main.setClock([when] { return when; });
            main.show();
            f.sink.answers = {true};
            // Answering yes closes the window, writes the backup and closes the database.
            QVERIFY(main.close());
        }
        QCOMPARE(f.backups(), QStringList{u"2024-03-15 09_05_07.MDB"_s});
        QVERIFY(!f.set.db().isOpen());
        QCOMPARE(f.sink.texts(), QStringList{u"是否真的要退出Morvix仓库管理软件？"_s});
        {
            // The backup is opened through its own connection and must hold admin's row, which
            // shows it is a usable copy of the account set.
            mx::Database copy(u"backupcheck"_s);
            QString err;
            QVERIFY2(copy.openFile(f.set.appPath() + u"Backup/2024-03-15 09_05_07.MDB"_s, &err), qPrintable(err));
            QCOMPARE(copy.scalar(u"SELECT UserName FROM ZlUserInfo WHERE UserCode = 'admin'"_s).toString(), u"超级管理员"_s);
            copy.close();
        }

        // A second exit in the same second: the target exists, the user is warned.
        QString err;
        // The database is reopened for a second exit with no question, at the same clock time, so
        // the target name already exists: the user is warned, the close still succeeds, and there
        // is still one file.
        QVERIFY(f.set.db().reopen(&err));
        f.set.params().OutIfTip = 1;
        f.sink.clear();
        {
            mx::TfrmMain main(f.ctx);
            main.setClock([when] { return when; });
            main.show();
            QVERIFY(main.close());
        }
        QCOMPARE(f.sink.texts(), QStringList{u"提示：自动备份账套失败，请手工备份。"_s});
        QCOMPARE(f.sink.boxes.first().caption, u"系统警告"_s);
        QCOMPARE(f.backups().size(), 1);
    }

    void missingBackupFolderWarns()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.isServer())
            QSKIP("the automatic backup is the stand-alone edition's");
        // Without the Backup folder the backup fails with the same warning, and the close still
        // goes ahead.
        QVERIFY(QDir(f.set.appPath() + u"Backup"_s).removeRecursively());
        f.set.params().AutoBackup = 1;
        mx::TfrmMain main(f.ctx);
        main.show();
        QVERIFY(main.close());
        QCOMPARE(f.sink.texts(), QStringList{u"提示：自动备份账套失败，请手工备份。"_s});
    }

    void noBackupInTheNetworkEdition()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // On the network edition no backup is made and nothing is said, whatever AutoBackup holds.
        if (!f.isServer())
            QSKIP("network edition only");
        f.set.params().AutoBackup = 1;
        mx::TfrmMain main(f.ctx);
        main.show();
        QVERIFY(main.close());
        QVERIFY(f.sink.boxes.isEmpty());
        QVERIFY(f.backups().isEmpty());
    }

    void updaterClosesEverythingEvenWhenMissing()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.set.params().OutIfTip = 0; // no question on this way out
        QList<std::pair<QString, QStringList>> started;
        // The starter records the call and reports failure. Even so, the updater path must close
        // every page, close the database and hide the window without any message, after starting
        // the Update program once with the single argument "mxck".
        mx::setProgramStarter([&started](const QString &p, const QStringList &args) {
            started.append({p, args});
            return false; // the updater is missing
        });
        mx::TfrmMain main(f.ctx);
        main.ShowMPIForm(u"TfrmUI"_s);
        main.chooseMenuItem(u"mmCKJH"_s);
        main.show();
        main.chooseMenuItem(u"mmUpdate"_s);
        mx::setProgramStarter(nullptr);
        flushDeletes();
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().first, f.set.appPath() + u"Update"_s);
        QCOMPARE(started.first().second, QStringList{u"mxck"_s});
        QCOMPARE(tabTexts(main), QStringList{u"软件首页"_s});
        QVERIFY(!f.set.db().isOpen());
        QVERIFY(!main.isVisible());
        QVERIFY(f.sink.boxes.isEmpty());
    }

    void settingsDialogFailure()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        // A dialog factory that throws gives one failure box and no crash.
        mx::registerDialog(u"TfrmSysSet"_s, [](mx::ClientContext &, QWidget *, int) {
            throw std::runtime_error("broken");
        });
        main.chooseMenuItem(u"mmSysSet"_s);
        QCOMPARE(f.sink.texts(), QStringList{u"打开窗体失败。"_s});
        int runs = 0;
        int kind = -1;
        // Registering under a name again replaces its factory. mmkg opens TfrmGroup with kind 3,
        // and no further box appears.
        mx::registerDialog(u"TfrmSysSet"_s, [&runs](mx::ClientContext &, QWidget *, int) { ++runs; });
        mx::registerDialog(u"TfrmGroup"_s, [&kind](mx::ClientContext &, QWidget *, int k) { kind = k; });
        main.chooseMenuItem(u"mmSysSet"_s);
        main.chooseMenuItem(u"mmkg"_s);
        QCOMPARE(runs, 1);
        QCOMPARE(kind, 3);
        QCOMPARE(f.sink.boxes.size(), 1);
    }

    void stockWarning()
    {
        MainFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        int shown = 0;
        mx::registerDialog(u"TfrmShowStockWarning"_s, [&shown](mx::ClientContext &, QWidget *, int) { ++shown; });
        // On show the start check runs and clears the flag. With nothing outside its limits it
        // stays silent, and the short wait shows that it stays silent.
        f.set.params().ShowStartWarning = 1;
        mx::TfrmMain main(f.ctx);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QTRY_COMPARE(f.set.params().ShowStartWarning, 0);
        QTest::qWait(20);
        QCOMPARE(shown, 0); // nothing outside its limits: the start check stays silent
        QVERIFY(f.sink.boxes.isEmpty());
        main.chooseMenuItem(u"mmStockWarning"_s);
        // Chosen from the menu, an empty warning list is reported in a box instead of opening the
        // window.
        QCOMPARE(f.sink.texts(), QStringList{u"当前还没有货品库存上下限报警。"_s});
        QCOMPARE(shown, 0);

        // A low limit of 10 against 3 in stock puts the goods below their limit, so the menu item
        // opens the window and raises no box.
        f.set.db().exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpLow, SpHi, SpState) VALUES ('SP01', '纸', 10, 0, '启用')"_s);
        f.set.db().exec(u"INSERT INTO StockInfo (StockID, SpCode, SpName, SpCount, SpCosQty, SpMoney) "
                        u"VALUES (1, 'SP01', '', 3, 0, 0)"_s);
        main.chooseMenuItem(u"mmStockWarning"_s);
        QCOMPARE(shown, 1);
        QCOMPARE(f.sink.boxes.size(), 1);

        // At start, with goods below their limit, the window opens once.
        f.set.params().ShowStartWarning = 1;
        mx::TfrmMain second(f.ctx);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QTRY_COMPARE(shown, 2);
        // A repaint and a wait after the start check must not open the window a second time.
        second.repaint();
        QTest::qWait(20);
        QCOMPARE(shown, 2);

        // An operator without the warning list's right is not shown it at start either.
        f.addOperator(u"op"_s, {u"mmStockWarning"_s});
        f.set.params().ShowStartWarning = 1;
        mx::TfrmMain third(f.ctx);
        third.show();
        QVERIFY(QTest::qWaitForWindowExposed(&third));
        QTRY_COMPARE(f.set.params().ShowStartWarning, 0);
        QTest::qWait(50);
        QCOMPARE(shown, 2);
        QVERIFY(f.sink.boxes.size() == 1);
    }

    void smallWindows()
    {
        mx::TfrmAbout about;
        QCOMPARE(about.windowTitle(), u"关于"_s);
        QCOMPARE(about.findChild<QLabel *>(u"lblTitle"_s)->text(), u"Morvix仓库管理软件 "_s + mx::GetShortVersion());
        QCOMPARE(about.findChild<QLabel *>(u"lblVersion"_s)->text(), mx::GetFullVersion());
        mx::TfrmProcess busy;
        QCOMPARE(busy.windowTitle(), u"下载数据"_s);
        // The busy window has this fixed size and a single label.
        QCOMPARE(busy.size(), QSize(423, 39));
        QCOMPARE(busy.findChild<QLabel *>()->text(), u"正在从数据库读取数据...因使用环境因素，需少许时间，请稍后！ "_s);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
