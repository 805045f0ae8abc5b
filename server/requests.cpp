/*
 * Turns the raw bodies of the floor app's requests into bounded structs. Each parser first checks
 * the body's size and that it is a JSON object. It then reads named text fields through
 * readFields, which trims each value and refuses over-long text or text with control characters by
 * way of boundedCode. Ids go through normalUuid, so they compare in one lower-case form. A parser
 * returns an empty string on success; otherwise it returns the first refusal, and its output may
 * already be partly written.
 */
#include "server/requests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace mx::srv {

namespace {

// The answer for a body that is too large, is not JSON, is not an object, or holds a scan that is
// not an object.
const QString BadBody = u"请求内容无效。"_s;

// One field to read: its key, where the trimmed text goes, its length limit, and whether a missing
// value is refused.
struct Field {
    QString name;
    QString *to;
    int maxLength;
    bool required;
};

// Reads text fields of an object: a field that is there must be a text within its limit.
QString readFields(const QJsonObject &o, const std::vector<Field> &fields)
{
    // Fields are checked in list order and the first bad one ends the read, so the targets of
    // earlier fields may already be written.
    for (const Field &f : fields) {
        const QJsonValue v = o.value(f.name);
        // A missing key and an explicit JSON null are treated alike. A required field is refused;
        // an optional one has its target cleared, so a reused struct keeps no old value.
        if (v.isUndefined() || v.isNull()) {
            if (f.required)
                return u"请求缺少“%1”。"_s.arg(f.name);
            f.to->clear();
            continue;
        }
        // Numbers and booleans are refused, not converted: {"qty": 3} fails while {"qty": "3"}
        // passes.
        if (!v.isString())
            return u"“%1”必须是文本。"_s.arg(f.name);
        QString text;
        // The limit applies after trimming, so "  AB  " with a limit of 2 passes as "AB".
        if (!boundedCode(v.toString(), f.maxLength, &text))
            return u"“%1”过长或含有控制字符。"_s.arg(f.name);
        *f.to = text;
    }
    return {};
}

bool objectOf(const QByteArray &body, QJsonObject *out)
{
    // The size is checked before parsing, so an oversized body costs no JSON work.
    if (body.size() > MaxBodyBytes)
        return false;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    *out = doc.object();
    return true;
}

QString readUuid(const QJsonObject &o, const QString &name, QString *out)
{
    QString text;
    // The 64-character cap only bounds the text; the UUID form is checked next.
    if (const QString e = readFields(o, {{name, &text, 64, true}}); !e.isEmpty())
        return e;
    *out = normalUuid(text);
    // Upper-case digits pass after lower-casing; braces or any other form give an empty id and
    // this refusal.
    return out->isEmpty() ? u"“%1”不是有效的编号。"_s.arg(name) : QString();
}

} // namespace

QString normalUuid(const QString &text)
{
    // Only the hyphenated 36-character form of lower-case hex digits matches. A bare 32-digit form
    // fails.
    static const QRegularExpression form(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
    // Trimming and lower-casing first make an upper-case id with spaces around it match its
    // lower-case form.
    const QString t = text.trimmed().toLower();
    return form.match(t).hasMatch() ? t : QString();
}

bool boundedCode(const QString &text, int maxLength, QString *out)
{
    const QString t = text.trimmed();
    // The length is counted in UTF-16 units, so a character outside the Basic Multilingual Plane
    // counts as two.
    if (t.size() > maxLength)
        return false;
    // Format characters such as zero-width joiners, unassigned code points and surrogate code
    // units are refused along with control characters.
    for (const QChar c : t)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c.category() == QChar::Other_Surrogate || c.category() == QChar::Other_NotAssigned)
            return false;
    *out = t;
    return true;
}

QString parseLogin(const QByteArray &body, LoginRequest *out)
{
    QJsonObject o;
    if (!objectOf(body, &o))
        return BadBody;
    // The password is not trimmed here: the login service treats it as the desktop does.
    const QJsonValue p = o.value(u"password"_s);
    // The password may be absent or null, in which case it reads as empty; only its type and its
    // 128-unit length are checked.
    if (!p.isUndefined() && !p.isNull() && (!p.isString() || p.toString().size() > 128))
        return u"“password”必须是不超过 128 个字符的文本。"_s;
    out->password = p.toString();
    return readFields(o, {{u"operator"_s, &out->operatorCode, 64, true}});
}

QString parseDoc(const QByteArray &body, DocRequest *out)
{
    QJsonObject o;
    if (!objectOf(body, &o))
        return BadBody;
    if (const QString e = readUuid(o, u"docId"_s, &out->docId); !e.isEmpty())
        return e;
    // Because the id is read first, a bad docId is reported before a missing kind.
    return readFields(o, {{u"kind"_s, &out->kind, 16, true},
                          {u"warehouse"_s, &out->warehouse, 64, true},
                          {u"partner"_s, &out->partner, 64, false},
                          {u"class"_s, &out->goodsClass, 64, false},
                          {u"note"_s, &out->note, 200, false}});
}

QString parseBatch(const QByteArray &body, BatchRequest *out)
{
    QJsonObject o;
    if (!objectOf(body, &o))
        return BadBody;
    if (const QString e = readUuid(o, u"batchId"_s, &out->batchId); !e.isEmpty())
        return e;
    const QJsonValue scans = o.value(u"scans"_s);
    // A missing or non-array "scans" is refused, but an empty array is accepted and gives a batch
    // with no scans.
    if (!scans.isArray())
        return u"请求缺少“scans”。"_s;
    const QJsonArray list = scans.toArray();
    // The 500-entry cap is checked before any entry is read.
    if (list.size() > MaxScansPerBatch)
        return u"一批最多 %1 条扫描记录。"_s.arg(MaxScansPerBatch);
    // Cleared so a reused struct keeps no earlier scans; if a later entry fails, the scans read so
    // far stay in out.
    out->scans.clear();
    for (const QJsonValue &v : list) {
        if (!v.isObject())
            return BadBody;
        ScanRequest s;
        // The quantity stays text of at most 40 characters here; it is not read as a number.
        if (const QString e = readFields(v.toObject(), {{u"goods"_s, &s.goods, 64, true},
                                                        {u"qty"_s, &s.qty, 40, true},
                                                        {u"unit"_s, &s.unit, 20, false}});
            !e.isEmpty())
            return e;
        out->scans.push_back(s);
    }
    return {};
}

} // namespace mx::srv
