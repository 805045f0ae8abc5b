/*
 * Reads and writes report templates as HTML text. parse takes the page setup from the mx-page meta
 * tag, then the title and the body, and cuts the header and footer sections out of that body with
 * their offsets into the source, so that place() can name the line and column of an error. toText,
 * with PageSetup::toText, writes the same format back, and compose builds its source that way.
 * load and save wrap parse and toText with file reading and writing.
 */
#include "report/reporttemplate.h"

#include "core/data/failure.h"

#include <cerrno>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace mx::report {

namespace {

QString num(qreal v)
{
    // Six significant digits with trailing zeros dropped, so 12.5 stays "12.5" and 210.0 becomes
    // "210", which keeps the written setup short and reads back the same.
    return QString::number(v, 'g', 6);
}

std::optional<QPageSize> pageSizeFromText(const QString &text)
{
    // Accepts custom sizes such as "100x150mm" or "100 × 150 MM", with x, × or * between the
    // sides. Any other text must be one of Qt's page size keys.
    static const QRegularExpression custom(u"^(\\d+(?:\\.\\d+)?)\\s*[x×*]\\s*(\\d+(?:\\.\\d+)?)\\s*mm$"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    const auto m = custom.match(text);
    if (m.hasMatch()) {
        const QSizeF s(m.captured(1).toDouble(), m.captured(2).toDouble());
        // Each side must lie in 15–2000 mm. "10x150mm" returns nullopt here and never reaches the
        // key lookup.
        if (s.width() < 15 || s.height() < 15 || s.width() > 2000 || s.height() > 2000)
            return std::nullopt;
        // ExactMatch keeps the size as given instead of snapping it to a nearby standard size.
        return QPageSize(s, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    }
    // Compares every size key case-insensitively, so "a4" finds A4. Custom is skipped because it
    // names no real size.
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto pid = QPageSize::PageSizeId(id);
        if (pid != QPageSize::Custom && QPageSize::key(pid).compare(text, Qt::CaseInsensitive) == 0)
            return QPageSize(pid);
    }
    return std::nullopt;
}

QString pageSizeText(const QPageSize &size)
{
    // Standard sizes are written by their key and custom sizes as "WxHmm", the two forms
    // pageSizeFromText reads.
    if (size.id() != QPageSize::Custom)
        return QPageSize::key(size.id());
    const QSizeF s = size.size(QPageSize::Millimeter);
    return num(s.width()) + u"x"_s + num(s.height()) + u"mm"_s;
}

QString unescape(QString s)
{
    s.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
    // &amp; is replaced last, so "&amp;lt;" becomes "&lt;" and not "<". This undoes toHtmlEscaped
    // exactly.
    return s.replace(u"&amp;"_s, u"&"_s);
}

const QString HeaderOpen = u"<!--mx:header-->"_s;
const QString HeaderClose = u"<!--/mx:header-->"_s;
const QString FooterOpen = u"<!--mx:footer-->"_s;
const QString FooterClose = u"<!--/mx:footer-->"_s;

// Takes the part between the markers out of the body and blanks it there, keeping every
// other position (and so the line and column of later errors) where it was.
bool cutSection(QString &body, int bodyOffset, const QString &open, const QString &close, Section *out,
                const ReportTemplate &t, const QString &what, QString *error)
{
    // Only the first opening marker counts, matched in any case.
    const int a = body.indexOf(open, 0, Qt::CaseInsensitive);
    if (a < 0)
        return true;
    const int b = body.indexOf(close, a + open.size(), Qt::CaseInsensitive);
    if (b < 0) {
        *error = t.name + u" "_s + t.place(bodyOffset + a) + u"："_s + what + u"没有结束标记 "_s + close;
        return false;
    }
    out->offset = bodyOffset + a + int(open.size());
    out->html = body.mid(a + open.size(), b - a - open.size());
    // The markers themselves are blanked too, so the footer cut that follows cannot see the
    // header's markers.
    for (int i = a; i < b + close.size(); ++i)
        if (body[i] != u'\n')
            body[i] = u' ';
    return true;
}

} // namespace

QString PageSetup::toText() const
{
    return u"size="_s + pageSizeText(size) + u"; orientation="_s
        + (orientation == QPageLayout::Landscape ? u"landscape"_s : u"portrait"_s) + u"; margins="_s
        + num(marginsMm.top()) + u" "_s + num(marginsMm.right()) + u" "_s + num(marginsMm.bottom()) + u" "_s
        + num(marginsMm.left()) + u"; font="_s + fontFamily + u"; font-size="_s + num(fontSize)
        + (isLabelSheet() ? u"; labels="_s + QString::number(labelColumns) + u"x"_s + QString::number(labelRows)
                          : QString());
}

std::optional<PageSetup> PageSetup::fromText(const QString &text, QString *error)
{
    PageSetup p;
    // Items are "key=value" separated by ';'. A repeated key overrides the earlier one.
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        if (item.isEmpty())
            continue;
        const int eq = item.indexOf(u'=');
        const QString key = item.left(eq).trimmed().toLower();
        const QString value = eq < 0 ? QString() : item.mid(eq + 1).trimmed();
        // An item without '=', with nothing before it, or with an empty value fails, for example
        // "size=" or "=A4".
        bool ok = eq > 0 && !value.isEmpty();
        if (ok && key == u"size") {
            const auto s = pageSizeFromText(value);
            ok = s.has_value();
            if (ok)
                p.size = *s;
        } else if (ok && key == u"orientation") {
            ok = value == u"portrait" || value == u"landscape";
            p.orientation = value == u"landscape" ? QPageLayout::Landscape : QPageLayout::Portrait;
        } else if (ok && key == u"margins") {
            const QStringList v = value.split(u' ', Qt::SkipEmptyParts);
            QList<qreal> mm;
            for (const QString &x : v) {
                bool good = false;
                const qreal d = x.toDouble(&good);
                // Each margin must lie in 0–100 mm. One value sets all four sides. Four are read
                // as top, right, bottom, left, and QMarginsF takes left first, so "5 10 15 20"
                // gives left 20, top 5, right 10, bottom 15.
                ok = ok && good && d >= 0 && d <= 100;
                mm << d;
            }
            ok = ok && (mm.size() == 1 || mm.size() == 4);
            if (ok)
                p.marginsMm = mm.size() == 1 ? QMarginsF(mm[0], mm[0], mm[0], mm[0])
                                             : QMarginsF(mm[3], mm[0], mm[1], mm[2]);
        } else if (ok && key == u"labels") {
            // "3x8" gives 3 columns and 8 rows. Columns are limited to 1–20 and rows to 1–40, so
            // "0x0" is an error rather than a way to ask for an ordinary report.
            const QStringList cr = value.toLower().split(u'x');
            bool okC = false, okR = false;
            p.labelColumns = cr.size() == 2 ? cr[0].trimmed().toInt(&okC) : 0;
            p.labelRows = cr.size() == 2 ? cr[1].trimmed().toInt(&okR) : 0;
            ok = okC && okR && p.labelColumns >= 1 && p.labelRows >= 1 && p.labelColumns <= 20 && p.labelRows <= 40;
        } else if (ok && key == u"font") {
            p.fontFamily = value;
        } else if (ok && key == u"font-size") {
            p.fontSize = value.toDouble(&ok);
            ok = ok && p.fontSize >= 4 && p.fontSize <= 72;
        } else {
            ok = false;
        }
        if (!ok) {
            *error = u"页面设置“"_s + item + u"”无法识别"_s;
            return std::nullopt;
        }
    }
    return p;
}

