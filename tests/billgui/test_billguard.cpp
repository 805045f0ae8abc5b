// What the bill entry window guards on both editions, through the real window and keys: a
// window with unsaved changes asks before it closes, a save or audit that would take stock
// below zero names the rows and asks first, the stock blocks hold from the next action
// after they are switched on, and a refused audit says so once.
#include "billguifixture.h"
#include "client/bills/billgrid.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/bills/tfrmbilllist.h"
#include "client/widgets/datagrid.h"
#include "core/data/inifile.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;
using billgui::Fixture;
using mx::TfrmBaseBillInput;

namespace {

const QString Discard = u"单据尚未保存，是否放弃本次修改？"_s;
const QString SavedAsDraft = u"已成功保存为草稿单据，需【审核】后单据才能生效入账。"_s;
const QString AuditDone = u"本单审核入账成功！"_s;

std::unique_ptr<TfrmBaseBillInput> newBill(Fixture &f, const QString &code)
{
    std::unique_ptr<TfrmBaseBillInput> w(mx::createBillInput(f.ctx, *mx::bills::findBillType(code)));
    w->prepareAdd();
    w->show();
    return w;
}

// A sale of `qty` G01 from warehouse A to the fixture's partner, not yet saved.
std::unique_ptr<TfrmBaseBillInput> sale(Fixture &f, const QString &qty)
{
    auto w = newBill(f, u"SXCH"_s);
    billgui::choose(w->cbbInStock, f.whAText);
    w->btnSelectEmp->click();
    w->btnSelectCustom->click();
    billgui::scan(w.get(), u"G01"_s);
    w->strGrid->item(0, 5)->setText(qty);
    return w;
}

enum class Closing { Escape, CloseBox, CloseButton };

void closeWindow(TfrmBaseBillInput *w, Closing how)
{
    switch (how) {
    case Closing::Escape:
        QTest::keyClick(w->edtRemark, Qt::Key_Escape);
        break;
    case Closing::CloseBox:
        w->close();
        break;
    case Closing::CloseButton:
        QTest::mouseClick(w->btnClose, Qt::LeftButton);
        break;
    }
}

void setBlock(Fixture &f, const QString &key, bool on)
{
    mx::IniFile::writeValue(f.set.appPath() + u"SysSet.ini"_s, u"SysSet"_s, key, on ? u"1"_s : u"0"_s);
}

} // namespace

