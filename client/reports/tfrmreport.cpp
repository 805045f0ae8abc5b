/*
 * Builds the modal report-output dialog that binds one printout's data to a template file and then
 * previews, prints, exports to PDF or opens the designer for it. Each ShowReport overload calls
 * bind, which fills the single tree item, sets FstrReportFileName and builds m_bindings, and then
 * calls showWhenTemplateExists, which either reports a missing file or runs the dialog modally.
 * All four action buttons go to btnYesClick, which passes the lower-cased object name to
 * runAction; a true result closes the dialog with accept.
 */
#include "client/reports/tfrmreport.h"

#include "client/masterdata/modal.h"
#include "client/reports/reportpreview.h"
#include "client/reports/tfrmdesigner.h"
#include "client/shell/messages.h"
#include "report/renderer.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// An action that failed inside the engine; its text goes into the print failure box.
struct PrintFailure {
    // The engine's error text. This type is thrown and caught only inside runAction, so every
    // engine failure ends in the same message box.
    QString message;
};

} // namespace

QString TfrmReport::missingTemplateText()
{
    return u"报表文件不存在，请联系软件开发商。"_s;
}

QString TfrmReport::designWarningText()
{
    return u"警告！在不熟悉报表设计系统前请勿修改本报表模板。"_s;
}

TfrmReport::TfrmReport(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmReport"_s);
    setWindowTitle(u"报表输出"_s);
    ltvReport = new QTreeWidget(this);
    ltvReport->setObjectName(u"ltvReport"_s);
    ltvReport->setHeaderLabels({u"报表名称"_s});
    ltvReport->setRootIsDecorated(false);
    // Auto-default is off, so pressing Enter does not fire one of the print actions.
    auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    btnYes = button(u"btnYes"_s, u"打印预览"_s);
    btnPrint = button(u"btnPrint"_s, u"直接打印"_s);
    btnDes = button(u"btnDes"_s, u"设计单据"_s);
    btnPdf = button(u"btnPdf"_s, u"导出PDF"_s);
    btnExit = button(u"btnExit"_s, u"关闭(&C)"_s);
    // One slot serves all four buttons and tells them apart by object name, so btnYes becomes the
    // action "btnyes"; renaming an object changes which action runs.
    for (QPushButton *b : {btnYes, btnPrint, btnDes, btnPdf})
        connect(b, &QPushButton::clicked, this, &TfrmReport::btnYesClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnYes, btnPrint, btnDes, btnPdf})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnExit);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(ltvReport, 1);
    layout->addLayout(buttons);
    setFixedSize(380, 230);
}

void TfrmReport::bind(TBillType kind, const RowSet &master, int masterRow, const RowSet &detail,
                      const QVariantMap &variables)
{
    // Each bind starts from an empty tree with one fresh current item, so binding twice does not
    // stack entries.
    ltvReport->clear();
    auto *item = new QTreeWidgetItem(ltvReport, {u"报表模版"_s});
    FstrReportFileName = templatePath(m_ctx.params.AppPath, kind);
    // masterRow picks the master record from the master source; the same RowSet may also serve as
    // the detail.
    m_bindings = report::Bindings::standard(m_ctx.params, report::makeSource(master), masterRow,
                                            report::makeSource(detail), variables);
    ltvReport->setCurrentItem(item);
}

void TfrmReport::showWhenTemplateExists()
{
    // An empty path is refused before QFile::exists is asked. The message goes to the parent,
    // because this dialog is not shown yet.
    if (FstrReportFileName.isEmpty() || !QFile::exists(FstrReportFileName)) {
        ShowError(missingTemplateText(), parentWidget());
        return;
    }
    runModal(this);
}

void TfrmReport::ShowReport(TBillType kind, const QString &billCode)
{
    RowSet master, detail;
    // Data is loaded only for a bill kind whose template exists. Otherwise empty row sets are
    // bound, and showWhenTemplateExists decides whether a report kind is shown without data or
    // refused.
    if (findBillPrintKind(kind) && QFile::exists(templatePath(m_ctx.params.AppPath, kind))) {
        const Outcome o = loadBillPrintData(m_ctx.db(), kind, billCode, &master, &detail);
        // On a failed load the dialog is never shown.
        if (!o) {
            showOutcome(o, parentWidget());
            return;
        }
    }
    bind(kind, master, 0, detail);
    showWhenTemplateExists();
}

void TfrmReport::ShowReport(TBillType kind, const RowSet &master, const RowSet &detail)
{
    bind(kind, master, 0, detail);
    // The bill entry windows print bill kinds only; any other kind has no file here.
    if (!findBillPrintKind(kind))
        FstrReportFileName.clear();
    showWhenTemplateExists();
}

void TfrmReport::ShowReport(TBillType kind, const RowSet &rows, int currentRow, const QVariantMap &variables)
{
    // The same rows are bound as master and detail, and currentRow selects the master record.
    bind(kind, rows, currentRow, rows, variables);
    showWhenTemplateExists();
}

void TfrmReport::btnYesClick()
{
    // sender() is null when the slot is called directly; nothing then runs, and the dialog stays
    // open.
    const QObject *button = sender();
    if (button && runAction(button->objectName().toLower()))
        accept();
}

bool TfrmReport::runAction(const QString &action)
{
    // The file is checked again because it can vanish after the dialog was shown.
    if (!QFile::exists(FstrReportFileName)) {
        ShowError(u"报表文件不存在，请与软件开发商联系。(官方网站"_s + vendor::WebSite + u")"_s, this);
        return false;
    }
    try {
        QString error;
        const auto tpl = report::ReportTemplate::load(FstrReportFileName, &error);
        if (!tpl)
            throw PrintFailure{error};
        // Design is handled before rendering, so a template that loads but fails to render can
        // still be opened in the designer.
        if (action == u"btndes") {
            ShowWarning(designWarningText(), this);
            TfrmDesigner designer(*tpl, m_bindings, FstrReportFileName, this);
            designer.exec();
            return true;
        }
        const auto rendered = report::RenderedReport::render(*tpl, m_bindings, &error);
        if (!rendered)
            throw PrintFailure{error};
        if (action == u"btnyes") {
            showPreview(*rendered, this, m_ctx.params.CurDBName);
        } else if (action == u"btnprint") {
            // An empty printer list is reported through the same failure box as engine errors.
            if (QPrinterInfo::availablePrinterNames().isEmpty())
                throw PrintFailure{u"系统中没有可用的打印机。"_s};
            QPrinter printer(QPrinter::HighResolution);
            if (!rendered->print(printer, &error))
                throw PrintFailure{error};
        } else if (action == u"btnpdf") {
            const QString path = choosePdfPath(this, m_ctx.params.CurDBName, tpl->title);
            // A cancelled file choice returns false without a message, which leaves the dialog
            // open.
            if (path.isEmpty())
                return false;
            if (!rendered->writePdf(path, &error))
                throw PrintFailure{error};
            confirmPdfWritten(path, this);
        }
        // Preview, print and export all end here, so the dialog closes after any of them succeeds.
        return true;
    } catch (const PrintFailure &f) {
        ShowError(u"打印失败，调用打印进程出错，错误信息："_s + f.message + u"; 请与软件开发商联系。(官网"_s
                      + vendor::WebSite + u")"_s,
                  this);
    } catch (const std::exception &e) {
        ShowError(u"打印失败，调用打印进程出错，错误信息："_s + QString::fromUtf8(e.what())
                      + u"; 请与软件开发商联系。(官网"_s + vendor::WebSite + u")"_s,
                  this);
    }
    return false;
}

} // namespace mx
