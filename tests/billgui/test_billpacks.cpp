// Packing units in the bill window and the goods dialog on both editions: the unit
// drop-down of a line, a case scanned, the stored base quantity, "2箱(20包)" in the view and
// in the printed PDF (as pdftotext reads it), and the goods dialog's packing units.
#include "billguifixture.h"
#include "client/bills/billgrid.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/masterdata/modal.h"
#include "client/masterdata/packspanel.h"
#include "client/masterdata/tfrmeditregister.h"
#include "core/masterdata/packs.h"
#include "tests/report/pdftext.h"
#include "tests/support/clirun.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;
using billgui::Fixture;
using mx::TfrmBaseBillInput;

namespace {

const QString CaseSN = u"6901234567906"_s;

// G01 (复印纸, sold by the 包 at 2.50 purchase price) comes in cases of 10 at 24 a case.
bool addCase(Fixture &f)
{
    const mx::Outcome o = mx::masterdata::savePack(f.set.db(), {0, u"G01"_s, u"箱"_s, u"10"_s, CaseSN, u"24"_s, {}});
    if (!o)
        qWarning() << o.text;
    return o.ok;
}

std::unique_ptr<TfrmBaseBillInput> newBill(Fixture &f, const QString &code)
{
    std::unique_ptr<TfrmBaseBillInput> w(mx::createBillInput(f.ctx, *mx::bills::findBillType(code)));
    w->prepareAdd();
    w->show();
    QApplication::setActiveWindow(w.get());
    return w;
}

// Opens the unit cell of a line and chooses `unit` in its drop-down as the user does.
QStringList chooseUnit(TfrmBaseBillInput *w, int line, const QString &unit)
{
    w->strGrid->goTo(line, 4);
    auto *box = w->strGrid->viewport()->findChild<QComboBox *>(u"cbbUnit"_s);
    if (!box)
        return {};
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    box->setCurrentIndex(box->findText(unit));
    emit box->activated(box->currentIndex());
    return items;
}

} // namespace

