/*
 * Rewrites the ToUnicode maps of a finished PDF so that character codes mapped to CJK radicals map
 * instead to the unified ideograph that the font draws with the same glyph, changing the text
 * extracted from the file. sharedRadicals builds that radical-to-ideograph table from a font by
 * comparing glyph indexes. fixPdfTextMaps reads the last plain xref table, finds each object named
 * by /ToUnicode, inflates and parses its bfchar and bfrange sections, swaps the radicals, and
 * writes each changed map back as a deflated stream of bfchar sections. The new objects are
 * spliced in place, and the xref offsets and the startxref number are shifted by the size changes.
 * The buffer is replaced only at the very end, so any failure leaves the input untouched.
 */
#include "report/pdftextmap.h"

#include <QFont>
#include <QFontDatabase>
#include <QList>
#include <QMap>
#include <QRawFont>
#include <QRegularExpression>

#include <zlib.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace mx::report {

namespace {

constexpr char32_t RadicalsFirst = 0x2E80; // CJK Radicals Supplement
constexpr char32_t RadicalsLast = 0x2FDF;  // end of the Kangxi Radicals

bool isRadical(char32_t c)
{
    return c >= RadicalsFirst && c <= RadicalsLast;
}

// Always returns false so callers can return it directly; error may be null.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = u"PDF 文字对照表无法修正："_s + text;
    return false;
}

// ---- Deflate streams

