// Printing a stored bill on both editions through the print dialog "报表输出": the bill's
// data reach the template, the messages of a missing template, the designer's warning,
// and a designer that saves only what loads back.
#include "client/reports/tfrmdesigner.h"
#include "client/reports/tfrmreport.h"
#include "client/shell/launcher.h"
#include "core/data/helpers.h"
#include "report/renderer.h"
#include "tests/support/recordingsink.h"
#include "tests/support/testaccountset.h"

#include <QApplication>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The one bill code that storeBill writes and every test loads or binds.
const QString Code = u"JH.20240315-00001"_s;

// A purchase receipt with `lines` lines of 2 x 10.50.
void storeBill(mx::Database &db, int lines)
{
    // BillMoney and NotGetMoney both take :m = 21.0 x lines, the sum of the detail lines at 2 x
    // 10.50 = 21 each; with 3 lines that is 63, which the capitals check in billByCode relies on.
    db.exec(u"INSERT INTO CKJH (BillCode, dDate, IsSH, JhMan, UnitCode, TheUnit, CKid, BillMoney, GetedMoney,"
            u" NotGetMoney, OperMan) VALUES (:c, :d, FALSE, '张三', 'S01', '远方供应商', 1, :m, 0, :m, 'admin')"_s,
            {{u":c"_s, Code}, {u":d"_s, QDate(2024, 3, 15)}, {u":m"_s, mx::Money::fromDouble(21.0 * lines).toVariant()}});
    // Lines are numbered from 1, with codes P1, P2 and names ending in the same number, so
    // billByCode can find each line in order.
    for (int i = 1; i <= lines; ++i)
        db.exec(u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpName, SpKg, SpDw, SpQty, SpPrice, SpMoney)"
                u" VALUES (:c, :sh, :code, :name, '10kg', '袋', 2, 10.5, 21)"_s,
                {{u":c"_s, Code}, {u":sh"_s, i}, {u":code"_s, u"P%1"_s.arg(i)}, {u":name"_s, u"大米%1"_s.arg(i)}});
}

// Puts the delivered templates into the test's application folder.
void deliverTemplates(const QString &appPath)
{
    // The Reports folder is created first so the copies below have somewhere to go.
    QDir().mkpath(appPath + u"Reports"_s);
    const QString from = qEnvironmentVariable("MX_APP_DIR") + u"/Reports/"_s;
    // Every delivered .html template is copied; QFile::copy does not overwrite an existing file
    // and its result is not checked.
    for (const QString &f : QDir(from).entryList({u"*.html"_s}, QDir::Files))
        QFile::copy(from + f, appPath + u"Reports/"_s + f);
}

// Closes whatever modal window opens next (a preview or the designer) once it is shown.
void closeNextModal(QString *className)
{
    // A zero-delay timer runs only once control is back in an event loop, which here is the modal
    // loop the clicked button enters.
    QTimer::singleShot(0, [className] {
        QWidget *w = QApplication::activeModalWidget();
        // Until a modal window is showing, the lambda schedules itself again, so it keeps polling
        // with no limit.
        if (!w) {
            closeNextModal(className);
            return;
        }
        *className = QString::fromLatin1(w->metaObject()->className());
        w->close();
    });
}

} // namespace

