// The report windows on both editions: opened from the main menu on the current month
// with the audited bills, their rows and footers against the fixture's own figures, the
// filters through the pickers, the refusals on an empty result, the state options, the
// bill behind "查看", printing in the grid's order and the error box of a failing load.
#include "client/bills/tfrmbasebillinput.h"
#include "client/masterdata/modal.h"
#include "client/masterdata/pickerwindows.h"
#include "client/reports/tfrmreport.h"
#include "client/reports/tfrmreportwindow.h"
#include "client/shell/moduleregistry.h"
#include "client/shell/tfrmmain.h"
#include "client/shell/tfrmui.h"
#include "client/widgets/datagrid.h"
#include "core/data/menucatalogue.h"
#include "reportguifixture.h"
#include "spreadsheet/sheetreader.h"
#include "tests/support/sourcedir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;
using mx::Money;
using mx::TfrmReportWindow;
using mx::reports::BillState;
using reportgui::Fixture;

namespace {

// Checks the grid's rows and footers against the fixture's figures.
void checkAgainstFixture(TfrmReportWindow *w, const Fixture &f, BillState state,
                         const std::function<bool(const reporttest::FBill &, const reporttest::FLine *)> &keep = {})
{
    const mx::reports::ReportDef &def = w->def();
    // The expected row count and totals come from the fixture's own bills for the window's current
    // dates and the given state; the optional keep predicate drops bills or lines the way an
    // active filter would.
    const auto e = reportgui::expected(f.bills, def, w->dDate1->date(), w->dDate2->date(), state, keep);
    mx::DataGrid *g = w->grid();
    QVERIFY(g->isOpen());
    QCOMPARE(g->rowCount(), e.rows);
    // Every column of the report definition must exist in the grid with its defined title; columns
    // without footerSum must show no footer at all.
    for (const auto &c : def.columns) {
        const int col = g->columnOfField(c.field);
        QVERIFY2(col >= 0, qPrintable(c.field));
        QCOMPARE(g->columnTitle(col), c.title);
        if (!c.footerSum) {
            QCOMPARE(g->footer(col), mx::FooterKind::None);
            continue;
        }
        QCOMPARE(g->footer(col), mx::FooterKind::Sum);
        // SpQty footers are compared with the expected quantity, and every other summed column
        // with the expected amount.
        const Money want = c.field == u"SpQty"_s ? e.qty : e.amount;
        QCOMPARE(g->store().sum(g->store().fieldIndex(c.field)), want);
        // The footer text must be the sum formatted with the decimals the grid uses for that
        // column's format.
        QCOMPARE(g->footerText(col), want.toString(mx::gridDecimals(g->columnFormat(col), g->numberFormats())));
    }
}

// Answers the next modal file dialog with a name.
void answerFileDialog(const QString &path)
{
    // The zero-delay timer runs only once the event loop turns inside the dialog's modal loop, so
    // this must be called before the click that opens the dialog; the dialog is taken from
    // activeModalWidget at that point.
    QTimer::singleShot(0, [path] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY2(dlg, "no file dialog");
        dlg->selectFile(path);
        static_cast<QDialog *>(dlg)->accept(); // as the save button does
    });
}

