// The bill entry window's state on both editions: keys and menu items act only through
// their button's gate, a stored new bill is saved again as itself, deleting a line changes
// the window until the next save, a new bill keeps the person in charge, and an audited
// bill cannot be typed into.
#include "billguifixture.h"
#include "client/bills/billgrid.h"
#include "client/bills/tfrmbasebillinput.h"
#include "core/bills/billservice.h"

#include <QAction>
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

std::unique_ptr<TfrmBaseBillInput> window(Fixture &f)
{
    return std::unique_ptr<TfrmBaseBillInput>(mx::createBillInput(f.ctx, *mx::bills::findBillType(u"CKJH"_s)));
}

std::unique_ptr<TfrmBaseBillInput> newBill(Fixture &f)
{
    auto w = window(f);
    w->prepareAdd();
    w->show();
    return w;
}

std::unique_ptr<TfrmBaseBillInput> editBill(Fixture &f, const QString &code)
{
    auto w = window(f);
    if (!w->prepareEdit(code))
        return {};
    w->show();
    return w;
}

// A purchase receipt ready to save: warehouse A, the person, the supplier, goods by scan.
void fill(Fixture &f, TfrmBaseBillInput *w, const QStringList &goods = {u"G01"_s})
{
    billgui::choose(w->cbbInStock, f.whAText);
    w->btnSelectEmp->click();
    w->btnSelectCustom->click();
    for (const QString &g : goods)
        billgui::scan(w, g);
}

// Enter in the last editable column of the grid's last line, as the user presses it.
void enterOnLastLine(TfrmBaseBillInput *w)
{
    w->strGrid->goTo(w->strGrid->lines(), 8);
    QLineEdit *editor = billgui::cellEditor(w->strGrid);
    QTest::keyClick(editor ? static_cast<QWidget *>(editor) : w->strGrid, Qt::Key_Return);
}

void refuseRight(Fixture &f, const QString &control)
{
    f.set.db().exec(u"UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'admin' AND ModuleEnName = :b AND UpKey = "
                    u"(SELECT MainKey FROM ZlUserModule WHERE UserCode = 'admin' AND ModuleEnName = 'mmCKJH')"_s,
                    {{u":b"_s, control}});
}

mx::Money billMoney(Fixture &f, const QString &code)
{
    return mx::Money::fromVariant(
        f.set.db().scalar(u"SELECT BillMoney FROM CKJH WHERE BillCode = :c"_s, {{u":c"_s, code}}));
}

mx::Money linesMoney(Fixture &f, const QString &code)
{
    return mx::Money::fromVariant(
        f.set.db().scalar(u"SELECT SUM(SpMoney) FROM CKJH_2 WHERE BillCode = :c"_s, {{u":c"_s, code}}));
}

QStringList storedGoods(Fixture &f, const QString &code)
{
    QStringList out;
    QSqlQuery q = f.set.db().exec(u"SELECT SpCode FROM CKJH_2 WHERE BillCode = :c ORDER BY SH"_s, {{u":c"_s, code}});
    while (mx::Database::next(q))
        out << q.value(0).toString();
    return out;
}

// Another client's copy of a stored purchase receipt, changed to a quantity of 7 and saved
// through its own connection and service, as a second workstation does.
void saveAsAnotherClient(Fixture &f, const QString &code)
{
    const auto other = f.set.openAnother(u"other"_s);
    QVERIFY(other);
    mx::bills::BillService svc(*other, f.set.params());
    const auto &type = *mx::bills::findBillType(u"CKJH"_s);
    mx::bills::BillDraft d;
    QVERIFY(svc.load(type, code, &d).ok);
    d.lines[0].SpQty = u"7"_s;
    d.lines[0].SpMoney = u"14"_s;
    const mx::Outcome o = svc.saveEdit(type, d);
    QVERIFY2(o.ok, qPrintable(o.text));
}

void deleteAsAnotherClient(Fixture &f, const QString &code)
{
    const auto other = f.set.openAnother(u"other"_s);
    QVERIFY(other);
    mx::bills::BillService svc(*other, f.set.params());
    QVERIFY(svc.remove(*mx::bills::findBillType(u"CKJH"_s), code).ok);
}

} // namespace