class TestBillPacks : public QObject {
    Q_OBJECT
private slots:
    // A line entered in 包 switched to 箱: the case price comes, the count times 10 is stored.
    void unitDropDownStoresBaseQuantity()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        QVERIFY(addCase(f));
        auto w = newBill(f, u"CKJH"_s);
        billgui::choose(w->cbbInStock, f.whAText);
        billgui::scan(w.get(), u"G01"_s);
        QCOMPARE(w->strGrid->cell(1, 4), u"包"_s);
        QCOMPARE(w->strGrid->cell(1, 6), u"2.50"_s);
        QCOMPARE(chooseUnit(w.get(), 1, u"箱"_s), (QStringList{u"包"_s, u"箱"_s}));
        QCOMPARE(w->strGrid->cell(1, 4), u"箱"_s);
        QCOMPARE(w->strGrid->cell(1, 6), u"24.00"_s);
        w->strGrid->setCurrentLine(1, 5);
        w->strGrid->item(0, 5)->setText(u"2"_s);
        QCOMPARE(w->edtMoney->text(), u"48.00"_s);
        // A goods item without packs has nothing to choose.
        billgui::scan(w.get(), u"G03"_s);
        QCOMPARE(w->strGrid->choicesOf(2), QStringList{u"包"_s});
        QCOMPARE(w->strGrid->cell(2, 4), u"包"_s);
        w->btnSelectEmp->click();
        w->btnSelectCustom->click();
        w->btnSave->click();
        QCOMPARE(f.sink.texts(), QStringList{u"已成功保存为草稿单据，需【审核】后单据才能生效入账。"_s});
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM CKJH_2 WHERE SpCode = 'G01' AND SpQty = 20 AND PackDw = '箱' "
                         u"AND PackQty = 2 AND SpPrice = 2.4 AND SpMoney = 48 AND SpDw = '包'"_s),
                 1);
    }

    // Scanning the case's bar code adds a line in 箱, a second scan counts it up, a piece
    // scanned goes to a line of its own; audited, the stock holds the pieces.
    void caseScanPostsPieces()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        QVERIFY(addCase(f));
        auto w = newBill(f, u"CKJH"_s);
        billgui::choose(w->cbbInStock, f.whAText);
        billgui::scan(w.get(), CaseSN);
        billgui::scan(w.get(), CaseSN);
        billgui::scan(w.get(), u"6901234567890"_s);
        QCOMPARE(w->strGrid->cell(1, 1), u"G01"_s);
        QCOMPARE(w->strGrid->cell(1, 4), u"箱"_s);
        QCOMPARE(w->strGrid->cell(1, 5), u"2"_s);
        QCOMPARE(w->strGrid->cell(1, 6), u"24.00"_s);
        QCOMPARE(w->strGrid->cell(2, 4), u"包"_s);
        QCOMPARE(w->strGrid->cell(2, 5), u"1"_s);
        QCOMPARE(w->edtMoney->text(), u"50.50"_s);
        w->btnSelectEmp->click();
        w->btnSelectCustom->click();
        w->btnSave->click();
        QCOMPARE(f.sink.texts(), QStringList{u"已成功保存为草稿单据，需【审核】后单据才能生效入账。"_s});
        w->btnSh->click();
        QCOMPARE(f.sink.texts().last(), u"本单审核入账成功！"_s);
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(21));
        const QString code = w->edtCode->text();
        w.reset();

        // The view shows the line as counted, with its pieces.
        std::unique_ptr<TfrmBaseBillInput> v(mx::createBillInput(f.ctx, *mx::bills::findBillType(u"CKJH"_s)));
        QVERIFY(v->prepareView(code));
        QCOMPARE(v->strGrid->cell(1, 4), u"箱"_s);
        QCOMPARE(v->strGrid->cell(1, 5), u"2箱(20包)"_s);
        QCOMPARE(v->strGrid->cell(1, 7), u"48.00"_s);
        QCOMPARE(v->strGrid->cell(2, 5), u"1"_s);
        QCOMPARE(v->edtMoney->text(), u"50.50"_s);
        v.reset();

    }

    // A stock-take counted in cases: scanning the case counts cases on one line, the book
    // quantity and the difference stay in 包, another unit chosen counts the figure in it; a
    // piece of the same goods scanned is refused (one line a goods). Audited, the stock is
    // the count in 包; viewed, the count reads "2箱(20包)".
    void stockTakeCountsInCases()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        QVERIFY(addCase(f));
        f.storeBill(u"CKJH"_s, QDate::currentDate(), true, u"25"_s);
        auto w = newBill(f, u"KCPD"_s);
        billgui::choose(w->cbbInStock, f.whAText);
        billgui::scan(w.get(), CaseSN);
        billgui::scan(w.get(), CaseSN);
        const QString countFormat = f.set.params().CountSet;
        QCOMPARE(w->strGrid->cell(1, 4), u"箱"_s);
        QCOMPARE(w->strGrid->cell(1, 5), u"2"_s);
        QCOMPARE(w->strGrid->cell(1, 6), u"25"_s);
        QCOMPARE(w->strGrid->cell(1, 7), mx::Money::fromInt(-5).format(countFormat));
        billgui::scan(w.get(), u"6901234567890"_s);
        QCOMPARE(f.sink.texts(), QStringList{u"表格中已存在相同的行信息，请重新选择。"_s});
        QVERIFY(w->strGrid->isLineEmpty(2));
        f.sink.clear();
        QCOMPARE(chooseUnit(w.get(), 1, u"包"_s), (QStringList{u"包"_s, u"箱"_s}));
        QCOMPARE(w->strGrid->cell(1, 6), u"25"_s); // the book stays; no price comes
        QCOMPARE(w->strGrid->cell(1, 7), mx::Money::fromInt(-23).format(countFormat));
        w->strGrid->goTo(1, 5); // away from the unit cell and back, as a user tabs
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(chooseUnit(w.get(), 1, u"箱"_s).size(), 2);
        QCOMPARE(w->strGrid->cell(1, 4), u"箱"_s);
        QCOMPARE(w->strGrid->cell(1, 7), mx::Money::fromInt(-5).format(countFormat));

        w->btnSelectEmp->click();
        w->btnSave->click();
        QCOMPARE(f.sink.texts(), QStringList{u"已成功保存为草稿单据，需【审核】后单据才能生效入账。"_s});
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM KCPD_2 WHERE SpCode = 'G01' AND SpPDQty = 20 AND SpSysQty = 25 "
                         u"AND SpQty = -5 AND PackDw = '箱' AND PackQty = 2"_s),
                 1);
        w->btnSh->click();
        QCOMPARE(f.sink.texts().last(), u"本单审核入账成功！"_s);
        QCOMPARE(f.stockCount(f.whA, u"G01"_s), mx::Money::fromInt(20));
        const QString code = w->edtCode->text();
        w.reset();

        std::unique_ptr<TfrmBaseBillInput> v(mx::createBillInput(f.ctx, *mx::bills::findBillType(u"KCPD"_s)));
        QVERIFY(v->prepareView(code));
        QCOMPARE(v->strGrid->cell(1, 4), u"箱"_s);
        QCOMPARE(v->strGrid->cell(1, 5), u"2箱(20包)"_s);
        QCOMPARE(v->strGrid->cell(1, 7), mx::Money::fromInt(-5).format(countFormat));
    }

    // The printout of the delivered template, read by pdftotext.
    void printedQuantityOfACase()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        QVERIFY(addCase(f));
        const QString code = f.storeBill(u"CKJH"_s, QDate(2024, 3, 15), false, u"5"_s);
        QVERIFY(!code.isEmpty());
        f.set.db().exec(u"UPDATE CKJH_2 SET PackDw = '箱', PackQty = 2, SpQty = 20, SpMoney = 48, SpDw = '包' "
                        u"WHERE BillCode = :c AND SH = 1"_s,
                        {{u":c"_s, code}});
        QDir().mkpath(f.set.appPath() + u"Reports"_s);
        QFile::copy(qEnvironmentVariable("MX_APP_DIR") + u"/Reports/采购进货.html"_s,
                    f.set.appPath() + u"Reports/采购进货.html"_s);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"bill.pdf"_s);
        const mx::test::CliRun r = mx::test::runCli(f.set, {u"print"_s, u"btCKJH"_s, code, u"--out"_s, pdf});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList pages = mx::test::pdfPages(pdf);
        if (pages.isEmpty())
            QSKIP("pdftotext missing (tools/deps.sh installs poppler-utils)");
        QVERIFY2(pages.join(u'\n').contains(u"2箱(20包)"_s), qPrintable(pages.join(u'\n')));
    }

    // The goods dialog: units added, refused with the field focused, deleted unless in use.
    void goodsDialogKeepsPacks()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        std::unique_ptr<mx::TfrmEditRegister> d(
            mx::createEditDialog(f.ctx, mx::masterdata::RegisterId::Goods, nullptr));
        // Each pack dialog is filled by the script in order; every run ends at 保存 or 关闭.
        QList<std::function<void(QDialog *)>> script;
        mx::ModalRunnerScope runner([&](QDialog *dlg) {
            if (dlg == d.get()) {
                mx::PacksPanel *p = d->packs();
                QVERIFY(p);
                QCOMPARE(p->grdPacks->rowCount(), 1); // the case
                QCOMPARE(p->grdPacks->item(0, 1)->text(), u"10包"_s);
                QVERIFY(p->btnPackAdd->isEnabled());
                p->btnPackAdd->click();
                QCOMPARE(p->grdPacks->rowCount(), 2);
                QCOMPARE(p->grdPacks->item(0, 0)->text(), u"盒"_s); // smallest factor first
                p->grdPacks->setCurrentCell(0, 0);
                p->btnPackDel->click();
                QCOMPARE(p->grdPacks->rowCount(), 1);
                return;
            }
            QVERIFY(!script.isEmpty());
            script.takeFirst()(dlg);
        });
        QVERIFY(addCase(f));
        script << [&](QDialog *dlg) {
            auto *pack = qobject_cast<mx::TfrmEditPack *>(dlg);
            QVERIFY(pack);
            pack->edtPackDw->setText(u"盒"_s);
            pack->edtPackRate->setText(u"0"_s);
            pack->btnSave->click();
            QCOMPARE(f.sink.texts().last(), mx::masterdata::texts::PackRateBad.arg(u"盒"_s, u"包"_s));
            QCOMPARE(dlg->focusWidget(), pack->edtPackRate);
            QCOMPARE(dlg->result(), 0);
            pack->edtPackRate->setText(u"5"_s);
            pack->btnSave->click();
        };
        f.sink.answers = {true};
        d->EditRecord(u"G01"_s);
        QVERIFY(script.isEmpty());
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM SpPack WHERE SpCode = 'G01'"_s), 1);

        // In use on a bill, the case cannot go: the reason is said.
        f.storeBill(u"CKJH"_s, QDate(2024, 3, 15), false);
        f.set.db().exec(u"UPDATE CKJH_2 SET PackDw = '箱', PackQty = 1"_s);
        f.sink.clear();
        f.sink.answers = {true};
        mx::ModalRunnerScope second([&](QDialog *dlg) {
            mx::PacksPanel *p = d->packs();
            if (dlg != d.get())
                return;
            p->grdPacks->setCurrentCell(0, 0);
            p->btnPackDel->click();
        });
        d->EditRecord(u"G01"_s);
        const QString bill = f.set.db().scalar(u"SELECT BillCode FROM CKJH_2"_s).toString();
        QCOMPARE(f.sink.texts().last(), mx::masterdata::texts::PackInUseDelete.arg(u"箱"_s, bill));
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM SpPack"_s), 1);

        // Viewed, the units are shown only.
        mx::ModalRunnerScope third([&](QDialog *dlg) {
            if (dlg != d.get())
                return;
            QVERIFY(!d->packs()->btnPackAdd->isEnabled());
            QVERIFY(!d->packs()->btnPackDel->isEnabled());
        });
        d->ViewRecord(u"G01"_s);
    }
};

QTEST_MAIN(TestBillPacks)
#include "test_billpacks.moc"