// Types a text as the keyboard would: ASCII key by key, other characters as the text an
// input method hands over.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        // ASCII characters go through QTest::keyClick as real keys; anything else goes as a press
        // and release with Key_unknown that carry only the character as text.
        if (ch.unicode() < 128) {
            QTest::keyClick(w, char(ch.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Collects, in main-menu order, the names of the menu entries that open a page whose target class
// has a report definition.
QStringList reportItems()
{
    QStringList items;
    for (const auto &item : mx::menu::mainMenu())
        if (item.action == mx::menu::MenuAction::Page && mx::reports::findReport(item.target))
            items << item.name;
    return items;
}

} // namespace

class TestReportWindows : public QObject {
    Q_OBJECT

private slots:
    // Every entry of 【报表中心】 opens its report on the current month (the year for
    // TfrmKHSTSum) with the audited bills; entries that share a window bring up one page.
    void everyReportFromItsMenu_data()
    {
        QTest::addColumn<QString>("item");
        for (const QString &item : reportItems())
            QTest::newRow(qPrintable(item)) << item;
        // The menu must yield exactly 39 report entries, so adding or removing one shows up here.
        QCOMPARE(reportItems().size(), 39);
    }
    void everyReportFromItsMenu()
    {
        QFETCH(QString, item);
        const QString cls = mx::menu::findItem(item)->target;
        const mx::reports::ReportDef *def = mx::reports::findReport(cls);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // Only the bill table this report reads is filled, in a fixture made fresh for each data
        // row.
        f.insertBills(def->billTable);
        mx::TfrmMain main(f.ctx);
        main.chooseMenuItem(item);
        auto *w = qobject_cast<TfrmReportWindow *>(main.openPage(cls));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), def->caption);
        // The object name is the class name without its first character, e.g. "TfrmGYGHSum" gives
        // "frmGYGHSum".
        QCOMPARE(w->objectName(), cls.mid(1));
        QCOMPARE(w->moduleName(), def->rightsKey());
        QVERIFY(w->RadioButton1->isChecked());
        const QDate today = QDate::currentDate();
        // TfrmKHSTSum defaults to the whole current year; every other report runs from the 1st of
        // the current month to addMonths(1).addDays(-1), the last day of that month.
        const QDate from = cls == u"TfrmKHSTSum"_s ? QDate(today.year(), 1, 1) : QDate(today.year(), today.month(), 1);
        QCOMPARE(w->dDate1->date(), from);
        QCOMPARE(w->dDate2->date(),
                 cls == u"TfrmKHSTSum"_s ? QDate(today.year(), 12, 31) : from.addMonths(1).addDays(-1));
        checkAgainstFixture(w, f, BillState::Audited);
        QVERIFY(w->grid()->rowCount() > 0);
        QVERIFY(f.sink.boxes.isEmpty());
        // The view button is hidden exactly when the definition's view action is Hidden.
        QCOMPARE(w->button(u"btnView"_s)->isHidden(), def->view == mx::reports::ViewAction::Hidden);

        // Every entry of the window brings up this same page.
        const int tabs = main.findChild<QTabWidget *>(u"MainPage"_s)->count();
        for (const QString &other : def->menuItems) {
            main.chooseMenuItem(other);
            QCOMPARE(main.openPage(cls), w);
        }
        QCOMPARE(main.findChild<QTabWidget *>(u"MainPage"_s)->count(), tabs);
    }

    // Home-page links open the report pages through their menu entries.
    void homePageLinks()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        mx::TfrmUI ui(f.ctx, &main);
        QVERIFY(ui.UIWebBeforeNavigate2(QUrl(u"http://x/$gythdetail$"_s)));
        QVERIFY(qobject_cast<TfrmReportWindow *>(main.openPage(u"TfrmGYTHDetail"_s)));
        QVERIFY(ui.UIWebBeforeNavigate2(QUrl(u"http://x/$spinout$"_s)));
        QVERIFY(main.openPage(u"TfrmInOutDetail"_s));
        QVERIFY(ui.UIWebBeforeNavigate2(QUrl(u"http://x/$viewstock$"_s)));
        QVERIFY(main.openPage(u"TfrmViewStock"_s));
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // The filters take their values from the pickers; a cancelled partner, goods-code or
    // handler picker clears its combo, a cancelled goods-name picker keeps the text.
    void filtersThroughPickers_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("text");
        // Each row gives the report, the filter key, what is picked in the picker and the text the
        // combo then shows.
        QTest::newRow("supplier") << u"TfrmGYGHSum"_s << u"UnitCode"_s << u"S02"_s << u"S02)西山公司"_s;
        QTest::newRow("customer") << u"TfrmKHSXDetail"_s << u"UnitCode"_s << u"C01"_s << u"C01)北方商行"_s;
        QTest::newRow("goods code") << u"TfrmGYGHDetail"_s << u"SpCode"_s << u"G2"_s << u"G2"_s;
        QTest::newRow("goods name") << u"TfrmKCPDDetail"_s << u"SpName"_s << u"G3"_s << u"货品G3"_s;
        QTest::newRow("goods spec") << u"TfrmJHRKDetail"_s << u"SpKg"_s << u"G1"_s << u"KG1"_s;
        QTest::newRow("handler") << u"TfrmSpRKDetail"_s << u"RKMan"_s << u"李四"_s << u"李四"_s;
    }
    void filtersThroughPickers()
    {
        QFETCH(QString, cls);
        QFETCH(QString, key);
        QFETCH(QString, pick);
        QFETCH(QString, text);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const auto *def = mx::reports::findReport(cls);
        f.insertBills(def->billTable);
        TfrmReportWindow w(f.ctx, *def);
        // pickFilter answers the filter's picker with the given pick, which then sets the combo
        // text.
        reportgui::pickFilter(&w, key, pick);
        QCOMPARE(w.filterCombo(key)->currentText(), text);
        w.btnCount->click();
        // Partner filters compare the bill's partner with the code in front of ")", so "S02)西山公司"
        // keeps bills of S02; handler keys (ending in "Man") compare the bill's handler; goods
        // keys need a line, so a bill-level call with a null line never matches.
        auto keep = [&](const reporttest::FBill &b, const reporttest::FLine *l) {
            if (key == u"UnitCode"_s)
                return b.partner == text.left(text.indexOf(u')'));
            if (key.endsWith(u"Man"_s))
                return b.man == text;
            if (!l)
                return false;
            return key == u"SpCode"_s ? l->SpCode == text : key == u"SpName"_s ? l->SpName == text : l->SpKg == text;
        };
        checkAgainstFixture(&w, f, BillState::Audited, keep);
        QVERIFY(w.grid()->rowCount() > 0);

        // Cancelled: the name and the specification stay, the rest is cleared.
        reportgui::pickFilter(&w, key, QString());
        const bool keeps = key == u"SpName"_s || key == u"SpKg"_s;
        QCOMPARE(w.filterCombo(key)->currentText(), keeps ? text : QString());
        // An unchecked box adds no condition.
        w.filterCheck(key)->click();
        QVERIFY(!w.filterCombo(key)->isEnabled());
        w.btnCount->click();
        checkAgainstFixture(&w, f, BillState::Audited);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // The detail windows' partner and department combos take no typing: their value comes
    // from the picker or the list, so typed text never filters there. The other combos
    // take typing (the summaries' partner, goods and handler); a typed partner text without
    // its ")" is no picker text and matches no row, not even a bill stored without a
    // partner code.
    void typedFilterTexts_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // For the "-" case the test inserts a bill without a partner code and expects no rows at
        // all.
        QTest::addColumn<QString>("match"); // what every row holds; "" unfiltered, "-" no rows
        QTest::newRow("detail partner") << u"TfrmGYGHDetail"_s << u"UnitCode"_s << u"S02)"_s << QString() << QString();
        QTest::newRow("detail department")
            << u"TfrmDeptLRCKDetail"_s << u"DeptID"_s << u"2"_s << QString() << QString();
        QTest::newRow("summary partner") << u"TfrmGYGHSum"_s << u"UnitCode"_s << u"S02)"_s << u"S02)"_s << u"S02"_s;
        QTest::newRow("summary partner name")
            << u"TfrmGYGHSum"_s << u"UnitCode"_s << u"西山公司"_s << u"西山公司"_s << u"-"_s;
        QTest::newRow("detail goods code") << u"TfrmGYGHDetail"_s << u"SpCode"_s << u"G2"_s << u"G2"_s << u"G2"_s;
        QTest::newRow("detail handler") << u"TfrmSpRKDetail"_s << u"RKMan"_s << u"李四"_s << u"李四"_s << u"李四"_s;
    }
    void typedFilterTexts()
    {
        QFETCH(QString, cls);
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, match);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const auto *def = mx::reports::findReport(cls);
        f.insertBills(def->billTable);
        // An audited receipt dated on the first of the current month is added, and its UnitCode is
        // then set to '' in CKJH, so a typed partner name must also fail to match a bill stored
        // with an empty code.
        if (match == u"-"_s) {
            const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
            reporttest::insertReceipt(
                f.set.db(), u"JH-NOUNIT"_s, first.startOfDay(), true, QString(),
                {{1, u"G1"_s, u"货品G1"_s, u"KG1"_s, Money::fromInt(1), Money::fromInt(1), Money::fromInt(1)}});
            f.set.db().exec(u"UPDATE CKJH SET UnitCode = '' WHERE BillCode = 'JH-NOUNIT'"_s);
        }
        TfrmReportWindow w(f.ctx, *def);
        w.filterCheck(key)->click();
        QComboBox *combo = w.filterCombo(key);
        // The department list is filled only when it drops down; after opening and closing the
        // popup it holds the two departments.
        if (def->filter(key)->picker == mx::reports::Picker::Department) {
            combo->showPopup(); // the list holds the departments now
            combo->hidePopup();
            QCOMPARE(combo->count(), 2);
        }
        typeText(combo, typed);
        // Typing into the detail partner and department combos leaves their text empty, so
        // counting there must give the unfiltered result.
        QCOMPARE(combo->currentText(), shown);
        w.btnCount->click();
        if (match == u"-"_s) {
            QCOMPARE(w.grid()->rowCount(), 0);
        } else if (match.isEmpty()) {
            checkAgainstFixture(&w, f, BillState::Audited);
        } else {
            // Every remaining row must carry the matched value: the partner code, the handler, or
            // the goods code of the line.
            checkAgainstFixture(&w, f, BillState::Audited, [&](const reporttest::FBill &b, const reporttest::FLine *l) {
                if (key == u"UnitCode"_s)
                    return b.partner == match;
                if (key.endsWith(u"Man"_s))
                    return b.man == match;
                return l && l->SpCode == match;
            });
            QVERIFY(w.grid()->rowCount() > 0);
        }
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // The department filter lists the departments when it drops down.
    void departmentFilter()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const auto *def = mx::reports::findReport(u"TfrmDeptLRCKDetail"_s);
        f.insertBills(def->billTable);
        TfrmReportWindow w(f.ctx, *def);
        w.filterCheck(u"DeptID"_s)->click();
        auto *combo = w.filterCombo(u"DeptID"_s);
        combo->showPopup();
        combo->hidePopup();
        // After the popup has filled the list, "2)销售部" is chosen from the two departments, and
        // only bills of department 2 may remain.
        QCOMPARE(combo->count(), 2);
        combo->setCurrentIndex(combo->findText(u"2)销售部"_s));
        w.btnCount->click();
        checkAgainstFixture(&w, f, BillState::Audited,
                            [](const reporttest::FBill &b, const reporttest::FLine *) { return b.dept == 2; });
    }

    // On an empty result the buttons refuse with the program's texts.
    void emptyRefusals_data()
    {
        QTest::addColumn<QString>("cls");
        for (const auto &d : mx::reports::reportDefs())
            QTest::newRow(qPrintable(d.windowClass)) << d.windowClass;
    }
    void emptyRefusals()
    {
        QFETCH(QString, cls);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const auto *def = mx::reports::findReport(cls);
        // No bills are inserted, so the grid is open with no rows.
        TfrmReportWindow w(f.ctx, *def);
        QVERIFY(w.grid()->isOpen());
        QCOMPARE(w.grid()->rowCount(), 0);
        QStringList want;
        // The view button is clicked only where it is visible; the expected texts follow the order
        // of the clicks, and every box must be captioned "系统警告".
        if (def->view != mx::reports::ViewAction::Hidden) {
            w.button(u"btnView"_s)->click();
            want << u"没有数据可查看。"_s;
        }
        w.button(u"btnExcel"_s)->click();
        w.button(u"btnPrint"_s)->click();
        want << u"没有数据可导出。"_s << u"没有数据可打印。"_s;
        QCOMPARE(f.sink.texts(), want);
        for (const auto &b : f.sink.boxes)
            QCOMPARE(b.caption, u"系统警告"_s);
    }

    // "查看" opens the bill of the current row in its entry window.
    void viewOpensTheBill_data()
    {
        // Only reports whose view action opens a bill are tested here.
        QTest::addColumn<QString>("cls");
        for (const auto &d : mx::reports::reportDefs())
            if (d.view == mx::reports::ViewAction::OpenBill)
                QTest::newRow(qPrintable(d.windowClass)) << d.windowClass;
    }
    void viewOpensTheBill()
    {
        QFETCH(QString, cls);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const auto *def = mx::reports::findReport(cls);
        f.insertBills(def->billTable);
        TfrmReportWindow w(f.ctx, *def);
        // At least two rows are needed so the second row can be made current, showing that the
        // bill of the current row is the one opened.
        QVERIFY(w.grid()->rowCount() > 1);
        w.grid()->setCurrentRow(1);
        const QString code = w.grid()->currentValue(u"BillCode"_s).toString();
        QVERIFY(!code.isEmpty());
        QString shown;
        {
            mx::ModalRunnerScope modal([&](QDialog *d) {
                auto *entry = qobject_cast<mx::TfrmBaseBillInput *>(d);
                QVERIFY(entry);
                shown = entry->edtCode->text();
            });
            w.button(u"btnView"_s)->click();
        }
        QCOMPARE(shown, code);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // The state options refresh at once where the table says so, elsewhere at "生成报表".
    void stateOptions_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::newRow("at once") << u"TfrmGYGHSum"_s;
        QTest::newRow("at once detail") << u"TfrmCKDBDetail"_s;
        QTest::newRow("later") << u"TfrmSPCKSum"_s;
        QTest::newRow("later detail") << u"TfrmKHSXDetail"_s;
    }
    void stateOptions()
    {
        QFETCH(QString, cls);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const auto *def = mx::reports::findReport(cls);
        f.insertBills(def->billTable);
        TfrmReportWindow w(f.ctx, *def);
        // Choosing the second state option reloads at once only where stateRefreshesAtOnce is set;
        // otherwise the grid still shows the audited bills until "生成报表".
        w.RadioButton2->click();
        checkAgainstFixture(&w, f, def->stateRefreshesAtOnce ? BillState::Unaudited : BillState::Audited);
        w.btnCount->click();
        checkAgainstFixture(&w, f, BillState::Unaudited);
        // The third option with the refresh button lists bills of every state.
        w.RadioButton3->click();
        w.button(u"btnRefresh"_s)->click();
        checkAgainstFixture(&w, f, BillState::All);
        // A start after the end: empty, no message.
        w.dDate1->setDate(w.dDate2->date().addDays(1));
        w.btnCount->click();
        QCOMPARE(w.grid()->rowCount(), 0);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // A failing statement shows the window's own box; the grid is closed, the page stays.
    void failingLoad_data()
    {
        QTest::addColumn<QString>("cls");
        for (const auto &d : mx::reports::reportDefs())
            QTest::newRow(qPrintable(d.windowClass)) << d.windowClass;
    }
    void failingLoad()
    {
        QFETCH(QString, cls);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const auto *def = mx::reports::findReport(cls);
        // Dropping the report's lines table makes the load in the constructor fail.
        f.set.db().exec(u"DROP TABLE "_s + def->linesTable());
        TfrmReportWindow w(f.ctx, *def);
        // Exactly one box: its text starts with the definition's error prefix and has more text
        // after it, its kind is the definition's, and the caption depends on that kind.
        QCOMPARE(f.sink.boxes.size(), 1);
        const auto box = f.sink.boxes.first();
        QVERIFY2(box.text.startsWith(def->errorPrefix) && box.text.size() > def->errorPrefix.size(),
                 qPrintable(box.text));
        QCOMPARE(box.kind, def->errorKind);
        QCOMPARE(box.caption, def->errorKind == mx::MessageKind::Error ? u"错误提示"_s : u"系统警告"_s);
        // The grid is left closed, and the export then refuses in the same way as for an empty
        // result.
        QVERIFY(!w.grid()->isOpen());
        f.sink.clear();
        w.button(u"btnExcel"_s)->click();
        QCOMPARE(f.sink.texts(), QStringList{u"没有数据可导出。"_s});
    }

    // "导出" writes the report as the grid shows it: the window's caption as the sheet, the
    // titles, the rows in the order shown, numbers, dates, flags and texts as they read.
    void exportWritesTheGrid()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const auto *def = mx::reports::findReport(u"TfrmGYGHDetail"_s);
        f.insertBills(def->billTable);
        TfrmReportWindow w(f.ctx, *def);
        w.RadioButton3->click();
        w.btnCount->click();
        mx::DataGrid *g = w.grid();
        const int moneyCol = g->columnOfField(u"SpMoney"_s);
        g->titleClick(moneyCol);
        // Two clicks on the money title sort descending, so the export must follow that order and
        // not the store's.
        g->titleClick(moneyCol); // descending
        QVERIFY(g->rowCount() > 3);
        QTemporaryDir dir;
        // The dialog gets a name without an extension; the file is read back under the same name
        // with ".xls" added.
        answerFileDialog(dir.filePath(u"供货明细"_s));
        // The queued false answers the question whether to open the exported file now.
        f.sink.answers = {false};
        w.button(u"btnExcel"_s)->click();
        QCOMPARE(f.sink.texts(), QStringList{u"文件已经成功导出，是否现在打开该文件？"_s});

        QList<mx::sheet::Sheet> sheets;
        QString error;
        QVERIFY2(mx::sheet::readXls(dir.filePath(u"供货明细.xls"_s), &sheets, &error), qPrintable(error));
        QCOMPARE(sheets.size(), 1);
        const mx::sheet::Sheet &sheet = sheets.first();
        QCOMPARE(sheet.name, def->caption);
        const QList<int> shown = g->shownColumns();
        QStringList titles;
        for (int c : shown)
            titles << g->columnTitle(c);
        QCOMPARE(sheet.header, titles);
        QCOMPARE(sheet.rows.size(), g->rowCount());
        for (int r = 0; r < g->rowCount(); ++r) {
            for (int i = 0; i < shown.size(); ++i) {
                // Cells are compared by the type the grid holds: Money through its double value,
                // date-times by their date, Bool-formatted columns by the text the grid shows,
                // ints as numbers and everything else as text.
                const QVariant want = g->cellValue(r, shown[i]), got = sheet.rows[r].value(i);
                const QString where = u"row %1 %2: "_s.arg(r).arg(titles[i]) + got.toString();
                if (want.userType() == qMetaTypeId<Money>())
                    QVERIFY2(Money::fromDouble(got.toDouble()) == want.value<Money>(), qPrintable(where));
                else if (want.typeId() == QMetaType::QDateTime)
                    QVERIFY2(got.toDate() == want.toDateTime().date(), qPrintable(where));
                else if (g->columnFormat(shown[i]) == mx::GridFormat::Bool)
                    QVERIFY2(got.toString() == g->text(r, shown[i]), qPrintable(where));
                else if (want.typeId() == QMetaType::Int)
                    QVERIFY2(got.toDouble() == want.toInt(), qPrintable(where));
                else
                    QVERIFY2(got.toString() == want.toString(), qPrintable(where));
            }
        }
        // The figures of the sheet add up to the footer.
        Money sum;
        // The sheet's "金额" column, read back as doubles, must add up to the store's SpMoney total.
        for (const auto &row : sheet.rows)
            sum += Money::fromDouble(row.value(titles.indexOf(u"金额"_s)).toDouble());
        QCOMPARE(sum, g->store().sum(g->store().fieldIndex(u"SpMoney"_s)));
    }

    // "按包装显示": a report listing goods quantities shows them in the chosen packing unit
    // in a last column 包装数量, keeps every base-unit figure and footer as it was, and its
    // export and printout carry the column; a blank choice takes it away again. Reports of
    // partners or departments have no such choice.
    void packingUnitInTheWindow_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<bool>("listsGoods");
        QTest::newRow("goods summary") << u"TfrmSPCKSum"_s << true;
        QTest::newRow("detail") << u"TfrmGYGHDetail"_s << true;
        QTest::newRow("stock-take detail") << u"TfrmKCPDDetail"_s << true;
        QTest::newRow("partner summary") << u"TfrmGYGHSum"_s << false;
    }
    void packingUnitInTheWindow()
    {
        QFETCH(QString, cls);
        QFETCH(bool, listsGoods);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const auto *def = mx::reports::findReport(cls);
        f.insertBills(def->billTable);
        // G1 gets the pack unit 箱 with rate 4 and G2 the unit 包 with rate 2.
        f.set.db().exec(u"INSERT INTO SpPack (ID, SpCode, PackDw, PackRate) VALUES (1, 'G1', '箱', 4), "
                        u"(2, 'G2', '包', 2)"_s);
        TfrmReportWindow w(f.ctx, *def);
        // Only the reports listing goods have the pack combo; the others stop here.
        QCOMPARE(w.findChild<QComboBox *>(u"cbbPack"_s) != nullptr, listsGoods);
        if (!listsGoods)
            return;
        // Three entries: a blank first entry and the two pack units.
        QCOMPARE(w.cbbPack->count(), 3);
        QCOMPARE(w.cbbPack->itemText(0), QString());
        w.RadioButton3->click();
        w.btnCount->click();
        mx::DataGrid *g = w.grid();
        QVERIFY(g->rowCount() > 3);
        // Cell texts of the definition's columns for every row, followed by their footer texts; it
        // must stay the same whichever pack unit is chosen.
        auto snapshot = [&] {
            QStringList out;
            for (int r = 0; r < g->rowCount(); ++r) {
                QStringList cells;
                for (const auto &c : def->columns)
                    cells << g->text(r, g->columnOfField(c.field));
                out << cells.join(u'|');
            }
            for (const auto &c : def->columns)
                out << g->footerText(g->columnOfField(c.field));
            return out;
        };
        const QStringList base = snapshot();
        QCOMPARE(g->columnOfField(mx::reports::PackField), -1);

        w.cbbPack->setCurrentIndex(w.cbbPack->findText(u"箱"_s));
        // setCurrentIndex does not emit activated, which fires only on user interaction, so the
        // signal is emitted by hand the way a user's choice would.
        emit w.cbbPack->activated(w.cbbPack->currentIndex());
        QVERIFY(f.sink.boxes.isEmpty());
        QCOMPARE(snapshot(), base);
        const int pack = g->columnOfField(mx::reports::PackField);
        QVERIFY(pack >= 0);
        QCOMPARE(g->columnTitle(pack), u"包装数量"_s);
        QVERIFY(g->isColumnVisible(pack));
        int inCases = 0;
        for (int r = 0; r < g->rowCount(); ++r) {
            const QString code = g->value(r, u"SpCode"_s).toString();
            const QString text = g->text(r, pack);
            if (code != u"G1"_s) {
                QVERIFY2(text.isEmpty(), qPrintable(code + u' ' + text)); // G2 has no 箱
                continue;
            }
            // Whole cases of 4 and the rest in 个 make up the base quantity again.
            const Money qty = g->value(r, u"SpQty"_s).value<Money>();
            // Cases are the absolute quantity divided by 4, and the rest is what remains in 个;
            // e.g. 10 gives "2箱2个", 8 gives "2箱", 3 gives "3个" and -10 gives "-2箱2个".
            const Money whole = Money::fromUnits(qty.units() < 0 ? -qty.units() : qty.units());
            const qint64 cases = whole.units() / Money::fromInt(4).units();
            const Money rest = whole - Money::fromInt(4 * cases);
            QString want = qty < Money() ? u"-"_s : QString();
            if (cases > 0)
                want += QString::number(cases) + u"箱"_s;
            if (!rest.isZero() || cases == 0)
                want += rest.toPlainString() + u"个"_s;
            QCOMPARE(text, want);
            // Counts rows that have at least one whole case, so the check that follows proves the
            // case branch was reached.
            inCases += cases > 0;
        }
        QVERIFY(inCases > 0);

        // The export carries the column as shown.
        QTemporaryDir dir;
        answerFileDialog(dir.filePath(u"按箱"_s));
        f.sink.answers = {false};
        w.button(u"btnExcel"_s)->click();
        QList<mx::sheet::Sheet> sheets;
        QString error;
        QVERIFY2(mx::sheet::readXls(dir.filePath(u"按箱.xls"_s), &sheets, &error), qPrintable(error));
        const int at = int(sheets.first().header.indexOf(u"包装数量"_s));
        QVERIFY(at >= 0);
        for (int r = 0; r < g->rowCount(); ++r)
            QCOMPARE(sheets.first().rows[r].value(at).toString(), g->text(r, pack));

        // So does the printout, under the field its template prints.
        QStringList printed;
        {
            mx::ModalRunnerScope modal([&](QDialog *d) {
                const auto &b = qobject_cast<mx::TfrmReport *>(d)->bindings();
                const int c = int(b.detail->columns().indexOf(mx::reports::PackField));
                // If the printout has no pack field, c is -1, nothing is collected, and the
                // comparison with the shown texts fails on any non-empty grid.
                for (int r = 0; c >= 0 && r < b.detail->rowCount(); ++r)
                    printed << b.detail->value(r, c).toString();
            });
            const QString file = mx::templatePath(f.set.appPath(), def->printKind);
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile::remove(file);
            QVERIFY(QFile::copy(mx::test::sourceDir() + u"/resources/Reports/"_s + QFileInfo(file).fileName(), file));
            // The first row is made current before printing.
            g->setCurrentRow(0);
            w.button(u"btnPrint"_s)->click();
        }
        QStringList shown;
        for (int r = 0; r < g->rowCount(); ++r)
            shown << g->text(r, pack);
        QCOMPARE(printed, shown);

        // No unit: the column goes, the figures stay.
        w.cbbPack->setCurrentIndex(0);
        emit w.cbbPack->activated(0);
        QCOMPARE(g->columnOfField(mx::reports::PackField), -1);
        QCOMPARE(snapshot(), base);
    }

    // Printing hands the rows over in the order the grid shows them, with the period.
    void printInGridOrder()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const auto *def = mx::reports::findReport(u"TfrmGYGHDetail"_s);
        f.insertBills(def->billTable);
        const QString file = mx::templatePath(f.set.appPath(), def->printKind);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QVERIFY(
            QFile::copy(mx::test::sourceDir() + u"/resources/Reports/"_s + QFileInfo(file).fileName(), file));
        TfrmReportWindow w(f.ctx, *def);
        mx::DataGrid *g = w.grid();
        const int qtyCol = g->columnOfField(u"SpQty"_s);
        g->titleClick(qtyCol);
        // The quantity column is sorted descending and row 2 made current; the printout must keep
        // that order and report row 2 as its master row.
        g->titleClick(qtyCol); // descending
        g->setCurrentRow(2);
        QStringList shown;
        for (int r = 0; r < g->rowCount(); ++r)
            shown << g->value(r, u"BillCode"_s).toString() + u'/' + g->value(r, u"SpQty"_s).value<Money>().toString(2);
        QStringList printed;
        QVariantMap vars;
        int masterRow = -1;
        {
            mx::ModalRunnerScope modal([&](QDialog *d) {
                auto *report = qobject_cast<mx::TfrmReport *>(d);
                QVERIFY(report);
                const auto &b = report->bindings();
                const int code = int(b.detail->columns().indexOf(u"BillCode"_s));
                const int qty = int(b.detail->columns().indexOf(u"SpQty"_s));
                for (int r = 0; r < b.detail->rowCount(); ++r)
                    printed << b.detail->value(r, code).toString() + u'/'
                                   + Money::fromVariant(b.detail->value(r, qty)).toString(2);
                vars = b.variables;
                masterRow = b.masterRow;
            });
            w.button(u"btnPrint"_s)->click();
        }
        QCOMPARE(printed, shown);
        QCOMPARE(masterRow, 2);
        // The print variables carry the period as dateText of the window's two dates.
        QCOMPARE(vars.value(u"DateFrom"_s).toString(), mx::dateText(w.dDate1->date()));
        QCOMPARE(vars.value(u"DateTo"_s).toString(), mx::dateText(w.dDate2->date()));
        QVERIFY(f.sink.boxes.isEmpty());
    }
};

QTEST_MAIN(TestReportWindows)
#include "test_reportwindows.moc"
