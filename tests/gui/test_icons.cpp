// The pictures of toolbar buttons and menu items: each action wears a scalable picture of
// the icon theme, sharp at 1x and 2x, the same meaning wears the same picture everywhere,
// and no two different actions of one toolbar or menu look alike.
#include "client/base/actionicons.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/shell/moduleregistry.h"
#include "core/bills/billtype.h"
#include "tests/support/clientfixture.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using mx::ActionIcon;

namespace {

// Every loop below walks the integers from 0 through this value inclusive and casts each to an
// ActionIcon, so an enumerator placed after Barcode is never checked unless this line names it.
constexpr int LastIcon = int(ActionIcon::Barcode);

// Draws at 24x24 with a device pixel ratio of 1.0 and converts to ARGB32, so that two icons
// compare pixel by pixel with QImage equality whatever format their pixmaps came in.
QImage render(const QIcon &icon)
{
    return icon.pixmap(QSize(24, 24), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The theme file an icon was drawn from, found by its 24px picture; empty when none.
QString themeFileOf(const QIcon &icon)
{
    // A null icon returns at once, so an item without an icon reports "no theme picture" instead
    // of being matched against a blank image.
    if (icon.isNull())
        return {};
    // The match is by picture, not by name: the icon is drawn once and compared with a fresh
    // drawing of every theme file, and the first equal one wins, so two theme files that drew
    // identically would both report the lower index.
    const QImage image = render(icon);
    for (int i = 0; i <= LastIcon; ++i) {
        const auto which = ActionIcon(i);
        if (render(QIcon(mx::actionIconFile(which))) == image)
            return mx::actionIconFile(which);
    }
    // Empty when no theme file draws the same 24px image, for example an icon built from some
    // other file.
    return {};
}

// Every toolbar button of a list window, with the theme file it wears.
QList<std::pair<QString, QString>> toolbarPictures(QWidget *window)
{
    // Each pair is the button's object name and the theme file it was matched to; both go into
    // failure messages.
    QList<std::pair<QString, QString>> out;
    // The bar named ttBar is searched for at any depth under the window; a window without one
    // yields an empty list and so has no toolbar to check.
    if (QWidget *bar = window->findChild<QWidget *>(u"ttBar"_s)) {
        // Only QToolButtons that are direct children of the bar count, so a button nested inside
        // another widget within the bar is not listed.
        for (QToolButton *b : bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
            out.append({b->objectName(), themeFileOf(b->icon())});
    }
    return out;
}

} // namespace

// The account-set fixture is created once in initTestCase and shared by every case; each case
// builds its own windows from its context.
class TestIcons : public QObject {
    Q_OBJECT

    std::unique_ptr<mx::test::ClientFixture> m_f;

    // Returns a null pointer when no factory is registered under windowClass, which the callers
    // catch with QVERIFY; otherwise the caller owns the new widget, and it is deleted when the
    // case ends.
    std::unique_ptr<QWidget> page(const QString &windowClass)
    {
        const mx::PageFactory *factory = mx::findPage(windowClass);
        return std::unique_ptr<QWidget>(factory ? (*factory)(m_f->ctx) : nullptr);
    }

private slots:
    void initTestCase()
    {
        m_f = std::make_unique<mx::test::ClientFixture>();
        // Checks the account set before any case reaches m_f->ctx.
        MX_REQUIRE_ACCOUNT_SET(m_f->set);
    }
    void cleanupTestCase() { m_f.reset(); }

    // One row per ActionIcon, named after its theme file, so a failing row names the file at
    // fault.
    void everyActionHasItsOwnScalablePicture_data()
    {
        QTest::addColumn<int>("which");
        for (int i = 0; i <= LastIcon; ++i)
            QTest::newRow(qPrintable(mx::actionIconFile(ActionIcon(i)))) << i;
    }
    void everyActionHasItsOwnScalablePicture()
    {
        QFETCH(int, which);
        const QIcon icon = mx::actionIcon(ActionIcon(which));
        QVERIFY(!icon.isNull());
        // drawn from the vector file: 2x screens get twice the pixels, not a blown-up 1x
        const QPixmap one = icon.pixmap(QSize(24, 24), 1.0);
        const QPixmap two = icon.pixmap(QSize(24, 24), 2.0);
        // At ratio 1.0 the 24x24 request gives 24x24 pixels, and at ratio 2.0 it gives 48x48,
        // twice as many in each direction.
        QCOMPARE(one.size(), QSize(24, 24));
        QCOMPARE(two.size(), QSize(48, 48));
        QVERIFY(!render(icon).isNull());
        // Scans every pixel and stops at the first one with nonzero alpha, so only a picture that
        // is fully transparent fails.
        bool painted = false;
        const QImage image = render(icon);
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY2(painted, "the picture is empty");
        // one picture per meaning
        for (int other = 0; other <= LastIcon; ++other) {
            if (other != which)
                QVERIFY2(render(mx::actionIcon(ActionIcon(other))) != render(icon),
                         qPrintable(mx::actionIconFile(ActionIcon(other))));
        }
    }

    void programIconIsScalable()
    {
        const QIcon icon = mx::programIcon();
        QVERIFY(!icon.isNull());
        // A 64x64 request at ratio 2.0 must come back as 128x128 physical pixels.
        QCOMPARE(icon.pixmap(QSize(64, 64), 2.0).size(), QSize(128, 128));
    }

    // Every list window's toolbar and context menu: theme pictures, none worn twice.
    void listWindowsWearDistinctThemePictures_data()
    {
        QTest::addColumn<QString>("windowClass");
        // One row per page class in the registry, so every list window added to it is checked
        // here.
        for (const QString &name : mx::registeredPages())
            QTest::newRow(qPrintable(name)) << name;
    }
    void listWindowsWearDistinctThemePictures()
    {
        QFETCH(QString, windowClass);
        // The page must be constructible from its registered factory with the shared context.
        std::unique_ptr<QWidget> w = page(windowClass);
        QVERIFY(w);
        // Maps each theme file to the first button that wore it, so a duplicate's message names
        // both buttons.
        QHash<QString, QString> wornBy;
        for (const auto &[button, file] : toolbarPictures(w.get())) {
            QVERIFY2(!file.isEmpty(), qPrintable(button + u" wears no theme picture"_s));
            QVERIFY2(!wornBy.contains(file), qPrintable(button + u" looks like "_s + wornBy.value(file)));
            wornBy.insert(file, button);
        }
        // The context menu is optional; a window without a PopupMenu child has only its toolbar
        // checked.
        if (auto *menu = w->findChild<QMenu *>(u"PopupMenu"_s)) {
            // Emitting aboutToShow runs the window's own handlers for that signal, which may
            // change what the menu contains, before the items are read, and the menu is never
            // actually shown.
            emit menu->aboutToShow();
            // A separate map from the toolbar's, so a menu item may share a toolbar button's
            // picture; only two items within the same menu may not.
            QHash<QString, QString> menuWornBy;
            for (QAction *a : menu->actions()) {
                // Separators and hidden items are skipped, since the user never sees them.
                if (a->isSeparator() || !a->isVisible())
                    continue;
                const QString file = themeFileOf(a->icon());
                QVERIFY2(!file.isEmpty(), qPrintable(a->objectName() + u" wears no theme picture"_s));
                QVERIFY2(!menuWornBy.contains(file),
                         qPrintable(a->objectName() + u" looks like "_s + menuWornBy.value(file)));
                menuWornBy.insert(file, a->objectName());
            }
        }
    }

    // Buttons whose meaning differs from the standard button they replace.
    void buttonsWearTheirMeaning_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("button");
        // The expected icon is kept as an int so the data column needs no extra metatype; it is
        // cast back to ActionIcon when compared.
        QTest::addColumn<int>("expected");
        QTest::newRow("goods import") << u"TfrmZlSp"_s << u"btnPrint"_s << int(ActionIcon::Import);
        QTest::newRow("goods export") << u"TfrmZlSp"_s << u"btnExcel"_s << int(ActionIcon::Export);
        QTest::newRow("new sub-class") << u"TfrmZlSpInfoClass"_s << u"btnAddSub"_s << int(ActionIcon::AddChild);
        QTest::newRow("new class") << u"TfrmZlSpInfoClass"_s << u"btnAdd"_s << int(ActionIcon::Add);
        QTest::newRow("rebuild stock") << u"TfrmViewStock"_s << u"ToolButton2"_s << int(ActionIcon::RebuildStock);
        QTest::newRow("rebuild cost") << u"TfrmViewStock"_s << u"ToolButton1"_s << int(ActionIcon::RebuildCost);
        QTest::newRow("bill list audit") << u"TfrmCKJH"_s << u"btnSh"_s << int(ActionIcon::Audit);
        QTest::newRow("bill list unaudit") << u"TfrmCKJH"_s << u"btnNoSh"_s << int(ActionIcon::CancelAudit);
    }
    void buttonsWearTheirMeaning()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, button);
        QFETCH(int, expected);
        std::unique_ptr<QWidget> w = page(windowClass);
        QVERIFY(w);
        // findChild searches the whole widget tree by object name, so the button may sit inside
        // any container.
        auto *b = w->findChild<QToolButton *>(button);
        QVERIFY(b);
        // Comparing theme file paths rather than images makes a failure print both file names.
        QCOMPARE(themeFileOf(b->icon()), mx::actionIconFile(ActionIcon(expected)));
    }

