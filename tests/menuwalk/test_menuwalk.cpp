// Walks every way into the program that the main window offers: each visible menu item
// (all sub-menus), each toolbar button, each link of the home page and of the status bar.
// Every item runs alone on a fresh main window; modal dialogs are closed as they appear.
// As an operator holding every right nothing may be dead; as one holding none nothing may
// open past the rights gate. Each walk lists all its faults at once.
#include "client/shell/launcher.h"
#include "client/shell/moduleregistry.h"
#include "client/shell/tfrmmain.h"
#include "client/shell/tfrmui.h"
#include "core/data/menucatalogue.h"
#include "core/data/rightscatalogue.h"
#include "tests/support/recordingsink.h"
#include "tests/support/testaccountset.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;
using mx::test::RecordingSink;
using mx::test::TestAccountSet;

namespace {

const QString NoRight = u"没有分配此权限。"_s;
const QString OpenFailed = u"打开窗体失败。"_s;

// Addresses the desktop is asked to open. Only the schemes a Linux desktop has a handler
// for are taken; any other (a QQ chat) fails as it does there.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// Closes each modal dialog as soon as it runs, remembering what it was.
class ModalCloser {
public:
    ModalCloser()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { closeActive(); });
        m_timer.start();
    }
    QStringList seen;

private:
    void closeActive()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (w != m_last) {
            m_last = w;
            m_tries = 0;
            seen << describe(w);
        }
        auto *dlg = qobject_cast<QDialog *>(w);
        if (++m_tries > 50 || !dlg)
            w->hide(); // a dialog that refuses to be cancelled still ends its loop
        else
            dlg->reject();
    }

public:
    static QString describe(QWidget *w)
    {
        return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName() + u" \""_s + w->windowTitle()
               + u'"';
    }

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
    int m_tries = 0;
};

// What choosing one item did.
struct Effect {
    QStringList pages;   // window classes of the module pages it opened
    QStringList windows; // modal dialogs and new top-level windows
    QList<RecordingSink::Box> boxes;
    QStringList started; // programs started
    QList<QUrl> urls;    // addresses handed to the desktop
    bool mainClosed = false;

    bool opensWindow() const { return !pages.isEmpty() || !windows.isEmpty(); }
    bool any() const
    {
        return opensWindow() || !boxes.isEmpty() || !started.isEmpty() || !urls.isEmpty() || mainClosed;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &b : boxes)
            out << b.text;
        return out;
    }
    QString describe() const
    {
        QStringList parts;
        if (!pages.isEmpty())
            parts << u"pages "_s + pages.join(u", "_s);
        if (!windows.isEmpty())
            parts << u"windows "_s + windows.join(u", "_s);
        if (!boxes.isEmpty())
            parts << u"boxes "_s + texts().join(u" | "_s);
        if (!started.isEmpty())
            parts << u"started "_s + started.join(u", "_s);
        for (const QUrl &u : urls)
            parts << u"address "_s + u.toString();
        if (mainClosed)
            parts << u"main window closed"_s;
        return parts.isEmpty() ? u"nothing"_s : parts.join(u"; "_s);
    }
};

// One way in: its kind and name for the report, and how it is chosen.
struct Way {
    QString kind; // "menu", "toolbar", "link", "status", "shortcut"
    QString name;
    std::function<void(mx::TfrmMain &)> choose;
    const mx::menu::MenuItem *item = nullptr; // for menu items
};

struct WalkFixture {
    TestAccountSet set;
    mx::ClientContext ctx{set.tdm(), set.params()};
    RecordingSink sink;
    UrlRecorder urls;
    QStringList started;