QString ReportTemplate::place(int offset) const
{
    offset = qBound(0, offset, int(source.size()));
    int line = 1;
    int lineStart = 0;
    for (int i = 0; i < offset; ++i)
        if (source[i] == u'\n') {
            ++line;
            lineStart = i + 1;
        }
    return u"第 %1 行第 %2 列"_s.arg(line).arg(offset - lineStart + 1);
}

std::optional<ReportTemplate> ReportTemplate::parse(const QString &text, const QString &name, QString *error)
{
    ReportTemplate t;
    t.name = name;
    t.source = text;

    // Only the first mx-page tag counts, and only with name before content. Without it the
    // defaults of PageSetup stay.
    static const QRegularExpression meta(
        u"<meta\\s+name\\s*=\\s*\"mx-page\"\\s+content\\s*=\\s*\"([^\"]*)\"\\s*/?>"_s,
        QRegularExpression::CaseInsensitiveOption);
    const auto m = meta.match(text);
    if (m.hasMatch()) {
        // Errors point at the start of the quoted content value, not at the tag.
        t.pageMetaOffset = int(m.capturedStart(1));
        QString why;
        // The content is unescaped because toText wrote it through toHtmlEscaped.
        const auto p = PageSetup::fromText(unescape(m.captured(1)), &why);
        if (!p) {
            *error = name + u" "_s + t.place(t.pageMetaOffset) + u"："_s + why;
            return std::nullopt;
        }
        t.page = *p;
    }
    // Non-greedy, with the dot matching newlines, so a title split over lines is read up to the
    // first closing tag.
    static const QRegularExpression title(u"<title>(.*?)</title>"_s,
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    const auto tm = title.match(text);
    if (tm.hasMatch())
        t.title = unescape(tm.captured(1)).trimmed();

    // The body runs from the end of the first <body> tag to the last </body>. Without a body tag
    // the whole text is the body, at offset 0. A closing tag before the opening one is ignored,
    // and the body then ends with the text.
    static const QRegularExpression bodyOpen(u"<body\\b[^>]*>"_s, QRegularExpression::CaseInsensitiveOption);
    const auto bm = bodyOpen.match(text);
    int begin = 0;
    int end = int(text.size());
    if (bm.hasMatch()) {
        begin = int(bm.capturedEnd());
        const int close = int(text.lastIndexOf(u"</body>"_s, -1, Qt::CaseInsensitive));
        if (close >= begin)
            end = close;
    }
    QString body = text.mid(begin, end - begin);
    // The header is cut before the footer, and both keep their places in the source through begin.
    if (!cutSection(body, begin, HeaderOpen, HeaderClose, &t.header, t, u"页眉"_s, error)
        || !cutSection(body, begin, FooterOpen, FooterClose, &t.footer, t, u"页脚"_s, error))
        return std::nullopt;
    t.body = {body, begin};
    return t;
}

std::optional<ReportTemplate> ReportTemplate::load(const QString &path, QString *error)
{
    QFile f(path);
    const QString name = path.section(u'/', -1);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = name + u"：无法读取模板文件（"_s + f.errorString() + u"）"_s;
        return std::nullopt;
    }
    return parse(QString::fromUtf8(f.readAll()), name, error);
}

