// The bank movement and balance lists and the partner statements as the user sees them, on
// both editions, over the finance fixture: opened from the finance menu, their rows and
// footers, the account filter, the statement's partner, refusals, "查看" and printing.
#include "client/bills/refillcombobox.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/masterdata/modal.h"
#include "client/reports/tfrmbankdetail.h"
#include "client/reports/tfrmpartnerstatement.h"
#include "client/reports/tfrmreport.h"
#include "client/shell/context.h"
#include "client/shell/tfrmmain.h"
#include "client/shell/tfrmui.h"
#include "client/widgets/datagrid.h"
#include "tests/reports/financereportfixture.h"
#include "tests/support/recordingsink.h"
#include "tests/support/sourcedir.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::Money;

namespace {

// Sums the field over every row held in the grid's store, looked up by field index, so the result
// does not depend on how the grid is sorted; the footer checks compare against it.
Money columnSum(mx::DataGrid *g, const QString &field)
{
    return g->store().sum(g->store().fieldIndex(field));
}

} // namespace

// A single finance fixture and client context serve every test function, built once in
// initTestCase; each test makes its own sink and main window, so pages opened in one test do not
// carry into the next.
class TestFinanceWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<financetest::Fixture> m_f;
    std::unique_ptr<mx::ClientContext> m_ctx;

