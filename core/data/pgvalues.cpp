#include "core/data/pgvalues.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlError>
#include <charconv>
#include <cmath>
#include <libpq-fe.h>

using namespace Qt::StringLiterals;

namespace mx::pg {

int columnType(unsigned oid)
{
    switch (oid) {
    case BoolOid:
        return QMetaType::Bool;
    case Int8Oid:
        return QMetaType::LongLong;
    case Int2Oid:
    case Int4Oid:
    case OidOid:
    case RegprocOid:
    case XidOid:
    case CidOid:
        return QMetaType::Int;
    case NumericOid:
    case Float4Oid:
    case Float8Oid:
        return QMetaType::Double;
    case AbstimeOid:
    case ReltimeOid:
    case DateOid:
        return QMetaType::QDate;
    case TimeOid:
    case TimeTzOid:
        return QMetaType::QTime;
    case TimestampOid:
    case TimestampTzOid:
        return QMetaType::QDateTime;
    case ByteaOid:
        return QMetaType::QByteArray;
    default:
        return QMetaType::QString;
    }
}

namespace {

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// The end of the quoted text or name that starts at i: quotes doubled inside it stay in it,
// and so do backslash-escaped ones in an E'...' text.
qsizetype quotedEnd(const QString &sql, qsizetype i)
{
    const QChar quote = sql[i];
    const bool escapes =
        quote == u'\'' && i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') && (i < 2 || !isNameChar(sql[i - 2]));
    const qsizetype n = sql.size();
    for (qsizetype j = i + 1; j < n; ++j) {
        if (escapes && sql[j] == u'\\')
            ++j;
        else if (sql[j] == quote && j + 1 < n && sql[j + 1] == quote)
            ++j;
        else if (sql[j] == quote)
            return j + 1;
    }
    return n;
}

// n decimal digits at p as a number; -1 when one is no digit.
int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// The "yyyy-MM-dd" the server writes in its ISO date style, read without building a text
// first (a list reads hundreds of thousands); nothing when the text has another form (a
// year past 9999, BC, infinity), which the driver's own reading then takes.
std::optional<QDate> isoDate(const char *val, int len)
{
    if (len < 10 || val[4] != '-' || val[7] != '-')
        return std::nullopt;
    const int y = digits(val, 4), m = digits(val + 5, 2), d = digits(val + 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return std::nullopt;
    return QDate(y, m, d);
}

QVariant dateValue(const char *val, int len)
{
    if (len == 10)
        if (const std::optional<QDate> d = isoDate(val, len))
            return *d;
    return QDate::fromString(QString::fromLatin1(val, len), Qt::ISODate);
}

// A timestamp as the driver reads it: ISO text, a zone offset given in hours completed to
// minutes, taken in local time. The common "yyyy-MM-dd hh:mm:ss" is read directly into the
// same local date and time.
QVariant dateTimeValue(const char *val, int len)
{
    if (len == 19 && val[10] == ' ' && val[13] == ':' && val[16] == ':') {
        const std::optional<QDate> d = isoDate(val, len);
        const int h = digits(val + 11, 2), m = digits(val + 14, 2), s = digits(val + 17, 2);
        if (d && h >= 0 && h < 24 && m >= 0 && s >= 0)
            return QDateTime(*d, QTime(h, m, s));
    }
    QString text = QString::fromLatin1(val, len);
    if (text.size() < 10)
        return QDateTime();
    const QChar sign = text[text.size() - 3];
    if (sign == u'-' || sign == u'+')
        text += u":00"_s;
    return QDateTime::fromString(text, Qt::ISODate).toLocalTime();
}

// A NUMERIC, REAL or DOUBLE PRECISION value as the driver gives it: NUMERIC as text under
// the high-precision policy, else a double (or an integer under the integer policies).
QVariant numberValue(const char *val, int len, bool numeric, int precision)
{
    if (numeric && precision == QSql::HighPrecision)
        return QString::fromLatin1(val, len);
    // The server writes the shortest text that reads back exactly, and from_chars reads it
    // to the same double as the driver's parser, without copying it first.
    double d = 0;
    const auto [end, ec] = std::from_chars(val, val + len, d);
    bool ok = ec == std::errc() && end == val + len;
    if (!ok)
        d = QByteArray::fromRawData(val, len).toDouble(&ok);
    if (!ok) {
        if (qstricmp(val, "NaN") == 0)
            d = qQNaN();
        else if (qstricmp(val, "Infinity") == 0)
            d = qInf();
        else if (qstricmp(val, "-Infinity") == 0)
            d = -qInf();
        else
            return QVariant();
    }
    if (numeric && precision == QSql::LowPrecisionInt64)
        return QVariant(qlonglong(d));
    if (numeric && precision == QSql::LowPrecisionInt32)
        return QVariant(int(d));
    return QVariant(d);
}

} // namespace

namespace {

// The end of a dollar-quoted text ($$...$$, $tag$...$tag$) that starts at i, or -1 when
// the '$' at i starts none (a positional parameter, a '$' inside a name).
qsizetype dollarQuotedEnd(const QString &sql, qsizetype i)
{
    const qsizetype n = sql.size();
    if (i > 0 && (isNameChar(sql[i - 1]) || sql[i - 1] == u'$'))
        return -1;
    qsizetype j = i + 1;
    if (j < n && sql[j].isDigit())
        return -1;
    while (j < n && isNameChar(sql[j]))
        ++j;
    if (j >= n || sql[j] != u'$')
        return -1;
    const QStringView tag = QStringView(sql).sliced(i, j - i + 1);
    const qsizetype close = sql.indexOf(tag, j + 1);
    return close < 0 ? n : close + tag.size();
}

// Walks the statement: text outside parameters goes to the output as it stands, each
// ":name" is replaced by what `replace` gives for it. Names are read as the driver reads
// them (letters, digits and '_' after a ':' that does not follow another, so "::" casts
// stay); quoted texts, quoted names, dollar-quoted texts and comments are copied as they
// stand.
template <typename Replace>
QString replaceParameters(const QString &sql, Replace replace)
{
    QString text;
    text.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        qsizetype end = i + 1;
        if (c == u'\'' || c == u'"') {
            end = quotedEnd(sql, i);
        } else if (c == u'$') {
            const qsizetype quoted = dollarQuotedEnd(sql, i);
            end = quoted < 0 ? i + 1 : quoted;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            end = sql.indexOf(u'\n', i);
            end = end < 0 ? n : end;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            end = sql.indexOf(u"*/"_s, i + 2);
            end = end < 0 ? n : end + 2;
        } else if (c == u':' && (i == 0 || sql[i - 1] != u':') && i + 1 < n && isNameChar(sql[i + 1])) {
            while (end < n && isNameChar(sql[end]))
                ++end;
            text += replace(sql.mid(i, end - i));
            i = end;
            continue;
        }
        text += QStringView(sql).sliced(i, end - i);
        i = end;
    }
    return text;
}

} // namespace

NumberedSql numberParameters(const QString &sql)
{
    NumberedSql out;
    out.sql = replaceParameters(sql, [&out](const QString &name) -> QString {
                  out.names << name;
                  return u"$"_s + QString::number(out.names.size());
              }).toUtf8();
    return out;
}

DbError zeroRefused(const QString &name)
{
    return DbError(u"参数 "_s + name + u" 含有空字符（\\0），不能写入数据库。"_s);
}

QString withLiterals(pg_conn *conn, const QString &sql, const QVariantMap &params,
                     const std::function<QVariant(const QVariant &)> &toSql)
{
    return replaceParameters(sql, [&](const QString &name) -> QString {
        // Keys come with or without their ':'; a name without a value is NULL, as the driver binds it.
        auto it = params.constFind(name);
        if (it == params.cend())
            it = params.constFind(name.mid(1));
        const std::optional<QByteArray> value = it == params.cend() ? std::nullopt : parameterText(toSql(it.value()));
        if (!value)
            return u"NULL"_s;
        // libpq would end the text at the zero and the server stores no zero in a text:
        // refused rather than cut short.
        if (value->contains('\0'))
            throw zeroRefused(name);
        // Escaped by libpq for this connection's encoding and string syntax, and quoted: the
        // server reads it as a literal of the type its place asks for, as it infers a
        // parameter's. A leading space keeps it apart from what stands before it.
        char *literal = PQescapeLiteral(conn, value->constData(), size_t(value->size()));
        if (!literal)
            throw DbError(u"参数 "_s + name + u" 无法写入语句："_s + QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        const QString out = u" "_s + QString::fromUtf8(literal);
        PQfreemem(literal);
        return out;
    });
}

std::optional<QByteArray> parameterText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(v.constData());
        if (text.isNull())
            return std::nullopt;
        return text.toUtf8();
    }
    case QMetaType::QByteArray: {
        const QByteArray &bytes = *static_cast<const QByteArray *>(v.constData());
        if (bytes.isNull())
            return std::nullopt;
        return "\\x" + bytes.toHex();
    }
    case QMetaType::Bool:
        return v.toBool() ? QByteArray("true") : QByteArray("false");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            return QByteArray("NaN");
        if (std::isinf(d))
            return d > 0 ? QByteArray("Infinity") : QByteArray("-Infinity");
        return v.toString().toLatin1();
    }
    case QMetaType::QDate:
        if (!v.toDate().isValid())
            return std::nullopt;
        return v.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime:
        if (!v.toTime().isValid())
            return std::nullopt;
        return v.toTime().toString(u"hh:mm:ss.zzz"_s).toLatin1();
    default:
        return v.toString().toUtf8();
    }
}

