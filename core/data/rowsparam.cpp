/*
 * Builds the JSON array text that RowsParam binds, one array per add() call, and the SQL
 * expressions that read field i of the row alias r back out with ->>, either as text or cast to
 * INTEGER or to the dialect's money type.
 */
#include "core/data/rowsparam.h"

using namespace Qt::StringLiterals;

namespace mx {

namespace {

void appendJsonString(QString &out, const QString &s)
{
    out += u'"';
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'"':
            out += u"\\\""_s;
            break;
        case u'\\':
            out += u"\\\\"_s;
            break;
        default:
            if (c.unicode() < 0x20)
                out += u"\\u"_s + QString::number(c.unicode(), 16).rightJustified(4, u'0');
            else
                out += c;
        }
    }
    out += u'"';
}

} // namespace

void RowsParam::add(std::initializer_list<QString> fields)
{
    // Puts a comma before every row but the first, and counts the row in m_rows on the same step.
    if (m_rows++ > 0)
        m_json += u',';
    m_json += u'[';
    bool first = true;
    for (const QString &f : fields) {
        if (!first)
            m_json += u',';
        first = false;
        // A null text stays NULL, as a bound null QString does.
        if (f.isNull())
            m_json += u"null"_s;
        else
            appendJsonString(m_json, f);
    }
    m_json += u']';
}

QString RowsParam::field(int i)
{
    return u"(r.value ->> "_s + QString::number(i) + u')';
}

QString RowsParam::integer(int i)
{
    return u"CAST(r.value ->> "_s + QString::number(i) + u" AS INTEGER)"_s;
}

QString RowsParam::money(const Dialect &dialect, int i)
{
    return u"CAST(r.value ->> "_s + QString::number(i) + u" AS "_s + dialect.moneyType() + u')';
}

} // namespace mx
