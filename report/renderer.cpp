#include "report/renderer.h"

#include "report/barcode.h"
#include "report/expander.h"

#include "core/data/failure.h"
#include "core/data/filewrite.h"
#include "report/pdftextmap.h"

#include <cerrno>
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFrame>

using namespace Qt::StringLiterals;

namespace mx::report {

namespace {

// Pages are laid out at this resolution and scaled to the device that paints them.
constexpr qreal LayoutDpi = 600;

qreal mmToLayout(qreal mm)
{
    return mm / 25.4 * LayoutDpi;
}

// Space between the page header or footer and the report body.
constexpr qreal SectionGapMm = 2;

// The radicals whose glyphs the family's regular and bold faces share with ideographs,
// worked out once per family.
QHash<char32_t, char32_t> radicalsOf(const QString &family)
{
    static QMutex mutex;
    static QHash<QString, QHash<char32_t, char32_t>> known;
    QMutexLocker lock(&mutex);
    const auto it = known.constFind(family);
    if (it != known.constEnd())
        return *it;
    QFont bold(family);
    bold.setBold(true);
    QHash<char32_t, char32_t> radicals = sharedRadicals(bold);
    radicals.insert(sharedRadicals(QFont(family))); // the regular face decides where both do
    known.insert(family, radicals);
    return radicals;
}

} // namespace

RenderedReport::~RenderedReport() = default;

std::unique_ptr<QTextDocument> RenderedReport::makeDocument(const QString &html, qreal width) const
{
    auto doc = std::make_unique<QTextDocument>();
    QFont font(m_tpl.page.fontFamily);
    font.setPointSizeF(m_tpl.page.fontSize);
    // Without shaping every glyph comes straight from the font's character map, so the
    // PDF's text reads back as printed (shaped alternates have no character to map to).
    font.setStyleStrategy(QFont::PreferNoShaping);
    doc->setDefaultFont(font);
    doc->setDocumentMargin(0);
    doc->documentLayout()->setPaintDevice(const_cast<QImage *>(&m_device));
    installBarcodes(doc.get());
    doc->setHtml(html);
    doc->setTextWidth(width > 0 ? width : m_width);
    return doc;
}

QString RenderedReport::pageHtml(const Section &section, int page) const
{
    Expander e(m_tpl, m_bindings);
    return e.expand(section, page, m_pages).value_or(QString());
}

std::unique_ptr<RenderedReport> RenderedReport::render(const ReportTemplate &tpl, const Bindings &bindings,
                                                       QString *error, const std::optional<QPageLayout> &paper)
{
    std::unique_ptr<RenderedReport> r(new RenderedReport);
    r->m_tpl = tpl;
    r->m_bindings = bindings;
    r->m_paper = paper ? QPageLayout(paper->pageSize(), paper->orientation(), QMarginsF())
                       : QPageLayout(tpl.page.size, tpl.page.orientation, QMarginsF());
    r->m_device = QImage(1, 1, QImage::Format_RGB32);
    const int dpm = qRound(LayoutDpi / 0.0254);
    r->m_device.setDotsPerMeterX(dpm);
    r->m_device.setDotsPerMeterY(dpm);

    Expander e(tpl, bindings);
    const auto body = tpl.page.isLabelSheet() ? std::optional<QString>(QString()) : e.expand(tpl.body);
    if (!body) {
        *error = e.error();
        return nullptr;
    }
    r->m_bodyHtml = *body;
    // Header and footer are checked now with a stand-in page count; painting fills the real one.
    const auto header = e.expand(tpl.header, 1, 1);
    const auto footer = header ? e.expand(tpl.footer, 1, 1) : std::nullopt;
    if (!header || !footer) {
        *error = e.error();
        return nullptr;
    }

    const QRectF paperMm = r->m_paper.fullRect(QPageLayout::Millimeter);
    const QMarginsF m = tpl.page.marginsMm;
    r->m_left = mmToLayout(m.left());
    r->m_top = mmToLayout(m.top());
    r->m_width = mmToLayout(paperMm.width() - m.left() - m.right());
    const qreal usable = mmToLayout(paperMm.height() - m.top() - m.bottom());
    // A label may be small; a report needs room for its table.
    const qreal least = mmToLayout(tpl.page.isLabelSheet() ? 8 : 20);
    if (r->m_width < least || usable < least) {
        *error = tpl.name + u"：页边距太大，纸张上没有可打印的地方"_s;
        return nullptr;
    }
    // Measured with a three-digit page count so that the real numbers always fit.
    Expander probe(tpl, bindings);
    auto measure = [&](const Section &s) -> qreal {
        if (s.html.trimmed().isEmpty())
            return 0;
        const auto doc = r->makeDocument(probe.expand(s, 888, 888).value_or(QString()));
        return doc->size().height() + mmToLayout(SectionGapMm);
    };
    r->m_headerHeight = measure(tpl.header);
    const qreal footerHeight = measure(tpl.footer);
    r->m_bodyHeight = usable - r->m_headerHeight - footerHeight;
    if (r->m_bodyHeight < least) {
        *error = tpl.name + u"：页眉和页脚太高，纸张上没有留给报表内容的地方"_s;
        return nullptr;
    }
    r->m_footerTop = r->m_top + usable - footerHeight + mmToLayout(SectionGapMm);

    if (tpl.page.isLabelSheet()) {
        if (!r->renderLabels(error))
            return nullptr;
        return r;
    }
    r->m_body = r->makeDocument(*body);
    r->m_body->setPageSize(QSizeF(r->m_width, r->m_bodyHeight));
    r->m_pages = std::max(1, r->m_body->pageCount());
    return r;
}

// A label sheet: the body once per master row, each filled with its own row.
bool RenderedReport::renderLabels(QString *error)
{
    const int columns = m_tpl.page.labelColumns;
    const int rows = m_tpl.page.labelRows;
    m_cellWidth = m_width / columns;
    m_cellHeight = m_bodyHeight / rows;
    if (m_cellWidth < mmToLayout(10) || m_cellHeight < mmToLayout(8)) {
        *error = m_tpl.name + u"：标签太小（每张标签至少 10 毫米宽、8 毫米高），请减少每页的标签数或页边距"_s;
        return false;
    }
    const int count = m_bindings.master ? m_bindings.master->rowCount() : 0;
    for (int i = 0; i < count; ++i) {
        Bindings one = m_bindings;
        one.masterRow = i;
        Expander e(m_tpl, one);
        const auto html = e.expand(m_tpl.body);
        if (!html) {
            *error = e.error();
            return false;
        }
        m_labels << *html;
    }
    m_bodyHtml = m_labels.join(u'\n');
    const int perPage = columns * rows;
    m_pages = std::max(1, (int(m_labels.size()) + perPage - 1) / perPage);
    return true;
}

void RenderedReport::paintLabels(QPainter &p, int index, QAbstractTextDocumentLayout::PaintContext &ctx) const
{
    const int columns = m_tpl.page.labelColumns;
    const int perPage = columns * m_tpl.page.labelRows;
    for (int k = 0; k < perPage; ++k) {
        const int i = index * perPage + k;
        if (i >= m_labels.size())
            break;
        const auto doc = makeDocument(m_labels[i], m_cellWidth);
        p.save();
        p.translate(m_left + (k % columns) * m_cellWidth, m_top + m_headerHeight + (k / columns) * m_cellHeight);
        const QRectF cell(0, 0, m_cellWidth, m_cellHeight);
        p.setClipRect(cell);
        ctx.clip = cell;
        doc->documentLayout()->draw(&p, ctx);
        p.restore();
    }
}

void RenderedReport::paintPage(QPainter &p, int index, qreal deviceDpi) const
{
    if (index < 0 || index >= m_pages)
        return;
    p.save();
    p.scale(deviceDpi / LayoutDpi, deviceDpi / LayoutDpi);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, Qt::black);

