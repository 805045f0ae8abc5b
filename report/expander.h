#pragma once

#include "report/bindings.h"
#include "report/reporttemplate.h"

#include <optional>

namespace mx::report {

// Fills a part of a template with the bound data: placeholders [主表.X], [从表.X],
// [Variable], [SmallToBig(...)], [SUM(从表.X)], each with an optional |format; repeated
// detail rows ([repeat 从表 pad=...] at the start of a row's first cell). The values are
// HTML-escaped. Errors name the template, line and column.
class Expander {
public:
    Expander(const ReportTemplate &tpl, const Bindings &bindings) : m_tpl(tpl), m_b(bindings) {}

    // page and pages are known only in the page header and footer (0 elsewhere).
    std::optional<QString> expand(const Section &section, int page = 0, int pages = 0);
    const QString &error() const { return m_error; }

    // One value as a format turns it into text ("money", "count", "price", "0.00",
    // "#,##0.00", "date", "datetime", "yyyy年MM月dd日", "bool:是/否"); false for an unknown format.
    static bool formatValue(const QVariant &value, const QString &format, const NumberFormats &formats,
                            QString *out);

private:
    struct RowContext {
        int detailRow = -1; // -1: an empty padding row
        int line = 0;
    };
    struct Context {
        const Section *section = nullptr;
        const RowContext *row = nullptr;
        int page = 0;
        int pages = 0;
    };

    bool expandRange(const Context &ctx, int from, int to, QString &out);
    bool expandRepeat(const Context &ctx, int rowStart, int rowEnd, int markerStart, int markerEnd,
                      QString &out);
    bool placeholder(const Context &ctx, int at, const QString &inner, QString &out);
    bool barcode(const Context &ctx, int at, const QVariant &value, const QString &format, QString &out);
    bool fail(const Context &ctx, int at, const QString &message);

    friend class ExpressionParser;
    const ReportTemplate &m_tpl;
    const Bindings &m_b;
    QString m_error;
};

} // namespace mx::report
