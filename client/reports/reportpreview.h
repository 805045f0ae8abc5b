#pragma once

#include "report/renderer.h"

class QPrinter;
class QWidget;

namespace mx {

// The print preview of a rendered report: zoom, page navigation, page setup (the report is
// laid out again on the chosen paper), printing and export to PDF.
void showPreview(const report::RenderedReport &report, QWidget *parent);

// Paints the report onto a printer, laying it out again when the printer's paper or
// orientation differs from the report's. Returns the layout painted (null on failure).
std::unique_ptr<report::RenderedReport> paintOnPrinter(const report::RenderedReport &report, QPrinter *printer,
                                                       QString *error);

} // namespace mx
