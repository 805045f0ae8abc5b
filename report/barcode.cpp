/*
 * Uses libzint to turn a symbology, data and a box in millimetres into vector bars and texts, and
 * paints them scaled into a rectangle. It also carries bar codes through rich text as images under
 * a private URL scheme. barcodeImageHtml writes an <img> whose source holds the kind, box and
 * data. installBarcodes puts a BarcodeObject in place of the document's image handler; it parses
 * that source back, sizes the object from the millimetres and device DPI, and encodes and paints
 * on each draw. Images with any other scheme go to the handler registered before.
 */
#include "report/barcode.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>
#include <zint.h>

using namespace Qt::StringLiterals;

namespace mx::report {

namespace {

struct Names {
    Symbology symbology;
    const char16_t *name;
};
// This is the spelling written into image URLs and error messages; symbologyFromName matches input
// against it after dropping '-' and '_'.
constexpr Names kNames[] = {
    {Symbology::Ean13, u"EAN13"},
    {Symbology::Ean8, u"EAN8"},
    {Symbology::Code128, u"CODE128"},
    {Symbology::Qr, u"QR"},
};

int zintSymbology(Symbology s)
{
    switch (s) {
    case Symbology::Ean13:
    case Symbology::Ean8:
        return BARCODE_EANX_CHK; // the check digit is part of the data and checked
    case Symbology::Code128:
        return BARCODE_CODE128;
    case Symbology::Qr:
        return BARCODE_QRCODE;
    }
    return BARCODE_CODE128;
}

// Owns one libzint symbol for the length of an encode. p can be null when creation fails, which
// encode checks before use.
struct ZintSymbol {
    zint_symbol *p = ZBarcode_Create();
    ~ZintSymbol() { ZBarcode_Delete(p); }
};

// One layout by libzint with the bar height given (in modules); 0 on success.
int layout(ZintSymbol &z, Symbology s, const QByteArray &data, float height)
{
    ZBarcode_Clear(z.p);
    z.p->symbology = zintSymbology(s);
    z.p->input_mode = UNICODE_MODE;
    z.p->output_options = BARCODE_QUIET_ZONES;
    if (height > 0)
        z.p->height = height;
    return ZBarcode_Encode_and_Buffer_Vector(z.p, reinterpret_cast<const unsigned char *>(data.constData()),
                                             int(data.size()), 0);
}

// barcodeImageHtml writes this scheme and BarcodeObject::parse recognises it; the two must agree.
const QString Scheme = u"mxbarcode"_s;

// Draws the bar code images of a document; any other image goes to the handler it had.
class BarcodeObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // images is the handler that was on the document before and may be null. The object is
    // parented to the document.
    BarcodeObject(QTextDocument *doc, QTextObjectInterface *images) : QObject(doc), m_images(images) {}

    QSizeF intrinsicSize(QTextDocument *doc, int pos, const QTextFormat &format) override
    {
        Parsed p;
        if (!parse(format, &p))
            return m_images ? m_images->intrinsicSize(doc, pos, format) : QSizeF();
        const QPaintDevice *dev = doc->documentLayout()->paintDevice();
        const qreal dpiX = dev ? dev->logicalDpiX() : 96;
        const qreal dpiY = dev ? dev->logicalDpiY() : 96;
        // Millimetres become device pixels: a 36 mm wide box at 96 dpi is 36 / 25.4 * 96 ≈ 136
        // pixels. 96 is used when the layout has no paint device.
        return QSizeF(p.boxMm.width() / 25.4 * dpiX, p.boxMm.height() / 25.4 * dpiY);
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int pos,
                    const QTextFormat &format) override
    {
        Parsed p;
        if (!parse(format, &p)) {
            if (m_images)
                m_images->drawObject(painter, rect, doc, pos, format);
            return;
        }
        QString error;
        // The symbol is encoded again on every draw; when encoding fails, nothing is drawn and the
        // error text is dropped.
        if (const auto symbol = BarcodeSymbol::encode(p.symbology, p.data, p.boxMm, &error))
            symbol->paint(*painter, rect);
    }

private:
    struct Parsed {
        Symbology symbology;
        QSizeF boxMm;
        QString data;
    };
    static bool parse(const QTextFormat &format, Parsed *out)
    {
        const QUrl url(format.toImageFormat().name());
        if (url.scheme() != Scheme)
            return false;
        // mxbarcode:KIND/WIDTHxHEIGHT/DATA
        const QString path = url.path(QUrl::FullyDecoded);
        // Only the first two slashes split the path, so the data may itself contain '/': for
        // EAN13/36x14/12/34 the data is 12/34.
        const int a = int(path.indexOf(u'/'));
        const int b = a < 0 ? -1 : int(path.indexOf(u'/', a + 1));
        if (b < 0)
            return false;
        const auto s = symbologyFromName(path.left(a));
        const QStringList box = path.mid(a + 1, b - a - 1).split(u'x');
        if (!s || box.size() != 2)
            return false;
        out->symbology = *s;
        out->boxMm = QSizeF(box[0].toDouble(), box[1].toDouble());
        out->data = path.mid(b + 1);
        // A box with a zero or negative side is not a bar code image; this includes a number that
        // fails to parse and reads as 0.
        return out->boxMm.width() > 0 && out->boxMm.height() > 0;
    }

