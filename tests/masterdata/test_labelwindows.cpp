// "打印标签" and "生成条码" in the goods list, the bar code warning of the goods dialog, and the
// purchase receipt's labels: what the user sees, the PDF's bar codes as zbar reads them,
// and what the database holds.
#include "client/masterdata/tfrmeditregister.h"
#include "client/masterdata/tfrmregisterlist.h"
#include "client/reports/tfrmprintlabel.h"
#include "client/shell/moduleregistry.h"
#include "client/widgets/datagrid.h"
#include "core/masterdata/barcodes.h"
#include "tests/report/barcodescan.h"
#include "tests/support/clientfixture.h"
#include "tests/support/modalstandin.h"
#include "tests/support/testaccountset.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

// Inserts one enabled goods row in class 1 with unit 瓶, out price 3 and stock 0, named 商品 plus its
// code. An empty sn is bound as a null QVariant, so the row has no bar code at all; the generate
// test counts such rows as goods without one.
void addGoods(mx::Database &db, const QString &code, const QString &sn)
{
    db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, SpSN, SpOutPrice, ClassID, SpState, SpCount) "
            u"VALUES (:c, :n, '瓶', :sn, 3, 1, '启用', 0)"_s,
            {{u":c"_s, code}, {u":n"_s, QString(u"商品"_s + code)}, {u":sn"_s, sn.isEmpty() ? QVariant() : QVariant(sn)}});
}

// Builds the TfrmZlSp page through the module registry, as the menu does, then shows it and makes
// it the active window. The factory pointer is dereferenced without a check, so the page must be
// registered.
std::unique_ptr<mx::TfrmRegisterList> goodsList(mx::test::ClientFixture &f)
{
    const mx::PageFactory *page = mx::findPage(u"TfrmZlSp"_s);
    std::unique_ptr<mx::TfrmRegisterList> w(qobject_cast<mx::TfrmRegisterList *>((*page)(f.ctx)));
    w->show();
    QApplication::setActiveWindow(w.get());
    return w;
}

// Clears first, so each call replaces the earlier selection. Each listed row is selected whole
// through its column 0 index.
void selectRows(mx::DataGrid *g, const QList<int> &rows)
{
    g->clearSelection();
    for (const int r : rows)
        g->selectionModel()->select(g->model()->index(r, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Grid order is not assumed: the row is found by its SpCode, and -1 means the code is not listed.
int rowOf(mx::DataGrid *g, const QString &code)
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->value(r, u"SpCode"_s).toString() == code)
            return r;
    return -1;
}

// Copies each label template's HTML from the Reports folder under MX_APP_DIR into the account
// set's Reports folder, creating that folder first. The paths are joined without a separator, so
// appPath must end with one.
void copyLabelTemplates(const QString &appPath)
{
    QDir().mkpath(appPath + u"Reports"_s);
    for (const auto &t : mx::labelTemplates())
        QFile::copy(qEnvironmentVariable("MX_APP_DIR") + u"/Reports/"_s + t.name + u".html"_s,
                    appPath + u"Reports/"_s + t.name + u".html"_s);
}

} // namespace

class TestLabelWindows : public QObject {
    Q_OBJECT
private slots:
    // Two goods selected, two labels each, on the A4 sheet: zbar reads both codes back.
    void goodsListPrintsLabelsOfTheSelection()
    {
        // The check reads the PDF back by rasterising it with pdftoppm and scanning the result
        // with zbarimg, so without either tool there is nothing to verify.
        if (!mx::test::barcodeToolsPresent())
            QSKIP("zbarimg or pdftoppm missing (tools/deps.sh installs zbar-tools, poppler-utils)");
        mx::test::ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        copyLabelTemplates(f.set.appPath());
        addGoods(f.set.db(), u"G1"_s, u"6901234567892"_s);
        addGoods(f.set.db(), u"G2"_s, u"96385074"_s);
        addGoods(f.set.db(), u"G3"_s, u"CASE-7"_s);
        auto w = goodsList(f);
        mx::DataGrid *g = w->grid();
        QCOMPARE(g->rowCount(), 3);
        // G2 is left out of the selection, so its code 96385074 must not appear among the decoded
        // labels.
        selectRows(g, {rowOf(g, u"G1"_s), rowOf(g, u"G3"_s)});
        const QString pdf = f.set.appPath() + u"labels.pdf"_s;
        bool ran = false;
        {
            mx::test::ModalStandIn standIn([&](QDialog *d) {
                auto *dlg = qobject_cast<mx::TfrmPrintLabel *>(d);
                QVERIFY(dlg);
                dlg->cbbTemplate->setCurrentIndex(dlg->cbbTemplate->findData(u"标签A4-3x8"_s));
                dlg->edtCopies->setValue(2);
                ran = dlg->runAction(u"btnpdf"_s, pdf);
            });
            QVERIFY(w->button(u"btnLabel"_s)->isEnabled());
            w->button(u"btnLabel"_s)->click();
        }
        QVERIFY2(ran, qPrintable(f.sink.lastText()));
        // One inner list is expected, holding G1's EAN-13 and G3's own code in that order.
        QCOMPARE(mx::test::decodePdfBarcodes(pdf), (QList<QStringList>{{u"6901234567892"_s, u"CASE-7"_s}}));
    }