    WalkFixture()
    {
        set.params().CurUserCode = u"admin"_s;
        set.params().CurUserName = u"超级管理员"_s;
        set.params().OutIfTip = 0; // leaving asks, and the walk answers No
        set.params().AutoBackup = 0;
        set.params().ShowStartWarning = 0;
        // The delivered program folder: the home page, the help and the updater's place.
        set.params().ProgramPath = qEnvironmentVariable("MX_APP_DIR") + u'/';
        set.params().HelpFile = set.params().programDir() + u"help/index.html"_s;
        for (const QString &scheme : {u"http"_s, u"https"_s, u"file"_s})
            QDesktopServices::setUrlHandler(scheme, &urls, "open");
        mx::setProgramStarter([this](const QString &program, const QStringList &args) {
            started << QString(program + u' ' + args.join(u' ')).trimmed();
            return true;
        });
    }
    ~WalkFixture()
    {
        mx::setProgramStarter(nullptr);
        for (const QString &scheme : {u"http"_s, u"https"_s, u"file"_s})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // An operator who may open the program and nothing else: every rights row refuses.
    void loginWithoutRights()
    {
        set.db().exec(
            u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UserNote, UseState, UserWenTi, UserDaan) "
            u"VALUES ('guest', '来宾', '', '', 1, '', '')"_s);
        set.db().exec(
            u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
            u"SELECT 'guest', MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, 0 FROM ZlUserModule "
            u"WHERE UserCode = 'admin'"_s);
        set.params().CurUserCode = u"guest"_s;
        set.params().CurUserName = u"来宾"_s;
    }

    std::unique_ptr<mx::TfrmMain> openMain()
    {
        auto main = std::make_unique<mx::TfrmMain>(ctx);
        main->ShowMPIForm(u"TfrmUI"_s);
        main->show();
        return main;
    }

    // Runs one way in on a fresh main window and tidies up after it.
    Effect walk(const Way &way)
    {
        auto main = openMain();
        QCoreApplication::processEvents();
        const QWidgetList before = QApplication::topLevelWidgets();
        sink.clear();
        urls.urls.clear();
        started.clear();
        Effect e;
        {
            ModalCloser closer;
            way.choose(*main);
            QTest::qWait(10); // anything the choice posts runs now
            e.windows = closer.seen;
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!before.contains(w) && w->isVisible() && w != main.get()) {
                e.windows << ModalCloser::describe(w);
                w->close();
            }
        }
        for (const QString &cls : mx::registeredPages())
            if (cls != u"TfrmUI"_s && main->openPage(cls))
                e.pages << cls;
        // What the pages opened do once shown (their rows load after the window is up)
        // runs before the main window goes, and a box it shows late counts as well.
        QTest::qWait(20);
        e.mainClosed = !main->isVisible();
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(10);
        e.boxes = sink.boxes;
        e.started = started;
        e.urls = urls.urls;
        if (!set.db().isOpen()) { // the updater's way out lets go of the account set
            QString err;
            if (!set.db().reopen(&err))
                qFatal("cannot reopen the account set: %s", qPrintable(err));
        }
        sink.clear();
        return e;
    }
};

