// The keyboard on module pages as a user meets it: the main window shown and active, a
// page opened from the menu as a tab, the key pressed on whatever holds the focus. Every
// shortcut and mnemonic does what its button does and goes through the same gate.
#include "billguifixture.h"
#include "client/base/actiongate.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/bills/tfrmbilllist.h"
#include "client/masterdata/modal.h"
#include "client/masterdata/tfrmregisterlist.h"
#include "client/reports/tfrmbasequerymanager.h"
#include "client/shell/tfrmmain.h"
#include "client/widgets/datagrid.h"
#include "client/widgets/gridfind.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using billgui::Fixture;

namespace {

// The main window as the user has it: shown, active, with the home page.
struct Shell {
    explicit Shell(Fixture &f) : main(f.ctx) {}
    bool start()
    {
        main.resize(1024, 700);
        main.show();
        main.activateWindow();
        QApplication::setActiveWindow(&main);
        return QTest::qWaitForWindowExposed(&main) && QTest::qWaitForWindowActive(&main);
    }
    // The window manager hands the keyboard back to the main window when a dialog closes;
    // the offscreen platform has none, so the tests do it.
    bool regain()
    {
        main.activateWindow();
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == &main; });
    }
    // Opens a page through its menu item, as a click on the menu does.
    template <typename W>
    W *open(const QString &item)
    {
        main.menuItem(item)->trigger();
        return qobject_cast<W *>(main.mainPage()->currentWidget());
    }
    mx::TfrmMain main;
};

// Where a key goes: the focused widget, as the window system delivers it.
QWidget *focused()
{
    return QApplication::focusWidget();
}

void press(int key, Qt::KeyboardModifiers mods = Qt::ControlModifier)
{
    QWidget *target = focused();
    QVERIFY2(target, "no widget has the focus");
    QTest::keyClick(target, Qt::Key(key), mods);
}

// A button's underlined letter presses it, and releases it (the click) a moment later.
void pressMnemonic(int key)
{
    press(key, Qt::AltModifier);
    QTest::qWait(300);
}

// Clicks a grid's row so that it is current and the grid has the focus.
void clickRow(mx::DataGrid *grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

int rowOf(mx::DataGrid *grid, const QString &code)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->value(r, u"BillCode"_s).toString() == code)
            return r;
    return -1;
}

} // namespace

class TestPageKeys : public QObject {
    Q_OBJECT

private slots:
    // A bill list page: the keys of its menu on the focused grid, each one the button's
    // action, and a key whose button the rights refuse does nothing.
    void billListPage()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const QString code = f.storeBill(u"CKJH"_s, QDate::currentDate(), false);
        Shell shell(f);
        QVERIFY(shell.start());
        auto *list = shell.open<mx::TfrmBillList>(u"mmCKJH"_s);
        QVERIFY(list);
        // Straight after opening the page the keys already reach it.
        QVERIFY(focused() && list->isAncestorOf(focused()));
        const int row = rowOf(list->grid(), code);
        QVERIFY(row >= 0);
        clickRow(list->grid(), row);
        QCOMPARE(focused(), list->grid());

