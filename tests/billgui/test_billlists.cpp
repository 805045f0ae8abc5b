// The bill list windows on both editions: opened from the main menu as module pages, a
// purchase receipt from "新建" to the stock and back, the period, state and field filters,
// the refusals for audited bills and the rights of the buttons.
#include "billguifixture.h"
#include "client/bills/billgrid.h"
#include "client/bills/billpickers.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/bills/tfrmbilllist.h"
#include "client/masterdata/modal.h"
#include "client/masterdata/pickerwindows.h"
#include "client/shell/moduleregistry.h"
#include "client/shell/tfrmmain.h"
#include "client/widgets/datagrid.h"
#include "core/bills/billquery.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using billgui::Fixture;
using mx::TfrmBillList;

namespace {

// Looks up a toolbar button through the list's own button() by its object name, such as "btnSh",
// turning the Latin-1 name into a QString; callers click the result at once.
QToolButton *button(TfrmBillList *list, const char *name)
{
    return list->button(QString::fromLatin1(name));
}

// Collects the BillCode of every grid row and sorts it, so a comparison does not depend on the
// grid's row order; the expected lists must therefore be written in sorted order too.
QStringList codes(TfrmBillList *list)
{
    QStringList out;
    for (int r = 0; r < list->grid()->rowCount(); ++r)
        out << list->grid()->value(r, u"BillCode"_s).toString();
    out.sort();
    return out;
}

// Scans the grid from the top and makes the first row whose BillCode matches the current row,
// returning false when no row has it; the tests wrap it in QVERIFY so later button clicks act on
// that bill.
bool selectBill(TfrmBillList *list, const QString &code)
{
    for (int r = 0; r < list->grid()->rowCount(); ++r)
        if (list->grid()->value(r, u"BillCode"_s).toString() == code) {
            list->grid()->setCurrentRow(r);
            return true;
        }
    return false;
}

// Makes an item current and then emits itemClicked by hand, since the period lists react to the
// click signal and setCurrentItem alone only moves the highlight.
void clickItem(QListWidget *list, const QString &text)
{
    const auto items = list->findItems(text, Qt::MatchExactly);
    // QVERIFY2 returns from this helper only; the failure is recorded with the missing text, and
    // the calling test goes on.
    QVERIFY2(!items.isEmpty(), qPrintable(text));
    list->setCurrentItem(items.first());
    emit list->itemClicked(items.first());
}

} // namespace

// Each slot builds its own Fixture, so stored bills, message boxes and rights never carry over
// from one test to the next; slots that need data first pass the fixture's account set to
// MX_REQUIRE_ACCOUNT_SET.
class TestBillLists : public QObject {
    Q_OBJECT

private slots:
    // The toolbar and the pop-up menu of every bill list; the menu follows the buttons.
    void toolbarAndMenu()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // The purchase-return list is built on its own, outside the main window, and no bill is
        // stored, so every button below meets an empty grid.
        TfrmBillList list(f.ctx, *mx::bills::findBillType(u"CKTH"_s));
        QStringList captions;
        // Only direct children are read, so tool buttons nested deeper in the toolbar are not
        // counted; the order is the toolbar's child order.
        for (QToolButton *b : list.toolBar()->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
            captions << b->objectName() + u'=' + b->text();
        // The spaces padding the "新建" caption belong to the expected text, since QCOMPARE on
        // string lists is exact.
        QCOMPARE(captions, (QStringList{u"btnAdd=    新建    "_s, u"btnMod=修改"_s, u"btnDel=删除"_s, u"btnView=查看"_s,
                                        u"btnRefresh=刷新"_s, u"btnExcel=导出"_s, u"btnPrint=打印"_s, u"btnSh=审核"_s,
                                        u"btnNoSh=去审"_s, u"btnClose=退出"_s, u"btnSet=设置"_s, u"btnFirst=首笔"_s,
                                        u"btnUp=上笔"_s, u"btnNext=下笔"_s, u"btnLast=尾笔"_s}));
        QCOMPARE(button(&list, "btnSh")->toolTip(), u"过帐(审核)当前记录"_s);
        QStringList entries;
        for (QAction *a : list.popupMenu()->actions())
            entries << (a->isSeparator() ? u"-"_s : a->text() + (a->shortcut().isEmpty() ? QString() : u' ' + a->shortcut().toString()));
        QCOMPARE(entries, (QStringList{u"新增单据 Ctrl+A"_s, u"修改单据 Ctrl+M"_s, u"删除单据 Ctrl+D"_s, u"查看单据"_s,
                                       u"刷新单据"_s, u"-"_s, u"导出EXCEL文件"_s, u"打印报表"_s, u"-"_s,
                                       u"定位到首笔单据"_s, u"定位到上笔单据"_s, u"定位到下笔单据"_s, u"定位到尾笔单据"_s,
                                       u"-"_s, u"审核当前单据 Ctrl+S"_s, u"去审当前单据 Ctrl+O"_s, u"-"_s, u"关闭当前窗口"_s}));
        // An empty list: nothing to export, no bill to audit (the type's own texts).
        button(&list, "btnExcel")->click();
        // The audit and un-audit clicks give the same text, while viewing gives a text naming the
        // record, as the expected list shows; the sink keeps them in click order.
        button(&list, "btnSh")->click();
        button(&list, "btnNoSh")->click();
        button(&list, "btnView")->click();
        QCOMPARE(f.sink.texts(), (QStringList{u"没有数据可导出。"_s, u"当前没有采购退货单据。"_s, u"当前没有采购退货单据。"_s,
                                              u"当前没有采购退货单记录。"_s}));
        // Box 1 is the one from the audit click, the first after the export refusal.
        QCOMPARE(f.sink.boxes.at(1).caption, u"友情提示"_s);
    }