    auto drawWhole = [&](const QString &html, qreal top) {
        if (html.trimmed().isEmpty())
            return;
        const auto doc = makeDocument(html);
        p.save();
        p.translate(m_left, top);
        ctx.clip = QRectF(QPointF(0, 0), doc->size());
        doc->documentLayout()->draw(&p, ctx);
        p.restore();
    };
    drawWhole(pageHtml(m_tpl.header, index + 1), m_top);

    if (m_tpl.page.isLabelSheet()) {
        paintLabels(p, index, ctx);
    } else {
        p.save();
        p.translate(m_left, m_top + m_headerHeight);
        p.setClipRect(QRectF(0, 0, m_width, m_bodyHeight));
        p.translate(0, -index * m_bodyHeight);
        ctx.clip = QRectF(0, index * m_bodyHeight, m_width, m_bodyHeight);
        m_body->documentLayout()->draw(&p, ctx);
        p.restore();
    }

    drawWhole(pageHtml(m_tpl.footer, index + 1), m_footerTop);
    p.restore();
}

bool RenderedReport::print(QPrinter &printer, QString *error) const
{
    printer.setFullPage(true);
    printer.setPageLayout(m_paper);
    if (!m_tpl.title.isEmpty())
        printer.setDocName(m_tpl.title);
    QPainter p;
    if (!p.begin(&printer)) {
        *error = u"无法开始打印（没有可用的打印机？）"_s;
        return false;
    }
    for (int i = 0; i < m_pages; ++i) {
        if (i > 0 && !printer.newPage()) {
            *error = u"打印机无法换页"_s;
            return false;
        }
        paintPage(p, i, printer.resolution());
    }
    return p.end();
}