std::optional<QByteArray> inflate(const QByteArray &in)
{
    // The zeroed stream leaves zlib's allocator fields null, so zlib uses its defaults.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    QByteArray out;
    char buf[65536];
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    z.avail_in = uInt(in.size());
    int rc = Z_OK;
    // Each round fills the 64 KiB buffer and appends what was produced; a Z_BUF_ERROR with no
    // input left means the data ended early, and the loop exits with a code other than
    // Z_STREAM_END.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buf);
        z.avail_out = sizeof buf;
        rc = ::inflate(&z, Z_NO_FLUSH);
        out.append(buf, qsizetype(sizeof buf - z.avail_out));
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    // Only a stream that reached its proper end is returned; a truncated or corrupt one gives
    // nothing.
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

QByteArray deflate(const QByteArray &in)
{
    // compressBound gives the worst-case size; compress2 writes the real size back into size
    // before the buffer is truncated to it. An empty result is how failure reaches the caller.
    uLongf size = compressBound(uLong(in.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(in.constData()),
                  uLong(in.size()), Z_BEST_COMPRESSION)
        != Z_OK)
        return {};
    out.truncate(qsizetype(size));
    return out;
}

// ---- ToUnicode CMaps

QString fromHex(const QByteArray &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    QString s;
    // Bytes are paired big-endian into UTF-16 units, so "4E2D" gives U+4E2D; an odd trailing byte
    // is dropped, and surrogate pairs come through as two units.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        s += QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
    return s;
}

QByteArray toHex(const QString &s)
{
    QByteArray out;
    for (QChar c : s)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

// head and tail are copied verbatim around the rewritten sections; text is a QMap so writeCMap
// emits codes in ascending order.
struct CMap {
    QByteArray head, tail; // around the bfchar and bfrange sections
    int codeDigits = 4;
    QMap<quint32, QString> text; // code -> the text it stands for
};

// Reads the bfchar and bfrange sections of a CMap; false on anything unexpected.
bool parseCMap(const QByteArray &src, CMap *map)
{
    // The head ends just before the count that precedes the first beginbfchar or beginbfrange.
    static const QRegularExpression first(u"\\d+\\s+beginbf(char|range)"_s);
    const QString text = QString::fromLatin1(src);
    const auto m = first.match(text);
    if (!m.hasMatch())
        return false;
    const qsizetype lastChar = src.lastIndexOf("endbfchar");
    const qsizetype lastRange = src.lastIndexOf("endbfrange");
    // end lies just past the later of the last endbfchar (9 bytes) and the last endbfrange (10
    // bytes); everything from the first section's count to end is regenerated.
    const qsizetype end = std::max(lastChar < 0 ? qsizetype(-1) : lastChar + 9,
                                   lastRange < 0 ? qsizetype(-1) : lastRange + 10);
    if (end < m.capturedStart())
        return false;
    map->head = src.left(m.capturedStart());
    map->tail = src.mid(end);

    // Tokens: <hex>, [, ], numbers and keywords.
    QList<QByteArray> tokens;
    // A small tokenizer: whitespace is skipped, <...> is taken whole, brackets stand alone, and
    // anything else runs to the next whitespace, '<' or bracket.
    for (qsizetype i = m.capturedStart(); i < end;) {
        const char c = src[i];
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            ++i;
        } else if (c == '<') {
            const qsizetype close = src.indexOf('>', i);
            if (close < 0 || close >= end)
                return false;
            tokens << src.mid(i, close - i + 1);
            i = close + 1;
        } else if (c == '[' || c == ']') {
            tokens << QByteArray(1, c);
            ++i;
        } else {
            qsizetype j = i;
            while (j < end && !QByteArrayView(" \n\r\t<[]").contains(src[j]))
                ++j;
            tokens << src.mid(i, j - i);
            i = j;
        }
    }
    auto isHex = [](const QByteArray &t) { return t.startsWith('<') && t.endsWith('>'); };
    auto hexOf = [](const QByteArray &t) { return t.mid(1, t.size() - 2).trimmed(); };
    enum { None, Char, Range } mode = None;
    for (qsizetype i = 0; i < tokens.size();) {
        const QByteArray &t = tokens[i];
        if (t == "beginbfchar" || t == "beginbfrange") {
            mode = t == "beginbfchar" ? Char : Range;
            ++i;
        } else if (t == "endbfchar" || t == "endbfrange") {
            mode = None;
            ++i;
        } else if (mode == None) {
            // Between sections only the counts are expected; they are skipped because writeCMap
            // recomputes them.
            ++i; // the section's count
        } else if (mode == Char) {
            if (i + 1 >= tokens.size() || !isHex(t) || !isHex(tokens[i + 1]))
                return false;
            // The code width is taken from each entry's source code, so the last one parsed
            // decides the padding, e.g. <0003> gives 4.
            map->codeDigits = int(hexOf(t).size());
            map->text.insert(hexOf(t).toUInt(nullptr, 16), fromHex(hexOf(tokens[i + 1])));
            i += 2;
        } else {
            if (i + 2 >= tokens.size() || !isHex(t) || !isHex(tokens[i + 1]))
                return false;
            map->codeDigits = int(hexOf(t).size());
            const quint32 lo = hexOf(t).toUInt(nullptr, 16);
            const quint32 hi = hexOf(tokens[i + 1]).toUInt(nullptr, 16);
            // Reversed ranges and ranges of more than 65536 codes are rejected.
            if (hi < lo || hi - lo > 0xFFFF)
                return false;
            if (tokens[i + 2] == "[") {
                qsizetype j = i + 3;
                // In the array form each element maps the next code from lo, until the closing
                // bracket.
                for (quint32 code = lo; j < tokens.size() && tokens[j] != "]"; ++j, ++code) {
                    if (!isHex(tokens[j]))
                        return false;
                    map->text.insert(code, fromHex(hexOf(tokens[j])));
                }
                if (j >= tokens.size())
                    return false;
                i = j + 1;
            } else {
                if (!isHex(tokens[i + 2]))
                    return false;
                const QString base = fromHex(hexOf(tokens[i + 2]));
                if (base.isEmpty())
                    return false;
                // In the base form the last UTF-16 unit is advanced by the offset from lo: <0010>
                // <0012> <4E00> maps 0x10, 0x11 and 0x12 to U+4E00, U+4E01 and U+4E02.
                for (quint32 code = lo; code <= hi; ++code) {
                    QString s = base;
                    s.back() = QChar(char16_t(s.back().unicode() + (code - lo)));
                    map->text.insert(code, s);
                }
                i += 3;
            }
        }
    }
    return true;
}

// Every mapping, including those that came from ranges, is written as bfchar in chunks of at most
// 100: 250 codes give sections of 100, 100 and 50.
QByteArray writeCMap(const CMap &map)
{
    QByteArray out = map.head;
    const QList<quint32> codes = map.text.keys();
    for (qsizetype i = 0; i < codes.size(); i += 100) {
        const qsizetype n = std::min<qsizetype>(100, codes.size() - i);
        out += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype k = i; k < i + n; ++k)
            out += '<' + QByteArray::number(codes[k], 16).rightJustified(map.codeDigits, '0').toUpper() + "> <"
                + toHex(map.text.value(codes[k])) + ">\n";
        out += "endbfchar\n";
    }
    return out + map.tail;
}