    QTextObjectInterface *m_images;
};

} // namespace

std::optional<Symbology> symbologyFromName(const QString &name)
{
    // 'ean-13', 'Ean_13' and ' EAN13 ' all reach EAN13. AUTO is not in the table and gives
    // nullopt.
    const QString n = name.trimmed().remove(u'-').remove(u'_');
    for (const auto &k : kNames)
        if (n.compare(QString::fromUtf16(k.name), Qt::CaseInsensitive) == 0)
            return k.symbology;
    return std::nullopt;
}

QString symbologyName(Symbology s)
{
    for (const auto &k : kNames)
        if (k.symbology == s)
            return QString::fromUtf16(k.name);
    return {};
}

std::optional<BarcodeSymbol> BarcodeSymbol::encode(Symbology symbology, const QString &data, const QSizeF &boxMm,
                                                   QString *error)
{
    const QByteArray bytes = data.toUtf8();
    // Every refusal names the data and the kind. error is written without a check, so callers pass
    // a real string.
    const auto refuse = [&](const QString &why) {
        *error = u"条码“"_s + data + u"”无法生成 "_s + symbologyName(symbology) + u"："_s + why;
        return std::nullopt;
    };
    if (data.isEmpty())
        return refuse(u"没有数据"_s);
    const bool ean = symbology == Symbology::Ean13 || symbology == Symbology::Ean8;
    if (ean) {
        // Length and digits are checked here; the check digit itself is verified by libzint
        // through BARCODE_EANX_CHK.
        const int digits = symbology == Symbology::Ean13 ? 13 : 8;
        for (const QChar c : data)
            if (c < u'0' || c > u'9')
                return refuse(u"只能是数字"_s);
        if (data.size() != digits)
            return refuse(u"应为 %1 位数字（含校验位）"_s.arg(digits));
    }
    ZintSymbol z;
    if (!z.p)
        return refuse(u"条码库无法分配内存"_s);
    // A linear code is laid out twice at known bar heights to learn how its height grows,
    // then once more as tall as the box asks; a QR code has its own fixed shape.
    float height = 0;
    if (symbology != Symbology::Qr) {
        if (layout(z, symbology, bytes, 50) >= ZINT_ERROR)
            return refuse(QString::fromLatin1(z.p->errtxt));
        const qreal w1 = z.p->vector->width, h1 = z.p->vector->height;
        if (layout(z, symbology, bytes, 100) >= ZINT_ERROR)
            return refuse(QString::fromLatin1(z.p->errtxt));
        // Example: if the layouts at 50 and 100 are 60 and 110 units high and 100 wide, perUnit is
        // 1. A 36x14 box wants 100 * 14 / 36 ≈ 38.9, giving a height of 50 + (38.9 - 60) / 1 ≈
        // 28.9.
        const qreal perUnit = (z.p->vector->height - h1) / 50.0;
        // The wanted height gives the symbol the box's aspect ratio, using the first layout's
        // width. The box width is taken as at least 1 so it cannot divide by zero.
        const qreal wanted = w1 * boxMm.height() / std::max<qreal>(boxMm.width(), 1);
        // The result is held to 5..2000. When the height does not grow between the two layouts, 50
        // is used.
        height = perUnit > 0 ? float(std::clamp<qreal>(50 + (wanted - h1) / perUnit, 5, 2000)) : 50;
    }
    const int rc = layout(z, symbology, bytes, height);
    if (rc >= ZINT_ERROR)
        return refuse(QString::fromLatin1(z.p->errtxt));
    BarcodeSymbol b;
    b.m_symbology = symbology;
    b.m_size = QSizeF(z.p->vector->width, z.p->vector->height);
    for (auto *r = z.p->vector->rectangles; r; r = r->next)
        if (r->colour <= 0 || r->colour == 7) // the foreground (black); white rectangles stay paper
            b.m_bars << QRectF(r->x, r->y, r->width, r->height);
    for (auto *s = z.p->vector->strings; s; s = s->next) {
        // For halign 1 and 2, x lies at an edge of the text. Shifting by half the width makes x
        // the centre, which is what Text::at holds and paint expects.
        QString text = QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length);
        qreal x = s->x;
        if (s->halign == 1)
            x += s->width / 2;
        else if (s->halign == 2)
            x -= s->width / 2;
        b.m_texts << Text{QPointF(x, s->y), s->fsize, text};
    }
    return b;
}

