// Receipts, payments, income and expenses through their windows on both editions: the
// entry window with settlement and fee lines, the open-bill chooser, the lists' audit and
// un-audit, the refusals and the keyboard paths.
#include "billguifixture.h"
#include "client/bills/billgrid.h"
#include "client/bills/billpickers.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/bills/tfrmbilllist.h"
#include "client/bills/tfrmselectbill.h"
#include "client/masterdata/modal.h"
#include "client/shell/tfrmmain.h"
#include "client/shell/tfrmui.h"
#include "client/widgets/datagrid.h"
#include "tests/support/modalstandin.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;
using billgui::Fixture;
using mx::Money;
using mx::TfrmBaseBillInput;
using mx::TfrmBillList;

namespace {

// Builds a Money from a plain decimal literal such as "-500" or "1000", so expected amounts can be
// compared with values read from the database; the flag returned by Money::parse is not looked at.
Money m(const char *text)
{
    Money v;
    Money::parse(QString::fromLatin1(text), &v);
    return v;
}

// The bill fixture with a bank account and two fee items.
struct FinanceFixture : Fixture {
    // Database id of the bank row that the constructor inserts; it stays 0 when the base fixture
    // is not usable.
    int bank = 0;
    QString bankText;
    QStringList fees;        // what the fee picker returns next
    QStringList chosenBills; // what the open-bill chooser returns next (when scripted)
    // One entry per call of the scripted chooser, "kind:partner", for example "IN:S01" when a
    // payment asks for the supplier's purchase bills.
    QStringList chooserCalls;

