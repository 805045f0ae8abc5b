#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;
class QTextDocument;

namespace mx::report {

// The bar code kinds a template can print.
enum class Symbology { Ean13, Ean8, Code128, Qr };

// "EAN13" (also "EAN-13"), "EAN8", "CODE128", "QR"; compared without regard to case.
std::optional<Symbology> symbologyFromName(const QString &name);
QString symbologyName(Symbology s);

// A bar code laid out by libzint as vectors: bars and the human-readable digits, painted
// as filled rectangles and text so that a printout or PDF keeps sharp edges at any size.
class BarcodeSymbol {
public:
    // Lays `data` out for a box of `boxMm` (width x height): a linear code is made as tall
    // as the box, a QR code stays square. Invalid data (a wrong EAN check digit, letters
    // in an EAN, too much for a QR code) gives the library's reason in *error.
    static std::optional<BarcodeSymbol> encode(Symbology symbology, const QString &data, const QSizeF &boxMm,
                                               QString *error);
    // Paints into `box`, scaled to fill it (a square code centred).
    void paint(QPainter &painter, const QRectF &box) const;

private:
    struct Text {
        QPointF at; // centre of the baseline
        qreal size = 0;
        QString text;
    };
    Symbology m_symbology = Symbology::Code128;
    QSizeF m_size;
    QList<QRectF> m_bars;
    QList<Text> m_texts;
};

// How a template's bar code field reaches the document: an image whose name carries the
// kind, the box and the data, drawn by the handler that `installBarcodes` puts on the
// document (other images keep Qt's own drawing).
QString barcodeImageHtml(Symbology symbology, const QString &data, const QSizeF &boxMm);
void installBarcodes(QTextDocument *document);

} // namespace mx::report