private slots:
    void initTestCase()
    {
        m_f = std::make_unique<financetest::Fixture>();
        // The fixture is built before MX_REQUIRE_ACCOUNT_SET looks at its set, and the build
        // result is only checked afterwards, with the fixture's error text as the failure message.
        const bool built = m_f->build();
        MX_REQUIRE_ACCOUNT_SET(m_f->set);
        QVERIFY2(built, qPrintable(m_f->error));
        // The user code has to be set before the context is made from these params on the next
        // line.
        m_f->set.params().CurUserCode = u"admin"_s;
        m_ctx = std::make_unique<mx::ClientContext>(m_f->set.tdm(), m_f->set.params());
    }

    // "银行帐户收支明细": refresh lists every account, "查询(&S)" the chosen one.
    void bankMovements()
    {
        // The sink records every message box; each test ends by requiring it to be empty, and some
        // compare its texts.
        mx::test::RecordingSink sink;
        mx::TfrmMain main(*m_ctx);
        // The menu item is chosen first and openPage then looks up the page by its class name;
        // qobject_cast yields null if a window of another class came up, which the QVERIFY
        // catches.
        main.chooseMenuItem(u"mmBankDetail"_s);
        auto *w = qobject_cast<mx::TfrmBankDetail *>(main.openPage(u"TfrmBankDetail"_s));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), u"银行帐户收支明细"_s);
        const QDate today = QDate::currentDate();
        // The start date defaults to the first day of the current month.
        QCOMPARE(w->dDate1->date(), QDate(today.year(), today.month(), 1));
        QVERIFY(w->button(u"btnAdd"_s)->isHidden() && w->button(u"btnView"_s)->isHidden());
        QVERIFY(!w->button(u"btnRefresh"_s)->isHidden());
        QCOMPARE(w->button(u"btnRefresh"_s)->text(), u"    刷新    "_s);
        // The period is fixed to January 2024 so the window can be compared with runBankDetail
        // over the same dates.
        w->dDate1->setDate(QDate(2024, 1, 1));
        w->dDate2->setDate(QDate(2024, 1, 31));
        w->button(u"btnRefresh"_s)->click();
        mx::reports::ReportResult all;
        // std::nullopt as the account asks for every account, giving the reference rows and footer
        // for the refresh button.
        QVERIFY(mx::reports::runBankDetail(m_f->db(), {QDate(2024, 1, 1), QDate(2024, 1, 31), std::nullopt}, &all).ok);
        // More than two rows, so the single-account search below, which yields two, really narrows
        // the list.
        QVERIFY(all.rowCount() > 2);
        QCOMPARE(w->grid()->rowCount(), all.rowCount());
        const int amount = w->grid()->columnOfField(u"Amount"_s);
        QCOMPARE(w->grid()->columnTitle(amount), u"收支金额"_s);
        QCOMPARE(w->grid()->footer(amount), mx::FooterKind::Sum);
        // The last footer entry of the reference result holds the amount total the grid's Amount
        // column must add up to.
        QCOMPARE(columnSum(w->grid(), u"Amount"_s), *all.footer.back());

        // After choosing the third fixture bank, "查询(&S)" lists only its two movements, which add
        // up to 119.25.
        w->cbbBank->setChoice(billtest::bankText(m_f->bank[2]));
        w->btnSearch->click();
        QCOMPARE(w->grid()->rowCount(), 2);
        QCOMPARE(columnSum(w->grid(), u"Amount"_s), billtest::m("119.25"));
        // The refresh button lists all accounts again.
        w->button(u"btnRefresh"_s)->click();
        QCOMPARE(w->grid()->rowCount(), all.rowCount());
        QVERIFY(sink.boxes.isEmpty());
    }

    void bankBalances()
    {
        mx::test::RecordingSink sink;
        mx::TfrmMain main(*m_ctx);
        main.chooseMenuItem(u"mmBankView"_s);
        auto *w = qobject_cast<mx::TfrmViewBankMoney *>(main.openPage(u"TfrmViewBankMoney"_s));
        QVERIFY(w);
        QCOMPARE(w->moduleName(), u"mmBankView"_s);
        // The balance list shows two rows, with the iID column kept but hidden, and its BMoney
        // balances add up to 1918.75.
        QCOMPARE(w->grid()->rowCount(), 2);
        const int b = w->grid()->columnOfField(u"BMoney"_s);
        QCOMPARE(w->grid()->columnTitle(b), u"本帐户余额"_s);
        QVERIFY(!w->grid()->isColumnVisible(w->grid()->columnOfField(u"iID"_s)));
        QCOMPARE(columnSum(w->grid(), u"BMoney"_s), billtest::m("1918.75"));
        QVERIFY(w->button(u"btnPrint"_s)->isHidden());
        QVERIFY(sink.boxes.isEmpty());
    }

    // The statement opens empty; without a partner it says so; with one it lists the
    // period with its balances; "查看" opens a row's bill and refuses the balance rows.
    void statement()
    {
        mx::test::RecordingSink sink;
        mx::TfrmMain main(*m_ctx);
        main.chooseMenuItem(u"mmYSCount"_s);
        auto *w = qobject_cast<mx::TfrmPartnerStatement *>(main.openPage(u"TfrmYSCount"_s));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), u"应收客户账款对账单"_s);
        QCOMPARE(w->grid()->rowCount(), 0);
        QVERIFY(sink.boxes.isEmpty());
        // Counting without a partner gives exactly this one message; the sink is cleared so later
        // checks start from no texts.
        w->btnCount->click();
        QCOMPARE(sink.texts(), QStringList{u"请选择往来单位。"_s});
        sink.clear();

        w->dDate1->setDate(QDate(2024, 1, 1));
        w->dDate2->setDate(QDate(2024, 1, 31));
        // The partner is set with the picker's "code)name" text.
        mx::setComboText(w->filterCombo(u"UnitCode"_s), u"C01)北方商行"_s);
        w->btnCount->click();
        QVERIFY2(sink.boxes.isEmpty(), qPrintable(sink.texts().join(u"|"_s)));
        mx::DataGrid *g = w->grid();
        // Six rows: the opening-balance row first, holding 400, and the closing balance 800.25
        // last, which is 400 plus the debit total 600.25 minus the credit total 200.
        QCOMPARE(g->rowCount(), 6);
        QCOMPARE(g->value(0, u"BillType"_s).toString(), u"期初余额"_s);
        QCOMPARE(g->value(0, u"Balance"_s).value<Money>(), billtest::m("400"));
        QCOMPARE(g->value(5, u"Balance"_s).value<Money>(), billtest::m("800.25"));
        QCOMPARE(g->columnTitle(g->columnOfField(u"Debit"_s)), u"应收金额"_s);
        QCOMPARE(columnSum(g, u"Debit"_s), billtest::m("600.25"));
        QCOMPARE(columnSum(g, u"Credit"_s), billtest::m("200"));

        // Row 0 is the opening-balance row, which has no bill behind it, so "查看" answers with a
        // message instead of opening one.
        g->setCurrentRow(0);
        w->button(u"btnView"_s)->click();
        QCOMPARE(sink.texts(), QStringList{u"没有明细信息。"_s});
        sink.clear();
        g->setCurrentRow(3); // the receipt SK2
        QString shown;
        {
            // The modal runner receives the bill entry dialog that "查看" opens and keeps its bill
            // code; the braces limit the runner to this one click.
            mx::ModalRunnerScope modal([&](QDialog *d) {
                auto *entry = qobject_cast<mx::TfrmBaseBillInput *>(d);
                QVERIFY(entry);
                shown = entry->edtCode->text();
            });
            w->button(u"btnView"_s)->click();
        }
        QCOMPARE(shown, m_f->code.at(u"SK2"_s));

        const QString file = mx::templatePath(m_f->set.appPath(), w->def().printKind);
        QDir().mkpath(QFileInfo(file).absolutePath());
        // QFile::copy does not overwrite an existing file, so any earlier template is removed
        // before the one from the source tree is copied in.
        QFile::remove(file);
        QVERIFY(
            QFile::copy(mx::test::sourceDir() + u"/resources/Reports/"_s + QFileInfo(file).fileName(), file));
        QStringList printed;
        {
            mx::ModalRunnerScope modal([&](QDialog *d) {
                auto *report = qobject_cast<mx::TfrmReport *>(d);
                QVERIFY(report);
                const auto &b = report->bindings();
                // The printout reads the balances from the report's detail binding, found by
                // column name.
                const int bal = int(b.detail->columns().indexOf(u"Balance"_s));
                for (int r = 0; r < b.detail->rowCount(); ++r)
                    printed << Money::fromVariant(b.detail->value(r, bal)).toPlainString();
            });
            w->button(u"btnPrint"_s)->click();
        }
        // The printed balances match the grid's Balance column row for row, opening balance 400
        // first and closing balance 800.25 last.
        QCOMPARE(printed, (QStringList{u"400"_s, u"900.25"_s, u"700.25"_s, u"500.25"_s, u"800.25"_s, u"800.25"_s}));
        QVERIFY(sink.boxes.isEmpty());
    }

    // The home page's statement links open the statements, which the menu used to leave
    // without an action.
    void homePageLinks()
    {
        mx::test::RecordingSink sink;
        mx::TfrmMain main(*m_ctx);
        mx::TfrmUI ui(*m_ctx, &main);
        // Each link is accepted by UIWebBeforeNavigate2, and the statement page for the matching
        // class must then be open in the main window.
        QVERIFY(ui.UIWebBeforeNavigate2(QUrl(u"http://x/$yfmoney$"_s)));
        QVERIFY(qobject_cast<mx::TfrmPartnerStatement *>(main.openPage(u"TfrmYFCount"_s)));
        QVERIFY(ui.UIWebBeforeNavigate2(QUrl(u"http://x/$ysmoney$"_s)));
        QVERIFY(qobject_cast<mx::TfrmPartnerStatement *>(main.openPage(u"TfrmYSCount"_s)));
        QVERIFY(sink.boxes.isEmpty());
    }
};

QTEST_MAIN(TestFinanceWindows)
#include "test_financewindows.moc"