QVariant value(const char *val, int len, unsigned oid, int precision)
{
    switch (columnType(oid)) {
    case QMetaType::Bool:
        return QVariant(val[0] == 't');
    case QMetaType::LongLong:
        // The driver gives a non-negative BIGINT as an unsigned number.
        if (val[0] == '-')
            return QByteArray::fromRawData(val, len).toLongLong();
        return QByteArray::fromRawData(val, len).toULongLong();
    case QMetaType::Int:
        return atoi(val);
    case QMetaType::Double:
        return numberValue(val, len, oid == NumericOid, precision);
    case QMetaType::QDate:
        return dateValue(val, len);
    case QMetaType::QTime:
        return QTime::fromString(QString::fromLatin1(val, len), Qt::ISODate);
    case QMetaType::QDateTime:
        return dateTimeValue(val, len);
    case QMetaType::QByteArray: {
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(val), &size);
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return out;
    }
    default:
        return QString::fromUtf8(val, len);
    }
}

DbError error(pg_conn *conn, const pg_result *result, const char *driverText)
{
    QString message = QString::fromUtf8(PQerrorMessage(conn));
    QString code;
    if (result) {
        code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        message += u'(' + code + u')';
    }
    const QSqlError e(u"QPSQL: "_s + QCoreApplication::translate("QPSQLResult", driverText), message,
                      QSqlError::StatementError, code);
    return DbError(e.text(), e);
}

} // namespace mx::pg
