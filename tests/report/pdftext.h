#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace mx::test {

// The text of a PDF as pdftotext reads it, one string per page, exactly as it comes: what
// a user copying or searching the PDF gets.
inline QStringList pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\f', Qt::SkipEmptyParts);
}

// The first code point of `text` from the CJK radical blocks (U+2E80–U+2FDF), or 0. A
// printed ideograph never reads back as its look-alike radical.
inline char32_t firstRadical(const QString &text)
{
    for (const char32_t c : text.toUcs4())
        if (c >= 0x2E80 && c <= 0x2FDF)
            return c;
    return 0;
}

} // namespace mx::test