// The map with its radicals replaced; nothing when none was there.
std::optional<QByteArray> fixedCMap(const QByteArray &src, const QHash<char32_t, char32_t> &radicals, bool *ok)
{
    CMap map;
    *ok = parseCMap(src, &map);
    if (!*ok)
        return std::nullopt;
    bool changed = false;
    for (auto it = map.text.begin(); it != map.text.end(); ++it) {
        // Only mappings to exactly one UTF-16 unit in the radical block qualify; that block lies
        // in the BMP, so one unit is enough.
        if (it->size() != 1 || !isRadical(it->front().unicode()))
            continue;
        const auto found = radicals.constFind(it->front().unicode());
        if (found == radicals.constEnd())
            continue;
        *it = QString::fromUcs4(&*found, 1);
        changed = true;
    }
    if (!changed)
        return std::nullopt;
    return writeCMap(map);
}

// ---- The file

struct XrefEntry {
    qint64 offset = 0;
    int generation = 0;
    bool used = false;
};

struct Xref {
    // The positions are kept so the rewrite can copy the file around the table and the startxref
    // number.
    qsizetype start = 0;         // of the "xref" keyword
    qsizetype startxrefPos = 0;  // of the number after "startxref"
    qsizetype startxrefEnd = 0;
    std::vector<std::pair<int, int>> sections; // first object, count
    std::vector<XrefEntry> entries;             // by object number
};

bool readXref(const QByteArray &pdf, Xref *x)
{
    // Only the last startxref is followed, and its offset must point at a plain "xref" keyword, so
    // files whose table is an xref stream are refused.
    const qsizetype sx = pdf.lastIndexOf("startxref");
    if (sx < 0)
        return false;
    qsizetype p = sx + 9;
    while (p < pdf.size() && (pdf[p] == '\r' || pdf[p] == '\n' || pdf[p] == ' '))
        ++p;
    qsizetype e = p;
    while (e < pdf.size() && pdf[e] >= '0' && pdf[e] <= '9')
        ++e;
    bool ok = false;
    x->start = pdf.mid(p, e - p).toLongLong(&ok);
    x->startxrefPos = p;
    x->startxrefEnd = e;
    if (!ok || x->start < 0 || !pdf.mid(x->start).startsWith("xref"))
        return false;
    // A plain table: "first count" lines, each followed by entries of 20 bytes.
    p = x->start + 4;
    for (;;) {
        while (p < pdf.size() && (pdf[p] == '\r' || pdf[p] == '\n' || pdf[p] == ' '))
            ++p;
        // The table ends at "trailer"; a table with no entries counts as failure.
        if (pdf.mid(p, 7) == "trailer")
            return !x->entries.empty();
        const qsizetype eol = pdf.indexOf('\n', p);
        if (eol < 0)
            return false;
        const QList<QByteArray> head = pdf.mid(p, eol - p).trimmed().split(' ');
        if (head.size() != 2)
            return false;
        const int first = head[0].toInt(&ok);
        const int count = ok ? head[1].toInt(&ok) : 0;
        // The cap on count bounds the resize below.
        if (!ok || first < 0 || count < 0 || count > 10000000)
            return false;
        x->sections.push_back({first, count});
        p = eol + 1;
        // entries grows to cover the highest object number; gaps keep the default of unused.
        if (x->entries.size() < size_t(first + count))
            x->entries.resize(size_t(first + count));
        for (int i = 0; i < count; ++i, p += 20) {
            const QByteArray line = pdf.mid(p, 20);
            // Each entry is 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space,
            // then 'n' or 'f' at byte 17 and a two-byte end of line.
            if (line.size() != 20 || (line[17] != 'n' && line[17] != 'f'))
                return false;
            XrefEntry &entry = x->entries[size_t(first + i)];
            entry.offset = line.left(10).toLongLong();
            entry.generation = line.mid(11, 5).toInt();
            entry.used = line[17] == 'n';
        }
    }
}

// Where object `n`'s stream data lies, and where the object ends.
struct StreamObject {
    qsizetype objectStart = 0, dataStart = 0, dataLength = 0, objectEnd = 0;
    bool deflated = false;
};

std::optional<qint64> integerObject(const QByteArray &pdf, const Xref &x, int n)
{
    if (n < 0 || size_t(n) >= x.entries.size() || !x.entries[size_t(n)].used)
        return std::nullopt;
    // An indirect /Length must be an object holding a bare integer, found within the first 64
    // bytes at its offset.
    static const QRegularExpression re(u"^\\s*\\d+\\s+\\d+\\s+obj\\s+(\\d+)\\s+endobj"_s);
    const auto m = re.match(QString::fromLatin1(pdf.mid(x.entries[size_t(n)].offset, 64)));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLongLong();
}