class TestBillGuard : public QObject {
    Q_OBJECT

private slots:
    void closingAsksOnlyWithChanges_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Esc") << int(Closing::Escape);
        QTest::newRow("close box") << int(Closing::CloseBox);
        QTest::newRow("关闭") << int(Closing::CloseButton);
    }
    void closingAsksOnlyWithChanges()
    {
        QFETCH(int, how);
        const auto closing = Closing(how);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);

        // Nothing typed: the window closes without a word.
        auto w = newBill(f, u"CKJH"_s);
        closeWindow(w.get(), closing);
        QVERIFY(!w->isVisible());
        QVERIFY(f.sink.boxes.isEmpty());

        // A scanned line: the question, "否" by default, and the window stays with the line.
        w = newBill(f, u"CKJH"_s);
        billgui::choose(w->cbbInStock, f.whAText);
        billgui::scan(w.get(), u"G01"_s);
        closeWindow(w.get(), closing);
        QCOMPARE(f.sink.texts(), QStringList{Discard});
        QVERIFY(f.sink.boxes.first().defaultNo);
        QVERIFY(w->isVisible());
        QCOMPARE(w->strGrid->cell(1, 1), u"G01"_s);
        f.sink.clear();
        // "是" gives the changes up.
        f.sink.answers << true;
        closeWindow(w.get(), closing);
        QCOMPARE(f.sink.texts(), QStringList{Discard});
        QVERIFY(!w->isVisible());
        f.sink.clear();

        // Saved: closes without a word; changed after the save: asks again.
        w = newBill(f, u"CKJH"_s);
        billgui::choose(w->cbbInStock, f.whAText);
        w->btnSelectEmp->click();
        w->btnSelectCustom->click();
        billgui::scan(w.get(), u"G01"_s);
        w->btnSave->click();
        QCOMPARE(f.sink.texts(), QStringList{SavedAsDraft});
        f.sink.clear();
        w->edtRemark->setFocus();
        QTest::keyClicks(w->edtRemark, u"A1"_s);
        closeWindow(w.get(), closing);
        QCOMPARE(f.sink.texts(), QStringList{Discard});
        QVERIFY(w->isVisible());
        f.sink.clear();
        w->btnSave->click();
        f.sink.clear();
        closeWindow(w.get(), closing);
        QVERIFY(f.sink.boxes.isEmpty());
        QVERIFY(!w->isVisible());
    }

    // Esc on the open warehouse list closes the list only, never the window.
    void escapeClosesOnlyTheDropDown()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto w = newBill(f, u"CKJH"_s);
        billgui::choose(w->cbbInStock, f.whAText);
        billgui::scan(w.get(), u"G01"_s);
        w->cbbInStock->showPopup();
        QTRY_VERIFY(w->cbbInStock->view()->isVisible());
        QTest::keyClick(w->cbbInStock->view(), Qt::Key_Escape);
        QTRY_VERIFY(!w->cbbInStock->view()->isVisible());
        QVERIFY(w->isVisible());
        QVERIFY(f.sink.boxes.isEmpty());
        QCOMPARE(w->strGrid->cell(1, 1), u"G01"_s);
    }

    // A sale of 5 with 1 in stock at the default settings: the save and the audit each name
    // the row and ask, "否" keeps everything as it was, "是" goes on.
    void oversellAsksBeforeSaveAndAudit()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.storeBill(u"CKJH"_s, QDate::currentDate(), true, u"1"_s);
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(1));
        const QString row = u"商品【G01 复印纸】在仓库【成品仓】：库存 1 → -4"_s;
        const QString onSave = u"本单审核后以下库存将小于零：\n"_s + row + u"\n是否继续保存？"_s;
        const QString onAudit = u"审核本单将使以下库存小于零：\n"_s + row + u"\n是否继续审核？"_s;

        auto w = sale(f, u"5"_s);
        w->btnSave->click();
        QCOMPARE(f.sink.texts(), QStringList{onSave});
        QVERIFY(f.sink.boxes.first().defaultNo);
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM SXCH"_s), 0);
        f.sink.clear();
        f.sink.answers << true;
        w->btnSave->click();
        QCOMPARE(f.sink.texts(), (QStringList{onSave, SavedAsDraft}));
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM SXCH"_s), 1);
        f.sink.clear();

        w->btnSh->click();
        QCOMPARE(f.sink.texts(), QStringList{onAudit});
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(1));
        QVERIFY(w->btnSh->isEnabled());
        f.sink.clear();
        f.sink.answers << true;
        w->btnSh->click();
        QCOMPARE(f.sink.texts(), (QStringList{onAudit, AuditDone}));
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(-4));

        // Enough stock: no question at all.
        f.sink.clear();
        auto small = sale(f, u"0"_s);
        f.storeBill(u"CKJH"_s, QDate::currentDate(), true, u"10"_s);
        small->strGrid->item(0, 5)->setText(u"2"_s);
        small->btnSave->click();
        small->btnSh->click();
        QCOMPARE(f.sink.texts(), (QStringList{SavedAsDraft, AuditDone}));
    }

    // The list window's audit asks the same before it posts; "否" posts nothing.
    void oversellAsksInTheList()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const QString code = f.storeBill(u"SXCH"_s, QDate::currentDate(), false, u"3"_s);
        mx::TfrmBillList list(f.ctx, *mx::bills::findBillType(u"SXCH"_s));
        int row = -1;
        for (int r = 0; r < list.grid()->rowCount(); ++r)
            if (list.grid()->value(r, u"BillCode"_s).toString() == code)
                row = r;
        QVERIFY(row >= 0);
        list.grid()->setCurrentRow(row);
        const QString question =
            u"审核本单将使以下库存小于零：\n商品【G01 复印纸】在仓库【成品仓】：库存 0 → -3\n是否继续审核？"_s;
        list.button(u"btnSh"_s)->click();
        QCOMPARE(f.sink.texts(), QStringList{question});
        QVERIFY(!f.stockRowExists(f.whA, u"G01"_s));
        f.sink.clear();
        f.sink.answers << true;
        list.button(u"btnSh"_s)->click();
        QCOMPARE(f.sink.boxes.size(), 2);
        QCOMPARE(f.sink.boxes.first().text, question);
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(-3));
    }

    // A block switched on in SysSet.ini (by this program's settings or another's) holds at
    // the next audit of a window opened before; the refusal is the only box.
    void blocksHoldAtTheNextAction_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("不允许负库存") << u"IfZeroStock"_s << u"1"_s
                                << u"库存不足，不允许负库存：商品【G01 复印纸】在仓库【成品仓】的库存数量为 1，执行后将变为 -4，本次操作未执行。"_s;
        QTest::newRow("库存小于等于零时不允许出库") << u"NoOutStock"_s << u""_s
                                << u"商品【G01 复印纸】在仓库【成品仓】的库存数量为 0，库存小于等于零时不允许出库，本次操作未执行。"_s;
    }
    void blocksHoldAtTheNextAction()
    {
        QFETCH(QString, key);
        QFETCH(QString, stock);
        QFETCH(QString, refusal);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (!stock.isEmpty())
            f.storeBill(u"CKJH"_s, QDate::currentDate(), true, stock);
        auto w = sale(f, u"5"_s);
        f.sink.answers << true; // the question at the save, while the blocks are off
        w->btnSave->click();
        QCOMPARE(f.sink.lastText(), SavedAsDraft);
        f.sink.clear();

        setBlock(f, key, true);
        w->btnSh->click();
        QCOMPARE(f.sink.texts(), QStringList{refusal});
        QCOMPARE(f.sink.boxes.first().kind, mx::MessageKind::Warning);
        QVERIFY(w->btnSh->isEnabled());
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), stock.isEmpty() ? mx::Money() : mx::Money::fromInt(1));

        // Off again: the audit asks about the shortfall and posts.
        setBlock(f, key, false);
        f.sink.clear();
        f.sink.answers << true;
        w->btnSh->click();
        QCOMPARE(f.sink.lastText(), AuditDone);
    }
};

QTEST_MAIN(TestBillGuard)
#include "test_billguard.moc"
