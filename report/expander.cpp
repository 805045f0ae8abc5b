/*
 * Expands one section of a report template's HTML for a given page. expandRange walks the section
 * and copies markup, text, comments, style and script as they are. It replaces each
 * [expression|format] placeholder through ExpressionParser and formatValue, or through the barcode
 * path. A table row whose first cell starts with [repeat 从表 …] goes to expandRepeat, which runs
 * expandRange over the row once per detail row with a RowContext. The first failure stores a
 * message with the template name and position in m_error and stops the walk.
 */
#include "report/expander.h"

#include "core/data/database.h"
#include "core/data/helpers.h"
#include "core/data/money.h"
#include "report/barcode.h"
#include "report/formats.h"
#include "core/masterdata/barcodes.h"


using namespace Qt::StringLiterals;

namespace mx::report {

namespace {

// Index just past the '>' of the tag starting at i, honouring quoted attribute values.
int tagEnd(const QString &s, int i, int to)
{
    QChar quote;
    // i is the '<'. A '>' inside a quoted value does not end the tag, so <img alt="a>b"> ends
    // after its last '>'. The result is -1 when no '>' comes before `to`.
    for (int j = i + 1; j < to; ++j) {
        const QChar c = s[j];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return j + 1;
        }
    }
    return -1;
}

struct Tag {
    QString name;
    bool closing = false;
};

Tag tagAt(const QString &s, int i, int to)
{
    Tag t;
    int j = i + 1;
    if (j < to && s[j] == u'/') {
        t.closing = true;
        ++j;
    }
    // Only ASCII letters and digits form the name, lowercased: </TR > gives a closing tr, while
    // <!-- or <!DOCTYPE give an empty name.
    while (j < to && (s[j].isLetterOrNumber() && s[j].unicode() < 128))
        t.name += s[j++].toLower();
    return t;
}

bool startsAt(const QString &s, int i, QStringView what)
{
    return QStringView(s).mid(i).startsWith(what, Qt::CaseInsensitive);
}

// Where the table row whose start tag ends at `from` ends: after its </tr>, or before the
// tag that closes it implicitly. Tables nested in its cells are skipped.
int rowEnd(const QString &s, int from, int to)
{
    int depth = 0;
    int j = from;
    while (j < to) {
        if (s[j] != u'<') {
            ++j;
            continue;
        }
        if (startsAt(s, j, u"<!--")) {
            const int e = int(s.indexOf(u"-->"_s, j + 4));
            j = e < 0 ? to : e + 3;
            continue;
        }
        const int e = tagEnd(s, j, to);
        if (e < 0)
            return to;
        const Tag t = tagAt(s, j, to);
        if (t.name == u"table") {
            if (!t.closing)
                ++depth;
            else if (depth-- == 0)
                return j;
        } else if (depth == 0) {
            if (t.name == u"tr")
                return t.closing ? e : j;
            if (t.closing && (t.name == u"tbody" || t.name == u"thead" || t.name == u"tfoot"))
                return j;
        }
        j = e;
    }
    return to;
}

// The repeat marker at the start of the row's first cell: its '[' and ']' positions.
bool findRepeatMarker(const QString &s, int from, int to, int *start, int *end)
{
    int j = from;
    bool inCell = false;
    while (j < to) {
        const QChar c = s[j];
        if (c == u'<') {
            if (startsAt(s, j, u"<!--")) {
                const int e = int(s.indexOf(u"-->"_s, j + 4));
                j = e < 0 ? to : e + 3;
                continue;
            }
            const int e = tagEnd(s, j, to);
            if (e < 0)
                return false;
            const Tag t = tagAt(s, j, to);
            if (!inCell) {
                if (!t.closing && (t.name == u"td" || t.name == u"th"))
                    inCell = true;
            } else if (t.closing && (t.name == u"td" || t.name == u"th")) {
                return false; // the first cell holds no marker
            }
            j = e;
            continue;
        }
        // Whitespace, &nbsp; and tags inside the cell such as <b> are skipped before the marker;
        // any other character must begin it.
        if (!inCell || c.isSpace()) {
            ++j;
            continue;
        }
        if (startsAt(s, j, u"&nbsp;")) {
            j += 6;
            continue;
        }
        // [repeat must be followed by a space or ']', so [repeated] is not a marker. The check j +
        // 7 < to keeps s[j + 7] inside the row.
        if (c != u'[' || !startsAt(s, j, u"[repeat") || j + 7 >= to
            || !(s[j + 7].isSpace() || s[j + 7] == u']'))
            return false;
        const int close = int(s.indexOf(u']', j));
        // The ']' must lie within the row. start and end are the bracket positions themselves, not
        // the text between them.
        if (close < 0 || close >= to)
            return false;
        *start = j;
        *end = close;
        return true;
    }
    return false;
}

bool isIdentChar(QChar c)
{
    // Letters include Chinese ones, so 主表 and 从表 scan as identifiers.
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

// Expressions inside the brackets: a number, a 'text', a variable, 主表.列, 从表.列, or a
// function of one argument (SmallToBig, SUM).
class ExpressionParser {
public:
    ExpressionParser(Expander &e, const QString &text, const Expander::RowContext *row, int page, int pages)
        : m_e(e), m_s(text), m_row(row), m_page(page), m_pages(pages)
    {
    }

    // The whole text must be one expression: in [1 2], the number is read and then parsing fails
    // at '2'.
    bool parse(QVariant *out)
    {
        if (!expr(out))
            return false;
        skipSpace();
        if (m_p < m_s.size())
            return fail(u"表达式“"_s + m_s + u"”在“"_s + m_s.mid(m_p) + u"”处无法识别"_s);
        return true;
    }
    const QString &error() const { return m_error; }

private:
    void skipSpace()
    {
        while (m_p < m_s.size() && m_s[m_p].isSpace())
            ++m_p;
    }
    bool fail(const QString &message)
    {
        // Only the first message is kept, so a later, more general failure up the call chain does
        // not hide the precise one.
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }
    QString ident()
    {
        const int a = m_p;
        while (m_p < m_s.size() && isIdentChar(m_s[m_p]))
            ++m_p;
        return m_s.mid(a, m_p - a);
    }

    bool expr(QVariant *out)
    {
        skipSpace();
        if (m_p >= m_s.size())
            return fail(u"方括号中缺少表达式"_s);
        const QChar c = m_s[m_p];
        // A '-' counts only right before a digit. The number runs over digits and dots, so 1.2.3
        // is scanned whole and left to Money::parse to refuse.
        if (c.isDigit() || (c == u'-' && m_p + 1 < m_s.size() && m_s[m_p + 1].isDigit())) {
            const int a = m_p++;
            while (m_p < m_s.size() && (m_s[m_p].isDigit() || m_s[m_p] == u'.'))
                ++m_p;
            Money number;
            if (!Money::parse(m_s.mid(a, m_p - a), &number))
                return fail(u"数字“"_s + m_s.mid(a, m_p - a) + u"”无法识别"_s);
            *out = number.toVariant();
            return true;
        }
        if (c == u'\'' || c == u'"') {
            // Quoted text has no escapes and ends at the next quote of the same kind, so 'it''s'
            // stops after 'it' and parse then fails at the rest.
            const int close = int(m_s.indexOf(c, m_p + 1));
            if (close < 0)
                return fail(u"文字缺少结束引号"_s);
            *out = m_s.mid(m_p + 1, close - m_p - 1);
            m_p = close + 1;
            return true;
        }
        const QString name = ident();
        if (name.isEmpty())
            return fail(u"表达式“"_s + m_s + u"”无法识别"_s);
        skipSpace();
        // After a name, '(' makes a function call and '.' a dataset field; otherwise the name is a
        // variable.
        if (m_p < m_s.size() && m_s[m_p] == u'(')
            return call(name, out);
        if (m_p < m_s.size() && m_s[m_p] == u'.') {
            ++m_p;
            skipSpace();
            const QString column = ident();
            if (column.isEmpty())
                return fail(u"“"_s + name + u".”后缺少字段名"_s);
            return field(name, column, out);
        }
        return variable(name, out);
    }

    const DataSource *dataset(const QString &name, bool *detail)
    {
        if (name == MasterName) {
            *detail = false;
            return m_e.m_b.master.get();
        }
        if (name == DetailName) {
            *detail = true;
            return m_e.m_b.detail.get();
        }
        fail(u"未知的数据集“"_s + name + u"”（只有“主表”和“从表”）"_s);
        return nullptr;
    }

    // The column of a bound dataset; -2 when the dataset is not bound (prints empty).
    int column(const QString &set, const QString &col, const DataSource **src)
    {
        bool detail = false;
        // An unknown set is an error and gives -1. An unbound or column-less set gives -2, so the
        // field prints empty. A missing column reports an error and returns -1.
        if (set != MasterName && set != DetailName) {
            fail(u"未知的数据集“"_s + set + u"”（只有“主表”和“从表”）"_s);
            return -1;
        }
        *src = dataset(set, &detail);
        if (!*src || (*src)->columns().isEmpty())
            return -2;
        const int c = (*src)->columnIndex(col);
        if (c < 0)
            fail(set + u"中没有字段“"_s + col + u"”"_s);
        return c;
    }

    bool field(const QString &set, const QString &col, QVariant *out)
    {
        const DataSource *src = nullptr;
        const int c = column(set, col, &src);
        if (c == -1)
            return false;
        out->clear();
        if (c == -2)
            return true;
        // The master reads its bound row. The detail reads the current repeated row, or row 0
        // outside a repeat. A padding row has detailRow -1 and, like any row out of range, leaves
        // the value empty.
        int row = 0;
        if (set == MasterName)
            row = m_e.m_b.masterRow;
        else if (m_row)
            row = m_row->detailRow;
        if (row >= 0 && row < src->rowCount())
            *out = src->value(row, c);
        return true;
    }

    bool variable(const QString &name, QVariant *out)
    {
        // Line, Page and Pages are checked before the bindings and without regard to case, so a
        // bound variable with one of these names is never reached.
        if (name.compare(u"Line"_s, Qt::CaseInsensitive) == 0) {
            if (!m_row)
                return fail(u"“Line”只能用在重复的表格行中"_s);
            *out = m_row->line;
            return true;
        }
        if (name.compare(u"Page"_s, Qt::CaseInsensitive) == 0
            || name.compare(u"Pages"_s, Qt::CaseInsensitive) == 0) {
            // The caller allows Page and Pages by passing pages > 0; a call with pages of 0 makes
            // them errors.
            if (m_pages <= 0)
                return fail(u"“"_s + name + u"”只能用在页眉和页脚中"_s);
            *out = name.compare(u"Page"_s, Qt::CaseInsensitive) == 0 ? m_page : m_pages;
            return true;
        }
        if (name == MasterName || name == DetailName)
            return fail(u"“"_s + name + u"”后缺少“.字段名”"_s);
        const auto v = m_e.m_b.variable(name);
        if (!v)
            return fail(u"未知的变量“"_s + name + u"”"_s);
        *out = *v;
        return true;
    }

    bool call(const QString &name, QVariant *out)
    {
        ++m_p; // '('
        // SUM takes only set.column, not a general expression. The closing parenthesis is checked
        // before any value is read.
        if (name.compare(u"SUM"_s, Qt::CaseInsensitive) == 0) {
            skipSpace();
            const QString set = ident();
            skipSpace();
            if (set.isEmpty() || m_p >= m_s.size() || m_s[m_p] != u'.')
                return fail(u"SUM 的参数应为“从表.字段名”"_s);
            ++m_p;
            skipSpace();
            const QString col = ident();
            const DataSource *src = nullptr;
            const int c = column(set, col, &src);
            if (c == -1 || !closeParen(name))
                return false;
            Money sum;
            // An unbound set (-2) sums to zero. On the master only the current row is taken; on
            // the detail every row is added, so 105000, 210000 and 315000 units give 630000.
            if (c >= 0) {
                if (set == MasterName)
                    sum = Money::fromVariant(src->value(m_e.m_b.masterRow, c));
                else
                    for (int r = 0; r < src->rowCount(); ++r)
                        sum += Money::fromVariant(src->value(r, c));
            }
            *out = sum.toVariant();
            return true;
        }
        if (name.compare(u"SmallToBig"_s, Qt::CaseInsensitive) == 0) {
            // The argument is a full expression, so SmallToBig(SUM(从表.金额)) nests. A blank value
            // gives empty text.
            QVariant arg;
            if (!expr(&arg) || !closeParen(name))
                return false;
            // From the exact amount: the capitals round to the fen as the figures do.
            *out = isBlankValue(arg) ? QString() : MoneyToChinese(Money::fromVariant(arg), m_e.m_b.capitals);
            return true;
        }
        return fail(u"未知的函数“"_s + name + u"”（可用 SmallToBig、SUM）"_s);
    }

    bool closeParen(const QString &name)
    {
        skipSpace();
        if (m_p >= m_s.size() || m_s[m_p] != u')')
            return fail(name + u" 缺少“)”"_s);
        ++m_p;
        return true;
    }

    Expander &m_e;
    QString m_s;
    const Expander::RowContext *m_row;
    int m_page;
    int m_pages;
    int m_p = 0;
    QString m_error;
};

bool Expander::fail(const Context &ctx, int at, const QString &message)
{
    // ctx.section->offset + at turns a position in the section into one in the whole template for
    // place(). The function returns false so callers can return its result.
    m_error = m_tpl.name + u" "_s + m_tpl.place(ctx.section->offset + at) + u"："_s + message;
    return false;
}

std::optional<QString> Expander::expand(const Section &section, int page, int pages)
{
    // Clearing first makes error() describe only this call.
    m_error.clear();
    Context ctx;
    ctx.section = &section;
    ctx.page = page;
    ctx.pages = pages;
    QString out;
    out.reserve(section.html.size() * 2);
    if (!expandRange(ctx, 0, int(section.html.size()), out))
        return std::nullopt;
    return out;
}

bool Expander::expandRange(const Context &ctx, int from, int to, QString &out)
{
    const QString &s = ctx.section->html;
    int i = from;
    while (i < to) {
        const QChar c = s[i];
        if (c == u'<') {
            if (startsAt(s, i, u"<!--")) {
                const int e = int(s.indexOf(u"-->"_s, i + 4));
                // A comment with no end, or one that runs past `to`, is copied up to `to`.
                const int stop = e < 0 || e + 3 > to ? to : e + 3;
                out += QStringView(s).mid(i, stop - i);
                i = stop;
                continue;
            }
            const int e = tagEnd(s, i, to);
            if (e < 0)
                return fail(ctx, i, u"标签缺少“>”"_s);
            const Tag t = tagAt(s, i, to);
            if (!t.closing && (t.name == u"style" || t.name == u"script")) {
                // Style and script bodies are copied unexpanded, so CSS such as a[href] is not
                // read as a placeholder. Copying stops before the closing tag, which the next pass
                // copies as a tag.
                const int close = int(s.indexOf(u"</"_s + t.name, e, Qt::CaseInsensitive));
                const int stop = close < 0 || close > to ? to : close;
                out += QStringView(s).mid(i, stop - i);
                i = stop;
                continue;
            }
            // Rows are only checked outside a repeated row. Inside one, a nested marker is not
            // taken as a marker; it reaches placeholder, which refuses it.
            if (!t.closing && t.name == u"tr" && !ctx.row) {
                const int end = rowEnd(s, e, to);
                int ms = 0;
                int me = 0;
                // A row without a marker falls through, and its <tr> is copied like any other tag.
                if (findRepeatMarker(s, e, end, &ms, &me)) {
                    if (!expandRepeat(ctx, i, end, ms, me, out))
                        return false;
                    i = end;
                    continue;
                }
            }
            out += QStringView(s).mid(i, e - i);
            i = e;
            continue;
        }
        if (c == u'[') {
            // [[ writes a literal '['. A lone ']' needs no escape and is copied as text.
            if (i + 1 < to && s[i + 1] == u'[') {
                out += u'[';
                i += 2;
                continue;
            }
            int close = -1;
            for (int j = i + 1; j < to; ++j) {
                if (s[j] == u']') {
                    close = j;
                    break;
                }
                // A placeholder must end before any tag, another '[' or a newline, so formatting
                // changes inside the brackets are refused.
                if (s[j] == u'<' || s[j] == u'[' || s[j] == u'\n')
                    break;
            }
            if (close < 0)
                return fail(ctx, i, u"“[”没有对应的“]”（占位符中不能有格式变化或换行；文字“[”写作“[[”）"_s);
            if (!placeholder(ctx, i, s.mid(i + 1, close - i - 1), out))
                return false;
            i = close + 1;
            continue;
        }
        out += c;
        ++i;
    }
    return true;
}

bool Expander::expandRepeat(const Context &ctx, int rowStart, int rowEnd, int markerStart, int markerEnd,
                            QString &out)
{
    const QString &s = ctx.section->html;
    // The marker is split on single spaces after simplified(), so [repeat  从表   pad=3] gives
    // repeat, 从表 and pad=3.
    const QStringList words = s.mid(markerStart + 1, markerEnd - markerStart - 1).simplified().split(u' ');
    // words[0] is "repeat"
    if (words.size() < 2 || words[1] != DetailName)
        return fail(ctx, markerStart, u"重复行只能用于“从表”：[repeat 从表] 或 [repeat 从表 pad=SumRow-1]"_s);
    int padTo = 0;
    for (int w = 2; w < words.size(); ++w) {
        const QString &word = words[w];
        if (!word.startsWith(u"pad="_s, Qt::CaseInsensitive))
            return fail(ctx, markerStart, u"重复行标记中的“"_s + word + u"”无法识别"_s);
        // pad=N, pad=Variable, pad=Variable-N or pad=Variable+N
        const QString e = word.mid(4);
        // The later of '-' and '+' splits the variable from the offset. A sign at position 0 stays
        // with the number, so pad=-3 reads as -3 and pads to 0.
        const int op = int(std::max(e.indexOf(u'-'), e.indexOf(u'+')));
        const QString base = op > 0 ? e.left(op) : e;
        bool ok = false;
        // In 64 bits: a sum of two large counts is refused below instead of wrapping.
        qint64 value = base.toInt(&ok);
        if (!ok) {
            const auto v = m_b.variable(base);
            if (!v)
                return fail(ctx, markerStart, u"未知的变量“"_s + base + u"”"_s);
            value = v->toInt(&ok);
        }
        // Example: pad=SumRow-1 with SumRow 10 gives 9. A value over 10000 is refused, a negative
        // one pads to 0, and with several pad words the last one counts.
        if (ok && op > 0) {
            const qint64 n = e.mid(op + 1).toInt(&ok);
            value += e[op] == u'-' ? -n : n;
        }
        if (!ok || value > 10000)
            return fail(ctx, markerStart, u"补足行数“"_s + e + u"”无法识别"_s);
        padTo = int(std::max<qint64>(value, 0));
    }
    const int count = m_b.detail ? m_b.detail->rowCount() : 0;
    const int total = std::max(count, padTo);
    for (int r = 0; r < total; ++r) {
        const RowContext row{r < count ? r : -1, r + 1};
        Context inner = ctx;
        inner.row = &row;
        // Each copy is the row's html from the <tr> to the row end, minus the marker text. row
        // lives until both calls return, which is as long as inner.row points at it.
        if (!expandRange(inner, rowStart, markerStart, out) || !expandRange(inner, markerEnd + 1, rowEnd, out))
            return false;
    }
    return true;
}

bool Expander::placeholder(const Context &ctx, int at, const QString &inner, QString &out)
{
    // A [repeat …] that was not recognised as a marker, for example outside a row's first cell, is
    // refused rather than read as a variable.
    if (inner.trimmed().startsWith(u"repeat"_s, Qt::CaseInsensitive)
        && (inner.trimmed().size() == 6 || inner.trimmed()[6].isSpace()))
        return fail(ctx, at, u"[repeat …] 只能写在表格行第一个单元格的开头"_s);
    // The format follows the first '|' outside quotes.
    int bar = -1;
    QChar quote;
    // A '|' inside quotes belongs to the text: in ['a|b'|0.00] the expression is 'a|b' and the
    // format is 0.00.
    for (int i = 0; i < inner.size() && bar < 0; ++i) {
        const QChar c = inner[i];
        if (!quote.isNull())
            quote = c == quote ? QChar() : quote;
        else if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'|')
            bar = i;
    }
    const QString expression = bar < 0 ? inner : inner.left(bar);
    const QString format = bar < 0 ? QString() : inner.mid(bar + 1);
    ExpressionParser p(*this, expression, ctx.row, ctx.page, ctx.pages);
    QVariant value;
    if (!p.parse(&value))
        return fail(ctx, at, p.error());
    if (format.trimmed().startsWith(u"barcode"_s, Qt::CaseInsensitive))
        return barcode(ctx, at, value, format.trimmed(), out);
    QString text;
    if (!formatValue(value, format, m_b.formats, &text))
        return fail(ctx, at, u"未知的格式“"_s + format.trimmed() + u"”"_s);
    // Values are HTML-escaped and newlines become <br>, so 公司 & <名称> prints as 公司 &amp;
    // &lt;名称&gt;.
    out += text.toHtmlEscaped().replace(u'\n', u"<br>"_s);
    return true;
}

// "barcode KIND WIDTHxHEIGHT": the value drawn as a bar code in a box of that many
// millimetres. AUTO picks EAN-13 or EAN-8 for a number with a right check digit and Code 128
// for anything else. An empty value prints nothing (a padding line, goods without a code).
bool Expander::barcode(const Context &ctx, int at, const QVariant &value, const QString &format, QString &out)
{
    const QString usage = u"条码格式应为“barcode 类型 宽x高”，类型为 AUTO、EAN13、EAN8、CODE128 或 QR，宽和高以毫米计，如“barcode EAN13 36x14”"_s;
    const QStringList words = format.simplified().split(u' ');
    if (words.size() != 3 || words[0].compare(u"barcode"_s, Qt::CaseInsensitive) != 0)
        return fail(ctx, at, usage);
    const bool automatic = words[1].compare(u"AUTO"_s, Qt::CaseInsensitive) == 0;
    const auto kind = symbologyFromName(words[1]);
    // The size may end in mm, as in 36x14mm. The box must be 5..300 millimetres wide and 3..300
    // tall.
    QString size = words[2].toLower();
    if (size.endsWith(u"mm"_s))
        size.chop(2);
    const QStringList wh = size.split(u'x');
    bool okW = false, okH = false;
    const qreal w = wh.size() == 2 ? wh[0].toDouble(&okW) : 0;
    const qreal h = wh.size() == 2 ? wh[1].toDouble(&okH) : 0;
    if ((!kind && !automatic) || !okW || !okH || w < 5 || h < 3 || w > 300 || h > 300)
        return fail(ctx, at, usage);
    const QString data = isBlankValue(value) ? QString() : value.toString().trimmed();
    if (data.isEmpty())
        return true;
    Symbology s = automatic ? Symbology::Code128 : *kind;
    // AUTO takes EAN only for 13 or 8 digits that pass the check; a 12-digit code, for instance,
    // goes out as Code 128.
    if (automatic && masterdata::isValidEanUpc(data) && (data.size() == 13 || data.size() == 8))
        s = data.size() == 13 ? Symbology::Ean13 : Symbology::Ean8;
    QString why;
    // Encoding here only validates, so a bad code fails with its template position. The image
    // handler encodes it again when the document is drawn.
    if (!BarcodeSymbol::encode(s, data, QSizeF(w, h), &why))
        return fail(ctx, at, why);
    out += barcodeImageHtml(s, data, QSizeF(w, h));
    return true;
}

} // namespace mx::report