std::optional<StreamObject> streamObject(const QByteArray &pdf, const Xref &x, int n)
{
    if (n < 0 || size_t(n) >= x.entries.size() || !x.entries[size_t(n)].used)
        return std::nullopt;
    StreamObject s;
    s.objectStart = x.entries[size_t(n)].offset;
    const QByteArray header = QByteArray::number(n) + ' ' + QByteArray::number(x.entries[size_t(n)].generation) + " obj";
    // The object must begin exactly with "n g obj" at its recorded offset.
    if (pdf.mid(s.objectStart, header.size()) != header)
        return std::nullopt;
    const qsizetype kw = pdf.indexOf("stream", s.objectStart + header.size());
    if (kw < 0)
        return std::nullopt;
    const QString dict = QString::fromLatin1(pdf.mid(s.objectStart + header.size(), kw - s.objectStart - header.size()));
    static const QRegularExpression length(u"/Length\\s+(\\d+)(\\s+(\\d+)\\s+R)?"_s);
    const auto lm = length.match(dict);
    if (!lm.hasMatch())
        return std::nullopt;
    // A non-empty second group means the length is an "N G R" reference, resolved through object
    // N.
    if (lm.capturedLength(2) > 0) {
        const auto v = integerObject(pdf, x, lm.captured(1).toInt());
        if (!v)
            return std::nullopt;
        s.dataLength = *v;
    } else {
        s.dataLength = lm.captured(1).toLongLong();
    }
    s.deflated = dict.contains(u"/FlateDecode"_s);
    // Only unfiltered streams and FlateDecode without parameters are accepted.
    if (dict.contains(u"/DecodeParms"_s) || (dict.contains(u"/Filter"_s) && !s.deflated))
        return std::nullopt;
    s.dataStart = kw + 6;
    // The data starts after the end of line that must follow "stream", either CRLF or LF.
    if (pdf.mid(s.dataStart, 2) == "\r\n")
        s.dataStart += 2;
    else if (pdf.mid(s.dataStart, 1) == "\n")
        s.dataStart += 1;
    else
        return std::nullopt;
    // The data ends where its length says: "endstream" follows after at most an end of line.
    const qsizetype dataEnd = s.dataStart + s.dataLength;
    const qsizetype endStream = dataEnd <= pdf.size() ? pdf.indexOf("endstream", dataEnd) : -1;
    const qsizetype end = endStream < 0 ? -1 : pdf.indexOf("endobj", endStream);
    // endstream must begin within two bytes of where the length says the data ends, which catches
    // a wrong length.
    if (endStream < 0 || endStream - dataEnd > 2 || end < 0)
        return std::nullopt;
    s.objectEnd = end + 6;
    return s;
}

} // namespace

QHash<char32_t, char32_t> sharedRadicals(const QFont &font)
{
    QHash<char32_t, char32_t> out;
    // The font is resolved for the Simplified Chinese writing system before its glyphs are read.
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
    if (!raw.isValid())
        return out;
    // The unified ideographs (extension A first, as the lowest code wins).
    QList<char32_t> ideographs;
    for (char32_t c = 0x3400; c <= 0x4DBF; ++c)
        ideographs << c;
    for (char32_t c = 0x4E00; c <= 0x9FFF; ++c)
        ideographs << c;
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(ideographs.constData(), ideographs.size()));
    // All these code points lie in the BMP, so one glyph per character is expected; any mismatch
    // yields an empty table.
    if (glyphs.size() != ideographs.size())
        return out;
    QHash<quint32, char32_t> byGlyph;
    // Glyph 0 (missing) is skipped, and only the first ideograph seen per glyph is kept.
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        if (glyphs[i] != 0 && !byGlyph.contains(glyphs[i]))
            byGlyph.insert(glyphs[i], ideographs[i]);
    QList<char32_t> radicals;
    for (char32_t c = RadicalsFirst; c <= RadicalsLast; ++c)
        radicals << c;
    const QList<quint32> radicalGlyphs = raw.glyphIndexesForString(QString::fromUcs4(radicals.constData(), radicals.size()));
    for (qsizetype i = 0; i < radicalGlyphs.size() && i < radicals.size(); ++i) {
        const auto it = byGlyph.constFind(radicalGlyphs[i]);
        // A radical maps only when it has a real glyph that some ideograph also uses.
        if (radicalGlyphs[i] != 0 && it != byGlyph.constEnd())
            out.insert(radicals[i], *it);
    }
    return out;
}

