#pragma once

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace mx::test {

// Whether the independent decoder and the PDF rasteriser are installed (zbar-tools,
// poppler-utils: tools/deps.sh installs them for the tests).
inline bool barcodeToolsPresent()
{
    return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

// The bar codes zbar decodes on each page of a PDF rendered at 300 dpi, sorted. zbar
// reports a code printed several times on one page once.
inline QList<QStringList> decodePdfBarcodes(const QString &pdf)
{
    QTemporaryDir dir;
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                              pdf, dir.filePath(QStringLiteral("page"))});
    if (!render.waitForFinished(120000) || render.exitCode() != 0)
        return {};
    QList<QStringList> pages;
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        QProcess scan;
        scan.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), dir.filePath(f)});
        scan.waitForFinished(120000);
        QStringList codes = QString::fromUtf8(scan.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        codes.sort();
        pages << codes;
    }
    return pages;
}

} // namespace mx::test