    // Internal codes for the selected goods without one, after the question; the list shows them.
    void goodsListGeneratesBarcodes()
    {
        mx::test::ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addGoods(f.set.db(), u"G1"_s, u"6901234567892"_s);
        addGoods(f.set.db(), u"G2"_s, {});
        addGoods(f.set.db(), u"G3"_s, {});
        auto w = goodsList(f);
        mx::DataGrid *g = w->grid();
        selectRows(g, {rowOf(g, u"G1"_s), rowOf(g, u"G2"_s)});
        // The first click's question is answered No, so nothing may be stored for G2.
        f.sink.answers = {false};
        w->button(u"btnBarcode"_s)->click();
        QVERIFY(f.set.db().scalar(u"SELECT SpSN FROM ZlSpInfo WHERE SpCode = 'G2'"_s).toString().isEmpty());
        // The selection is set again before the second click rather than relying on what the first
        // click left.
        selectRows(g, {rowOf(g, u"G1"_s), rowOf(g, u"G2"_s)});
        f.sink.answers = {true};
        w->button(u"btnBarcode"_s)->click();
        // Only G2 is counted: G1 already has a code and G3 is not selected.
        QCOMPARE(f.sink.lastText(), u"已为 1 个商品生成店内条码。"_s);
        const QString sn = f.set.db().scalar(u"SELECT SpSN FROM ZlSpInfo WHERE SpCode = 'G2'"_s).toString();
        QCOMPARE(sn, u"2000000000015"_s);
        // The grid shows the new code without a manual refresh.
        QCOMPARE(g->value(rowOf(g, u"G2"_s), u"SpSN"_s).toString(), sn);
        QVERIFY(f.set.db().scalar(u"SELECT SpSN FROM ZlSpInfo WHERE SpCode = 'G3'"_s).toString().isEmpty());
    }

    // An operator who may not modify goods may not give them codes either, by button or menu.
    void generatingFollowsTheModifyRight()
    {
        mx::test::ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addGoods(f.set.db(), u"G2"_s, {});
        // The rights rows give clerk the goods module but mark its btnMod child with CanPop 0,
        // which withholds the modify right.
        f.set.params().CurUserCode = u"clerk"_s;
        f.set.db().exec(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, IfForm, CanPop) VALUES "
                        u"('clerk', 900, 0, 'mmSpInfo', 1, 1), ('clerk', 901, 900, 'btnMod', 0, 0)"_s);
        auto w = goodsList(f);
        QVERIFY(!w->button(u"btnBarcode"_s)->isEnabled());
        QVERIFY(w->button(u"btnLabel"_s)->isEnabled());
        // The menu entry N14 must be as inert as the button: it shows no box and stores no code.
        QAction *item = w->findChild<QAction *>(u"N14"_s);
        QVERIFY(item);
        item->trigger();
        QVERIFY(f.sink.boxes.isEmpty());
        QVERIFY(f.set.db().scalar(u"SELECT SpSN FROM ZlSpInfo WHERE SpCode = 'G2'"_s).toString().isEmpty());
    }

    void dialogWarnsOfAWrongCheckDigit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("warning");
        // The expected warning is built from the same text constant, naming the typed code and the
        // check digit it should have. That digit is 2, the last digit of the correct 6901234567892
        // in the next row.
        QTest::newRow("EAN-13 wrong") << u"6901234567891"_s
                                      << mx::masterdata::BarcodeCheckDigitText.arg(u"6901234567891"_s).arg(2);
        QTest::newRow("EAN-13 right") << u"6901234567892"_s << QString();
        // A code that is not 13 digits gets no check-digit warning.
        QTest::newRow("own code") << u"CASE-7"_s << QString();
    }
    void dialogWarnsOfAWrongCheckDigit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, warning);
        mx::test::ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // The goods edit dialog is made directly, with no parent, rather than opened from the
        // list.
        std::unique_ptr<mx::TfrmEditRegister> d(
            mx::createEditDialog(f.ctx, mx::masterdata::RegisterId::Goods, nullptr));
        d->show();
        QApplication::setActiveWindow(d.get());
        auto *sn = d->findChild<QLineEdit *>(u"edtSN"_s);
        QVERIFY(sn);
        sn->setFocus();
        QTest::keyClicks(sn, typed);
        // Return ends the entry in edtSN, and that is when the check runs.
        QTest::keyClick(sn, Qt::Key_Return);
        if (warning.isEmpty()) {
            QVERIFY(f.sink.boxes.isEmpty());
        } else {
            QCOMPARE(f.sink.boxes.size(), 1);
            QCOMPARE(f.sink.boxes[0].kind, mx::MessageKind::Warning);
            QCOMPARE(f.sink.boxes[0].text, warning);
        }
        QCOMPARE(sn->text(), typed); // kept: it may still be saved
    }
};

QTEST_MAIN(TestLabelWindows)
#include "test_labelwindows.moc"