    // The bill entry window's buttons wear the list windows' pictures for the same actions.
    void billEntryMatchesTheLists()
    {
        // The bill entry window is built for the bill type registered under the code CKJH, which
        // must exist.
        const mx::bills::BillType *type = mx::bills::findBillType(u"CKJH"_s);
        QVERIFY(type);
        std::unique_ptr<mx::TfrmBaseBillInput> w(mx::createBillInput(m_f->ctx, *type));
        // The buttons here are QPushButtons, not the list windows' QToolButtons; the names are
        // char16_t literals and are turned into QStrings at lookup.
        const std::pair<const char16_t *, ActionIcon> expected[] = {{u"btnAdd", ActionIcon::Add},
                                                                    {u"btnSave", ActionIcon::Save},
                                                                    {u"btnPrint", ActionIcon::Print},
                                                                    {u"btnSh", ActionIcon::Audit},
                                                                    {u"btnClose", ActionIcon::Close}};
        for (const auto &[name, icon] : expected) {
            auto *b = w->findChild<QPushButton *>(QString::fromUtf16(name));
            QVERIFY(b);
            QCOMPARE(themeFileOf(b->icon()), mx::actionIconFile(icon));
        }
        // The print action is checked apart from the print button, because it is looked up as a
        // QAction rather than as a widget.
        auto *print = w->findChild<QAction *>(u"mmPrint"_s);
        QVERIFY(print);
        QCOMPARE(themeFileOf(print->icon()), mx::actionIconFile(ActionIcon::Print));
    }
};

QTEST_MAIN(TestIcons)
#include "test_icons.moc"