    // When the base fixture failed, nothing is inserted and no picker is replaced, so bank and
    // bankText keep their defaults; each test checks the account set itself before going on.
    FinanceFixture()
    {
        if (!ok())
            return;
        mx::Database &db = set.db();
        // The bank is looked up again by name to get its generated id, because the insert returns
        // nothing.
        db.exec(u"INSERT INTO ZlBank (BankName, BankCode) VALUES ('工商银行', '6222')"_s);
        bank = db.scalar(u"SELECT iID FROM ZlBank WHERE BankName = '工商银行'"_s).toInt();
        // The text follows the bank box's "id)name)code" form: an id of 3 gives "3)工商银行)6222".
        // billgui::choose selects it by this text, and cbbBank->choice() gives it back.
        bankText = QString::number(bank) + u")工商银行)6222"_s;
        // These two fee classes are the names the fee picker hands out through fees.
        for (const QString &name : {u"运费"_s, u"房租"_s})
            db.exec(u"INSERT INTO ZlFeeClass (FeeName) VALUES (:n)"_s, {{u":n"_s, name}});
        // Replaces the global fee picker. Each call takes the front name out of fees and returns
        // an empty string once the list is used up. The lambda holds this, so no window may call
        // the picker after the fixture is gone.
        mx::billPickers().fee = [this](mx::ClientContext &, QWidget *) {
            return fees.isEmpty() ? QString() : fees.takeFirst();
        };
    }
    // The open-bill chooser answers from chosenBills instead of showing its list.
    void scriptChooser()
    {
        // Only tests that call this get the scripted chooser. Elsewhere the real TfrmSelectBill
        // dialog opens, and the modal hook of the test has to handle it.
        mx::billPickers().businessBill = [this](mx::ClientContext &, QWidget *, const QString &kind,
                                                const QString &partner) {
            chooserCalls << kind + u':' + partner;
            return chosenBills.isEmpty() ? QString() : chosenBills.takeFirst();
        };
    }
    // Reads the first column of the first row of any query as Money.
    Money money(const QString &sql) { return Money::fromVariant(set.db().scalar(sql)); }
    // The id is spliced into the SQL as a number, so no parameter binding is needed.
    Money bankMoney() { return money(u"SELECT BankMoney FROM ZlBank WHERE iID = "_s + QString::number(bank)); }
    // GetedMoney is the amount of a business bill that has been settled so far; the open amount
    // the chooser offers is the bill amount minus this.
    Money settled(const QString &table, const QString &code)
    {
        return Money::fromVariant(
            set.db().scalar(u"SELECT GetedMoney FROM "_s + table + u" WHERE BillCode = :c"_s, {{u":c"_s, code}}));
    }
    // The amount goes through m(), so it must be a Latin-1 number; it is bound as a parameter
    // together with the bill code.
    void setSettled(const QString &table, const QString &code, const QString &amount)
    {
        set.db().exec(u"UPDATE "_s + table + u" SET GetedMoney = :m WHERE BillCode = :c"_s,
                      {{u":m"_s, m(amount.toLatin1().constData()).toVariant()}, {u":c"_s, code}});
    }
};

// The list's tool buttons are found by their object names, for example "btnAdd" or "btnNoSh".
QToolButton *button(TfrmBillList *list, const char *name)
{
    return list->button(QString::fromLatin1(name));
}

// Matches the exact caption of a pop-up menu action. It returns nullptr when no action has that
// text, and the callers trigger the result without checking it.
QAction *menuItem(TfrmBillList *list, const QString &text)
{
    for (QAction *a : list->popupMenu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// A single Return key press sent to the widget. Most keyboard paths of the bill window are driven
// by Return.
void enter(QWidget *w)
{
    QTest::keyClick(w, Qt::Key_Return);
}

// Enter in the grid's current cell (its open editor, if any).
void enterInGrid(mx::BillGrid *g)
{
    // When a cell editor is open, Return must reach it so the edit is committed and the cursor
    // moves on. Sent to the grid, the same key would skip the editor.
    if (QLineEdit *editor = billgui::cellEditor(g))
        enter(editor);
    else
        enter(g);
}

// Needs an open cell editor; without one, QVERIFY fails the test and leaves this helper. selectAll
// makes the typed text replace what the cell held. Because the text is typed key by key, the
// editor's input filter applies: "3x00" ends as "300".
void typeInCell(mx::BillGrid *g, const QString &text)
{
    QLineEdit *editor = billgui::cellEditor(g);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
}

// Scans every row of the list for the bill code and makes the first match the current row. It
// returns false when the list does not show the bill.
bool selectBill(TfrmBillList *list, const QString &code)
{
    for (int r = 0; r < list->grid()->rowCount(); ++r)
        if (list->grid()->value(r, u"BillCode"_s).toString() == code) {
            list->grid()->setCurrentRow(r);
            return true;
        }
    return false;
}

} // namespace

// Each slot builds its own FinanceFixture, so no database state carries over from one test to the
// next.
class TestFinanceBills : public QObject {
    Q_OBJECT

private slots:
    // A receipt from the finance menu to the balances and back: the partner, the chooser
    // (only the partner's audited bills with an open amount, returns negated), the keyboard
    // path through the lines, the total, save and audit; then the list's un-audit and audit.
    void receiptEndToEnd()
    {
        // Of the bills set up below, the chooser may offer only the partner's audited ones that
        // still have an open amount.
        FinanceFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const QDate day = QDate::currentDate();
        // Set up with an open amount of 1000.00 - 300 = 700.
        const QString delivery = f.storeBill(u"SXCH"_s, day, true, u"500"_s); // 1000.00
        f.setSettled(u"SXCH"_s, delivery, u"300"_s);
        // A sales return of 200.00 with nothing settled; the chooser offers it negated, as -200.
        const QString ret = f.storeBill(u"SXTH"_s, day, true, u"100"_s); // 200.00
        // Settled 100 of its 100 (as the expected offer list shows), so the open amount is 0 and
        // the bill is not offered.
        const QString settledBill = f.storeBill(u"SXCH"_s, day, true, u"50"_s);
        f.setSettled(u"SXCH"_s, settledBill, u"100"_s);
        f.storeBill(u"SXCH"_s, day, false, u"10"_s); // not audited
        // Switching f.partner makes storeBill write the next bill for S02; the customer row is
        // added first. The partner is then set back to S01, the partner the picker will answer
        // with.
        f.partner = u"S02)西方公司"_s;
        f.set.db().exec(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES ('S02', '西方公司')"_s);
        f.storeBill(u"SXCH"_s, day, true, u"20"_s); // another partner's
        f.partner = u"S01)东方公司"_s;

        // Opening the list through the main window's menu also checks that the receipt menu entry
        // leads to its list page.
        mx::TfrmMain main(f.ctx);
        main.chooseMenuItem(u"mmSXSK"_s);
        auto *list = qobject_cast<TfrmBillList *>(main.openPage(u"TfrmSXSK"_s));
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), u"收款单据管理"_s);

        QString code, total;
        QStringList offered;
        QString want; // the bill the chooser takes
        {
            // Every modal dialog opened while this hook lives comes here, including the chooser
            // that the entry window opens from inside its own run; the lambda tells them apart by
            // type.
            mx::test::ModalStandIn modal([&](QDialog *d) {
                if (auto *chooser = qobject_cast<mx::TfrmSelectBill *>(d)) {
                    QCOMPARE(chooser->windowTitle(), u"单据选择"_s);
                    QCOMPARE(chooser->FType, u"OUT"_s);
                    QCOMPARE(chooser->FCode, u"S01"_s);
                    mx::DataGrid *g = chooser->DBGrid;
                    offered.clear();
                    for (int r = 0; r < g->rowCount(); ++r)
                        offered << g->value(r, u"单据编号"_s).toString() + u'='
                                       + Money::fromVariant(g->value(r, u"未结金额"_s)).toPlainString();
                    // Makes the row whose code equals want current. If no row matches, the current
                    // row stays as it was, and Enter takes that row.
                    for (int r = 0; r < g->rowCount(); ++r)
                        if (g->value(r, u"单据编号"_s).toString() == want)
                            g->setCurrentRow(r);
                    enter(g); // Enter on the grid takes the row
                    return;
                }
                auto *w = qobject_cast<TfrmBaseBillInput *>(d);
                QVERIFY(w);
                w->show();
                QCOMPARE(w->objectName(), u"frmSXSKBill"_s);
                QCOMPARE(w->windowTitle(), u"新建收款单"_s);
                QVERIFY(w->edtCode->text().startsWith(u"SK."_s));
                QCOMPARE(w->edtMoney->text(), u"0"_s);
                QVERIFY(!w->findChild<QWidget *>(u"cbbInStock"_s));

                // Enter in column 1 opens the chooser, which needs the partner first.
                w->strGrid->goTo(1, 1);
                // With no partner chosen yet, the chooser is refused with a warning and nothing is
                // taken.
                enter(w->strGrid);
                QCOMPARE(f.sink.texts(), QStringList{u"请选择往来单位。"_s});
                QCOMPARE(f.sink.boxes.first().caption, u"系统警告"_s);
                f.sink.clear();

                // Enter in the partner opens its picker and goes on to the remark.
                w->edtCustomName->setFocus();
                // The partner picker answers with f.partner, S01, and Return then moves the focus
                // to the remark.
                enter(w->edtCustomName);
                QCOMPARE(w->edtCustomName->text(), u"S01)东方公司"_s);
                QCOMPARE(w->focusWidget(), w->edtRemark);
                w->edtRemark->setText(u"三月货款"_s);
                w->btnSelectEmp->click();

                // The chooser proposes the whole open amount; Enter walks 6 -> 7 -> next line.
                want = delivery;
                w->strGrid->goTo(1, 1);
                enter(w->strGrid);
                // Sorted, so the check does not depend on the order of the chooser's rows.
                offered.sort();
                QCOMPARE(offered, (QStringList{ret + u"=-200"_s, delivery + u"=700"_s}));
                // Columns 1 to 6 hold the code, the bill kind, the bill amount, the amount already
                // settled, the open amount and the amount settled now. That last amount starts at
                // the whole open amount: 1000 - 300 = 700.
                const QStringList line1{w->strGrid->cell(1, 1), w->strGrid->cell(1, 2), w->strGrid->cell(1, 3),
                                        w->strGrid->cell(1, 4), w->strGrid->cell(1, 5), w->strGrid->cell(1, 6)};
                QCOMPARE(line1,
                         (QStringList{delivery, u"销售出货单"_s, u"1000.00"_s, u"300.00"_s, u"700.00"_s, u"700.00"_s}));
                // After a bill is taken, the cursor waits on the amount column, so the user can
                // change the proposed figure.
                QCOMPARE(w->strGrid->currentColumn(), 6);
                QCOMPARE(w->edtMoney->text(), u"700.00"_s);
                enterInGrid(w->strGrid);
                QCOMPARE(w->strGrid->currentColumn(), 7);
                enterInGrid(w->strGrid);
                QCOMPARE(w->strGrid->currentLine(), 2);
                QCOMPARE(w->strGrid->currentColumn(), 1);

                want = ret;
                enter(w->strGrid);
                QCOMPARE(w->strGrid->cell(2, 2), u"销售退货单"_s);
                QCOMPARE(w->strGrid->cell(2, 5), u"-200.00"_s);
                QCOMPARE(w->strGrid->cell(2, 6), u"-200.00"_s);
                QCOMPARE(w->edtMoney->text(), u"500.00"_s);

                // The same bill twice is refused.
                want = delivery;
                w->strGrid->goTo(3, 1);
                enter(w->strGrid);
                QCOMPARE(f.sink.texts(),
                         QStringList{u"本单据【单据编号："_s + delivery + u"】已经存在于列表中，请重新选择。"_s});
                QVERIFY(w->strGrid->isLineEmpty(3));
                f.sink.clear();

                // The bank account comes before the save.
                w->btnSave->click();
                // With no bank chosen, the save stops before any other check.
                QCOMPARE(f.sink.texts(), QStringList{u"请选择收入帐户。"_s});
                f.sink.clear();
                billgui::choose(w->cbbBank, f.bankText);
                // The total is kept here, while the window is open, for a check made after it has
                // closed.
                total = w->edtMoney->text();
                w->btnSave->click();
                code = w->edtCode->text();
                // Audit follows save with no clearing in between, so the sink holds both messages
                // in that order.
                w->btnSh->click();
                QCOMPARE(f.sink.texts(), (QStringList{u"已成功保存为草稿单据，需【审核】后单据才能生效入账。"_s,
                                                      u"本单审核入账成功！"_s}));
                f.sink.clear();
                // Audited: Enter in column 1 no longer opens the chooser.
                offered.clear();
                // Once the bill is audited, Return in an empty line opens neither the chooser nor
                // a message box.
                w->strGrid->goTo(3, 1);
                enter(w->strGrid);
                QVERIFY(offered.isEmpty());
                QVERIFY(f.sink.boxes.isEmpty());
                // Closing the window ends the modal run, so the click below returns.
                w->reject();
            });
            button(list, "btnAdd")->click();
        }
        // After the audit the delivery is fully settled (300 + 700), the return's settled amount
        // reads 200, the customer's receivable drops by 500 and the bank gains 500.
        QCOMPARE(total, u"500.00"_s);
        QCOMPARE(f.settled(u"SXCH"_s, delivery), m("1000"));
        QCOMPARE(f.settled(u"SXTH"_s, ret), m("200"));
        QCOMPARE(f.money(u"SELECT YsMoney FROM ZlCustom WHERE CusCode = 'S01'"_s), m("-500"));
        QCOMPARE(f.bankMoney(), m("500"));
        QCOMPARE(f.set.db().scalar(u"SELECT SKNote FROM SXSK WHERE BillCode = :c"_s, {{u":c"_s, code}}).toString(),
                 u"三月货款"_s);

        // The list shows the bill at once; un-audit and audit from its pop-up menu.
        QVERIFY(selectBill(list, code));
        // Change, delete and audit are each refused for an audited bill, in this order and with
        // three different texts.
        button(list, "btnMod")->click();
        button(list, "btnDel")->click();
        button(list, "btnSh")->click();
        QCOMPARE(f.sink.texts(), (QStringList{u"已审核的单据不能修改，请去审后再修改。"_s,
                                              u"已审核的单据不能删除，请作去审处理后再删除。"_s,
                                              u"单据已经处于审核状态，不需执行此操作。"_s}));
        f.sink.clear();
        // The un-audit reverses each effect: the settled amounts go back to 300 and 0, and the
        // receivable and the bank go back to 0.
        menuItem(list, u"去审当前单据"_s)->trigger();
        QCOMPARE(f.sink.texts(), QStringList{u"单据去审已成功。"_s});
        QCOMPARE(f.settled(u"SXCH"_s, delivery), m("300"));
        QCOMPARE(f.settled(u"SXTH"_s, ret), m("0"));
        QCOMPARE(f.money(u"SELECT YsMoney FROM ZlCustom WHERE CusCode = 'S01'"_s), m("0"));
        QCOMPARE(f.bankMoney(), m("0"));
        f.sink.clear();
        // Opened for change, the lines show the business bills as they stand now.
        {
            mx::test::ModalStandIn modal([&](QDialog *d) {
                auto *w = qobject_cast<TfrmBaseBillInput *>(d);
                QVERIFY(w);
                QCOMPARE(w->windowTitle(), u"编辑收款单"_s);
                QCOMPARE(w->edtCustomName->text(), u"S01)东方公司"_s);
                QCOMPARE(w->cbbBank->choice(), f.bankText);
                QCOMPARE(w->edtRemark->text(), u"三月货款"_s);
                QCOMPARE(w->edtMoney->text(), u"500.00"_s);
                const QStringList line1{w->strGrid->cell(1, 0), w->strGrid->cell(1, 1), w->strGrid->cell(1, 5),
                                        w->strGrid->cell(1, 6)};
                QCOMPARE(line1, (QStringList{u"1"_s, delivery, u"700.00"_s, u"700.00"_s}));
                QCOMPARE(w->strGrid->cell(2, 6), u"-200.00"_s);
                QCOMPARE(w->strGrid->cell(3, 0), u"3"_s);
                w->reject();
            });
            button(list, "btnMod")->click();
        }
        QVERIFY(f.sink.boxes.isEmpty());
        // Audited again from the menu, the bank is back at 500.
        menuItem(list, u"审核当前单据"_s)->trigger();
        QCOMPARE(f.sink.texts(), QStringList{u"单据审核已成功。"_s});
        QCOMPARE(f.bankMoney(), m("500"));
    }

    // The chooser with nothing to offer: its own text on taking, and no code on closing; an
    // empty kind lists nothing, an unknown one an empty list.
    void chooserWithNothingOpen()
    {
        FinanceFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // The only bill present is unaudited, so the chooser below has nothing to list.
        f.storeBill(u"SXCH"_s, QDate::currentDate(), false); // not audited: not offered
        mx::TfrmSelectBill dlg(f.ctx);
        QCOMPARE(dlg.lblHint->text(), u"提示：双击表格可选入当前选中的单据"_s);
        dlg.FType = u"OUT"_s;
        dlg.FCode = u"S01"_s;
        // Runs the query for kind OUT and partner S01. The grid opens but has no rows.
        dlg.ShowBillInfo();
        QVERIFY(dlg.DBGrid->isOpen());
        QCOMPARE(dlg.DBGrid->rowCount(), 0);
        // Taking from an empty list shows a hint with the caption 友情提示 instead of closing with a
        // code.
        dlg.btnSelect->click();
        QCOMPARE(f.sink.texts(), QStringList{u"当前没有业务单据信息。"_s});
        QCOMPARE(f.sink.boxes.first().caption, u"友情提示"_s);
        dlg.btnClose->click();
        QCOMPARE(dlg.GetBillCode(), QString());
        // An empty kind leaves the grid unopened. So does the unknown kind "X".
        for (const QString &kind : {QString(), u"X"_s}) {
            mx::TfrmSelectBill other(f.ctx);
            other.FType = kind;
            other.FCode = u"S01"_s;
            other.ShowBillInfo();
            QVERIFY(!other.DBGrid->isOpen());
        }
    }

    // The chooser opens with every bill code and amount whole and its last amount column
    // (未结金额) in sight, at its own size.
    void chooserShowsCodesAndAmounts()
    {
        FinanceFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // A large quantity gives long amounts, so the column widths are really tested.
        f.storeBill(u"SXCH"_s, QDate::currentDate(), true, u"123456"_s);
        mx::TfrmSelectBill dlg(f.ctx);
        dlg.FType = u"OUT"_s;
        dlg.FCode = u"S01"_s;
        dlg.ShowBillInfo();
        dlg.show();
        // Column widths are only final once the dialog is shown, so the test waits for the window
        // to be exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        mx::DataGrid *g = dlg.DBGrid;
        QCOMPARE(g->rowCount(), 1);
        const QFontMetrics fm = g->fontMetrics();
        // Each of these columns must be wider than the text of its first row, so no code or amount
        // is cut short.
        for (const QString &title : {u"单据编号"_s, u"单据金额"_s, u"未结金额"_s, u"业务日期"_s}) {
            const int c = g->columnOfField(title);
            QVERIFY2(c >= 0, qPrintable(title));
            QVERIFY2(g->columnWidth(c) > fm.horizontalAdvance(g->text(0, c)), qPrintable(title + u' ' + g->text(0, c)));
        }
        const int open = g->columnOfField(u"未结金额"_s);
        // The right edge of 未结金额 in viewport coordinates must lie inside the viewport. The widths
        // string serves only as the failure message.
        const int right = g->horizontalHeader()->sectionViewportPosition(open) + g->columnWidth(open);
        QString widths;
        for (int c = 0; c < g->columnCount(); ++c)
            widths += g->columnTitle(c) + u'=' + QString::number(g->columnWidth(c)) + u' ';
        QVERIFY2(right <= g->viewport()->width(),
                 qPrintable(widths + QString::number(right) + u" > "_s + QString::number(g->viewport()->width())));
    }

    // The home page's links open the finance lists from the menu that is now shown.
    void homePageLinks_data()
    {
        // Each row pairs a link marker of the home page with the list class that the link must
        // open.
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("windowClass");
        QTest::newRow("销售收款") << u"$sxsk$"_s << u"TfrmSXSK"_s;
        QTest::newRow("采购付款") << u"$jhfk$"_s << u"TfrmJHFK"_s;
        QTest::newRow("日常收入") << u"$srdj$"_s << u"TfrmSRDJ"_s;
        QTest::newRow("日常支出") << u"$zcdj$"_s << u"TfrmZCDJ"_s;
    }
    void homePageLinks()
    {
        QFETCH(QString, marker);
        QFETCH(QString, windowClass);
        FinanceFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        // The finance menu N6 has to be visible for the links to lead anywhere.
        QVERIFY(main.menuItem(u"N6"_s)->isVisible());
        mx::TfrmUI ui(f.ctx, &main);
        // The navigation is handled for the marker, and afterwards the page of that class has to
        // be a bill list of the matching type, with no message box shown.
        QVERIFY(ui.UIWebBeforeNavigate2(QUrl(marker)));
        auto *list = qobject_cast<TfrmBillList *>(main.openPage(windowClass));
        QVERIFY(list);
        QCOMPARE(list->billType().listClass, windowClass);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // A payment, an income and an expense bill through their lists and entry windows: the
    // lines by their pickers and the keyboard, save and audit, the list's un-audit.
    void otherBillsThroughTheirWindows_data()
    {
        // Each row gives the bill type code, the menu item that opens its list, the caption of its
        // entry window, the bank balance after the audit and the text the un-audit reports.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("bankAfterAudit");
        QTest::addColumn<QString>("unauditDone");
        // The payment settles a purchase of 1000.00 and takes it from the bank. Income and expense
        // lines are 300 + 50 = 350, added to the bank or taken from it.
        QTest::newRow("payment") << u"JHFK"_s << u"mmCKFK"_s << u"新建付款单"_s << u"-1000"_s << u"单据去审已成功。"_s;
        QTest::newRow("income") << u"SRDJ"_s << u"mmSRDJ"_s << u"新建收入单据"_s << u"350"_s << u"单据去审成功。"_s;
        QTest::newRow("expense") << u"ZCDJ"_s << u"mmZCDJ"_s << u"新建支出单据"_s << u"-350"_s << u"单据去审成功。"_s;
    }
    void otherBillsThroughTheirWindows()
    {
        QFETCH(QString, code);
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QString, bankAfterAudit);
        QFETCH(QString, unauditDone);
        FinanceFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.scriptChooser();
        const auto &type = *mx::bills::findBillType(code);
        // A purchase whose amount is 1000.00, for the payment to settle.
        const QString purchase = f.storeBill(u"CKJH"_s, QDate::currentDate(), true, u"500"_s); // 1000.00

        mx::TfrmMain main(f.ctx);
        main.chooseMenuItem(item);
        auto *list = qobject_cast<TfrmBillList *>(main.openPage(type.listClass));
        QVERIFY(list);
        QString billCode;
        {
            mx::test::ModalStandIn modal([&](QDialog *d) {
                auto *w = qobject_cast<TfrmBaseBillInput *>(d);
                QVERIFY(w);
                w->show();
                QCOMPARE(w->windowTitle(), caption);
                w->btnSelectEmp->click();
                billgui::choose(w->cbbBank, f.bankText);
                // Settlement types take their line through the scripted chooser. The call must ask
                // for kind IN of supplier S01.
                if (type.lines == mx::bills::LineModel::Settlement) {
                    w->btnSelectCustom->click();
                    f.chosenBills = {purchase};
                    w->strGrid->goTo(1, 1);
                    enter(w->strGrid);
                    QCOMPARE(f.chooserCalls, QStringList{u"IN:S01"_s});
                    QCOMPARE(w->strGrid->cell(1, 2), u"采购入库单"_s);
                    QCOMPARE(w->strGrid->cell(1, 6), u"1000.00"_s);
                    QCOMPARE(w->edtMoney->text(), u"1000.00"_s);
                } else {
                    // The purpose box goes on to the remark, the remark to the first line.
                    auto *note = w->findChild<QLineEdit *>(u"edt"_s + type.noteColumn);
                    QVERIFY(note);
                    note->setFocus();
                    note->setText(u"日常"_s);
                    enter(note);
                    QCOMPARE(w->focusWidget(), w->edtRemark);
                    f.fees = {u"运费"_s, u"房租"_s, u"运费"_s};
                    enter(w->edtRemark);
                    QCOMPARE(w->strGrid->currentLine(), 1);
                    QCOMPARE(w->strGrid->currentColumn(), 1);
                    // Return in column 1 asks the fee picker, then moves on to the amount column.
                    enter(w->strGrid); // the fee picker, then the amount
                    QCOMPARE(w->strGrid->cell(1, 1), u"运费"_s);
                    QCOMPARE(w->strGrid->currentColumn(), 2);
                    typeInCell(w->strGrid, u"3x00"_s); // numbers only
                    QCOMPARE(w->strGrid->cell(1, 2), u"300"_s);
                    enterInGrid(w->strGrid);
                    QCOMPARE(w->strGrid->currentColumn(), 3);
                    enterInGrid(w->strGrid);
                    QCOMPARE(w->strGrid->currentLine(), 2);
                    enter(w->strGrid);
                    typeInCell(w->strGrid, u"50"_s);
                    QCOMPARE(w->edtMoney->text(), u"350.00"_s);
                    w->strGrid->goTo(3, 1);
                    enter(w->strGrid);
                    QCOMPARE(f.sink.texts(), QStringList{u"表格中已存在相同的行信息，请重新选择。"_s});
                    QVERIFY(w->strGrid->isLineEmpty(3));
                    f.sink.clear();
                }
                w->btnSave->click();
                billCode = w->edtCode->text();
                w->btnSh->click();
                QCOMPARE(f.sink.texts(), (QStringList{u"已成功保存为草稿单据，需【审核】后单据才能生效入账。"_s,
                                                      u"本单审核入账成功！"_s}));
                f.sink.clear();
                w->reject();
            });
            button(list, "btnAdd")->click();
        }
        // The new bill code begins with its type's prefix.
        QVERIFY(billCode.startsWith(type.prefix));
        QCOMPARE(f.bankMoney(), m(bankAfterAudit.toLatin1().constData()));
        if (type.lines == mx::bills::LineModel::Settlement) {
            QCOMPARE(f.settled(u"CKJH"_s, purchase), m("1000"));
            QCOMPARE(f.money(u"SELECT YfMoney FROM ZlCustom WHERE CusCode = 'S01'"_s), m("-1000"));
        } else {
            // Only the two accepted fee lines were stored. The refused third line left nothing.
            QCOMPARE(f.count(u"SELECT COUNT(*) FROM "_s + type.linesTable()), 2);
        }

        QVERIFY(selectBill(list, billCode));
        // The list's un-audit button brings the bank back to 0 and, for a payment, clears the
        // purchase's settled amount.
        button(list, "btnNoSh")->click();
        QCOMPARE(f.sink.texts(), QStringList{unauditDone});
        QCOMPARE(f.bankMoney(), m("0"));
        if (type.lines == mx::bills::LineModel::Settlement)
            QCOMPARE(f.settled(u"CKJH"_s, purchase), m("0"));
    }

    // The checks of the save, in their order, with the texts of each type; nothing stored.
    void refusals_data()
    {
        // Each row sets whether a bank is chosen, the partner the picker gives and the line
        // amounts, and names the one text the save must show.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("bank");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QStringList>("lines"); // settlement: amounts of column 6; fees: amounts
        QTest::addColumn<QString>("text");
        // The rows follow the order of the save's checks: the bank is checked before the partner,
        // and the partner before the lines.
        QTest::newRow("receipt without bank")
            << u"SXSK"_s << false << u"S01)东方公司"_s << QStringList{u"1"_s} << u"请选择收入帐户。"_s;
        QTest::newRow("payment without bank")
            << u"JHFK"_s << false << u"S01)东方公司"_s << QStringList{u"1"_s} << u"请选择付款帐户。"_s;
        QTest::newRow("expense without bank")
            << u"ZCDJ"_s << false << QString() << QStringList{u"1"_s} << u"请选择支出帐户。"_s;
        QTest::newRow("receipt without partner")
            << u"SXSK"_s << true << QString() << QStringList{} << u"请选择待收款的客户名称。"_s;
        QTest::newRow("payment without partner")
            << u"JHFK"_s << true << QString() << QStringList{} << u"请选择待付款的供应商名称。"_s;
        QTest::newRow("receipt amount empty") << u"SXSK"_s << true << u"S01)东方公司"_s << QStringList{QString()}
                                              << u"表格中的业务单据信息填写不完整。"_s;
        // Two income lines of 500 and -500 add up to 0, which is refused.
        QTest::newRow("income summing to 0") << u"SRDJ"_s << true << QString() << QStringList{u"500"_s, u"-500"_s}
                                             << u"本次发生的单据金额为0,请您认真填写好商品的单价或数量。"_s;
        QTest::newRow("fee amount empty") << u"ZCDJ"_s << true << QString() << QStringList{u"20"_s, QString()}
                                          << u"表格中的费用项目资料填写不完整。"_s;
    }
    void refusals()
    {
        QFETCH(QString, code);
        QFETCH(bool, bank);
        QFETCH(QString, partner);
        QFETCH(QStringList, lines);
        QFETCH(QString, text);
        FinanceFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.scriptChooser();
        const auto &type = *mx::bills::findBillType(code);
        // The business bill goes into the first table the type settles, or into SXCH when the type
        // settles none, as fee types do.
        const QString business =
            f.storeBill(type.settles.empty() ? u"SXCH"_s : type.settles[0].table, QDate::currentDate(), true, u"5"_s);
        std::unique_ptr<TfrmBaseBillInput> w(mx::createBillInput(f.ctx, type));
        QVERIFY(w->prepareAdd());
        w->show();
        w->btnSelectEmp->click();
        if (bank)
            billgui::choose(w->cbbBank, f.bankText);
        // An empty partner makes the partner picker choose nothing. Types without a partner button
        // have btnSelectCustom null, hence the check.
        f.partner = partner;
        if (w->btnSelectCustom)
            w->btnSelectCustom->click();
        // Fee lines get 运费 and then 房租, so two fee lines never clash as duplicates.
        f.fees = {u"运费"_s, u"房租"_s};
        for (int i = 0; i < lines.size(); ++i) {
            // For settlement, the chooser is armed again before each line. The button opens the
            // picker of the current line, and then the amount in column 6 is overwritten with the
            // row's value, which may be empty.
            if (type.lines == mx::bills::LineModel::Settlement) {
                f.chosenBills = {business};
                w->strGrid->goTo(i + 1, 1);
                w->btnSelectSP->click();
                w->strGrid->setCell(i + 1, 6, lines[i]);
            } else {
                // For fee lines, the picker fills column 1 and the row's amount goes into column
                // 2.
                w->strGrid->goTo(i + 1, 1);
                w->btnSelectSP->click();
                w->strGrid->setCell(i + 1, 2, lines[i]);
            }
        }
        f.sink.clear();
        // Cleared so that a partner picker opened by the save's check also chooses nothing, and
        // the refusal stays the one expected.
        f.partner.clear(); // a picker the check opens chooses nothing
        w->btnSave->click();
        QCOMPARE(f.sink.texts(), QStringList{text});
        QCOMPARE(f.sink.boxes.first().caption, u"系统警告"_s);
        // The header table named by the type code must still be empty, and the window must not
        // count as saved.
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM "_s + code), 0);
        QVERIFY(!w->Fifsave);
    }
};

// Runs every slot of TestFinanceBills under one QApplication.
QTEST_MAIN(TestFinanceBills)
#include "test_financebills.moc"