bool RenderedReport::writePdf(const QString &path, QString *error) const
{
    // A PDF is written through a temporary file beside it: a failed or interrupted export
    // never leaves half a file under the chosen name, nor spoils a file standing there.
    const auto write = [&](const QString &tmp, QString *err) {
        QFile file(tmp);
        if (!file.open(QIODevice::WriteOnly)) {
            *err = failure::fileText(errno, path);
            return false;
        }
        // Painted into memory first: the text maps of its fonts are mended before the
        // file is written.
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        bool painted = false;
        {
            QPdfWriter writer(&buffer);
            writer.setPageLayout(m_paper);
            writer.setResolution(600);
            writer.setCreator(u"mxstock"_s);
            writer.setTitle(m_tpl.title);
            QPainter p;
            if (p.begin(&writer)) {
                for (int i = 0; i < m_pages; ++i) {
                    if (i > 0)
                        writer.newPage();
                    paintPage(p, i, writer.resolution());
                }
                painted = p.end();
            }
        }
        buffer.close();
        if (!painted) {
            *err = failure::fileText(EIO, path);
            return false;
        }
        // Copying or searching the PDF gives the text as printed, not look-alike radicals.
        // A file laid out otherwise than expected keeps its pages as they are.
        if (QString unmended; !fixPdfTextMaps(pdf, radicalsOf(m_tpl.page.fontFamily), &unmended))
            qWarning("%s", qPrintable(unmended));
        // The writer does not report a failed write; the file remembers it.
        errno = 0;
        const bool written = file.write(pdf) == pdf.size() && file.flush() && file.error() == QFileDevice::NoError;
        const int why = errno;
        file.close();
        if (!written)
            *err = failure::fileText(why, path);
        return written;
    };
    return files::writeThenRename(path, files::Existing::Replace, write, error);
}

QString RenderedReport::plainText() const
{
    if (m_tpl.page.isLabelSheet()) {
        QStringList texts;
        for (const QString &html : m_labels)
            texts << makeDocument(html, m_cellWidth)->toPlainText().trimmed();
        return texts.join(u'\n');
    }
    return m_body ? m_body->toPlainText().trimmed() : QString();
}

QString RenderedReport::headerText(int page) const
{
    return makeDocument(pageHtml(m_tpl.header, page))->toPlainText().trimmed();
}

QString RenderedReport::footerText(int page) const
{
    return makeDocument(pageHtml(m_tpl.footer, page))->toPlainText().trimmed();
}

} // namespace mx::report
