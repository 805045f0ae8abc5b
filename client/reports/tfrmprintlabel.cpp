/*
 * Prints labels either for a list of goods codes or for one receipt, chosen by the constructor
 * used. build() lays out the template choice and, by that choice, either a copies box or
 * per-piece/per-line options. Preview, print, PDF and design each call runAction with their
 * lower-cased object name; it resolves the template file, loads the label rows, loads the template
 * and binds the rows, then opens the designer or renders and previews, prints or writes a PDF.
 * Each failure is shown in a message box and returns false.
 */
#include "client/reports/tfrmprintlabel.h"

#include "client/reports/reportpreview.h"
#include "client/reports/tfrmdesigner.h"
#include "client/shell/messages.h"
#include "report/renderer.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

TfrmPrintLabel::TfrmPrintLabel(ClientContext &ctx, const QStringList &spCodes, QWidget *parent)
    : TfrmBase(parent), m_ctx(ctx), m_spCodes(spCodes)
{
    // Only the copies box is made here; the per-piece and per-line buttons exist only after
    // build(true), and loadLabels reads them only when m_receipt is not empty.
    build(false);
}

TfrmPrintLabel::TfrmPrintLabel(ClientContext &ctx, const QString &receiptCode, QWidget *parent)
    : TfrmBase(parent), m_ctx(ctx), m_receipt(receiptCode)
{
    build(true);
}

void TfrmPrintLabel::build(bool receipt)
{
    setObjectName(u"frmPrintLabel"_s);
    setWindowTitle(u"打印标签"_s);
    auto *form = new QFormLayout;
    cbbTemplate = new QComboBox(this);
    cbbTemplate->setObjectName(u"cbbTemplate"_s);
    // Each item's data holds the template name that templateFile() reads back through
    // currentData().
    for (const auto &t : labelTemplates())
        cbbTemplate->addItem(t.caption, t.name);
    form->addRow(u"标签模板"_s, cbbTemplate);
    if (receipt) {
        rbPerPiece = new QRadioButton(u"每件一张（按收货数量）"_s, this);
        rbPerPiece->setObjectName(u"rbPerPiece"_s);
        rbPerLine = new QRadioButton(u"每行一张"_s, this);
        rbPerLine->setObjectName(u"rbPerLine"_s);
        rbPerPiece->setChecked(true);
        auto *per = new QHBoxLayout;
        per->addWidget(rbPerPiece);
        per->addWidget(rbPerLine);
        form->addRow(u"标签数量"_s, per);
    } else {
        edtCopies = new QSpinBox(this);
        edtCopies->setObjectName(u"edtCopies"_s);
        edtCopies->setRange(1, MaxLabelsPerGoods);
        edtCopies->setValue(1);
        form->addRow(u"每个商品打印张数（已选 %1 个商品）"_s.arg(m_spCodes.size()), edtCopies);
    }
    auto *buttons = new QHBoxLayout;
    const auto make = [&](QPushButton *&b, const QString &name, const QString &text) {
        b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
    };
    make(btnYes, u"btnYes"_s, u"预览"_s);
    make(btnPrint, u"btnPrint"_s, u"打印"_s);
    make(btnPdf, u"btnPdf"_s, u"导出PDF"_s);
    make(btnDes, u"btnDes"_s, u"设计标签"_s);
    make(btnExit, u"btnExit"_s, u"关闭"_s);
    for (QPushButton *b : {btnYes, btnPrint, btnPdf, btnDes})
        connect(b, &QPushButton::clicked, this, [this, b] { runAction(b->objectName().toLower()); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

QString TfrmPrintLabel::templateFile()
{
    QString error;
    const QString path = labelTemplatePath(m_ctx.params.AppPath, cbbTemplate->currentData().toString(), &error);
    // An empty path means the lookup failed and filled error; runAction stops on it.
    if (path.isEmpty())
        ShowError(error, this);
    return path;
}

bool TfrmPrintLabel::loadLabels(RowSet *rows)
{
    Outcome o;
    if (!m_receipt.isEmpty()) {
        o = loadReceiptLabels(m_ctx.db(), m_receipt,
                              rbPerLine->isChecked() ? ReceiptLabels::PerLine : ReceiptLabels::PerPiece, rows);
    } else {
        QList<LabelRequest> asked;
        for (const QString &code : m_spCodes)
            asked.push_back({code, edtCopies->value()});
        o = loadGoodsLabels(m_ctx.db(), asked, rows);
    }
    if (!o)
        showOutcome(o, this);
    return o.ok;
}

bool TfrmPrintLabel::runAction(const QString &action, const QString &pdfPath)
{
    const QString path = templateFile();
    RowSet rows;
    // Both failures have already shown their own message.
    if (path.isEmpty() || !loadLabels(&rows))
        return false;
    QString error;
    const auto tpl = report::ReportTemplate::load(path, &error);
    // The label rows are the first source and an empty row set the second.
    const report::Bindings bindings =
        report::Bindings::standard(m_ctx.params, report::makeSource(rows), 0, report::makeSource(RowSet{}));
    const auto fail = [&](const QString &why) {
        ShowError(u"打印失败，调用打印进程出错，错误信息："_s + why, this);
        return false;
    };
    if (!tpl)
        return fail(error);
    if (action == u"btndes") {
        // The designer gets the real bindings so its preview shows these labels; the action counts
        // as done whether or not a template was saved.
        TfrmDesigner designer(*tpl, bindings, path, this);
        designer.exec();
        return true;
    }
    // Rendering comes before every output, so template errors are reported the same way for
    // preview, print and PDF.
    const auto rendered = report::RenderedReport::render(*tpl, bindings, &error);
    if (!rendered)
        return fail(error);
    if (action == u"btnyes") {
        showPreview(*rendered, this);
    } else if (action == u"btnprint") {
        // Printers are checked first so a system without one gets a plain message.
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            return fail(u"系统中没有可用的打印机。"_s);
        QPrinter printer(QPrinter::HighResolution);
        if (!rendered->print(printer, &error))
            return fail(error);
    } else if (action == u"btnpdf") {
        // A given pdfPath skips the dialog; otherwise the suggested file is the template title in
        // the documents folder.
        const QString file = !pdfPath.isEmpty()
                                 ? pdfPath
                                 : QFileDialog::getSaveFileName(
                                       this, u"导出PDF"_s,
                                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/"_s
                                           + tpl->title + u".pdf"_s,
                                       u"PDF 文件 (*.pdf)"_s);
        // A cancelled dialog returns false without a message.
        if (file.isEmpty())
            return false;
        if (!rendered->writePdf(file, &error))
            return fail(error);
    }
    return true;
}

} // namespace mx