ReportTemplate ReportTemplate::compose(const QString &name, const QString &title, const PageSetup &page,
                                       const QString &header, const QString &body, const QString &footer)
{
    ReportTemplate t;
    t.name = name;
    t.title = title;
    t.page = page;
    t.header.html = header;
    t.body.html = body;
    t.footer.html = footer;
    t.source = t.toText();
    return t;
}

QString ReportTemplate::toText() const
{
    QString s = u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"mx-page\" content=\""_s
        + page.toText().toHtmlEscaped() + u"\">\n<title>"_s + title.toHtmlEscaped() + u"</title>\n</head>\n<body>\n"_s;
    // An empty part is left out, unless the body still holds that part's marker: reading
    // back would then take the body's block for the part.
    if (!header.html.trimmed().isEmpty() || body.html.contains(HeaderOpen, Qt::CaseInsensitive))
        s += HeaderOpen + u"\n"_s + header.html.trimmed() + u"\n"_s + HeaderClose + u"\n"_s;
    if (!footer.html.trimmed().isEmpty() || body.html.contains(FooterOpen, Qt::CaseInsensitive))
        s += FooterOpen + u"\n"_s + footer.html.trimmed() + u"\n"_s + FooterClose + u"\n"_s;
    s += body.html.trimmed() + u"\n</body>\n</html>\n"_s;
    return s;
}

bool ReportTemplate::save(const QString &path, QString *error) const
{
    QSaveFile f(path);
    // errno is cleared so that a value left by earlier calls is not reported as the cause of this
    // failure.
    errno = 0;
    // QSaveFile replaces the file only on a successful commit, so a failed write leaves any
    // existing template as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(toText().toUtf8()) < 0 || !f.commit()) {
        *error = failure::fileText(errno, path);
        return false;
    }
    return true;
}

} // namespace mx::report