QStringList homePageLinks()
{
    QFile page(qEnvironmentVariable("MX_APP_DIR") + u"/nav/index.html"_s);
    if (!page.open(QIODevice::ReadOnly))
        return {};
    const QString html = QString::fromUtf8(page.readAll());
    QStringList out;
    static const QRegularExpression href(u"href=\"([^\"]*)\""_s);
    for (auto it = href.globalMatch(html); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// Every way in of a main window as it stands: the visible menu items, the toolbar buttons,
// the shortcuts of the window's actions, the home page's links and the status bar's links.
QList<Way> waysIn(mx::TfrmMain &main)
{
    QList<Way> ways;
    for (const auto &item : mx::menu::mainMenu()) {
        if (item.action == mx::menu::MenuAction::Menu)
            continue;
        bool visible = true;
        for (const auto *i = &item; i && visible; i = i->parent.isEmpty() ? nullptr : mx::menu::findItem(i->parent))
            visible = main.menuItem(i->name) && main.menuItem(i->name)->isVisible();
        if (!visible)
            continue;
        const QString name = item.name;
        ways.append({u"menu"_s, name, [name](mx::TfrmMain &m) { m.menuItem(name)->trigger(); }, &item});
    }
    for (QToolBar *bar : main.findChildren<QToolBar *>(Qt::FindDirectChildrenOnly)) {
        for (QAction *a : bar->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QString name = bar->objectName() + u'/' + (a->objectName().isEmpty() ? a->text() : a->objectName());
            const QString barName = bar->objectName();
            const int index = int(bar->actions().indexOf(a));
            ways.append({u"toolbar"_s, name, [barName, index](mx::TfrmMain &m) {
                             m.findChild<QToolBar *>(barName)->actions().at(index)->trigger();
                         }});
        }
    }
    for (QAction *a : main.findChildren<QAction *>()) {
        for (const QKeySequence &key : a->shortcuts())
            ways.append({u"shortcut"_s, a->objectName() + u' ' + key.toString(),
                         [key](mx::TfrmMain &m) { QTest::keySequence(&m, key); }});
    }
    for (const QString &href : homePageLinks())
        ways.append(
            {u"link"_s, href, [href](mx::TfrmMain &m) { emit m.homePage()->browser()->anchorClicked(QUrl(href)); }});
    for (const QString &panel : {u"sbMainPanel2"_s, u"sbMainPanel3"_s})
        ways.append({u"status"_s, panel, [panel](mx::TfrmMain &m) {
                         QTest::mouseClick(m.statusBar()->findChild<QWidget *>(panel), Qt::LeftButton);
                     }});
    return ways;
}

// Why an item chosen by an operator holding every right counts as dead, or empty.
QString deadReason(const Way &way, const Effect &e, const QString &programDir)
{
    for (const auto &b : e.boxes) {
        if (b.text == OpenFailed)
            return u"shows "_s + OpenFailed;
        if (b.text == NoRight)
            return u"refused as if without the right"_s;
        if (b.kind == mx::MessageKind::Error)
            return u"fails: "_s + b.text;
    }
    for (const QUrl &u : e.urls)
        if (u.isLocalFile() && !QFileInfo::exists(u.toLocalFile()))
            return u"opens a missing file "_s + u.toLocalFile();
    for (const QString &p : e.started)
        if (p.startsWith(programDir) && !QFileInfo::exists(p.section(u' ', 0, 0)))
            return u"starts a missing program "_s + p;
    if (way.item && way.item->action == mx::menu::MenuAction::Page && !e.pages.contains(way.item->target))
        return u"does not open its page "_s + way.item->target;
    if (way.item && way.item->action == mx::menu::MenuAction::Dialog && e.windows.isEmpty())
        return u"does not open its dialog "_s + way.item->target;
    if (!e.any())
        return u"opens nothing"_s;
    return {};
}

QString tally(const QList<Way> &ways)
{
    QMap<QString, int> n{{u"menu"_s, 0}, {u"toolbar"_s, 0}, {u"shortcut"_s, 0}, {u"link"_s, 0}, {u"status"_s, 0}};
    for (const Way &w : ways)
        ++n[w.kind];
    QStringList out;
    for (auto it = n.cbegin(); it != n.cend(); ++it)
        out << it.key() + u' ' + QString::number(it.value());
    return out.join(u", "_s);
}

} // namespace

// The offscreen platform's notes on every window shown would bury the walk's report.
static QtMessageHandler qtHandler = nullptr;
static void quietPlatform(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!text.startsWith(u"This plugin does not support"_s))
        qtHandler(type, context, text);
}

