#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <optional>

namespace mx::report {

// Paper, margins and the default font of a template (the head's <meta name="mx-page">).
struct PageSetup {
    QPageSize size{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{12, 12, 12, 12}; // left, top, right, bottom
    QString fontFamily = QStringLiteral("Noto Sans CJK SC");
    qreal fontSize = 10; // points
    // Label sheets: the body is one label, printed once per master row into a grid of
    // columns x rows cells filling the page inside its margins (0: an ordinary report).
    int labelColumns = 0;
    int labelRows = 0;
    bool isLabelSheet() const { return labelColumns > 0 && labelRows > 0; }

    // "size=A4; orientation=portrait; margins=12 12 12 12; font=Noto Sans CJK SC; font-size=10"
    // (margins top right bottom left, in millimetres, as in CSS), and "; labels=3x8" for a
    // label sheet.
    QString toText() const;
    // Unknown keys and bad values are errors (text in *error).
    static std::optional<PageSetup> fromText(const QString &text, QString *error);
};

// A part of the template with its place in the file, so that errors can name line and column.
struct Section {
    QString html;
    int offset = 0;
};

// A report template: an HTML document of our own format (resources/Reports/README.md).
// The page header and footer are the parts between <!--mx:header--> / <!--/mx:header-->
// and <!--mx:footer--> / <!--/mx:footer--> inside the body; the rest of the body is the report.
class ReportTemplate {
public:
    static std::optional<ReportTemplate> parse(const QString &text, const QString &name, QString *error);
    static std::optional<ReportTemplate> load(const QString &path, QString *error);

    // A template built from its parts (the designer).
    static ReportTemplate compose(const QString &name, const QString &title, const PageSetup &page,
                                  const QString &header, const QString &body, const QString &footer);
    QString toText() const;
    bool save(const QString &path, QString *error) const;

    // "第 3 行第 14 列" of a position in the source text.
    QString place(int offset) const;

    QString name; // file name, for messages
    QString title;
    PageSetup page;
    Section header, body, footer;
    QString source;
    int pageMetaOffset = 0;
};

} // namespace mx::report