bool fixPdfTextMaps(QByteArray &pdf, const QHash<char32_t, char32_t> &radicals, QString *error)
{
    // With no radicals to replace, the file is left as it is and this counts as success.
    if (radicals.isEmpty())
        return true;
    Xref x;
    if (!readXref(pdf, &x))
        return fail(error, u"找不到交叉引用表"_s);

    // The ToUnicode maps the fonts name, each once.
    std::vector<int> maps;
    // Every "/ToUnicode N G R" in the whole file is collected by object number; repeats are
    // dropped.
    static const QRegularExpression ref(u"/ToUnicode\\s+(\\d+)\\s+(\\d+)\\s+R"_s);
    for (auto it = ref.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const int n = it.next().captured(1).toInt();
        if (std::find(maps.begin(), maps.end(), n) == maps.end())
            maps.push_back(n);
    }

    struct Replacement {
        qsizetype start, end;
        QByteArray bytes;
    };
    std::vector<Replacement> replacements;
    // Any map that cannot be read, inflated or parsed aborts the whole rewrite.
    for (int n : maps) {
        const auto s = streamObject(pdf, x, n);
        if (!s)
            return fail(error, u"对象 %1 不是可读的数据流"_s.arg(n));
        const QByteArray raw = pdf.mid(s->dataStart, s->dataLength);
        const auto cmap = s->deflated ? inflate(raw) : std::optional<QByteArray>(raw);
        if (!cmap)
            return fail(error, u"对象 %1 无法解压"_s.arg(n));
        bool ok = false;
        const auto fixed = fixedCMap(*cmap, radicals, &ok);
        if (!ok)
            return fail(error, u"对象 %1 不是可读的 CMap"_s.arg(n));
        // Maps with no radicals keep their original bytes and offsets.
        if (!fixed)
            continue;
        const QByteArray data = deflate(*fixed);
        if (data.isEmpty())
            return fail(error, u"无法压缩"_s);
        // The replacement keeps the object number and generation and gets a fresh dictionary
        // holding only /Length and /Filter.
        const QByteArray object = QByteArray::number(n) + ' ' + QByteArray::number(x.entries[size_t(n)].generation)
            + " obj\n<<\n/Length " + QByteArray::number(data.size()) + "\n/Filter /FlateDecode\n>>\nstream\n" + data
            + "\nendstream\nendobj";
        replacements.push_back({s->objectStart, s->objectEnd, object});
    }
    if (replacements.empty())
        return true;
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement &a, const Replacement &b) { return a.start < b.start; });
    for (size_t i = 1; i < replacements.size(); ++i)
        if (replacements[i].start < replacements[i - 1].end)
            return fail(error, u"数据流重叠"_s);
    // Everything from the table onward is rebuilt, so all replaced objects must lie before it.
    if (replacements.back().end > x.start)
        return fail(error, u"交叉引用表不在文件末尾"_s);

    // How far a position before the change moves.
    auto moved = [&](qint64 pos) {
        qint64 delta = 0;
        for (const auto &r : replacements)
            if (r.start < pos)
                delta += r.bytes.size() - (r.end - r.start);
        return pos + delta;
    };
    QByteArray out;
    out.reserve(pdf.size() + 4096);
    qsizetype at = 0;
    for (const auto &r : replacements) {
        // The bytes between replacements are copied unchanged.
        out += QByteArrayView(pdf).sliced(at, r.start - at);
        out += r.bytes;
        at = r.end;
    }
    // The objects up to the table, then the table with the moved offsets.
    out += QByteArrayView(pdf).sliced(at, x.start - at);
    out += "xref\n";
    for (const auto &[first, count] : x.sections) {
        out += QByteArray::number(first) + ' ' + QByteArray::number(count) + '\n';
        for (int i = first; i < first + count; ++i) {
            const XrefEntry &e = x.entries[size_t(i)];
            // Free entries keep their stored value, since it is not a file position.
            const qint64 offset = e.used ? moved(e.offset) : e.offset;
            // Entries keep the 20-byte layout, e.g. "0000000017 00000 n \n".
            out += QByteArray::number(offset).rightJustified(10, '0') + ' '
                + QByteArray::number(e.generation).rightJustified(5, '0') + (e.used ? " n \n" : " f \n");
        }
    }
    const qsizetype trailer = pdf.indexOf("trailer", x.start);
    // The trailer must lie between the table and the startxref number, and is copied up to that
    // number, "startxref" keyword included.
    if (trailer < 0 || trailer > x.startxrefPos)
        return fail(error, u"找不到文件尾"_s);
    out += QByteArrayView(pdf).sliced(trailer, x.startxrefPos - trailer);
    // The new startxref is the table's moved position.
    out += QByteArray::number(moved(x.start));
    out += QByteArrayView(pdf).sliced(x.startxrefEnd);
    // The input is replaced only here, after every step has succeeded.
    pdf = out;
    return true;
}

} // namespace mx::report
