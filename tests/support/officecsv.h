/*
 * workbookAsShown runs soffice into a temporary folder and hands the UTF-8 text of the file it
 * wrote to parseCsvRows.
 */
#pragma once
// A workbook as LibreOffice shows it: converted to CSV by soffice (cells as shown, with
// their number formats), read back as rows of texts.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace mx::test {

// RFC 4180 fields: quotes doubled inside quoted fields.
inline QList<QStringList> parseCsvRows(const QString &text)
{
    // A two-state scan: inside quotes every character, line breaks included, joins the field;
    // outside, commas end fields, line feeds end rows and carriage returns are dropped. Example:
    // a,"b""c" followed by CR LF gives one row with a and b"c.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            rows << (row << field);
            row.clear();
            field.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    // Keeps a last row that has no closing line feed; a text ending in a line feed adds no empty
    // row after it.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

// False with the reason when soffice is missing or fails.
inline bool workbookAsShown(const QString &file, QList<QStringList> *rows, QString *why)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        *why = QStringLiteral("soffice not installed");
        return false;
    }
    // A throwaway user profile keeps the conversion apart from any other soffice profile; both
    // folders are removed when the function returns, after the CSV has been read.
    QTemporaryDir profile, out;
    QProcess p;
    p.start(soffice, {QStringLiteral("--headless"),
                      QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                      QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                      QStringLiteral("--outdir"), out.path(), file});
    if (!p.waitForFinished(240000) || p.exitCode() != 0) {
        *why = QStringLiteral("soffice failed: ") + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    // soffice names its output after the input's complete base name, so report.v2.xlsx becomes
    // report.v2.csv.
    QFile csv(out.path() + u'/' + QFileInfo(file).completeBaseName() + QStringLiteral(".csv"));
    if (!csv.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("no CSV written");
        return false;
    }
    *rows = parseCsvRows(QString::fromUtf8(csv.readAll()));
    return true;
}

} // namespace mx::test