// Each test builds a fresh account set, binds a bill to the print dialog and checks either the
// rendered text or the boxes a RecordingSink catches.
class TestPrintDialog : public QObject {
    Q_OBJECT
private slots:
    void billByCode_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("emptyLines");
        // Three lines are padded with 6 numbered empty lines up to 9; with 9 or more lines there
        // is no padding.
        QTest::newRow("3 lines") << 3 << 6;
        QTest::newRow("9 lines") << 9 << 0;
        QTest::newRow("11 lines") << 11 << 0;
    }
    void billByCode()
    {
        QFETCH(int, lines);
        QFETCH(int, emptyLines);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        deliverTemplates(set.appPath());
        // An apostrophe and an ampersand in the name and phone show that values reach the printout
        // exactly as stored.
        set.db().exec(u"INSERT INTO ZlCompany (CompanyName, CompanyPhone) VALUES (:n, :p)"_s,
                      {{u":n"_s, u"O'Neil 贸易 & Co"_s}, {u":p"_s, u"0'10"_s}});
        // InitVar is called after the company row is written, and the heading checked below
        // expects that row's values.
        set.tdm().InitVar();
        storeBill(set.db(), lines);

        mx::ClientContext ctx{set.tdm(), set.params()};
        mx::RowSet master, detail;
        // The code is passed with a blank on each side, and the bill must still be found.
        QVERIFY(mx::loadBillPrintData(set.db(), mx::TBillType::btCKJH, u" "_s + Code + u" "_s, &master, &detail));
        mx::TfrmReport dialog(ctx);
        dialog.bind(mx::TBillType::btCKJH, master, 0, detail);
        // The template file is chosen by the bill kind, under the Reports folder of the
        // application path.
        QCOMPARE(dialog.FstrReportFileName, set.appPath() + u"Reports/采购进货.html"_s);
        // RecordCount is the number of detail lines, while SumRow stays 10 whatever the count; the
        // numbered rows stop at 9, one fewer.
        QCOMPARE(dialog.bindings().variable(u"RecordCount"_s)->toInt(), lines);
        QCOMPARE(dialog.bindings().variable(u"SumRow"_s)->toInt(), 10);

        QString err;
        const auto tpl = mx::report::ReportTemplate::load(dialog.FstrReportFileName, &err);
        QVERIFY2(tpl, qPrintable(err));
        const auto r = mx::report::RenderedReport::render(*tpl, dialog.bindings(), &err);
        QVERIFY2(r, qPrintable(err));
        const QString text = r->plainText();
        // The company name is the first line of the printout.
        QVERIFY(text.startsWith(u"O'Neil 贸易 & Co\n"_s));
        QVERIFY(text.contains(u"电话：0'10"_s));
        QVERIFY(text.contains(u"单据编号："_s + Code));
        QVERIFY(text.contains(u"业务日期：2024-03-15"_s));
        QVERIFY(text.contains(u"供应商：远方供应商"_s));
        // The capitals are compared with MoneyToChinese of the same total, 63 for 3 lines.
        QVERIFY(text.contains(u"金额大写："_s + mx::MoneyToChinese(21.0 * lines)));
        // Lines in their order, then the numbered empty lines up to 9.
        for (int i = 1; i <= lines; ++i)
            QVERIFY2(text.contains(u"\n%1\nP%1\n大米%1\n"_s.arg(i)), qPrintable(text));
        // A padding line has only its number followed by two empty cells, e.g. "\n4\n\n\n" after 3
        // lines.
        for (int i = lines + 1; i <= lines + emptyLines; ++i)
            QVERIFY2(text.contains(u"\n%1\n\n\n"_s.arg(i)), qPrintable(text));
        // No row is numbered past max(lines, 9): nothing numbered 10 for 3 lines, nothing numbered
        // 12 for 11 lines.
        QVERIFY(!text.contains(u"\n%1\n"_s.arg(std::max(lines, 9) + 1)));
    }

    void emptyCompanyPrintsEmptyHeadings()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        deliverTemplates(set.appPath());
        // With no company row, every company value the template uses is empty.
        set.db().exec(u"DELETE FROM ZlCompany"_s);
        set.tdm().InitVar();
        storeBill(set.db(), 1);
        mx::ClientContext ctx{set.tdm(), set.params()};
        mx::RowSet master, detail;
        QVERIFY(mx::loadBillPrintData(set.db(), mx::TBillType::btCKJH, Code, &master, &detail));
        mx::TfrmReport dialog(ctx);
        dialog.bind(mx::TBillType::btCKJH, master, 0, detail);
        QString err;
        const auto tpl = mx::report::ReportTemplate::load(dialog.FstrReportFileName, &err);
        const auto r = mx::report::RenderedReport::render(*tpl, dialog.bindings(), &err);
        QVERIFY2(r, qPrintable(err));
        // The printout starts with the title, followed by the address, phone and fax labels with
        // nothing after them.
        QVERIFY2(r->plainText().startsWith(u"采购进货单\n地址： 电话： 传真：\n"_s), qPrintable(r->plainText()));
    }

    void missingTemplate()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        storeBill(set.db(), 1);
        mx::ClientContext ctx{set.tdm(), set.params()};
        // The sink collects the message boxes shown while it exists, which the checks below read.
        mx::test::RecordingSink sink;
        {
            // No Reports folder: the dialog is not shown.
            mx::TfrmReport dialog(ctx);
            // Without a Reports folder, showing by code produces exactly one error box and the
            // dialog never appears.
            dialog.ShowReport(mx::TBillType::btCKJH, Code);
            QCOMPARE(sink.boxes.size(), 1);
            QCOMPARE(sink.boxes[0].kind, mx::MessageKind::Error);
            QCOMPARE(sink.boxes[0].caption, u"错误提示"_s);
            QCOMPARE(sink.boxes[0].text, u"报表文件不存在，请联系软件开发商。"_s);
        }
        deliverTemplates(set.appPath());
        sink.clear();
        {
            // A report kind from a bill entry window has no file.
            mx::TfrmReport dialog(ctx);
            // A report kind passed with empty row sets has no template file, so only the short
            // message appears.
            dialog.ShowReport(mx::TBillType::btGYGHSum, mx::RowSet{}, mx::RowSet{});
            QCOMPARE(sink.texts(), QStringList{u"报表文件不存在，请联系软件开发商。"_s});
            // A kind without a template.
            sink.clear();
            // A bill kind that has no template gives the same short message, even with an empty
            // code.
            dialog.ShowReport(mx::TBillType::btNotGet, QString());
            QCOMPARE(sink.texts(), QStringList{u"报表文件不存在，请联系软件开发商。"_s});
        }
        sink.clear();
        {
            // The file goes away while the dialog is open: the longer text, the dialog stays.
            mx::TfrmReport dialog(ctx);
            // Binding with empty row sets is enough to set the file name that is deleted next.
            dialog.bind(mx::TBillType::btCKJH, mx::RowSet{}, 0, mx::RowSet{});
            dialog.show();
            // The template is removed while the dialog is open, so the check happens at the button
            // and not at binding.
            QVERIFY(QFile::remove(dialog.FstrReportFileName));
            dialog.findChild<QPushButton *>(u"btnYes"_s)->click();
            // That path shows the longer message, and the dialog stays open for another try.
            QCOMPARE(sink.texts(), QStringList{u"报表文件不存在，请与软件开发商联系。(官方网站https://www.morvix.cn)"_s});
            QVERIFY(dialog.isVisible());
        }
    }

    void brokenTemplateShowsThePlace()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        deliverTemplates(set.appPath());
        mx::ClientContext ctx{set.tdm(), set.params()};
        mx::TfrmReport dialog(ctx);
        // The master has a BillCode column and one row, so the misspelled field in the template is
        // the only fault.
        dialog.bind(mx::TBillType::btCKJH, mx::RowSet{{u"BillCode"_s}, {{Code}}}, 0, mx::RowSet{});
        QFile f(dialog.FstrReportFileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><body>\n<p>[CompanyName]</p>\n<p>  [主表.BillCod]</p>\n</body></html>\n");
        f.close();
        mx::test::RecordingSink sink;
        dialog.show();
        // Each of the three buttons shows the same single error box and leaves the dialog open.
        for (const char *button : {"btnYes", "btnPrint", "btnPdf"}) {
            sink.clear();
            dialog.findChild<QPushButton *>(QString::fromLatin1(button))->click();
            QCOMPARE(sink.boxes.size(), 1);
            QCOMPARE(sink.boxes[0].caption, u"错误提示"_s);
            QCOMPARE(sink.boxes[0].text,
                     u"打印失败，调用打印进程出错，错误信息：采购进货.html 第 3 行第 6 列：主表中没有字段“BillCod”; "
                     u"请与软件开发商联系。(官网https://www.morvix.cn)"_s);
            QVERIFY(dialog.isVisible());
        }
    }

    void previewOpensAndCloses()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        deliverTemplates(set.appPath());
        storeBill(set.db(), 2);
        mx::ClientContext ctx{set.tdm(), set.params()};
        mx::RowSet master, detail;
        QVERIFY(mx::loadBillPrintData(set.db(), mx::TBillType::btCKJH, Code, &master, &detail));
        mx::TfrmReport dialog(ctx);
        dialog.bind(mx::TBillType::btCKJH, master, 0, detail);
        mx::test::RecordingSink sink;
        dialog.show();
        QString opened;
        // The closer is armed before the click because the click does not return while the preview
        // is open.
        closeNextModal(&opened);
        dialog.findChild<QPushButton *>(u"btnYes"_s)->click();
        QCOMPARE(opened, u"QPrintPreviewDialog"_s);
        QVERIFY(sink.boxes.isEmpty());
        // The dialog ends accepted once the preview has been closed, and no box was shown.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // "导出PDF" suggests the account set, the report and the day, writes the file, says where
    // it went and offers its folder, saying so when the desktop has no program for it.
    void pdfExportSaysWhereItWent()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        deliverTemplates(set.appPath());
        storeBill(set.db(), 2);
        mx::ClientContext ctx{set.tdm(), set.params()};
        mx::RowSet master, detail;
        QVERIFY(mx::loadBillPrintData(set.db(), mx::TBillType::btCKJH, Code, &master, &detail));
        mx::TfrmReport dialog(ctx);
        dialog.bind(mx::TBillType::btCKJH, master, 0, detail);
        mx::test::RecordingSink sink;
        // The one queued answer is yes to the question of opening the folder.
        sink.answers = {true};
        QList<QUrl> opened;
        // The opener records each address and reports failure, which makes the dialog say that no
        // program can open it.
        mx::setAddressOpener([&opened](const QUrl &url) {
            opened << url;
            return false;
        });
        dialog.show();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bill.pdf"_s);
        QString suggested;
        // This timer fires inside the file dialog's modal loop: it records the suggested name,
        // selects the target path and accepts.
        QTimer::singleShot(0, [&suggested, path] {
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY2(dlg, "no file dialog");
            suggested = QFileInfo(dlg->selectedFiles().value(0)).fileName();
            dlg->selectFile(path);
            static_cast<QDialog *>(dlg)->accept();
        });
        dialog.findChild<QPushButton *>(u"btnPdf"_s)->click();
        // The opener is reset so that no later code calls this lambda, which refers to a local
        // list.
        mx::setAddressOpener(nullptr);
        // The suggested name is the account set name, an underscore, the report, another
        // underscore and today's date as yyyyMMdd, then .pdf.
        QVERIFY2(suggested.startsWith(set.params().CurDBName + u'_'), qPrintable(suggested));
        QVERIFY2(suggested.endsWith(u'_' + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".pdf"_s), qPrintable(suggested));
        QVERIFY(QFileInfo(path).size() > 0);
        QCOMPARE(sink.texts(),
                 (QStringList{u"PDF 文件已导出到：\n"_s + QDir::toNativeSeparators(path) + u"\n是否现在打开所在的文件夹？"_s,
                              u"无法打开“"_s + dir.path() + u"”：本机没有设置打开此类地址的程序。"_s}));
        // The opener was asked once, for the folder that holds the file.
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    }

    void designerWarnsFirst()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        deliverTemplates(set.appPath());
        mx::ClientContext ctx{set.tdm(), set.params()};
        mx::TfrmReport dialog(ctx);
        dialog.bind(mx::TBillType::btCKJH, mx::RowSet{}, 0, mx::RowSet{});
        mx::test::RecordingSink sink;
        dialog.show();
        QString opened;
        // Armed before the click, the closer shuts the designer that opens after the warning box.
        closeNextModal(&opened);
        dialog.findChild<QPushButton *>(u"btnDes"_s)->click();
        // The warning is a single box, shown before the designer opens.
        QCOMPARE(sink.boxes.size(), 1);
        QCOMPARE(sink.boxes[0].kind, mx::MessageKind::Warning);
        QCOMPARE(sink.boxes[0].caption, u"系统警告"_s);
        QCOMPARE(sink.boxes[0].text, u"警告！在不熟悉报表设计系统前请勿修改本报表模板。"_s);
        // The modal window closed was the designer itself.
        QCOMPARE(opened, u"mx::TfrmDesigner"_s);
    }

    void designerSavesOnlyWhatLoadsBack()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        deliverTemplates(set.appPath());
        storeBill(set.db(), 3);
        mx::ClientContext ctx{set.tdm(), set.params()};
        mx::RowSet master, detail;
        QVERIFY(mx::loadBillPrintData(set.db(), mx::TBillType::btCKJH, Code, &master, &detail));
        mx::TfrmReport dialog(ctx);
        dialog.bind(mx::TBillType::btCKJH, master, 0, detail);
        const QString path = dialog.FstrReportFileName;
        QString err;
        const auto tpl = mx::report::ReportTemplate::load(path, &err);
        QVERIFY2(tpl, qPrintable(err));
        // The original template's printout is kept as the reference for the saved copy.
        const auto before = mx::report::RenderedReport::render(*tpl, dialog.bindings(), &err);

        mx::test::RecordingSink sink;
        {
            // Saved unchanged through the editors, the template prints the same.
            mx::TfrmDesigner designer(*tpl, dialog.bindings(), path);
            QVERIFY(designer.save());
            QCOMPARE(sink.texts(), QStringList{u"报表模板已保存。"_s});
            const auto again = mx::report::ReportTemplate::load(path, &err);
            QVERIFY2(again, qPrintable(err));
            // The table head survives the save, since pagination repeats it on every page.
            QVERIFY(again->source.contains(u"<thead>"_s));
            const auto after = mx::report::RenderedReport::render(*again, dialog.bindings(), &err);
            QVERIFY2(after, qPrintable(err));
            // Same text, page count, first footer, page setup and title show that nothing was lost
            // on the way through the editors.
            QCOMPARE(after->plainText(), before->plainText());
            QCOMPARE(after->pageCount(), before->pageCount());
            QCOMPARE(after->footerText(1), before->footerText(1));
            QCOMPARE(again->page.toText(), tpl->page.toText());
            QCOMPARE(again->title, u"采购进货单"_s);
        }
        sink.clear();
        {
            // A field the printout does not have: refused, the file stays as it was.
            const QByteArray saved = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
            mx::TfrmDesigner designer(*tpl, dialog.bindings(), path);
            auto *body = designer.findChild<QTextEdit *>(u"edtBody"_s);
            body->moveCursor(QTextCursor::End);
            // A placeholder for a detail field the printout lacks is appended at the end of the
            // body.
            body->insertPlainText(u"[从表.不存在]"_s);
            QVERIFY(designer.isModified());
            // The save is refused with one warning naming the file and the place, and the file on
            // disk is unchanged.
            QVERIFY(!designer.save());
            QCOMPARE(sink.boxes.size(), 1);
            QCOMPARE(sink.boxes[0].kind, mx::MessageKind::Warning);
            QVERIFY2(sink.boxes[0].text.startsWith(u"报表模板有错误，不能保存：采购进货.html 第 "_s), qPrintable(sink.lastText()));
            QVERIFY(sink.boxes[0].text.endsWith(u"从表中没有字段“不存在”"_s));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), saved);
            // Closing asks to save; answering no leaves without saving.
            sink.clear();
            // The queued answer no is used for the save question that closing asks.
            sink.answers = {false};
            designer.reject();
            QCOMPARE(sink.texts(), QStringList{u"报表模板已修改，是否保存？"_s});
        }
    }
};

QTEST_MAIN(TestPrintDialog)
#include "test_printdialog.moc"
