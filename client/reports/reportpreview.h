#pragma once

#include "report/renderer.h"

#include <QString>

class QPrinter;
class QWidget;

namespace mx {

// The print preview of a rendered report: zoom, page navigation, page setup (the report is
// laid out again on the chosen paper), printing and export to PDF.
// `accountSet` names the suggested PDF file.
void showPreview(const report::RenderedReport &report, QWidget *parent, const QString &accountSet = {});

// Asks where a report's PDF goes, suggesting "<account set>_<title>_<day>.pdf" in the
// documents folder; empty when cancelled.
QString choosePdfPath(QWidget *parent, const QString &accountSet, const QString &title);
// Says where a PDF was written and offers to open its folder (saying so when the desktop
// has no program for folders).
void confirmPdfWritten(const QString &path, QWidget *parent);

// Paints the report onto a printer, laying it out again when the printer's paper or
// orientation differs from the report's. Returns the layout painted (null on failure).
std::unique_ptr<report::RenderedReport> paintOnPrinter(const report::RenderedReport &report, QPrinter *printer,
                                                       QString *error);

} // namespace mx