class TestBillEntryState : public QObject {
    Q_OBJECT

private slots:
    // Two clerks open one draft; the other saves or deletes it first. This window's save,
    // audit or print of its older copy is refused with what happened, and nothing of the
    // older copy is stored or posted.
    void windowRefusesABillAnotherClientChanged_data()
    {
        QTest::addColumn<QString>("step");  // this window: save, audit (after its own save), print
        QTest::addColumn<QString>("other"); // the other client: save, delete
        QTest::addColumn<QStringList>("texts");
        const QString changed = u"单据已被其他用户修改，请重新打开后再修改。"_s;
        const QString deleted = u"单据已被其他用户删除。"_s;
        QTest::newRow("save over another's save") << u"save"_s << u"save"_s << QStringList{changed, u"保存失败"_s};
        QTest::newRow("save of a deleted bill") << u"save"_s << u"delete"_s << QStringList{deleted, u"保存失败"_s};
        QTest::newRow("audit after another's save")
            << u"audit"_s << u"save"_s << QStringList{changed};
        QTest::newRow("audit of a deleted bill")
            << u"audit"_s << u"delete"_s << QStringList{deleted};
        QTest::newRow("print after another's save") << u"print"_s << u"save"_s << QStringList{changed};
        QTest::newRow("print of a deleted bill") << u"print"_s << u"delete"_s << QStringList{deleted};
    }
    void windowRefusesABillAnotherClientChanged()
    {
        QFETCH(QString, step);
        QFETCH(QString, other);
        QFETCH(QStringList, texts);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const QString code = f.storeBill(u"CKJH"_s, QDate::currentDate(), false);
        auto w = editBill(f, code);
        QVERIFY(w);
        QCOMPARE(w->strGrid->cell(1, 5), u"3"_s);
        if (step == u"audit"_s) {
            w->btnSave->click(); // the audit posts what this window saved
            QCOMPARE(f.sink.texts(), QStringList{SavedAsDraft});
        }
        if (other == u"save"_s)
            saveAsAnotherClient(f, code);
        else
            deleteAsAnotherClient(f, code);
        if (QTest::currentTestFailed())
            return;
        f.sink.clear();
        if (step == u"save"_s) {
            w->edtRemark->setText(u"本机的修改"_s);
            w->strGrid->setCell(1, 5, u"4"_s);
            w->recomputeAmounts();
        }
        QPushButton *button = step == u"save"_s ? w->btnSave : step == u"audit"_s ? w->btnSh : w->btnPrint;
        QVERIFY(button->isEnabled());
        button->click();
        QCOMPARE(f.sink.texts(), texts);
        QVERIFY(!f.set.db().inTransaction());
        // Stored: the other client's bill, or none; nothing posted.
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH WHERE IsSH = TRUE"_s), 0);
        QVERIFY(!f.stockRowExists(f.whA, u"G01"_s));
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH_2 WHERE SpQty <> 7"_s), 0);
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH WHERE JhNote = '本机的修改'"_s), 0);
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH"_s), other == u"save"_s ? 1 : 0);
        if (other != u"save"_s)
            return;
        // Opened again, the window shows the other's figures, and its save and audit go through.
        auto again = editBill(f, code);
        QVERIFY(again);
        QCOMPARE(again->strGrid->cell(1, 5), u"7"_s);
        f.sink.clear();
        again->btnSave->click();
        again->btnSh->click();
        QCOMPARE(f.sink.texts(), (QStringList{SavedAsDraft, u"本单审核入账成功！"_s}));
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(7));
    }

    // Enter on the last line runs the save only when the Save button could be clicked; a new
    // bill stored in this window is saved again as itself.
    void enterOnTheLastLine_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("boxes"); // what Enter shows
        QTest::addColumn<QString>("quantity");  // stored quantity of the one line afterwards
        QTest::newRow("saved: Save is disabled") << u"saved"_s << QStringList() << u"1"_s;
        QTest::newRow("audited: Save is disabled") << u"audited"_s << QStringList() << u"1"_s;
        QTest::newRow("changed after the save: stored as the same bill")
            << u"changed"_s << QStringList{SavedAsDraft} << u"4"_s;
        QTest::newRow("saved by the button, then Enter again") << u"saved twice"_s << QStringList() << u"4"_s;
    }
    void enterOnTheLastLine()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, boxes);
        QFETCH(QString, quantity);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto w = newBill(f);
        fill(f, w.get());
        w->btnSave->click();
        const QString code = w->edtCode->text();
        if (before == u"audited"_s)
            w->btnSh->click();
        if (before.startsWith(u"changed"_s) || before == u"saved twice"_s)
            w->strGrid->item(0, 5)->setText(u"4"_s); // typed into the quantity
        if (before == u"saved twice"_s)
            w->btnSave->click();
        f.sink.clear();

        enterOnLastLine(w.get());
        QCOMPARE(f.sink.texts(), boxes);
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH"_s), 1);
        QCOMPARE(w->edtCode->text(), code);
        QCOMPARE(storedGoods(f, code), QStringList{u"G01"_s});
        QCOMPARE(mx::Money::fromVariant(f.set.db().scalar(u"SELECT SpQty FROM CKJH_2"_s)).toPlainString(), quantity);
        QCOMPARE(f.set.db().scalar(u"SELECT IsSH FROM CKJH"_s).toBool(), before == u"audited"_s);
    }

    // A button the operator's rights refuse is refused on every path that stands for it.
    void refusedButtonRefusesItsKeysAndMenuItems_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("path");
        QTest::newRow("Save: Enter on the last line") << u"btnSave"_s << u"enter"_s;
        QTest::newRow("Print: the grid menu's 打印单据") << u"btnPrint"_s << u"mmPrint"_s;
    }
    void refusedButtonRefusesItsKeysAndMenuItems()
    {
        QFETCH(QString, control);
        QFETCH(QString, path);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        refuseRight(f, control);
        auto w = newBill(f);
        auto *button = w->findChild<QPushButton *>(control);
        QVERIFY(!button->isEnabled());
        fill(f, w.get());
        w->btnAddClick(); // the window's own steps enable buttons again, never a refused one
        fill(f, w.get());
        QVERIFY(!button->isEnabled());
        f.sink.clear();
        if (path == u"enter"_s) {
            enterOnLastLine(w.get());
        } else {
            QVERIFY(!w->mmPrint->isEnabled());
            w->mmPrint->trigger();
        }
        QCOMPARE(f.sink.texts(), QStringList());
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH"_s), 0);
    }

    // Deleting a line changes the window only; the next save stores lines and total together.
    void deleteLineChangesTheWindowOnly_data()
    {
        QTest::addColumn<bool>("editMode"); // opened from the list, or saved as new here
        QTest::newRow("edit of a stored bill") << true;
        QTest::newRow("new bill saved in this window") << false;
    }
    void deleteLineChangesTheWindowOnly()
    {
        QFETCH(bool, editMode);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto first = newBill(f);
        fill(f, first.get(), {u"G01"_s, u"G03"_s}); // 2.5 and 12
        first->btnSave->click();
        const QString code = first->edtCode->text();
        std::unique_ptr<TfrmBaseBillInput> second;
        TfrmBaseBillInput *w = first.get();
        if (editMode) {
            second = editBill(f, code);
            QVERIFY(second);
            w = second.get();
        }
        QCOMPARE(billMoney(f, code), mx::Money::fromUnits(145000));

        w->strGrid->setCurrentLine(1, 2);
        f.sink.clear();
        f.sink.answers = {true};
        w->mmDel->trigger();
        QCOMPARE(f.sink.texts(), QStringList{u"是否真的要删除选中的信息行？删除后不能恢复。"_s});
        QCOMPARE(w->strGrid->cell(1, 1), u"G03"_s);
        QCOMPARE(w->edtMoney->text(), u"12.00"_s);
        QVERIFY(!w->Fifsave);
        QVERIFY(w->btnSave->isEnabled());
        // The stored bill is as it was, lines and total alike.
        QCOMPARE(storedGoods(f, code), (QStringList{u"G01"_s, u"G03"_s}));
        QCOMPARE(billMoney(f, code), mx::Money::fromUnits(145000));
        // Unsaved: the audit refuses and posts nothing.
        f.sink.clear();
        w->btnSh->click();
        QCOMPARE(f.sink.texts(), QStringList{u"单据未保存，不能执行审核过程。"_s});

        f.sink.clear();
        w->btnSave->click();
        QCOMPARE(f.sink.texts(), QStringList{SavedAsDraft});
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH"_s), 1);
        QCOMPARE(storedGoods(f, code), QStringList{u"G03"_s});
        QCOMPARE(billMoney(f, code), mx::Money::fromInt(12));
        QCOMPARE(linesMoney(f, code), billMoney(f, code));
    }

    // Before its first save the window's code is not reserved: another client may store a
    // bill under it, and deleting a line here must not touch that bill.
    void deleteLineBeforeTheSaveLeavesOtherBillsAlone()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto w = newBill(f);
        fill(f, w.get());
        const QString shown = w->edtCode->text();
        const QString other = f.storeBill(u"CKJH"_s, QDate::currentDate(), false); // another client
        QCOMPARE(other, shown);
        w->strGrid->setCurrentLine(1, 2);
        f.sink.answers = {true};
        w->mmDel->trigger();
        QVERIFY(w->strGrid->isLineEmpty(1));
        QCOMPARE(storedGoods(f, other), QStringList{u"G01"_s});
        QCOMPARE(linesMoney(f, other), billMoney(f, other));
    }

    // A bill another client audited meanwhile keeps its lines, in the window and stored.
    void deleteLineOfAnAuditedBillIsRefused()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const QString code = f.storeBill(u"CKJH"_s, QDate::currentDate(), false);
        auto w = editBill(f, code);
        QVERIFY(w);
        mx::bills::BillService other(f.set.db(), f.set.params());
        QVERIFY(other.audit(*mx::bills::findBillType(u"CKJH"_s), code).ok);
        w->strGrid->setCurrentLine(1, 2);
        f.sink.answers = {true};
        w->mmDel->trigger();
        QCOMPARE(f.sink.texts(), (QStringList{u"是否真的要删除选中的信息行？删除后不能恢复。"_s,
                                              u"已审核单据不能修改，请去审后再修改。"_s}));
        QCOMPARE(w->strGrid->cell(1, 1), u"G01"_s);
        QCOMPARE(storedGoods(f, code), QStringList{u"G01"_s});
    }

    // 新增 starts the next bill with the same person in charge.
    void newBillKeepsThePerson()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto w = newBill(f);
        fill(f, w.get());
        w->edtRemark->setText(u"第一张"_s);
        w->btnSave->click();
        w->btnAdd->click();
        QCOMPARE(w->edtEmp->text(), u"张三"_s);
        QVERIFY(w->edtCustomName->text().isEmpty());
        QVERIFY(w->cbbInStock->currentText().isEmpty());
        QVERIFY(w->edtRemark->text().isEmpty());
        QVERIFY(w->strGrid->isLineEmpty(1));

        f.employee = u"李四"_s; // the picker is not asked again
        billgui::choose(w->cbbInStock, f.whAText);
        w->btnSelectCustom->click();
        billgui::scan(w.get(), u"G03"_s);
        f.sink.clear();
        w->btnSave->click();
        QCOMPARE(f.sink.texts(), QStringList{SavedAsDraft});
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH WHERE JhMan = '张三'"_s), 2);
    }

    // After the audit nothing can be typed into the bill until it is un-audited; the next
    // bill of the window is editable again.
    void auditedBillIsReadOnly_data()
    {
        QTest::addColumn<bool>("editMode");
        QTest::newRow("new bill") << false;
        QTest::newRow("stored bill opened for change") << true;
    }
    void auditedBillIsReadOnly()
    {
        QFETCH(bool, editMode);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        std::unique_ptr<TfrmBaseBillInput> w;
        if (editMode) {
            w = editBill(f, f.storeBill(u"CKJH"_s, QDate::currentDate(), false, u"1"_s));
            QVERIFY(w);
        } else {
            w = newBill(f);
            fill(f, w.get());
        }
        w->btnSave->click();
        w->btnSh->click();
        QCOMPARE(f.sink.lastText(), u"本单审核入账成功！"_s);
        const QString code = w->edtCode->text();
        const QString grid = w->strGrid->copyText();

        w->strGrid->goTo(1, 5);
        QVERIFY(!billgui::cellEditor(w->strGrid));
        QTest::keyClicks(w->strGrid, u"7"_s);
        QTest::keyClicks(w->edtRemark, u"x"_s);
        QCOMPARE(w->strGrid->copyText(), grid);
        QCOMPARE(w->edtRemark->text(), QString());
        for (QAction *a : {w->mmAddSp, w->mmDel, w->mmAddRow, w->mmClean})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        for (QWidget *c : std::initializer_list<QWidget *>{w->btnSelectEmp, w->btnSelectCustom, w->cbbInStock,
                                                           w->edtScan, w->btnSave, w->btnSh})
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        f.sink.answers = {true};
        w->strGrid->setCurrentLine(1, 2);
        w->mmDel->trigger();
        QCOMPARE(w->strGrid->copyText(), grid);
        QCOMPARE(storedGoods(f, code), QStringList{u"G01"_s});
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(1));

        if (editMode)
            return; // 新增 is a step of the new bills only
        w->btnAdd->click();
        for (QAction *a : {w->mmAddSp, w->mmDel, w->mmAddRow, w->mmClean})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(w->edtScan->isEnabled());
        QVERIFY(!w->edtRemark->isReadOnly());
        billgui::choose(w->cbbInStock, f.whAText);
        billgui::scan(w.get(), u"G03"_s);
        w->strGrid->goTo(1, 5);
        QVERIFY(billgui::cellEditor(w->strGrid));
    }
};

QTEST_MAIN(TestBillEntryState)
#include "test_billentrystate.moc"
