// The edit dialogs, the class selection, the pick lists and the pickers as the user sees
// them: captions, enabled states, the boxes shown with their texts, and what is stored.
#include "client/masterdata/inputs.h"
#include "client/masterdata/modal.h"
#include "client/masterdata/pickerwindows.h"
#include "client/masterdata/tfrmclassselect.h"
#include "client/masterdata/tfrmeditregister.h"
#include "client/masterdata/tfrmgroup.h"
#include "client/shell/moduleregistry.h"
#include "client/widgets/datagrid.h"
#include "client/widgets/gridservices.h"
#include "core/data/money.h"
#include "tests/support/clientfixture.h"
#include "tests/support/masterdatarows.h"
#include "tests/support/modalstandin.h"
#include "tests/support/testaccountset.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace mx::masterdata;
using mx::test::addClass;

Q_DECLARE_METATYPE(mx::masterdata::PickerKind)

namespace {

// Looks a control up by object name and logs the missing name before returning null, so a misnamed
// control shows in the log before the test crashes on it.
template <typename T> T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qWarning() << "no control" << name;
    return c;
}

// Types the text key by key as a user would (Chinese characters arrive as key text).
void keys(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        // An ASCII character is sent with its key code taken from QKeySequence; any other
        // character is sent with key code 0 and only its text. Press and release go out
        // synchronously through sendEvent, so key handlers run before the next character.
        QKeyEvent press(QEvent::KeyPress, ch.unicode() < 128 ? QKeySequence(QString(ch))[0].key() : Qt::Key(0),
                        Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// The input is cleared and then typed into key by key. Unlike setText, which does not pass through
// a validator, every character here goes through the input's filtering.
void type(QWidget *w, const QString &name, const QString &text)
{
    auto *e = child<QLineEdit>(w, name);
    e->clear();
    keys(e, text);
}

using Fixture = mx::test::ClientFixture;

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void goodsAddStaysOpenForTheNext()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const int cls = addClass(f.set.db(), u"ZlSpClass"_s, 0, u"五金"_s);
        // Add mode: a new Goods edit dialog, expected to carry the object name frmEditSp.
        std::unique_ptr<mx::TfrmEditRegister> dlg(mx::createEditDialog(f.ctx, RegisterId::Goods, nullptr));
        QCOMPARE(dlg->objectName(), u"frmEditSp"_s);
        mx::test::ModalStandIn runner([&](QDialog *d) {
            QCOMPARE(d->windowTitle(), u"新增记录"_s);
            // In add mode the Add button is off and the state choice starts on the enabled state.
            QVERIFY(!child<QPushButton>(d, u"btnAdd"_s)->isEnabled());
            QCOMPARE(child<QComboBox>(d, u"cbbState"_s)->currentText(), u"启用"_s);
            // nothing typed: the first check speaks and focuses the code
            child<QPushButton>(d, u"btnSave"_s)->click();
            QCOMPARE(f.sink.lastText(), u"商品编码不能为空。"_s);
            QCOMPARE(f.sink.boxes.last().caption, u"系统警告"_s);
            QCOMPARE(d->focusWidget(), child<QWidget>(d, u"edtCode"_s));
            type(d, u"edtCode"_s, u"G001"_s);
            type(d, u"edtName"_s, u"六角螺丝"_s);
            child<QPushButton>(d, u"btnSave"_s)->click();
            QCOMPARE(f.sink.lastText(), u"该商品所属分类不能为空，请检查是否添加了商品分类信息。"_s);
            QCOMPARE(d->focusWidget(), child<QWidget>(d, u"edtClass"_s));
            // The class is set as "id)name", the form the class selector returns (see
            // classSelection). Typing into this input is ignored, so setText is used.
            child<QLineEdit>(d, u"edtClass"_s)->setText(QString::number(cls) + u")五金"_s);
            // numeric inputs take digits and the point only
            type(d, u"edtPrices"_s, u"1a2.5元"_s);
            QCOMPARE(child<QLineEdit>(d, u"edtPrices"_s)->text(), u"12.5"_s);
            type(d, u"edtSN"_s, u"6901234567890"_s);
            // Cleared so texts() holds only the boxes from this save.
            f.sink.clear();
            child<QPushButton>(d, u"btnSave"_s)->click();
            QCOMPARE(f.sink.texts(), QStringList{u"保存成功，可继续录入下笔记录。"_s});
            QCOMPARE(f.sink.boxes.last().caption, u"友情提示"_s);
            // ready for the next record: empty, add mode
            QCOMPARE(d->windowTitle(), u"新增记录"_s);
            QVERIFY(child<QLineEdit>(d, u"edtCode"_s)->text().isEmpty());
            QVERIFY(child<QLineEdit>(d, u"edtPrices"_s)->text().isEmpty());
            QVERIFY(child<QPushButton>(d, u"btnSave"_s)->isEnabled());
            QVERIFY(!child<QPushButton>(d, u"btnAdd"_s)->isEnabled());
            // the same code again is refused, code focused
            type(d, u"edtCode"_s, u"G001"_s);
            type(d, u"edtName"_s, u"另一个"_s);
            child<QLineEdit>(d, u"edtClass"_s)->setText(QString::number(cls) + u")五金"_s);
            child<QPushButton>(d, u"btnSave"_s)->click();
            QCOMPARE(f.sink.lastText(), u"注：商品编码具有唯一性，不能重复。系统已存在了相同的商品资料编码，重新录入。"_s);
            QCOMPARE(d->focusWidget(), child<QWidget>(d, u"edtCode"_s));
            // an overlong code is refused, never cut
            type(d, u"edtCode"_s, QString(51, u'X'));
            child<QPushButton>(d, u"btnSave"_s)->click();
            QCOMPARE(f.sink.lastText(), u"商品编码不能超过50个字符，请重新输入。"_s);
            child<QPushButton>(d, u"btnClose"_s)->click();
        });
        dlg->AddRecord();
        QCOMPARE(runner.calls(), 1);
        QSqlQuery q = f.set.db().exec(u"SELECT SpCode, SpName, SpPrice, SpOutPrice, SpSN, OperMan, SpState FROM ZlSpInfo"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"G001"_s);
        // The price 12.5 is stored with four decimals.
        QCOMPARE(mx::Money::fromVariant(q.value(2)).toSqlText(), u"12.5000"_s);
        // The out price was never typed and is stored as zero.
        QCOMPARE(mx::Money::fromVariant(q.value(3)), mx::Money()); // empty price stored as 0
        QCOMPARE(q.value(4).toString(), u"6901234567890"_s);
        QCOMPARE(q.value(5).toString(), u"管理员"_s);
        QCOMPARE(q.value(6).toString(), u"启用"_s);
        QVERIFY(!q.next());
    }

    // A price the register cannot hold exactly is refused with the input focused, never
    // stored rounded or beyond the money range; what cannot be typed never arrives.
    void goodsPricesHeldToTheRange_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        const QString range = u"超出允许的范围（绝对值不能超过100,000,000,000），请重新输入。"_s;
        // 1e12 is over the 100,000,000,000 limit, in both the in-price field and the stock
        // upper-limit field.
        QTest::newRow("1e12") << u"edtPrices"_s << u"1000000000000"_s << u"1000000000000"_s << u"入库价"_s + range;
        QTest::newRow("upper limit 1e12")
            << u"edtHi"_s << u"1000000000000"_s << u"1000000000000"_s << u"库存上限"_s + range;
        QTest::newRow("five decimals") << u"edtOutPrice"_s << u"12.34567"_s << u"12.34567"_s
                                       << u"出库价最多只能有4位小数，请重新输入。"_s;
        // 99999999999.99 is under the limit and has two decimals, so it is saved.
        QTest::newRow("largest") << u"edtPrices"_s << u"99999999999.99"_s << u"99999999999.99"_s << QString();
        // From "-1e5" the minus sign and "e" are swallowed, leaving "15", which saves.
        QTest::newRow("sign and exponent swallowed") << u"edtOutPrice"_s << u"-1e5"_s << u"15"_s << QString();
        // Full-width digits are swallowed entirely; the empty price then saves as zero.
        QTest::newRow("full-width swallowed") << u"edtPrices"_s << u"１２３"_s << QString() << QString();
    }
    void goodsPricesHeldToTheRange()
    {
        QFETCH(QString, input);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const int cls = addClass(f.set.db(), u"ZlSpClass"_s, 0, u"五金"_s);
        std::unique_ptr<mx::TfrmEditRegister> dlg(mx::createEditDialog(f.ctx, RegisterId::Goods, nullptr));
        mx::test::ModalStandIn runner([&](QDialog *d) {
            type(d, u"edtCode"_s, u"G001"_s);
            type(d, u"edtName"_s, u"六角螺丝"_s);
            child<QLineEdit>(d, u"edtClass"_s)->setText(QString::number(cls) + u")五金"_s);
            type(d, input, typed);
            QCOMPARE(child<QLineEdit>(d, input)->text(), shown);
            f.sink.clear();
            child<QPushButton>(d, u"btnSave"_s)->click();
            // Without an expected message the save succeeds. Otherwise exactly one warning
            // appears, with the offending input focused.
            if (message.isEmpty()) {
                QCOMPARE(f.sink.texts(), QStringList{u"保存成功，可继续录入下笔记录。"_s});
            } else {
                QCOMPARE(f.sink.texts(), QStringList{message});
                QCOMPARE(f.sink.boxes.last().caption, u"系统警告"_s);
                QCOMPARE(d->focusWidget(), child<QWidget>(d, input));
            }
            child<QPushButton>(d, u"btnClose"_s)->click();
        });
        dlg->AddRecord();
        QCOMPARE(runner.calls(), 1);
        // A row is stored only in the rows that expect no message.
        QCOMPARE(f.set.db().scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt(), message.isEmpty() ? 1 : 0);
    }

    void stoppedGoodsAskEveryTime()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const int cls = addClass(f.set.db(), u"ZlSpClass"_s, 0, u"五金"_s);
        std::unique_ptr<mx::TfrmEditRegister> dlg(mx::createEditDialog(f.ctx, RegisterId::Goods, nullptr));
        // The confirmation for a stopped item is answered No on the first save and Yes on the
        // second.
        f.sink.answers = {false, true};
        mx::test::ModalStandIn runner([&](QDialog *d) {
            type(d, u"edtCode"_s, u"G9"_s);
            type(d, u"edtName"_s, u"旧货"_s);
            child<QLineEdit>(d, u"edtClass"_s)->setText(QString::number(cls) + u")五金"_s);
            child<mx::ChoiceBox>(d, u"cbbState"_s)->setShownText(u"停用"_s);
            // The confirmation comes before storing: with No nothing is written and the inputs
            // keep their values.
            child<QPushButton>(d, u"btnSave"_s)->click(); // No: nothing stored
            QCOMPARE(f.sink.lastText(), u"是否真的要停用该商品资料？停用后将不能在业务单据中使用本商品资料，继续吗？"_s);
            QCOMPARE(f.set.db().scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt(), 0);
            QCOMPARE(child<QLineEdit>(d, u"edtCode"_s)->text(), u"G9"_s);
            child<QPushButton>(d, u"btnSave"_s)->click(); // Yes
            QCOMPARE(f.sink.lastText(), u"保存成功，可继续录入下笔记录。"_s);
            // Add mode stays open after saving, so the dialog is closed here.
            d->reject();
        });
        dlg->AddRecord();
        QCOMPARE(f.set.db().scalar(u"SELECT SpState FROM ZlSpInfo"_s).toString(), u"停用"_s);
    }

    void modifyAndView()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const int cls = addClass(f.set.db(), u"ZlCustomClass"_s, 0, u"客户"_s);
        RegisterService svc(f.set.db(), registerDef(RegisterId::Partners));
        // A partner with discount 0.9, stored through the register service rather than the dialog.
        QVERIFY(svc.insert({{u"CusCode"_s, u"C1"_s}, {u"CusName"_s, u"华东"_s}, {u"CusState"_s, u"启用"_s},
                            {u"ClassID"_s, QString(QString::number(cls) + u")客户"_s)}, {u"CusPrice"_s, u"0.9"_s}},
                           u"op"_s)
                    .ok);
        {
            std::unique_ptr<mx::TfrmEditRegister> dlg(mx::createEditDialog(f.ctx, RegisterId::Partners, nullptr));
            mx::test::ModalStandIn runner([&](QDialog *d) {
                // Edit mode locks the code and the Add button and puts focus on the name.
                QCOMPARE(d->windowTitle(), u"修改记录"_s);
                QVERIFY(!child<QLineEdit>(d, u"edtCode"_s)->isEnabled());
                QVERIFY(!child<QPushButton>(d, u"btnAdd"_s)->isEnabled());
                QCOMPARE(child<QLineEdit>(d, u"edtCode"_s)->text(), u"C1"_s);
                QCOMPARE(child<QLineEdit>(d, u"edtJK"_s)->text(), u"0.9"_s);
                QCOMPARE(child<QLineEdit>(d, u"edtClass"_s)->text(), QString::number(cls) + u")客户"_s);
                QCOMPARE(d->focusWidget(), child<QWidget>(d, u"edtName"_s));
                type(d, u"edtName"_s, u"华东贸易"_s);
                // The discount is cleared; the check after the dialog shows an empty discount is
                // stored as 1.
                type(d, u"edtJK"_s, QString());
                child<QPushButton>(d, u"btnSave"_s)->click();
                QCOMPARE(f.sink.lastText(), u"保存成功，即将关闭该窗口。"_s);
                // In edit mode a successful save closes the dialog as accepted.
                QCOMPARE(d->result(), int(QDialog::Accepted));
            });
            dlg->EditRecord(u"C1"_s);
            // The edited record's key is reported after the dialog closes.
            QCOMPARE(dlg->storedKeys(), QVariantList{u"C1"_s});
        }
        QSqlQuery q = f.set.db().exec(u"SELECT CusName, CusPrice FROM ZlCustom WHERE CusCode = 'C1'"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"华东贸易"_s);
        QCOMPARE(mx::Money::fromVariant(q.value(1)), mx::Money::fromInt(1)); // empty discount is 1

        std::unique_ptr<mx::TfrmEditRegister> view(mx::createEditDialog(f.ctx, RegisterId::Partners, nullptr));
        mx::test::ModalStandIn runner([&](QDialog *d) {
            QCOMPARE(d->windowTitle(), u"查看记录"_s);
            // In view mode every line edit, button and combo box is disabled except btnClose.
            // Controls inside a combo box are skipped, since they belong to the combo itself.
            for (QWidget *w : d->findChildren<QWidget *>()) {
                if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)) {
                    if (qobject_cast<QComboBox *>(w->parentWidget()))
                        continue;
                    QCOMPARE(w->isEnabled(), w->objectName() == u"btnClose"_s);
                }
            }
            QCOMPARE(child<QLineEdit>(d, u"edtName"_s)->text(), u"华东贸易"_s);
            // The save handler is called directly, because the button is disabled; it refuses with
            // an error box.
            static_cast<mx::TfrmEditRegister *>(d)->btnSaveClick();
            QCOMPARE(f.sink.lastText(), u"保存失败，不是新增或修改状态。"_s);
            QCOMPARE(f.sink.boxes.last().caption, u"错误提示"_s);
        });
        view->ViewRecord(u"C1"_s);
    }

    void warehouseNameChangesAndKeeperFromPicker()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const int dept = addClass(f.set.db(), u"ZlEmployeeClass"_s, 0, u"仓储部"_s);
        RegisterService emp(f.set.db(), registerDef(RegisterId::Employees));
        // Two employees in the same department; E2 has left (离职).
        for (const auto &[code, name, state] : {std::tuple{u"E1"_s, u"赵六"_s, u"在职"_s},
                                                std::tuple{u"E2"_s, u"钱七"_s, u"离职"_s}})
            QVERIFY(emp.insert({{u"EmpCode"_s, code}, {u"EmpName"_s, name}, {u"EmpSex"_s, u"男性"_s},
                                {u"ClassID"_s, QString(QString::number(dept) + u")仓储部"_s)}, {u"EmpState"_s, state},
                                {u"EmpInDate"_s, QDate(2020, 1, 1)}},
                               u"op"_s)
                        .ok);
        RegisterService ck(f.set.db(), registerDef(RegisterId::Warehouses));
        QVariant key;
        // insert returns the new row's key through the last argument, which EditRecord uses below.
        QVERIFY(ck.insert({{u"CKName"_s, u"原料仓"_s}, {u"CKMan"_s, u"a"_s}, {u"CKLinkMan"_s, u"b"_s}}, u"op"_s, &key).ok);
        std::unique_ptr<mx::TfrmEditRegister> dlg(mx::createEditDialog(f.ctx, RegisterId::Warehouses, nullptr));
        QStringList offered;
        mx::test::ModalStandIn runner([&](QDialog *d) {
            if (d->objectName() == u"frmSelectEmp"_s) {
                auto *picker = static_cast<mx::TfrmSelectRecord *>(d);
                for (int i = 0; i < picker->DBGrid->rowCount(); ++i)
                    offered << picker->DBGrid->text(i, 1);
                picker->btnSelectClick();
                return;
            }
            // In edit mode the warehouse name stays editable, unlike the partner code.
            QVERIFY(child<QLineEdit>(d, u"edtCode"_s)->isEnabled()); // the name may change
            type(d, u"edtCode"_s, u"主仓"_s);
            child<QPushButton>(d, u"btnCKMan"_s)->click();
            QCOMPARE(child<QLineEdit>(d, u"edtCKMan"_s)->text(), u"赵六"_s);
            child<QPushButton>(d, u"btnSave"_s)->click();
            QCOMPARE(f.sink.lastText(), u"保存成功，即将关闭该窗口。"_s);
        });
        dlg->EditRecord(key);
        // Only the employee still employed is offered, so the picker's selection falls on 赵六.
        QCOMPARE(offered, QStringList{u"赵六"_s}); // employees who left are not offered
        QSqlQuery q = f.set.db().exec(u"SELECT CKName, CKMan FROM ZlCKInfo"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"主仓"_s);
        QCOMPARE(q.value(1).toString(), u"赵六"_s);
    }

    void classSelection()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const int top = addClass(f.set.db(), u"ZlEmployeeClass"_s, 0, u"总部"_s);
        const int sub = addClass(f.set.db(), u"ZlEmployeeClass"_s, top, u"销售部"_s);
        mx::TfrmClassSelect dlg(f.ctx);
        QCOMPARE(dlg.windowTitle(), u"类别选择"_s);
        dlg.load(u"ZlEmployeeClass"_s);
        QTreeWidget *tree = dlg.TreeView1;
        // The tree has a single top-level item, the "所有类别" root. The classes sit below it, with
        // 销售部 under 总部.
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->currentItem()->text(0), u"所有类别"_s);
        // Choosing the root is refused, and GetClass stays empty.
        dlg.btnYesClick();
        QCOMPARE(f.sink.lastText(), u"顶级分类不能选择。"_s);
        QVERIFY(dlg.GetClass().isEmpty());
        // a new class below the selection, then taken with Enter
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        // The name the input prompt will answer for the new subclass.
        f.sink.inputs = {u"华南区"_s};
        dlg.btnSubAdd->click();
        QCOMPARE(f.sink.lastText(), u"保存成功。"_s);
        // The new class goes under the selected 总部, after its existing child 销售部, so it is child
        // 1.
        QTreeWidgetItem *added = tree->topLevelItem(0)->child(0)->child(1);
        QVERIFY(added);
        QCOMPARE(added->text(0), u"华南区"_s);
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
        QTest::keyClick(tree, Qt::Key_Return);
        // Enter accepts the selected class, returned as "id)name".
        QCOMPARE(dlg.GetClass(), QString::number(sub) + u")销售部"_s);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        // closing gives an empty choice, which empties the caller's input
        std::unique_ptr<mx::TfrmEditRegister> edit(mx::createEditDialog(f.ctx, RegisterId::Employees, nullptr));
        auto *cls = child<QLineEdit>(edit.get(), u"edtClass"_s);
        cls->setText(u"9)旧"_s);
        {
            mx::test::ModalStandIn runner([](QDialog *d) { static_cast<mx::TfrmClassSelect *>(d)->btnNo->click(); });
            child<QPushButton>(edit.get(), u"btnAddCls"_s)->click();
        }
        // Cancelling the selector empties the class input it serves.
        QVERIFY(cls->text().isEmpty());
        // typing into the class input does nothing
        QTest::keyClicks(cls, u"abc"_s);
        QVERIFY(cls->text().isEmpty());
    }

    void pickListsFromTheGoodsDialog()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        std::unique_ptr<mx::TfrmEditRegister> dlg(mx::createEditDialog(f.ctx, RegisterId::Goods, nullptr));
        auto *colour = child<mx::ChoiceBox>(dlg.get(), u"cbbColor"_s);
        colour->setShownText(u"白"_s);
        {
            // closing the list without a double click keeps the colour
            mx::test::ModalStandIn runner([&](QDialog *d) {
                QCOMPARE(d->windowTitle(), u"商品颜色管理"_s);
                // Closing the list with btnClose leaves the colour unchanged.
                static_cast<mx::TfrmGroup *>(d)->btnClose->click();
            });
            colour->showPopup();
        }
        QCOMPARE(colour->currentText(), u"白"_s);
        {
            mx::test::ModalStandIn runner([&](QDialog *d) {
                auto *g = static_cast<mx::TfrmGroup *>(d);
                // The queued answers for Add, Add again and Modify. The blank second answer adds
                // no row, so one row remains.
                f.sink.inputs = {u" 红 "_s, u"   "_s, u"大红"_s};
                g->btnAdd->click();
                QCOMPARE(f.sink.boxes.last().caption, u"新增记录"_s);
                QCOMPARE(f.sink.boxes.last().text, u"新增商品颜色"_s);
                g->btnAdd->click(); // blanks add nothing
                QCOMPARE(g->DBGrid->rowCount(), 1);
                g->DBGrid->setCurrentCell(0, 0);
                g->btnMod->click();
                QCOMPARE(f.sink.boxes.last().text, u"输入新的商品颜色"_s);
                QCOMPARE(g->DBGrid->item(0, 0)->text(), u"大红"_s);
                // Choosing the row sets the combo to the renamed colour once the list closes.
                g->chooseRow(0);
            });
            colour->showPopup();
        }
        QCOMPARE(colour->currentText(), u"大红"_s);
        // typing into the combo box does nothing
        QTest::keyClicks(colour, u"x"_s);
        QCOMPARE(colour->currentText(), u"大红"_s);

        mx::TfrmGroup brands(f.ctx);
        // The group kind is picked by number: 2 loads brands, 1 loads colours.
        QVERIFY(brands.load(2));
        QCOMPARE(brands.windowTitle(), u"商品品牌管理"_s);
        mx::TfrmGroup colours(f.ctx);
        colours.load(1);
        colours.DBGrid->setCurrentCell(0, 0);
        // The delete confirmation is answered Yes, which removes the one colour added above.
        f.sink.answers = {true};
        colours.btnDel->click();
        QCOMPARE(f.sink.boxes.last().text, u"确定要删除吗？"_s);
        QCOMPARE(colours.DBGrid->rowCount(), 0);
        // the menu opens it by name with its kind
        QVERIFY(mx::findDialog(u"TfrmGroup"_s));
    }

    void goodsPicker()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::Database &db = f.set.db();
        const int top = addClass(db, u"ZlSpClass"_s, 0, u"五金"_s);
        const int other = addClass(db, u"ZlSpClass"_s, 0, u"工具"_s);
        RegisterService goods(db, registerDef(RegisterId::Goods));
        auto add = [&](const QString &code, int cls, const QString &state) {
            QVERIFY(goods.insert({{u"SpCode"_s, code}, {u"SpName"_s, QString(u"货"_s + code)}, {u"SpState"_s, state},
                                  {u"ClassID"_s, QString(QString::number(cls) + u")x"_s)}, {u"SpKg"_s, u"M6"_s}},
                                 u"op"_s)
                        .ok);
        };
        add(u"G1"_s, top, u"启用"_s);
        add(u"G2"_s, other, u"启用"_s);
        add(u"G3"_s, top, u"停用"_s);
        // G1 has 7 in stock in warehouse 2; G2 has no stock row.
        db.exec(u"INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (2, 'G1', 7)"_s);
        db.exec(u"INSERT INTO ZlCKInfo (ID, CKName) VALUES (2, '门店仓')"_s);

        mx::TfrmSelectRecord picker(f.ctx, PickerKind::Goods);
        QCOMPARE(picker.windowTitle(), u"商品选择"_s);
        // The bill kind "sx" shows the out price and hides the in price, and FCKID selects the
        // warehouse whose stock is shown.
        picker.BillType = u"sx"_s;
        picker.FCKID = 2;
        picker.prepare();
        auto visible = [&](const QString &field) { return picker.DBGrid->isColumnVisible(picker.DBGrid->columnOfField(field)); };
        QVERIFY(visible(u"SpOutPrice"_s));
        QVERIFY(!visible(u"SpPrice"_s));
        QCOMPARE(picker.DBGrid->rowCount(), 2); // stopped goods are not offered
        QCOMPARE(picker.lblCKID->text(), u"仓库：门店仓"_s); // the name, not the number
        QCOMPARE(picker.lblStock->text(), u"当前库存量：7"_s);
        picker.DBGrid->setCurrentIndex(picker.DBGrid->model()->index(1, 0));
        // The second row, G2, has no stock row and shows 0.
        QCOMPARE(picker.lblStock->text(), u"当前库存量：0"_s);
        // a class lists that class and its descendants
        picker.tvClass->setCurrentItem(picker.tvClass->topLevelItem(0)->child(1));
        QCOMPARE(picker.DBGrid->rowCount(), 1);
        QCOMPARE(picker.DBGrid->text(0, 0), u"G2"_s);
        // search: field and key are required; the search ignores the class
        picker.btnSearchClick();
        QCOMPARE(f.sink.lastText(), u"请选择一个查询字段。"_s);
        picker.cbbField->setCurrentIndex(1); // 商品名称
        picker.btnSearchClick();
        QCOMPARE(f.sink.lastText(), u"请输入查询关键字。"_s);
        // With "货G" the search matches G1 and G2 even though 工具 is still selected; G3 is stopped
        // and stays out.
        keys(picker.edtKey, u"货G"_s);
        QTest::keyClick(picker.edtKey, Qt::Key_Return);
        QCOMPARE(picker.DBGrid->rowCount(), 2);
        // After a search the key text is left selected.
        QCOMPARE(picker.edtKey->selectedText(), u"货G"_s);
        picker.DBGrid->setCurrentIndex(picker.DBGrid->model()->index(0, 0));
        picker.btnSelectClick();
        QCOMPARE(picker.GetSpCode(), u"G1"_s);
        // The chosen row carries more than the code, here the spec field SpKg.
        QCOMPARE(picker.chosenRow().value(u"SpKg"_s).toString(), u"M6"_s);

        // no bill kind: neither price; no warehouse: no stock labels; return gives nothing
        mx::TfrmSelectRecord plain(f.ctx, PickerKind::Goods);
        plain.prepare();
        // Without a bill kind both price columns are hidden, and without a warehouse the stock
        // label is hidden.
        QVERIFY(!plain.DBGrid->isColumnVisible(plain.DBGrid->columnOfField(u"SpOutPrice"_s)));
        QVERIFY(!plain.DBGrid->isColumnVisible(plain.DBGrid->columnOfField(u"SpPrice"_s)));
        QVERIFY(plain.lblStock->isHidden());
        plain.btnClose->click();
        QVERIFY(plain.GetSpCode().isEmpty());

        // the add button follows the operator's right to the goods register
        QVERIFY(plain.btnAdd->isEnabled());
        // The operator becomes "clerk", with a ZlUserModule row for the goods module mmSpInfo
        // whose CanPop is 0. A picker prepared afterwards has Add disabled.
        f.set.params().CurUserCode = u"clerk"_s;
        db.exec(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
                u"VALUES ('clerk', 1, 0, 'mmSpInfo', 'x', 1, 0)"_s);
        mx::TfrmSelectRecord denied(f.ctx, PickerKind::Goods);
        denied.prepare();
        QVERIFY(!denied.btnAdd->isEnabled());
    }

    // A picker keeps the column order, widths and hidden columns the user left it with:
    // closing saves them to GridDB/<picker>.db, the next picker restores them.
    void pickerLayoutRoundTrips_data()
    {
        QTest::addColumn<PickerKind>("kind");
        QTest::addColumn<QString>("moved"); // dragged to the front and widened
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("file");
        QTest::newRow("goods") << PickerKind::Goods << u"SpName"_s << u"SpKg"_s << u"frmSelectSp"_s;
        QTest::newRow("partners") << PickerKind::Partners << u"CusPhone"_s << u"CusMan"_s << u"frmSelectCustom"_s;
        QTest::newRow("employees") << PickerKind::Employees << u"EmpName"_s << u"EmpSex"_s << u"frmSelectEmp"_s;
    }

    void pickerLayoutRoundTrips()
    {
        QFETCH(PickerKind, kind);
        QFETCH(QString, moved);
        QFETCH(QString, hidden);
        QFETCH(QString, file);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // The GridDB folder is created, since the layout file is saved into it.
        QVERIFY(QDir().mkpath(f.set.appPath() + u"GridDB"_s));
        const QString layoutFile = mx::gridLayoutFile(f.set.appPath(), file);
        {
            mx::TfrmSelectRecord picker(f.ctx, kind);
            picker.prepare();
            mx::DataGrid *g = picker.DBGrid;
            QVERIFY(g->isOpen());
            QHeaderView *h = g->horizontalHeader();
            const int c = g->columnOfField(moved);
            // The moved column must not already be first and the hidden one must start visible, so
            // both changes are real.
            QVERIFY(c > 0 && g->isColumnVisible(g->columnOfField(hidden)));
            h->moveSection(h->visualIndex(c), 0);
            h->resizeSection(c, 237);
            g->setColumnVisible(g->columnOfField(hidden), false);
            // The layout is written only when the picker closes.
            QVERIFY(!QFile::exists(layoutFile));
            picker.btnClose->click();
            // Closing with btnClose chooses nothing.
            QVERIFY(picker.result().isEmpty());
        }
        QVERIFY(QFile::exists(layoutFile));

        mx::TfrmSelectRecord again(f.ctx, kind);
        again.prepare();
        mx::DataGrid *g = again.DBGrid;
        // The moved column comes back first, still 237 wide, and the hidden column stays hidden.
        QCOMPARE(g->shownColumns().first(), g->columnOfField(moved));
        QCOMPARE(g->columnWidth(g->columnOfField(moved)), 237);
        QVERIFY(!g->isColumnVisible(g->columnOfField(hidden)));
        // a re-listing (a class chosen) keeps the layout
        again.listClass();
        QCOMPARE(g->columnWidth(g->columnOfField(moved)), 237);
    }

    // A picker opens with the focus in its list; typing narrows the list to the codes and
    // names that contain the text, Enter takes the row, Esc gives nothing.
    void pickerByKeyboard()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        for (const auto &[code, name] : {std::pair{u"K01"_s, u"东方公司"_s}, std::pair{u"K02"_s, u"西山商行"_s},
                                         std::pair{u"K03"_s, u"东海贸易"_s}})
            f.set.db().exec(u"INSERT INTO ZlCustom (CusCode, CusName, CusState) VALUES (:c, :n, '启用')"_s,
                            {{u":c"_s, code}, {u":n"_s, name}});
        mx::TfrmSelectRecord picker(f.ctx, PickerKind::Partners);
        picker.prepare();
        picker.show();
        picker.activateWindow();
        QApplication::setActiveWindow(&picker);
        QVERIFY(QTest::qWaitForWindowActive(&picker));
        // On open the grid has focus with its first row current.
        QCOMPARE(QApplication::focusWidget(), picker.DBGrid);
        QCOMPARE(picker.DBGrid->currentRow(), 0);
        QCOMPARE(picker.DBGrid->rowCount(), 3);
        // The first typed key moves focus to the search box and filters by code or name: "东"
        // matches K01 and K03.
        keys(picker.DBGrid, u"东"_s); // the first key moves to the search box
        QCOMPARE(QApplication::focusWidget(), picker.edtKey);
        QCOMPARE(picker.edtKey->text(), u"东"_s);
        QCOMPARE(picker.DBGrid->rowCount(), 2);
        keys(picker.edtKey, u"海"_s);
        QCOMPARE(picker.DBGrid->rowCount(), 1);
        // Enter takes the single remaining row as "code)name" and hides the picker, showing no
        // box.
        QTest::keyClick(picker.edtKey, Qt::Key_Return);
        QCOMPARE(picker.result(), u"K03)东海贸易"_s);
        QVERIFY(!picker.isVisible());
        QVERIFY(f.sink.boxes.isEmpty());

        // by code, and Esc gives nothing
        mx::TfrmSelectRecord again(f.ctx, PickerKind::Partners);
        again.prepare();
        again.show();
        // A lower-case "k" followed by "02" still narrows the list to K02.
        keys(again.DBGrid, u"k02"_s.left(1));
        keys(again.edtKey, u"02"_s);
        QCOMPARE(again.DBGrid->rowCount(), 1);
        QCOMPARE(again.DBGrid->value(0, u"CusCode"_s).toString(), u"K02"_s);
        // Esc hides the picker with an empty result.
        QTest::keyClick(again.edtKey, Qt::Key_Escape);
        QVERIFY(!again.isVisible());
        QVERIFY(again.result().isEmpty());
    }

    // The partner picker opens on the top-level class named for the side the field wants
    // (a class below the top named so does not count); without one it lists all partners;
    // the root lists all of them again.
    void partnerPickerOpensOnTheSide_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("sideClasses");
        QTest::addColumn<QString>("openClass");
        QTest::addColumn<QStringList>("listed");
        const QStringList all{u"K01"_s, u"K02"_s, u"K03"_s, u"K04"_s};
        using S = mx::masterdata::PartnerSide;
        // Customers open on 主要客户 and list K01 plus K04 from its subclass 大客户. Suppliers list only
        // K02, since K03's class 供应商（旧） is nested. Any side, or a tree without side-named top
        // classes, opens on the root and lists all four.
        QTest::newRow("customers") << int(S::Customers) << true << u"主要客户"_s << QStringList{u"K01"_s, u"K04"_s};
        QTest::newRow("suppliers") << int(S::Suppliers) << true << u"供应商"_s << QStringList{u"K02"_s};
        QTest::newRow("any") << int(S::Any) << true << u"所有类别"_s << all;
        QTest::newRow("no side classes") << int(S::Customers) << false << u"所有类别"_s << all;
    }

    void partnerPickerOpensOnTheSide()
    {
        QFETCH(int, side);
        QFETCH(bool, sideClasses);
        QFETCH(QString, openClass);
        QFETCH(QStringList, listed);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::Database &db = f.set.db();
        const int other = addClass(db, u"ZlCustomClass"_s, 0, u"其他单位"_s);
        // named like a side but below the top: never the side's class
        const int nested = addClass(db, u"ZlCustomClass"_s, other, sideClasses ? u"供应商（旧）"_s : u"零散"_s);
        const int customers = addClass(db, u"ZlCustomClass"_s, 0, sideClasses ? u"主要客户"_s : u"华东"_s);
        const int vip = addClass(db, u"ZlCustomClass"_s, customers, u"大客户"_s);
        const int suppliers = addClass(db, u"ZlCustomClass"_s, 0, sideClasses ? u"供应商"_s : u"华南"_s);
        for (const auto &[code, cls] : {std::pair{u"K01"_s, customers}, std::pair{u"K02"_s, suppliers},
                                        std::pair{u"K03"_s, nested}, std::pair{u"K04"_s, vip}})
            db.exec(u"INSERT INTO ZlCustom (CusCode, CusName, CusState, ClassID) VALUES (:c, :c, '启用', :k)"_s,
                    {{u":c"_s, code}, {u":k"_s, cls}});
        // The codes are sorted so the comparison does not depend on grid order.
        auto codes = [](mx::TfrmSelectRecord &p) {
            QStringList out;
            for (int r = 0; r < p.DBGrid->rowCount(); ++r)
                out << p.DBGrid->value(r, u"CusCode"_s).toString();
            out.sort();
            return out;
        };
        mx::TfrmSelectRecord picker(f.ctx, PickerKind::Partners);
        picker.side = mx::masterdata::PartnerSide(side);
        picker.prepare();
        picker.show();
        QVERIFY(picker.tvClass->currentItem());
        QCOMPARE(picker.tvClass->currentItem()->text(0), openClass);
        QCOMPARE(codes(picker), listed);
        QVERIFY(f.sink.boxes.isEmpty());
        // Selecting the root from the side class lists all four partners again.
        picker.tvClass->setCurrentItem(picker.tvClass->topLevelItem(0)); // the other kinds stay reachable
        QCOMPARE(codes(picker).size(), 4);
    }

    void feePicker()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmSelectFee picker(f.ctx);
        QCOMPARE(picker.windowTitle(), u"费用项目选择"_s);
        picker.prepare();
        // With no fee items, the select button explains that some must be added first.
        picker.btnSelectClick();
        QCOMPARE(f.sink.lastText(), u"当前没有费用项目，请在基础资料中新增。"_s);
        f.set.db().exec(u"INSERT INTO ZlFeeClass (FeeName) VALUES (' 运费 ')"_s);
        // Prepared again, the list reads the row just inserted.
        picker.prepare();
        picker.btnSelectClick();
        // The stored name " 运费 " is taken trimmed.
        QCOMPARE(picker.FstrFeeName, u"运费"_s);
    }

    // Preparing a picker reads its class tree and lists the records in use once.
    void pickersLoadOnce_data()
    {
        QTest::addColumn<PickerKind>("kind");
        QTest::newRow("goods") << PickerKind::Goods;
        QTest::newRow("partners") << PickerKind::Partners;
        QTest::newRow("employees") << PickerKind::Employees;
    }
    void pickersLoadOnce()
    {
        QFETCH(PickerKind, kind);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // One class in the picker's own class table, so the tree has a class below its root.
        addClass(f.set.db(), pickerDef(kind).classTable, 0, u"甲类"_s);
        mx::TfrmSelectRecord picker(f.ctx, kind);
        QSignalSpy loads(picker.DBGrid, &mx::DataGrid::dataLoaded);
        picker.prepare();
        // One prepare gives exactly one dataLoaded, with the root selected; each further prepare
        // loads once more.
        QCOMPARE(loads.count(), 1);
        QVERIFY(picker.DBGrid->isOpen());
        QCOMPARE(picker.tvClass->currentItem(), picker.tvClass->topLevelItem(0));
        picker.prepare(); // shown again: once more
        QCOMPARE(loads.count(), 2);

        mx::TfrmSelectFee fees(f.ctx);
        QSignalSpy feeLoads(fees.DBGrid, &mx::DataGrid::dataLoaded);
        fees.prepare();
        QCOMPARE(feeLoads.count(), 1);
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // Enter in the fee item grid takes the current row, as a double click does.
    void feePickerTakesWithEnter()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.set.db().exec(u"INSERT INTO ZlFeeClass (FeeName) VALUES ('运费'), ('电费')"_s);
        mx::TfrmSelectFee picker(f.ctx);
        picker.prepare();
        QCOMPARE(picker.DBGrid->rowCount(), 2);
        // Row 1 is 电费, the second name inserted.
        picker.DBGrid->setCurrentRow(1);
        picker.DBGrid->setFocus();
        QTest::keyClick(picker.DBGrid, Qt::Key_Return);
        QCOMPARE(picker.FstrFeeName, u"电费"_s);
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // The stand-in of the modal dialogs fails a test that never opened a dialog.
    void standInThatNeverRanFails()
    {
        QEXPECT_FAIL("", "no dialog was opened while the stand-in was installed", Continue);
        mx::test::ModalStandIn unused([](QDialog *) {});
    }

    void clearAndLockInputs()
    {
        QDialog d;
        auto *e = new QLineEdit(u"x"_s, &d);
        auto *c = new QComboBox(&d);
        c->addItems({u"a"_s, u"b"_s});
        c->setCurrentIndex(1);
        auto *date = new QDateTimeEdit(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), &d);
        auto *close = new QPushButton(&d);
        close->setObjectName(u"BTNCLOSE"_s);
        auto *save = new QPushButton(&d);
        save->setObjectName(u"btnSave"_s);
        // ClearInputs empties line edits and resets dates to today, but keeps a combo box's
        // selection.
        mx::ClearInputs(&d);
        QVERIFY(e->text().isEmpty());
        QCOMPARE(c->currentText(), u"b"_s);
        QCOMPARE(date->date(), QDate::currentDate());
        // LockInputs disables every input and button except the close button; the close button's
        // upper-case object name "BTNCLOSE" still counts as the close button.
        mx::LockInputs(&d);
        QVERIFY(!e->isEnabled());
        QVERIFY(!c->isEnabled());
        QVERIFY(!save->isEnabled());
        QVERIFY(close->isEnabled());
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
