// A bill by keyboard on both editions, through the real window and keys: the header's Enter
// path visits every required field still empty, a cancelled picker keeps what was chosen,
// Enter on a focused button presses it, and the function keys act through their buttons.
#include "billguifixture.h"
#include "client/bills/billgrid.h"
#include "client/bills/tfrmbasebillinput.h"
#include "tests/support/modalstandin.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QInputMethodEvent>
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

// Types as the user does: Latin keys as key presses, Chinese as the input method commits it.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(w, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(w, &commit);
        }
    }
}

// Enter as the user presses it: the completion list takes it while it is open.
void enterAsUser(QWidget *field)
{
    QWidget *popup = QApplication::activePopupWidget();
    QTest::keyClick(popup ? popup : field, Qt::Key_Return);
}

// A second supplier and customer whose names share a word, a stopped one, and a second
// person in charge.
void addTypedRecords(Fixture &f)
{
    mx::Database &db = f.set.db();
    db.exec(u"INSERT INTO ZlCustom (CusCode, CusName, CusAddr, CusState) VALUES "
            u"('C07', '西山商行', '西路7号', '启用'), ('S05', '东方贸易', '东路5号', '启用'), "
            u"('X09', '停业公司', '', '停用')"_s);
    db.exec(u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) VALUES ('E02', '李四', '在职'), "
            u"('E03', '王五', '离职')"_s);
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

    // The partner and the person in charge take a typed code or name: Enter takes the
    // exact code or name, the highlighted match or the first; a text that names nothing (or
    // only a record no longer in use) says so and leaves the field as it was.
    void typedPartnerAndPerson_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs"); // arrow presses in the completion list
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("partner code, any case") << u"partner"_s << u"c07"_s << 0 << u"C07)西山商行"_s;
        QTest::newRow("partner name part") << u"partner"_s << u"西山"_s << 0 << u"C07)西山商行"_s;
        QTest::newRow("partner first of two") << u"partner"_s << u"东方"_s << 0 << u"S01)东方公司"_s;
        QTest::newRow("partner second of two") << u"partner"_s << u"东方"_s << 2 << u"S05)东方贸易"_s;
        QTest::newRow("partner exact code before contains") << u"partner"_s << u"S0"_s << 0 << u"S01)东方公司"_s;
        QTest::newRow("partner unknown") << u"partner"_s << u"北极"_s << 0 << QString();
        QTest::newRow("partner stopped") << u"partner"_s << u"X09"_s << 0 << QString();
        QTest::newRow("person code") << u"person"_s << u"e01"_s << 0 << u"张三"_s;
        QTest::newRow("person name") << u"person"_s << u"张"_s << 0 << u"张三"_s;
        QTest::newRow("person unknown") << u"person"_s << u"赵六"_s << 0 << QString();
        QTest::newRow("person gone") << u"person"_s << u"王五"_s << 0 << QString();
    }

    void typedPartnerAndPerson()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(QString, expected);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addTypedRecords(f);
        auto w = activeBill(f, u"SXCH"_s);
        QVERIFY(w);
        // What the pickers chose before: the field goes back to it on a refusal.
        f.partner = u"S05)东方贸易"_s;
        f.employee = u"李四"_s;
        w->btnSelectCustom->click();
        w->btnSelectEmp->click();
        const bool partner = field == u"partner"_s;
        QLineEdit *edit = partner ? w->edtCustomName : w->edtEmp;
        const QString before = edit->text();
        QVERIFY(!before.isEmpty());
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        typeText(edit, typed);
        for (int i = 0; i < downs; ++i) {
            QWidget *popup = QApplication::activePopupWidget();
            QVERIFY(popup);
            QTest::keyClick(popup, Qt::Key_Down);
        }
        enterAsUser(edit);
        QVERIFY(!edit->completer()->popup()->isVisible());
        if (expected.isEmpty()) {
            QCOMPARE(f.sink.boxes.size(), 1);
            QVERIFY2(f.sink.lastText().contains(u"“"_s + typed + u"”"_s), qPrintable(f.sink.lastText()));
            QCOMPARE(edit->text(), before);
            QCOMPARE(w->focusWidget(), edit);
            QCOMPARE(partner ? w->draft().partner : w->draft().person, before);
        } else {
            QVERIFY2(f.sink.boxes.isEmpty(), qPrintable(f.sink.texts().join(u'|')));
            QCOMPARE(edit->text(), expected);
            QCOMPARE(partner ? w->draft().partner : w->draft().person, expected);
            QVERIFY(w->focusWidget() != edit); // the path goes on
            if (partner) // the partner's address comes with it
                QCOMPARE(w->FCusAddr, expected.startsWith(u"C07"_s) ? u"西路7号"_s
                                      : expected.startsWith(u"S05"_s) ? u"东路5号"_s
                                                                      : u"东大街1号"_s);
        }
    }

    // A customer chosen by a few keys, the bill saved by keyboard: the stored bill names the
    // typed partner and person; a text typed but never taken is not stored.
    void keyboardSaleStoresTypedChoices()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addTypedRecords(f);
        f.storeBill(u"CKJH"_s, QDate::currentDate(), true); // stock to sell from
        f.partner.clear();
        f.employee.clear();
        auto w = activeBill(f, u"SXCH"_s);
        QVERIFY(w);
        QCOMPARE(w->focusWidget(), w->edtCustomName);
        QTest::keyClicks(w->edtCustomName, u"c07"_s);
        enterAsUser(w->edtCustomName);
        QCOMPARE(w->edtCustomName->text(), u"C07)西山商行"_s);
        billgui::choose(w->cbbInStock, f.whAText);
        w->edtEmp->setFocus();
        QTest::keyClicks(w->edtEmp, u"e02"_s);
        enterAsUser(w->edtEmp);
        QCOMPARE(w->edtEmp->text(), u"李四"_s);
        billgui::scan(w.get(), u"G01"_s);
        // Typed over but left by the mouse for a text that names nothing: back as chosen.
        w->edtCustomName->setFocus();
        typeText(w->edtCustomName, u"无此单位"_s);
        w->edtScan->setFocus(Qt::MouseFocusReason);
        QCOMPARE(w->edtCustomName->text(), u"C07)西山商行"_s);
        QCOMPARE(f.sink.boxes.size(), 1);
        f.sink.clear();
        QTest::keyClick(w->edtScan, Qt::Key_F6);
        QCOMPARE(f.sink.texts(), QStringList{SavedAsDraft});
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM SXCH WHERE UnitCode = 'C07' AND TheUnit = '西山商行' "
                         u"AND SXMan = '李四' AND UnitAddr = '西路7号'"_s),
                 1);
    }

    // The partner picker of each bill opens for the side the bill wants.
    void partnerPickerSide_data()
    {
        using S = mx::masterdata::PartnerSide;
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("side");
        QTest::newRow("purchase") << u"CKJH"_s << int(S::Suppliers);
        QTest::newRow("purchase return") << u"CKTH"_s << int(S::Suppliers);
        QTest::newRow("sale") << u"SXCH"_s << int(S::Customers);
        QTest::newRow("sales return") << u"SXTH"_s << int(S::Customers);
        QTest::newRow("receipt") << u"SXSK"_s << int(S::Customers);
        QTest::newRow("payment") << u"JHFK"_s << int(S::Suppliers);
        QTest::newRow("lending") << u"JHCH"_s << int(S::Any);
    }

    void partnerPickerSide()
    {
        QFETCH(QString, type);
        QFETCH(int, side);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto w = activeBill(f, type);
        QVERIFY(w);
        QVERIFY(w->edtCustomName);
        QVERIFY(w->edtCustomName->text().isEmpty());
        enter(w->edtCustomName); // an empty partner opens the picker
        QCOMPARE(f.partnerSides, QList<mx::masterdata::PartnerSide>{mx::masterdata::PartnerSide(side)});
    }

    // In an account set without warehouses the Enter path offers to add one; the warehouse
    // added in the register's dialog is chosen on the bill, which then saves. Saying no
    // adds nothing; the "+" beside the list adds one whenever the operator may.
    void warehouseAddedFromTheBill_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("added") << true;
        QTest::newRow("declined") << false;
    }

    void warehouseAddedFromTheBill()
    {
        QFETCH(bool, yes);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.set.db().exec(u"DELETE FROM ZlCKInfo"_s);
        auto w = activeBill(f, u"CKJH"_s);
        QVERIFY(w);
        QVERIFY(w->btnAddCK);
        QVERIFY(w->btnAddCK->isEnabled());
        QCOMPARE(w->btnAddCK->toolTip(), u"新增仓库"_s);
        w->btnSelectEmp->click();
        w->btnSelectCustom->click();
        int dialogs = 0;
        {
            std::unique_ptr<mx::test::ModalStandIn> runner;
            if (yes)
                runner = std::make_unique<mx::test::ModalStandIn>([&](QDialog *d) {
                    ++dialogs;
                    QCOMPARE(d->windowTitle(), u"新增记录"_s);
                    for (const auto &[name, text] : {std::pair{u"edtCode"_s, u"总仓"_s}, std::pair{u"edtCKMan"_s, u"老王"_s},
                                                     std::pair{u"edtLinkMan"_s, u"小李"_s}})
                        d->findChild<QLineEdit *>(name)->setText(text);
                    d->findChild<QPushButton *>(u"btnSave"_s)->click();
                    d->findChild<QPushButton *>(u"btnClose"_s)->click();
                });
            f.sink.answers = {yes};
            w->edtRemark->setFocus();
            enter(w->edtRemark); // the warehouse is the only required field still empty
            QCOMPARE(f.sink.boxes.first().text, u"当前账套还没有仓库，是否现在新增一个仓库？"_s);
        }
        QCOMPARE(dialogs, yes ? 1 : 0);
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM ZlCKInfo"_s), yes ? 1 : 0);
        if (!yes) {
            QVERIFY(w->cbbInStock->choice().isEmpty());
            return;
        }
        const int id = f.count(u"SELECT ID FROM ZlCKInfo WHERE CKName = '总仓'"_s);
        QCOMPARE(w->cbbInStock->choice(), QString::number(id) + u")总仓"_s);
        f.sink.clear();
        billgui::scan(w.get(), u"G01"_s);
        QTest::keyClick(w->edtScan, Qt::Key_F6);
        QCOMPARE(f.sink.texts(), QStringList{SavedAsDraft});
        QCOMPARE(f.count(u"SELECT CKid FROM CKJH"_s), id);
    }

    // Without the right to the warehouse register the "+" stays closed and nothing offers.
    void warehouseAddFollowsTheRegistersRight()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.set.db().exec(u"DELETE FROM ZlCKInfo"_s);
        f.set.db().exec(u"INSERT INTO ZlUserModule (UserCode, ModuleEnName, CanPop, IfForm) "
                        u"VALUES ('clerk', 'mmCkInfo', 0, 1)"_s);
        f.set.params().CurUserCode = u"clerk"_s;
        auto w = activeBill(f, u"CKJH"_s);
        QVERIFY(w);
        QVERIFY(!w->btnAddCK->isEnabled());
        w->cbbInStock->setFocus();
        f.sink.clear();
        w->btnSelectEmp->click();
        w->btnSelectCustom->click();
        w->edtRemark->setFocus();
        enter(w->edtRemark);
        QVERIFY(!f.sink.texts().contains(u"当前账套还没有仓库，是否现在新增一个仓库？"_s));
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