        press(Qt::Key_S);
        QCOMPARE(f.sink.texts(), QStringList{u"单据审核成功。"_s});
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(3));
        f.sink.clear();
        press(Qt::Key_O);
        QCOMPARE(f.sink.texts(), QStringList{u"单据去审成功。"_s});
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money());
        f.sink.clear();

        QStringList opened;
        {
            mx::ModalRunnerScope modal([&](QDialog *d) { opened << d->objectName() + u' ' + d->windowTitle(); });
            press(Qt::Key_A);
            press(Qt::Key_M);
        }
        QCOMPARE(opened.size(), 2);
        QVERIFY2(opened[0].startsWith(u"frmCKJHBill 新建"_s), qPrintable(opened[0]));
        QVERIFY2(opened[1].startsWith(u"frmCKJHBill 编辑"_s), qPrintable(opened[1]));

        f.sink.answers = {false};
        press(Qt::Key_D);
        QCOMPARE(f.sink.texts(), QStringList{u"是否真的要删除当前选中的采购入库单？"_s});
        QCOMPARE(f.sink.boxes.first().caption, u"系统询问"_s);
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH"_s), 1);
        f.sink.clear();

        // The rights refuse the audit button: its key is as dead as the button.
        mx::ActionGate::refuse(list->button(u"btnSh"_s));
        press(Qt::Key_S);
        QVERIFY(f.sink.boxes.isEmpty());
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money());
    }

    // Two pages with the same keys: the key works on the page shown and never on the one
    // behind its tab, and opening a second page leaves the first one's keys working.
    void keysReachTheShownPageOnly()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const QString code = f.storeBill(u"CKJH"_s, QDate::currentDate(), false);
        Shell shell(f);
        QVERIFY(shell.start());
        auto *ckjh = shell.open<mx::TfrmBillList>(u"mmCKJH"_s);
        auto *sxth = shell.open<mx::TfrmBillList>(u"mmSXTH"_s);
        QVERIFY(ckjh && sxth && ckjh != sxth);
        QVERIFY(focused() && sxth->isAncestorOf(focused()));
        press(Qt::Key_S); // the shown list is empty: its own refusal, nothing of the list behind
        QCOMPARE(f.sink.texts(), QStringList{u"当前没有销售退货单据。"_s});
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH WHERE IsSH = "_s + f.set.db().dialect().boolLiteral(true)), 0);
        f.sink.clear();

        shell.main.mainPage()->setCurrentWidget(ckjh);
        QVERIFY(focused() && ckjh->isAncestorOf(focused()));
        clickRow(ckjh->grid(), rowOf(ckjh->grid(), code));
        press(Qt::Key_S);
        QCOMPARE(f.sink.texts(), QStringList{u"单据审核成功。"_s});
    }

    // A register page: the add, modify, export and delete keys.
    void registerPage()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        Shell shell(f);
        QVERIFY(shell.start());
        auto *list = shell.open<mx::TfrmRegisterList>(u"mmCkInfo"_s);
        QVERIFY(list);
        QVERIFY(list->grid()->rowCount() > 0);
        clickRow(list->grid(), 0);
        QCOMPARE(focused(), list->grid());
        QStringList opened;
        {
            mx::ModalRunnerScope modal([&](QDialog *d) { opened << d->objectName(); });
            press(Qt::Key_A);
            press(Qt::Key_M);
        }
        QCOMPARE(opened.size(), 2);
        // Ctrl+E: the export's file dialog, closed again unanswered.
        QString exportTitle;
        QTimer::singleShot(100, [&] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                exportTitle = m->windowTitle();
                m->close();
            }
        });
        press(Qt::Key_E);
        QVERIFY2(exportTitle.startsWith(u"Morvix软件数据导出程序"_s), qPrintable(exportTitle));
        QVERIFY(shell.regain());
        f.sink.answers = {false};
        press(Qt::Key_D);
        QCOMPARE(f.sink.texts(), QStringList{u"是否真的要删除当前选中的仓库位置管理记录。"_s});
        QCOMPARE(f.sink.boxes.first().caption, u"系统询问"_s);
        f.sink.clear();
        // The refused delete button takes its key with it.
        mx::ActionGate::refuse(list->button(u"btnDel"_s));
        press(Qt::Key_D);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // A report page: the grid's find on Ctrl+F, and the view button refused on an empty result.
    void reportPage()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        Shell shell(f);
        QVERIFY(shell.start());
        auto *report = shell.open<mx::TfrmBaseQueryManager>(u"mmGYSum"_s);
        QVERIFY(report);
        report->grid()->setFocus();
        QTRY_COMPARE(focused(), static_cast<QWidget *>(report->grid()));
        press(Qt::Key_F);
        auto *find = shell.main.findChild<mx::GridFindDialog *>();
        QVERIFY(find);
        QVERIFY(find->isVisible());
        find->close();
        QVERIFY(shell.regain());

        // No report made yet: the view button (a report page has no view key, and an empty
        // grid no row to double-click) refuses with the window's text and caption.
        QToolButton *view = report->button(u"btnView"_s);
        f.sink.clear();
        QTest::mouseClick(view, Qt::LeftButton);
        QCOMPARE(f.sink.texts(), QStringList{u"没有数据可查看。"_s});
        QCOMPARE(f.sink.boxes.first().caption, u"系统警告"_s);
        // Refused by the rights, the button does nothing at all.
        f.sink.clear();
        mx::ActionGate::refuse(view);
        QTest::mouseClick(view, Qt::LeftButton);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // The entry window opened from the list: its mnemonics run its buttons through the gate,
    // and a hidden button's mnemonic does nothing.
    void billEntryWindow()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const QString code = f.storeBill(u"CKJH"_s, QDate::currentDate(), true);
        Shell shell(f);
        QVERIFY(shell.start());
        auto *list = shell.open<mx::TfrmBillList>(u"mmCKJH"_s);
        QVERIFY(list);
        QStringList seen;
        mx::ModalRunnerScope modal([&](QDialog *d) {
            auto *w = qobject_cast<mx::TfrmBaseBillInput *>(d);
            QVERIFY(w);
            w->show();
            QApplication::setActiveWindow(w);
            QVERIFY(QTest::qWaitForWindowActive(w));
            QVERIFY(focused() && w->isAncestorOf(focused()));
            f.sink.clear();
            pressMnemonic(Qt::Key_Y); // 审核(&Y)
            seen << f.sink.texts().join(u'|');
            f.sink.clear();
            pressMnemonic(Qt::Key_S); // 保存(&S)
            seen << f.sink.texts().join(u'|');
            w->close();
        });
        press(Qt::Key_A);
        // A new bill: the audit before saving is refused with the window's text.
        QCOMPARE(seen.value(0), u"单据未保存，不能执行审核过程。"_s);
        QCOMPARE(seen.value(1), u"请选择经手人。"_s); // the save checks the empty bill
        seen.clear();
        // An audited bill in view mode: audit and save are hidden, their keys do nothing.
        clickRow(list->grid(), rowOf(list->grid(), code));
        list->button(u"btnView"_s)->click();
        QCOMPARE(seen, (QStringList{QString(), QString()}));

        // Back on the list, its keys work again: Ctrl+O on the audited bill un-audits it.
        f.sink.clear();
        QVERIFY(shell.regain());
        QVERIFY(focused() && list->isAncestorOf(focused()));
        press(Qt::Key_O);
        QCOMPARE(f.sink.texts(), QStringList{u"单据去审成功。"_s});
    }
};

QTEST_MAIN(TestPageKeys)
#include "test_pagekeys.moc"