    // Every bill list, receipts to expenses included, is a page under its window class name.
    void everyListRegistered()
    {
        // Each bill type's listClass must resolve to a registered page; the failure message
        // carries the class name.
        for (const auto &t : mx::bills::allBillTypes())
            QVERIFY2(mx::findPage(t.listClass), qPrintable(t.listClass));
    }

    // The menu opens the registered pages, mmLRRK the requisition return's list.
    void pagesFromTheMenu_data()
    {
        // Each row gives the menu item to choose, the window class to open and the caption the
        // page must carry.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("caption");
        QTest::newRow("mmCKJH") << u"mmCKJH"_s << u"TfrmCKJH"_s << u"采购收货单管理"_s;
        // The requisition return's menu item opens TfrmLRTH, so the item name and the class name
        // need not share their code.
        QTest::newRow("mmLRRK") << u"mmLRRK"_s << u"TfrmLRTH"_s << u"领用品退回入库管理"_s;
        QTest::newRow("mmRKDJ") << u"mmRKDJ"_s << u"TfrmSPRK"_s << u"其它入库单管理"_s;
        QTest::newRow("mmCKDB") << u"mmCKDB"_s << u"TfrmCKDB"_s << u"仓库调拨单据管理"_s;
        QTest::newRow("mmKCPD") << u"mmKCPD"_s << u"TfrmKCPD"_s << u"商品库存盘点单管理"_s;
    }
    void pagesFromTheMenu()
    {
        QFETCH(QString, item);
        QFETCH(QString, windowClass);
        QFETCH(QString, caption);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        main.chooseMenuItem(item);
        // The cast yields null when the page is not a bill list, which QVERIFY then reports.
        auto *list = qobject_cast<TfrmBillList *>(main.openPage(windowClass));
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), caption);
        // The object name drops the leading "Tfrm" and adds "frm": TfrmCKJH gives mid(4) = "CKJH",
        // so "frmCKJH".
        QCOMPARE(list->objectName(), u"frm"_s + windowClass.mid(4));
        // No message box may appear while the page opens.
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // A bill list opens with its codes, dates and amounts whole, in the main window.
    void listColumnsShowCodesWhole()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // One audited sales bill of today with the six-digit code "123456", wide enough to test
        // the column width.
        f.storeBill(u"SXCH"_s, QDate::currentDate(), true, u"123456"_s);
        mx::TfrmMain main(f.ctx);
        // The window is sized and shown, and exposure awaited, because column widths only mean
        // something once the grid is laid out.
        main.resize(1024, 700);
        main.show();
        main.chooseMenuItem(u"mmSXCH"_s);
        auto *list = qobject_cast<TfrmBillList *>(main.openPage(u"TfrmSXCH"_s));
        QVERIFY(list);
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        mx::DataGrid *g = list->grid();
        QCOMPARE(g->rowCount(), 1);
        const QFontMetrics fm = g->fontMetrics();
        for (const QString &field : {u"BillCode"_s, u"dDate"_s, u"BillMoney"_s}) {
            const int c = g->columnOfField(field);
            QVERIFY2(c >= 0, qPrintable(field));
            // Each column must be strictly wider than its row-0 text in the grid's own font, so
            // nothing is clipped.
            QVERIFY2(g->columnWidth(c) > fm.horizontalAdvance(g->text(0, c)), qPrintable(field + u' ' + g->text(0, c)));
        }
    }

    // "新建" to the stock and back: picker, typed quantity, total, save, audit; un-audit
    // from the list.
    void purchaseReceiptEndToEnd()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        main.chooseMenuItem(u"mmCKJH"_s);
        auto *list = qobject_cast<TfrmBillList *>(main.openPage(u"TfrmCKJH"_s));
        QVERIFY(list);
        QCOMPARE(list->grid()->rowCount(), 0);

        QString code;
        QString total;
        QStringList pickers; // the pickers the entry window opened, in order
        {
            // With the real pickers in use, the modal runner below receives TfrmSelectRecord
            // dialogs it must answer itself.
            f.useRealPickers();
            // The lambda handles every modal dialog while the scope lives: pickers are told apart
            // from the entry window by type, and the scope ends at the closing brace after btnAdd.
            mx::ModalRunnerScope modal([&](QDialog *d) {
                if (qobject_cast<mx::TfrmSelectRecord *>(d)) {
                    pickers << d->objectName();
                    if (d->objectName() == u"frmSelectSp"_s) {
                        // The goods picker shows the purchase price and the receiving warehouse.
                        auto *picker = static_cast<mx::TfrmSelectRecord *>(d);
                        QCOMPARE(picker->BillType, u"JH"_s);
                        QCOMPARE(picker->FCKID, f.whA);
                        // The goods picker is answered with the goods code G01.
                        billgui::pickRow(d, u"G01"_s);
                    } else {
                        // The employee picker is answered with the name, every other picker with
                        // the supplier code S01.
                        billgui::pickRow(d, d->objectName() == u"frmSelectEmp"_s ? u"张三"_s : u"S01"_s);
                    }
                    // Returning here keeps a picker from falling through to the entry-window
                    // checks below.
                    return;
                }
                auto *w = qobject_cast<mx::TfrmBaseBillInput *>(d);
                QVERIFY(w);
                w->show();
                QCOMPARE(w->windowTitle(), u"新建采购入库单"_s);
                // The click order fixes the order checked against pickers later: employee,
                // supplier, then goods.
                w->btnSelectEmp->click();
                QCOMPARE(w->edtEmp->text(), u"张三"_s);
                w->btnSelectCustom->click();
                // The supplier field shows the code, a closing bracket and the name.
                QCOMPARE(w->edtCustomName->text(), u"S01)东方公司"_s);
                // The warehouse is chosen before the goods, since the goods picker is checked
                // against whA.
                billgui::choose(w->cbbInStock, f.whAText);
                // The cursor goes to the first line so the picked goods land in row 1.
                w->strGrid->goTo(1, 1);
                w->btnSelectSP->click();
                // Column 6 carries the purchase price 2.50 from the goods record, before it is
                // overtyped.
                QCOMPARE(w->strGrid->cell(1, 6), u"2.50"_s);
                // After the pick an editor is already open on the quantity; selectAll makes the
                // typed text replace the old value.
                QLineEdit *editor = billgui::cellEditor(w->strGrid);
                QVERIFY(editor);
                editor->selectAll();
                QTest::keyClicks(editor, u"12"_s);
                QTest::keyClick(editor, Qt::Key_Return); // on to the price
                editor = billgui::cellEditor(w->strGrid);
                QVERIFY(editor);
                editor->selectAll();
                // The price 3.5 replaces 2.50, so the total is 12 × 3.5 = 42.00, read before
                // saving while the editor is still open.
                QTest::keyClicks(editor, u"3.5"_s);
                total = w->edtMoney->text();
                w->btnSave->click();
                // The code is read after saving so it matches the stored bill found in the list
                // later.
                code = w->edtCode->text();
                w->btnSh->click();
                // reject closes the entry window and ends its modal run, handing control back to
                // the btnAdd click.
                w->reject();
            });
            button(list, "btnAdd")->click();
        }
        QCOMPARE(pickers, (QStringList{u"frmSelectEmp"_s, u"frmSelectCustom"_s, u"frmSelectSp"_s}));
        QCOMPARE(total, u"42.00"_s);
        // Exactly two messages: the draft-saved notice, then the audit success from the entry
        // window.
        QCOMPARE(f.sink.texts(),
                 (QStringList{u"已成功保存为草稿单据，需【审核】后单据才能生效入账。"_s, u"本单审核入账成功！"_s}));
        // The audit booked 12 units of G01 into whA, and the stock value is 12 × 3.5 = 42.
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(12));
        QCOMPARE(mx::Money::fromVariant(f.set.db().scalar(u"SELECT SpMoney FROM StockInfo WHERE SpCode = 'G01'"_s)),
                 mx::Money::fromInt(42));
        // The bill is in the list at once, audited, and its amount in the footer.
        QCOMPARE(codes(list), QStringList{code});
        // The new bill is the current row, so currentValue reads its audit flag.
        QCOMPARE(list->grid()->currentValue(u"IsSH"_s).toBool(), true);
        const int moneyColumn = list->grid()->columnOfField(u"BillMoney"_s);
        // The footer of the amount column sums the list, here the single bill of 42.00.
        QCOMPARE(list->grid()->footerText(moneyColumn), u"42.00"_s);

        f.sink.clear();
        // Un-auditing from the list takes the stock back out, leaving a default Money in whA.
        button(list, "btnNoSh")->click();
        QCOMPARE(f.sink.texts(), QStringList{u"单据去审成功。"_s});
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money());
        QCOMPARE(list->grid()->currentValue(u"IsSH"_s).toBool(), false);
        f.sink.clear();
        // A second un-audit is refused with its own text, and nothing changes.
        button(list, "btnNoSh")->click();
        QCOMPARE(f.sink.texts(), QStringList{u"单据已经处于未审核状态，不需再执行此操作。"_s});

        // Audit from the list again, through the menu's shortcut entry.
        f.sink.clear();
        // N12 is the audit entry of the pop-up menu; its success text differs from the entry
        // window's.
        list->findChild<QAction *>(u"N12"_s)->trigger();
        QCOMPARE(f.sink.texts(), QStringList{u"单据审核成功。"_s});
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(12));
    }

    // Audited bills cannot be changed or deleted; the texts are the type's own.
    void auditedRefusals_data()
    {
        // Each row gives the bill type, the refusal text for changing and the one for deleting.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("editText");
        QTest::addColumn<QString>("deleteText");
        QTest::newRow("CKJH") << u"CKJH"_s << u"已审核单据不能修改，请去审后再修改。"_s
                              << u"已审核的单据不能删除，请去审后再删除。"_s;
        QTest::newRow("SXCH") << u"SXCH"_s << u"已审核的单据不能修改，请去审后再修改。"_s
                              << u"单据已审核不能删除，请去审后再删除。"_s;
        // The texts differ slightly from type to type, and the comparison is exact, so each row
        // must match its type character for character.
        QTest::newRow("SXTH") << u"SXTH"_s << u"已审核单据不能修改，请去审后再修改。。。"_s
                              << u"已审核的单据不能删除，请去审后再删除。"_s;
        QTest::newRow("SPCK") << u"SPCK"_s << u"已审核的单据不能修改，请去审后再修改。"_s
                              << u"单据已审核不能删除，请去审后再删除。"_s;
        QTest::newRow("KCPD") << u"KCPD"_s << u"已审核的单据不能修改，请去审后再修改。"_s
                              << u"已审核的单据不能删除，请去审后再删除。"_s;
    }
    void auditedRefusals()
    {
        QFETCH(QString, type);
        QFETCH(QString, editText);
        QFETCH(QString, deleteText);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // The bill is stored audited, which is what makes both refusals apply.
        const QString code = f.storeBill(type, QDate::currentDate(), true);
        const mx::bills::BillType *t = mx::bills::findBillType(type);
        TfrmBillList list(f.ctx, *t);
        list.show();
        QVERIFY(selectBill(&list, code));
        bool opened = false;
        // Any dialog that opens sets opened, so changing and deleting can be shown to open none.
        mx::ModalRunnerScope modal([&](QDialog *) { opened = true; });
        button(&list, "btnMod")->click();
        QCOMPARE(f.sink.texts(), QStringList{editText});
        // The refusal comes as a warning box with this caption.
        QCOMPARE(f.sink.boxes.first().caption, u"系统警告"_s);
        f.sink.clear();
        // A yes is queued so that, were a confirmation asked, the bill would be deleted; the
        // single refusal text and the row counts below show none was asked.
        f.sink.answers = {true};
        button(&list, "btnDel")->click();
        QCOMPARE(f.sink.texts(), QStringList{deleteText}); // no question asked
        QVERIFY(!opened);
        // The header table is named by the type and the lines table by the type plus "_2", e.g.
        // CKJH and CKJH_2; both still hold the bill.
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM "_s + type + u" WHERE BillCode = '"_s + code + u"'"_s), 1);
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM "_s + type + u"_2 WHERE BillCode = '"_s + code + u"'"_s), 1);

        // Viewing is allowed.
        f.sink.clear();
        // Viewing an audited bill opens the entry dialog through the modal runner, without any
        // box.
        button(&list, "btnView")->click();
        QVERIFY(opened);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // Deleting a provisional bill asks first and takes its lines along.
    void deleteProvisional()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // The bill is stored unaudited, so deleting is allowed after the question.
        const QString code = f.storeBill(u"CKJH"_s, QDate::currentDate(), false);
        TfrmBillList list(f.ctx, *mx::bills::findBillType(u"CKJH"_s));
        QVERIFY(selectBill(&list, code));
        // The queued no declines the question, so the bill stays in the grid.
        f.sink.answers = {false};
        button(&list, "btnDel")->click();
        QCOMPARE(f.sink.texts(), QStringList{u"是否真的要删除当前选中的采购入库单？"_s});
        QCOMPARE(list.grid()->rowCount(), 1);
        f.sink.clear();
        f.sink.answers = {true};
        button(&list, "btnDel")->click();
        // The same question is asked again, then the success notice follows the queued yes.
        QCOMPARE(f.sink.texts(), (QStringList{u"是否真的要删除当前选中的采购入库单？"_s, u"已成功删除本张单据信息。"_s}));
        QCOMPARE(list.grid()->rowCount(), 0);
        // The whole lines table is counted, which works because only this one bill was stored.
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH_2"_s), 0);
        f.sink.clear();
        // With the grid empty, changing reports that there is no record.
        button(&list, "btnMod")->click();
        QCOMPARE(f.sink.texts(), QStringList{u"当前没有采购入库单记录。"_s});
    }

    // Printing goes to the print dialog with the bill; it speaks when the template is missing.
    void print()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        TfrmBillList list(f.ctx, *mx::bills::findBillType(u"SXCH"_s));
        // On an empty grid printing is refused before any template is looked up.
        button(&list, "btnPrint")->click();
        QCOMPARE(f.sink.texts(), QStringList{u"没有数据可打印。"_s});
        f.sink.clear();
        // The bill is stored after the list loaded, so a refresh is needed before it can be
        // selected.
        const QString code = f.storeBill(u"SXCH"_s, QDate::currentDate(), true);
        QVERIFY(!QFile::exists(f.set.appPath() + u"Reports/销售出货.html"_s)); // no templates here
        button(&list, "btnRefresh")->click();
        QVERIFY(selectBill(&list, code));
        button(&list, "btnPrint")->click();
        QCOMPARE(f.sink.texts(), QStringList{u"报表文件不存在，请联系软件开发商。"_s});
        // The missing template is reported as an error box, not a hint.
        QCOMPARE(f.sink.boxes.first().kind, mx::MessageKind::Error);
    }

    // Period lists, audit-state options and the field search.
    void filters()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const QDate today = QDate::currentDate();
        // Four bills: this month audited and open, last year's February open and last year's July
        // audited.
        const QString audited = f.storeBill(u"CKJH"_s, today, true);
        const QString open = f.storeBill(u"CKJH"_s, today, false);
        const QString lastYearFeb = f.storeBill(u"CKJH"_s, QDate(today.year() - 1, 2, 10), false);
        const QString lastYearJul = f.storeBill(u"CKJH"_s, QDate(today.year() - 1, 7, 1), true);
        TfrmBillList list(f.ctx, *mx::bills::findBillType(u"CKJH"_s));
        list.show();

        // The current month, all states.
        QCOMPARE(codes(&list), (QStringList{audited, open}));
        QCOMPARE(list.lsbYear->currentItem()->text(), u"今年"_s);
        // Months are rows from 0, so March selects row 2.
        QCOMPARE(list.lsbMonth->currentRow(), today.month() - 1);
        QVERIFY(list.btnAll->isChecked());

        // btnShed keeps audited bills only, btnNotSh unaudited ones only, and btnAll brings both
        // back.
        list.btnShed->click();
        QCOMPARE(codes(&list), QStringList{audited});
        list.btnNotSh->click();
        QCOMPARE(codes(&list), QStringList{open});
        list.btnAll->click();

        clickItem(list.lsbYear, u"去年"_s);
        // Choosing last year shows its whole year, both February and July.
        QCOMPARE(list.TSearchObj.begin, QDate(today.year() - 1, 1, 1));
        QCOMPARE(codes(&list), (QStringList{lastYearFeb, lastYearJul}));
        clickItem(list.lsbMonth, u"2月份"_s);
        // The end is the last day of February: 1 February plus one month, less one day, e.g. the
        // 28th, or the 29th in a leap year.
        QCOMPARE(list.TSearchObj.end, QDate(today.year() - 1, 2, 1).addMonths(1).addDays(-1));
        QCOMPARE(codes(&list), QStringList{lastYearFeb});
        // The arrow keys move the highlight, and the list follows it.
        QTest::keyClick(list.lsbMonth, Qt::Key_Down);
        QCOMPARE(list.lsbMonth->currentItem()->text(), u"3月份"_s);
        // The period moves with the highlight: March of last year holds no bill.
        QCOMPARE(list.TSearchObj.begin, QDate(today.year() - 1, 3, 1));
        QCOMPARE(codes(&list), QStringList{});
        QTest::keyClick(list.lsbMonth, Qt::Key_Up);
        QCOMPARE(list.lsbMonth->currentItem()->text(), u"2月份"_s);
        QCOMPARE(codes(&list), QStringList{lastYearFeb});
        // The second half of the year holds only the July bill.
        clickItem(list.lsbMonth, u"下半年"_s);
        QCOMPARE(codes(&list), QStringList{lastYearJul});
        list.btnNotSh->click();
        // The July bill is audited, so with the unaudited filter the list is empty; the state
        // filter stays on while the period changes.
        QCOMPARE(codes(&list), QStringList{});
        list.btnAll->click();
        clickItem(list.lsbYear, u"下一年"_s); // the year after last year
        QCOMPARE(list.TSearchObj.begin.year(), today.year());
        QCOMPARE(codes(&list), (QStringList{audited, open}));

        // The field search: a field is needed; contains-search, then exact.
        list.btnSearch->click();
        // Searching with no field chosen only shows this hint.
        QCOMPARE(f.sink.texts(), QStringList{u"请选择查询字段。"_s});
        QCOMPARE(f.sink.boxes.first().caption, u"友情提示"_s);
        billgui::choose(list.cbbField, u"单据编号"_s);
        // The key is the last three characters of the open bill's code; with cbxLike unchecked the
        // search matches by containment and finds it.
        list.edtKey->setText(open.right(3));
        list.btnSearch->click();
        QCOMPARE(codes(&list), QStringList{open});
        // Checking cbxLike makes the search exact, so the partial key finds nothing and only the
        // full code matches.
        list.cbxLike->setChecked(true);
        list.btnSearch->click();
        QCOMPARE(codes(&list), QStringList{});
        list.edtKey->setText(open);
        list.btnSearch->click();
        QCOMPARE(codes(&list), QStringList{open});

        // Refresh: back to the current month, all states, no search.
        clickItem(list.lsbYear, u"前年"_s);
        // Refresh drops the year from two years back, the state filter and the search, bringing
        // back this month's two bills.
        button(&list, "btnRefresh")->click();
        QCOMPARE(codes(&list), (QStringList{audited, open}));
    }

    // A right refused below the bill's menu item disables the button and its menu entry
    // in the list, and the button in the entry window.
    void rights()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // Denies admin the btnSh row whose parent is the mmCKJH row, i.e. the audit right beneath
        // the purchase receipt menu item; it is done before the list is built.
        f.set.db().exec(u"UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'admin' AND ModuleEnName = 'btnSh' "
                        u"AND UpKey = (SELECT MainKey FROM ZlUserModule WHERE UserCode = 'admin' AND ModuleEnName = 'mmCKJH')"_s);
        const QString code = f.storeBill(u"CKJH"_s, QDate::currentDate(), false);
        TfrmBillList list(f.ctx, *mx::bills::findBillType(u"CKJH"_s));
        list.show();
        QVERIFY(!button(&list, "btnSh")->isEnabled());
        // Only the refused right is taken away; un-audit stays enabled.
        QVERIFY(button(&list, "btnNoSh")->isEnabled());
        auto *entry = list.findChild<QAction *>(u"N12"_s);
        // aboutToShow is emitted by hand so the menu updates its entries as it would when shown.
        emit list.popupMenu()->aboutToShow();
        QVERIFY(!entry->isEnabled());
        QVERIFY(selectBill(&list, code));
        // Triggering the disabled entry with a bill selected must not audit it, as the checks
        // below prove.
        entry->trigger();
        // A later step enabling the button again does not open the refused action to the
        // menu entry or its shortcut.
        button(&list, "btnSh")->setEnabled(true);
        emit list.popupMenu()->aboutToShow();
        QVERIFY(!entry->isEnabled());
        entry->trigger();
        // The window is made active and the grid focused so the Ctrl+S and Ctrl+O shortcuts reach
        // the list.
        QApplication::setActiveWindow(&list);
        QVERIFY(QTest::qWaitForWindowActive(&list));
        list.grid()->setFocus();
        QTest::keyClick(list.grid(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(f.sink.boxes.isEmpty());
        // No CKJH row may be audited; the dialect's literal keeps the query valid whatever
        // database is used.
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH WHERE IsSH = "_s + f.set.db().dialect().boolLiteral(true)), 0);
        // The shortcut of an allowed entry works: Ctrl+O asks the un-audit of a provisional bill.
        QTest::keyClick(list.grid(), Qt::Key_O, Qt::ControlModifier);
        // Ctrl+O reaches the allowed un-audit entry, which reports that the bill is already
        // unaudited.
        QCOMPARE(f.sink.texts(), QStringList{u"单据已经处于未审核状态，不需再执行此操作。"_s});
        f.sink.clear();

        bool checked = false;
        // In the entry window the refused audit button is disabled while saving stays enabled.
        mx::ModalRunnerScope modal([&](QDialog *d) {
            auto *w = qobject_cast<mx::TfrmBaseBillInput *>(d);
            w->show();
            QVERIFY(!w->btnSh->isEnabled());
            QVERIFY(w->btnSave->isEnabled());
            checked = true;
        });
        button(&list, "btnMod")->click();
        // checked proves the entry window opened at all, since the checks in the lambda only run
        // if it did.
        QVERIFY(checked);
    }
};

// QTEST_MAIN supplies main, and the .moc include is needed because the Q_OBJECT class lives in
// this .cpp file.
QTEST_MAIN(TestBillLists)
#include "test_billlists.moc"
