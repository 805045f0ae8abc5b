/*
 * Previews, prints and exports a rendered report. The preview dialog calls paintOnPrinter on each
 * repaint; it renders again on the printer's paper when that paper differs from the report's own,
 * then paints every page. The added toolbar action renders on the preview printer's page layout,
 * writes a PDF, and offers to open its folder.
 */
#include "client/reports/reportpreview.h"

#include "client/shell/launcher.h"
#include "client/shell/messages.h"
#include "core/data/helpers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace mx {

std::unique_ptr<report::RenderedReport> paintOnPrinter(const report::RenderedReport &report, QPrinter *printer,
                                                       QString *error)
{
    const QPageLayout chosen = printer->pageLayout();
    const QPageLayout own = report.pageLayout();
    std::optional<QPageLayout> paper;
    // Only a different page size or orientation triggers the new layout. Otherwise paper stays
    // empty and the report keeps its own layout.
    if (!chosen.pageSize().isEquivalentTo(own.pageSize()) || chosen.orientation() != own.orientation())
        paper = chosen;
    auto laidOut = report::RenderedReport::render(report.reportTemplate(), report.bindings(), error, paper);
    // A render failure leaves the message that render wrote in error.
    if (!laidOut)
        return nullptr;
    // The pages are painted from the paper's edge with no margins of the printer's own, as they
    // were laid out.
    printer->setFullPage(true);
    printer->setPageMargins(QMarginsF(), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(printer)) {
        *error = u"无法开始打印"_s;
        return nullptr;
    }
    for (int i = 0; i < laidOut->pageCount(); ++i) {
        // A new page is started only between pages, so no blank sheet leads the print.
        if (i > 0)
            printer->newPage();
        laidOut->paintPage(p, i, printer->resolution());
    }
    p.end();
    return laidOut;
}

QString choosePdfPath(QWidget *parent, const QString &accountSet, const QString &title)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The suggested name joins the account set, the title and today's date, and is placed in the
    // user's documents folder.
    return QFileDialog::getSaveFileName(
        parent, u"导出PDF"_s,
        dir + u"/"_s + suggestedFileName({accountSet, title}, QDate::currentDate(), u".pdf"_s),
        u"PDF 文件 (*.pdf)"_s);
}

void confirmPdfWritten(const QString &path, QWidget *parent)
{
    const QFileInfo file(path);
    if (AskYesNo(u"PDF 文件已导出到：\n"_s + QDir::toNativeSeparators(file.absoluteFilePath())
                     + u"\n是否现在打开所在的文件夹？"_s,
                 parent))
        openAddress(QUrl::fromLocalFile(file.absolutePath()), parent);
}

void showPreview(const report::RenderedReport &report, QWidget *parent, const QString &accountSet)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report.pageLayout());
    printer.setFullPage(true);
    printer.setDocName(report.reportTemplate().title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"打印预览 - "_s + report.reportTemplate().title);
    dialog.setWindowState(Qt::WindowMaximized);
    QString lastError;
    // lastError is captured by reference and lives as long as exec runs.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *p) {
        if (!paintOnPrinter(report, p, &lastError))
            ShowError(u"打印失败，调用打印进程出错，错误信息："_s + lastError, &dialog);
    });
    // The PDF action is added only when the dialog has a toolbar child.
    if (auto *bar = dialog.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *pdf = bar->addAction(u"导出PDF"_s);
        pdf->setObjectName(u"actExportPdf"_s);
        QObject::connect(pdf, &QAction::triggered, &dialog, [&] {
            const QString path = choosePdfPath(&dialog, accountSet, report.reportTemplate().title);
            if (path.isEmpty())
                return;
            // The PDF takes the paper chosen in the preview's page setup.
            QString error;
            // printer.pageLayout() holds the page setup chosen in the preview, not the report's
            // own.
            auto laidOut = report::RenderedReport::render(report.reportTemplate(), report.bindings(), &error,
                                                          printer.pageLayout());
            if (!laidOut || !laidOut->writePdf(path, &error))
                ShowError(u"导出PDF失败："_s + error, &dialog);
            else
                confirmPdfWritten(path, &dialog);
        });
    }
    dialog.exec();
}

} // namespace mx
