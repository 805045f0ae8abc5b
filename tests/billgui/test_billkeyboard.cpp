// A bill by keyboard on both editions, through the real window and keys: the header's Enter
// path visits every required field still empty, a cancelled picker keeps what was chosen,
// Enter on a focused button presses it, and the function keys act through their buttons.
#include "billguifixture.h"
#include "client/bills/billgrid.h"
#include "client/bills/tfrmbasebillinput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;
using billgui::Fixture;
using mx::TfrmBaseBillInput;

namespace {

const QString SavedAsDraft = u"已成功保存为草稿单据，需【审核】后单据才能生效入账。"_s;

// A new bill of the type, shown and active as the user has it.
std::unique_ptr<TfrmBaseBillInput> activeBill(Fixture &f, const QString &code)
{
    std::unique_ptr<TfrmBaseBillInput> w(mx::createBillInput(f.ctx, *mx::bills::findBillType(code)));
    w->prepareAdd();
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get()))
        return {};
    return w;
}

void enter(QWidget *w)
{
    QTest::keyClick(w, Qt::Key_Return);
}

} // namespace

class TestBillKeyboard : public QObject {
    Q_OBJECT

private slots:
    // Partner, original code, remark, then the person and the warehouse still empty, then
    // the lines: each reached by Enter alone.
    void enterVisitsEmptyRequiredFields()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.employee.clear(); // nobody chosen yet
        auto w = activeBill(f, u"CKJH"_s);
        QVERIFY(w);
        QVERIFY(w->edtEmp->text().isEmpty());
        QCOMPARE(w->focusWidget(), w->edtCustomName);
        enter(w->edtCustomName); // the picker gives the supplier
        QCOMPARE(w->edtCustomName->text(), u"S01)东方公司"_s);
        QCOMPARE(w->focusWidget(), w->edtDBillCode);
        enter(w->edtDBillCode);
        QCOMPARE(w->focusWidget(), w->edtRemark);
        enter(w->edtRemark);
        QCOMPARE(w->focusWidget(), w->edtEmp); // the person in charge, still empty
        // A cancelled person picker keeps the focus there.
        enter(w->edtEmp);
        QCOMPARE(w->focusWidget(), w->edtEmp);
        f.employee = u"张三"_s;
        enter(w->edtEmp);
        QCOMPARE(w->edtEmp->text(), u"张三"_s);
        QCOMPARE(w->focusWidget(), w->cbbInStock); // the warehouse, its list dropped down
        QTRY_VERIFY(w->cbbInStock->view()->isVisible());
        QTest::keyClick(w->cbbInStock->view(), Qt::Key_Down);
        enter(w->cbbInStock->view());
        QTRY_VERIFY(!w->cbbInStock->view()->isVisible());
        QVERIFY(!w->cbbInStock->choice().isEmpty());
        enter(w->cbbInStock);
        QCOMPARE(w->strGrid->currentLine(), 1);
        QCOMPARE(w->strGrid->currentColumn(), 1);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // Cancelling a picker keeps the partner and person chosen before, also by Enter.
    void cancelledPickerKeepsTheChoice()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto w = activeBill(f, u"SXCH"_s);
        QVERIFY(w);
        w->btnSelectCustom->click();
        w->btnSelectEmp->click();
        QCOMPARE(w->edtCustomName->text(), u"S01)东方公司"_s);
        f.partner.clear();
        f.employee.clear();
        w->edtCustomName->setFocus();
        enter(w->edtCustomName);
        QCOMPARE(w->edtCustomName->text(), u"S01)东方公司"_s);
        QCOMPARE(w->FCusAddr, u"东大街1号"_s);
        QVERIFY(w->focusWidget() != w->edtCustomName); // and the path goes on
        w->btnSelectEmp->click();
        QCOMPARE(w->edtEmp->text(), u"张三"_s);
    }

    // F6 saves, F7 audits, F5 starts a new bill, each only while its button could be
    // clicked; the buttons' tooltips name the keys.
    void functionKeys()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto w = activeBill(f, u"CKJH"_s);
        QVERIFY(w);
        QCOMPARE(w->btnAdd->toolTip(), u"新增（F5）"_s);
        QCOMPARE(w->btnSave->toolTip(), u"保存（F6）"_s);
        QCOMPARE(w->btnSh->toolTip(), u"审核（F7）"_s);
        QCOMPARE(w->btnPrint->toolTip(), u"打印（F8）"_s);
        billgui::choose(w->cbbInStock, f.whAText);
        w->btnSelectEmp->click();
        w->btnSelectCustom->click();
        billgui::scan(w.get(), u"G01"_s);
        QWidget *focus = w->edtScan;
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_F5); // 新增 is not yet open: nothing
        QVERIFY(f.sink.boxes.isEmpty());
        QCOMPARE(w->strGrid->cell(1, 1), u"G01"_s);
        QTest::keyClick(focus, Qt::Key_F6);
        QCOMPARE(f.sink.texts(), QStringList{SavedAsDraft});
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH"_s), 1);
        f.sink.clear();
        QTest::keyClick(focus, Qt::Key_F6); // saved: the save button is closed, so is its key
        QVERIFY(f.sink.boxes.isEmpty());
        QTest::keyClick(focus, Qt::Key_F7);
        QCOMPARE(f.sink.texts(), QStringList{u"本单审核入账成功！"_s});
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(1));
        f.sink.clear();
        const QString first = w->edtCode->text();
        QTest::keyClick(focus, Qt::Key_F5);
        QVERIFY(w->strGrid->cell(1, 1).isEmpty());
        QVERIFY(w->edtCode->text() != first);
    }

    // Enter on a focused button presses it instead of moving the focus on.
    void enterPressesTheFocusedButton()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto w = activeBill(f, u"CKJH"_s);
        QVERIFY(w);
        billgui::choose(w->cbbInStock, f.whAText);
        w->btnSelectEmp->click();
        w->btnSelectCustom->click();
        billgui::scan(w.get(), u"G01"_s);
        w->btnSave->setFocus();
        enter(w->btnSave);
        QCOMPARE(f.sink.texts(), QStringList{SavedAsDraft});
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH"_s), 1);
    }
};

QTEST_MAIN(TestBillKeyboard)
#include "test_billkeyboard.moc"
