#pragma once

#include "report/bindings.h"
#include "report/reporttemplate.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPageLayout>
#include <memory>
#include <optional>

class QPainter;
class QPrinter;
class QTextDocument;

namespace mx::report {

// A template rendered with its data into pages. The preview, the printer, the PDF writer
// and the designer's live view all paint from this one result.
class RenderedReport {
public:
    ~RenderedReport();

    // Fills the template and lays it out on its paper, or on `paper` when given (the page
    // setup of the preview). Returns null with the error text naming the template's place.
    static std::unique_ptr<RenderedReport> render(const ReportTemplate &tpl, const Bindings &bindings,
                                                  QString *error,
                                                  const std::optional<QPageLayout> &paper = std::nullopt);

    int pageCount() const { return m_pages; }
    // The paper and orientation (margins zero: the template's margins lie inside).
    QPageLayout pageLayout() const { return m_paper; }
    const ReportTemplate &reportTemplate() const { return m_tpl; }
    const Bindings &bindings() const { return m_bindings; }

    // Paints page `index` (from 0) with the painter's origin at the paper's top left corner
    // on a device of `deviceDpi` dots per inch.
    void paintPage(QPainter &painter, int index, qreal deviceDpi) const;
    // Paints every page onto a printer set up for full-page printing.
    bool print(QPrinter &printer, QString *error) const;
    bool writePdf(const QString &path, QString *error) const;

    // The filled report body (of a label sheet: the labels one after another) and the page
    // header and footer of a page, as HTML and text.
    const QString &bodyHtml() const { return m_bodyHtml; }
    QString plainText() const;
    QString headerText(int page) const;
    QString footerText(int page) const;

private:
    RenderedReport() = default;
    std::unique_ptr<QTextDocument> makeDocument(const QString &html, qreal width = -1) const;
    bool renderLabels(QString *error);
    void paintLabels(QPainter &painter, int index, QAbstractTextDocumentLayout::PaintContext &ctx) const;
    QString pageHtml(const Section &section, int page) const;

    ReportTemplate m_tpl;
    Bindings m_bindings;
    QPageLayout m_paper;
    QImage m_device; // fixes the layout's resolution, whatever device paints the pages
    std::unique_ptr<QTextDocument> m_body;
    QString m_bodyHtml;
    QStringList m_labels; // a label sheet: each label's filled body
    qreal m_cellWidth = 0, m_cellHeight = 0;
    qreal m_left = 0, m_top = 0, m_width = 0, m_bodyHeight = 0, m_headerHeight = 0, m_footerTop = 0;
    int m_pages = 0;
};

} // namespace mx::report