void BarcodeSymbol::paint(QPainter &p, const QRectF &box) const
{
    // An empty symbol or box paints nothing, which also avoids dividing by a zero width or height.
    if (m_size.isEmpty() || box.isEmpty())
        return;
    qreal sx = box.width() / m_size.width();
    qreal sy = box.height() / m_size.height();
    QPointF origin = box.topLeft();
    // Linear codes stretch independently in x and y. QR uses the smaller scale and is centred: a
    // 25x25 symbol in a 100x50 box scales by 2 and starts 25 to the right.
    if (m_symbology == Symbology::Qr) {
        sx = sy = std::min(sx, sy);
        origin += QPointF((box.width() - m_size.width() * sx) / 2, (box.height() - m_size.height() * sy) / 2);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF &r : m_bars)
        p.fillRect(QRectF(origin.x() + r.x() * sx, origin.y() + r.y() * sy, r.width() * sx, r.height() * sy),
                   Qt::black);
    if (!m_texts.isEmpty()) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setPen(Qt::black);
        for (const Text &t : m_texts) {
            QFont font(u"Noto Sans CJK SC"_s);
            // The text scales by the smaller factor, so the digits of a stretched code keep their
            // shape; the size is never below 1 pixel.
            font.setPixelSize(std::max(1, qRound(t.size * std::min(sx, sy))));
            p.setFont(font);
            const QPointF at(origin.x() + t.at.x() * sx, origin.y() + t.at.y() * sy);
            const qreal w = QFontMetricsF(font).horizontalAdvance(t.text);
            // at is the centre of the baseline, so the text starts half its advance to the left of
            // it.
            p.drawText(QPointF(at.x() - w / 2, at.y()), t.text);
        }
    }
    p.restore();
}

QString barcodeImageHtml(Symbology symbology, const QString &data, const QSizeF &boxMm)
{
    QUrl url;
    url.setScheme(Scheme);
    url.setPath(symbologyName(symbology) + u'/' + QString::number(boxMm.width(), 'g', 6) + u'x'
                    + QString::number(boxMm.height(), 'g', 6) + u'/' + data,
                QUrl::DecodedMode);
    // The path is set decoded, written fully encoded and then HTML-escaped for the attribute.
    // parse reads it back with FullyDecoded, so data with spaces, '&' or '/' keeps its form.
    return u"<img src=\""_s + url.toString(QUrl::FullyEncoded).toHtmlEscaped() + u"\">"_s;
}

void installBarcodes(QTextDocument *document)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    QTextObjectInterface *images = layout->handlerForObject(QTextFormat::ImageObject);
    layout->registerHandler(QTextFormat::ImageObject, new BarcodeObject(document, images));
}

} // namespace mx::report

#include "barcode.moc"