class TestMenuWalk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qtHandler = qInstallMessageHandler(quietPlatform); }

    void hiddenItemsStayHidden()
    {
        WalkFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto main = f.openMain();
        QStringList hidden;
        for (const auto &item : mx::menu::mainMenu())
            if (!main->menuItem(item.name)->isVisible())
                hidden << item.name;
        // The registers of fee items and bank accounts and the web shop stay hidden as
        // designed; the finance menu is shown, so its windows have a way in.
        QCOMPARE(hidden, (QStringList{u"mmFeeClass"_s, u"mmBank"_s, u"N9"_s}));
        QVERIFY(main->menuItem(u"N6"_s)->isVisible());
    }

    void everythingOpensWithEveryRight()
    {
        WalkFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        QList<Way> ways;
        {
            auto main = f.openMain();
            ways = waysIn(*main);
        }
        QVERIFY(!homePageLinks().isEmpty());
        // Goods below their lower limit, so the stock warning has a list to show.
        f.set.db().exec(
            u"INSERT INTO ZlSpInfo (SpCode, SpName, SpLow, SpHi, SpState) VALUES ('SP01', '纸', 10, 0, '启用')"_s);
        f.set.db().exec(u"INSERT INTO StockInfo (StockID, SpCode, SpName, SpCount, SpCosQty, SpMoney) "
                        u"VALUES (1, 'SP01', '', 3, 0, 0)"_s);
        QStringList faults;
        QSet<QString> reached;
        for (const Way &way : ways) {
            if (way.name == u"mmClose"_s)
                continue; // seen only with a page open: closeAllClosesThePages
            const Effect e = f.walk(way);
            if (const QString why = deadReason(way, e, f.set.params().programDir()); !why.isEmpty())
                faults << way.kind + u' ' + way.name + u": "_s + why + u" ("_s + e.describe() + u')';
            for (const QString &page : e.pages)
                reached.insert(page);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(u"\n"_s + faults.join(u'\n')));
        // What was walked: every visible menu item, every link of the home page, both
        // status bar links; and every module page was reached by one of them.
        QCOMPARE(tally(ways), u"link %1, menu 97, shortcut 0, status 2, toolbar 0"_s.arg(homePageLinks().size()));
        QStringList unreached;
        for (const QString &cls : mx::registeredPages())
            if (cls != u"TfrmUI"_s && !reached.contains(cls))
                unreached << cls;
        QVERIFY2(unreached.isEmpty(), qPrintable(u"pages no way in opens: "_s + unreached.join(u", "_s)));
    }

    // Closing all pages is only seen with a page open.
    void closeAllClosesThePages()
    {
        WalkFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        bool closed = false;
        f.walk({u"menu"_s, u"mmClose"_s, [&closed](mx::TfrmMain &m) {
                    QVERIFY(m.ShowMPIForm(u"TfrmCKJH"_s));
                    m.menuItem(u"mmClose"_s)->trigger();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    closed = !m.openPage(u"TfrmCKJH"_s) && m.mainPage()->count() == 1;
                }});
        QVERIFY(closed);
    }

    void nothingOpensWithoutRights()
    {
        WalkFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.loginWithoutRights();
        QList<Way> ways;
        QStringList enabled;
        {
            auto main = f.openMain();
            ways = waysIn(*main);
            for (const Way &w : ways)
                if (w.item && main->menuItem(w.name)->isEnabled())
                    enabled << w.name;
        }
        // Only the items no rights row governs stay usable: closing, leaving, help, web
        // site, QQ, the about box and switching operator.
        QCOMPARE(enabled, (QStringList{u"mmClose"_s, u"mmOut"_s, u"N40"_s, u"N24"_s, u"QQQQ1"_s, u"N65"_s,
                                       u"mmChangeOper"_s}));
        QStringList faults;
        for (const Way &way : ways) {
            const bool free = way.item && !mx::rights::findEntry(way.name);
            if (way.item && !free) {
                // A greyed item, chosen anyway (by the menu's own path and by a direct trigger).
                const QString name = way.name;
                const Effect e = f.walk({way.kind, name, [name](mx::TfrmMain &m) {
                                             m.chooseMenuItem(name);
                                             m.menuItem(name)->trigger();
                                         }});
                if (e.any())
                    faults << u"menu "_s + name + u": "_s + e.describe();
                continue;
            }
            const Effect e = f.walk(way);
            if (free) { // usable by everyone by design, and alive for everyone
                if (way.name == u"mmClose"_s)
                    continue; // seen only with a page open
                if (const QString why = deadReason(way, e, f.set.params().programDir()); !why.isEmpty())
                    faults << u"menu "_s + way.name + u": "_s + why;
                continue;
            }
            if (e.opensWindow())
                faults << way.kind + u' ' + way.name + u": opens past the rights gate: "_s + e.describe();
            else if (!e.any())
                faults << way.kind + u' ' + way.name + u": does nothing"_s;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(u"\n"_s + faults.join(u'\n')));
        QCOMPARE(tally(ways), u"link %1, menu 97, shortcut 0, status 2, toolbar 0"_s.arg(homePageLinks().size()));
    }
};

QTEST_MAIN(TestMenuWalk)
#include "test_menuwalk.moc"
