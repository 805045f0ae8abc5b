/*
 * Holds a grid's result set in memory, column by column. Each Field has a null flag per record and
 * one value vector chosen by its format: texts for Text and Auto, reals for Float, and nums for
 * everything else. nums keeps integers, money units, Julian day numbers for dates, naive
 * milliseconds for date-times, and 0/1 for booleans. The format is an explicit override when one
 * is given, else formatFor weighs the engine's type against the column types of the program's own
 * schema. load and loadRows fill the columns, value and displayText read a cell back, sort
 * reorders a caller's permutation of record numbers, and sum totals a numeric column as Money.
 */
#include "client/widgets/gridstore.h"

#include "core/data/rowreader.h"

#include "core/data/database.h"
#include "core/data/schema.h"
#include "core/reports/reportquery.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// Dates are kept as day numbers; date-times as day number × MsPerDay plus the milliseconds of the
// time.
constexpr std::int64_t MsPerDay = 86400000;

// Column types of our own tables by column name. A name used with two different types is
// left out, except money against float, which is read as money (exact either way).
const QHash<QString, schema::ColumnType> &schemaTypes()
{
    // Built once, on first use. Keys are lower-cased names, and Counter is folded into Integer
    // before types are compared. For example, a name typed Money in one table and Float in another
    // ends as Money, while Text in one and Integer in another is dropped, so formatFor falls back
    // to the engine's type.
    static const QHash<QString, schema::ColumnType> types = [] {
        QHash<QString, schema::ColumnType> h;
        QSet<QString> clash;
        for (const auto &t : schema::accountSetTables()) {
            for (const auto &c : t.columns) {
                const QString key = c.name.toLower();
                auto type = c.type == schema::ColumnType::Counter ? schema::ColumnType::Integer : c.type;
                auto it = h.find(key);
                if (it == h.end()) {
                    h.insert(key, type);
                } else if (it.value() != type) {
                    const bool moneyFloat = (it.value() == schema::ColumnType::Money && type == schema::ColumnType::Float)
                                            || (it.value() == schema::ColumnType::Float && type == schema::ColumnType::Money);
                    if (moneyFloat)
                        it.value() = schema::ColumnType::Money;
                    else
                        clash.insert(key);
                }
            }
        }
        for (const QString &k : clash)
            h.remove(k);
        return h;
    }();
    return types;
}

// A money column's setting by its name: the same rule the command line's exports use.
GridFormat moneyKindOf(const QString &name)
{
    // Only Price and Count map to their own formats; every other answer, None included, stays
    // plain Money.
    switch (reports::numberFormatOf(name, reports::ColumnFormat::None)) {
    case reports::ColumnFormat::Price:
        return GridFormat::Price;
    case reports::ColumnFormat::Count:
        return GridFormat::Count;
    default:
        return GridFormat::Money;
    }
}

char16_t unit(QChar c)
{
    return c.unicode();
}
char16_t unit(char c)
{
    // Widening through unsigned char keeps a byte at or above 0x80 at its byte value instead of
    // sign-extending it.
    return static_cast<unsigned char>(c);
}

// Digits of a text as it is held (QStringView) or as the engine gives it (QByteArrayView).
template <class View>
int digits(View s, qsizetype pos, int n, bool *ok)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        // Reading past the end yields '\0', which fails the digit test, so a short text clears *ok
        // instead of going out of bounds.
        const char16_t c = pos + i < s.size() ? unit(s[pos + i]) : u'\0';
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        // For example, "0930" read with n = 4 gives 930.
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "yyyy-MM-dd[ hh:mm:ss[.zzz]]" as SQLite stores it, without the cost of a format parse.
template <class View>
std::optional<std::int64_t> parseSqlDateTime(View s)
{
    bool ok = true;
    // Only the dashes at positions 4 and 7 are checked directly; the digit reads and
    // QDate::isValid reject the rest, such as month 13.
    if (s.size() < 10 || unit(s[4]) != u'-' || unit(s[7]) != u'-')
        return std::nullopt;
    const QDate d(digits(s, 0, 4, &ok), digits(s, 5, 2, &ok), digits(s, 8, 2, &ok));
    if (!ok || !d.isValid())
        return std::nullopt;
    std::int64_t ms = d.toJulianDay() * MsPerDay;
    // The time is read only when the text has at least 19 characters and position 10 is a space or
    // 'T'. A shorter text is taken as midnight, and characters after the seconds are not read. For
    // example, 12:30:45 adds ((12×60+30)×60+45)×1000 = 45,045,000 ms.
    if (s.size() >= 19 && (unit(s[10]) == u' ' || unit(s[10]) == u'T')) {
        const int h = digits(s, 11, 2, &ok), m = digits(s, 14, 2, &ok), sec = digits(s, 17, 2, &ok);
        if (!ok || h > 23 || m > 59 || sec > 59)
            return std::nullopt;
        ms += ((h * 60 + m) * 60 + sec) * 1000;
    }
    return ms;
}

std::int64_t naiveMs(const QDateTime &dt)
{
    // The clock time is taken as shown, with no zone conversion, so fromNaiveMs gives back the
    // same date and time.
    return dt.date().toJulianDay() * MsPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime fromNaiveMs(std::int64_t ms)
{
    // Inverse of naiveMs: the quotient is the Julian day and the remainder the milliseconds into
    // that day.
    return QDateTime(QDate::fromJulianDay(ms / MsPerDay), QTime::fromMSecsSinceStartOfDay(int(ms % MsPerDay)));
}

// Money units of a value as read. A REAL that already holds at most four decimals (what
// every save writes) is scaled directly; anything else goes through Money's decimal text,
// which gives the same units but costs a text round trip per cell.
std::int64_t moneyUnits(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double) {
        const double scaled = v.toDouble() * double(Money::Scale);
        // A double that lands within 1e-6 of a whole number of units is taken as that number. The
        // 9e14 bound keeps it well inside the range where doubles hold whole numbers exactly.
        if (std::isfinite(scaled) && std::fabs(scaled) < 9e14) {
            const double whole = std::nearbyint(scaled);
            if (std::fabs(scaled - whole) < 1e-6)
                return std::int64_t(whole);
        }
    }
    // Non-double values, and doubles with more decimals than the scale holds, go through
    // Money::fromVariant.
    return Money::fromVariant(v).units();
}

std::optional<std::int64_t> toNaiveMs(const QVariant &v)
{
    // Typed values come first, then the fast text parse, then dateTimeFromSql for other texts.
    // nullopt makes setValue store the cell as null.
    if (v.typeId() == QMetaType::QDateTime)
        return naiveMs(v.toDateTime());
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toJulianDay() * MsPerDay;
    const QString s = v.toString().trimmed();
    if (auto ms = parseSqlDateTime(QStringView(s)))
        return ms;
    const QDateTime dt = dateTimeFromSql(v);
    if (dt.isValid())
        return naiveMs(dt);
    return std::nullopt;
}

} // namespace

int gridDecimals(GridFormat f, const GridNumberFormats &formats)
{
    // -1 marks a format without decimals, and sheetColumn clamps it to 0. Money, Price and Count
    // take decimals from the configured format strings. Integer is always 0 and Float always 4,
    // matching displayText's four-decimal limit.
    switch (f) {
    case GridFormat::Money:
        return decimalsOfFormat(formats.money);
    case GridFormat::Price:
        return decimalsOfFormat(formats.price);
    case GridFormat::Count:
        return decimalsOfFormat(formats.count);
    case GridFormat::Integer:
        return 0;
    case GridFormat::Float:
        return 4;
    default:
        return -1;
    }
}

bool GridStore::isNumeric(GridFormat f)
{
    return f == GridFormat::Integer || f == GridFormat::Float || f == GridFormat::Money
           || f == GridFormat::Price || f == GridFormat::Count;
}

GridFormat GridStore::formatFor(const QString &name, int metaTypeId)
{
    const auto it = schemaTypes().constFind(name.toLower());
    const std::optional<schema::ColumnType> type =
        it == schemaTypes().cend() ? std::nullopt : std::optional(it.value());
    // The engine's type decides booleans, dates and date-times. An integer is reinterpreted only
    // when the schema says Boolean or Money, so money stored as integers still gets money
    // formatting.
    switch (metaTypeId) {
    case QMetaType::Bool:
        return GridFormat::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        if (type == schema::ColumnType::Boolean)
            return GridFormat::Bool;
        if (type == schema::ColumnType::Money)
            return moneyKindOf(name);
        return GridFormat::Integer;
    case QMetaType::QDate:
        return GridFormat::Date;
    case QMetaType::QDateTime:
        return GridFormat::DateTime;
    default:
        break;
    }
    // For other engine types, such as text or double, the schema type of the name decides; a name
    // absent from the schema, or dropped as a clash, reaches the two rules below.
    if (type) {
        switch (*type) {
        case schema::ColumnType::Money:
            return moneyKindOf(name);
        case schema::ColumnType::Float:
            return GridFormat::Float;
        case schema::ColumnType::DateTime:
            return GridFormat::DateTime;
        case schema::ColumnType::Boolean:
            return GridFormat::Bool;
        case schema::ColumnType::Integer:
        case schema::ColumnType::Counter:
            return GridFormat::Integer;
        case schema::ColumnType::Text:
            return GridFormat::Text;
        }
    }
    // So an unknown name read as a double becomes Float, and any other unknown name becomes Text.
    if (metaTypeId == QMetaType::Double || metaTypeId == QMetaType::Float)
        return GridFormat::Float;
    return GridFormat::Text;
}

void GridStore::clear()
{
    m_fields.clear();
    m_count = 0;
}

int GridStore::fieldIndex(const QString &name) const
{
    // Linear and case-insensitive; of two fields with the same name, the first wins.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void GridStore::load(RowReader &reader, const QHash<QString, GridFormat> &formats, const GridLoadProgress &progress)
{
    clear();
    const int n = reader.columnCount();
    m_fields.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        Field &f = m_fields[size_t(i)];
        f.name = reader.columnName(i);
        // The override map is keyed by lower-cased field name; any format but Auto replaces
        // detection.
        const GridFormat wanted = formats.value(f.name.toLower(), GridFormat::Auto);
        f.format = wanted != GridFormat::Auto ? wanted : formatFor(f.name, reader.columnType(i));
    }
    // A list repeats its classes, units and brands row after row.
    std::vector<LastValue<QString>> last(static_cast<size_t>(n));
    while (reader.next()) {
        for (int i = 0; i < n; ++i) {
            Field &f = m_fields[size_t(i)];
            // Text into a text column, the bulk of a list, goes in without a QVariant.
            if (f.format == GridFormat::Text && reader.isText(i)) {
                f.nulls.push_back(false);
                const auto bytes = reader.bytes(i);
                // When raw bytes are available, the column's LastValue gets them together with a
                // maker for the text; without bytes the text is read directly.
                f.texts.push_back(bytes ? last[size_t(i)].of(*bytes, [&] { return reader.text(i); }) : reader.text(i));
            } else if (!readDirect(f, reader, i)) {
                pushValue(f, reader.value(i));
            }
        }
        ++m_count;
        // Progress fires every 5,000 rows and once more at the end, so 12,000 rows report 5,000,
        // 10,000 and 12,000.
        if (progress && m_count % 5000 == 0)
            progress(m_count);
    }
    if (progress)
        progress(m_count);
}

void GridStore::loadRows(const QStringList &names, const QList<QVariantList> &rows,
                         const QHash<QString, GridFormat> &formats)
{
    clear();
    m_fields.resize(size_t(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        Field &f = m_fields[size_t(i)];
        f.name = names[i];
        GridFormat wanted = formats.value(f.name.toLower(), GridFormat::Auto);
        if (wanted == GridFormat::Auto) {
            // Without an override, the type comes from the first non-null value in the column, and
            // a column without one counts as text. Money is presented as a double, so formatFor
            // uses the schema type, or Float for an unknown name.
            int type = QMetaType::QString;
            for (const QVariantList &row : rows)
                if (i < row.size() && !row[i].isNull()) {
                    type = row[i].userType() == qMetaTypeId<Money>() ? int(QMetaType::Double) : row[i].userType();
                    break;
                }
            wanted = formatFor(f.name, type);
        }
        f.format = wanted;
    }
    for (const QVariantList &row : rows) {
        for (int i = 0; i < names.size(); ++i)
            pushValue(m_fields[size_t(i)], row.value(i));
        ++m_count;
    }
}

// Money and plain dates and times go in straight from the engine's value, as setValue
// would store them, without a QVariant or a local time in between; false leaves the cell
// to pushValue.
bool GridStore::readDirect(Field &f, const RowReader &reader, int i)
{
    switch (f.format) {
    case GridFormat::Money:
    case GridFormat::Price:
    case GridFormat::Count:
        // A null money cell returns false so that pushValue records it as null.
        if (reader.isNull(i))
            return false;
        f.nums.push_back(reader.money(i).units());
        break;
    case GridFormat::Date:
    case GridFormat::DateTime: {
        // Only the exact "yyyy-MM-dd" and "yyyy-MM-dd hh:mm:ss": fractions and zones take the
        // long way.
        const auto bytes = reader.bytes(i);
        // Only exactly 10 or 19 bytes qualify; a longer text, such as one with fractions or a
        // zone, is parsed from its QVariant instead.
        if (!bytes || (bytes->size() != 10 && bytes->size() != 19))
            return false;
        const std::optional<std::int64_t> ms = parseSqlDateTime(*bytes);
        if (!ms)
            return false;
        // A Date keeps only the day number; any time part is dropped by the division.
        f.nums.push_back(f.format == GridFormat::Date ? *ms / MsPerDay : *ms);
        break;
    }
    default:
        return false;
    }
    // The flag follows the value, so nulls and the value vector grow together by one.
    f.nulls.push_back(false);
    return true;
}

void GridStore::pushValue(Field &f, const QVariant &v)
{
    // Each record adds one null flag and exactly one slot in the format's value vector, which
    // setValue then fills; removeRecord relies on the other value vectors staying empty.
    f.nulls.push_back(true);
    switch (f.format) {
    case GridFormat::Text:
    case GridFormat::Auto:
        f.texts.emplace_back();
        break;
    case GridFormat::Float:
        f.reals.push_back(0);
        break;
    default:
        f.nums.push_back(0);
        break;
    }
    setValue(f, f.nulls.size() - 1, v);
}

void GridStore::setValue(Field &f, size_t r, const QVariant &v)
{
    // Null covers both a missing QVariant and a typed null.
    bool null = !v.isValid() || v.isNull();
    switch (f.format) {
    case GridFormat::Text:
    case GridFormat::Auto:
        f.texts[r] = null ? QString() : v.toString();
        break;
    case GridFormat::Float:
        f.reals[r] = null ? 0.0 : v.toDouble();
        break;
    case GridFormat::Integer:
        // A double is rounded to the nearest whole number (2.6 becomes 3); other types convert
        // directly.
        if (v.typeId() == QMetaType::Double)
            f.nums[r] = null ? 0 : qRound64(v.toDouble());
        else
            f.nums[r] = null ? 0 : v.toLongLong();
        break;
    case GridFormat::Money:
    case GridFormat::Price:
    case GridFormat::Count:
        f.nums[r] = null ? 0 : moneyUnits(v);
        break;
    case GridFormat::Date:
    case GridFormat::DateTime: {
        std::optional<std::int64_t> ms = null ? std::nullopt : toNaiveMs(v);
        // A text that no date rule can read is stored as null, with 0 in the slot.
        null = !ms;
        if (ms && f.format == GridFormat::Date)
            *ms = *ms / MsPerDay;
        f.nums[r] = ms.value_or(0);
        break;
    }
    case GridFormat::Bool:
        if (!null) {
            if (v.typeId() == QMetaType::QString) {
                const QString s = v.toString().trimmed().toLower();
                // After trimming and lower-casing, only "1", "true", "t" and "-1" count as true;
                // any other text is false. A null leaves the slot as it was and sets only the
                // flag.
                f.nums[r] = (s == u"1"_s || s == u"true"_s || s == u"t"_s || s == u"-1"_s) ? 1 : 0;
            } else {
                f.nums[r] = v.toBool() ? 1 : 0;
            }
        }
        break;
    }
    f.nulls[r] = null;
}

QVariant GridStore::value(int field, int record) const
{
    const Field &f = m_fields[size_t(field)];
    const size_t r = size_t(record);
    // A null cell returns an invalid QVariant whatever the format.
    if (f.nulls[r])
        return {};
    switch (f.format) {
    case GridFormat::Text:
    case GridFormat::Auto:
        return f.texts[r];
    case GridFormat::Float:
        return f.reals[r];
    case GridFormat::Integer:
        return qint64(f.nums[r]);
    case GridFormat::Money:
    case GridFormat::Price:
    case GridFormat::Count:
        // Money formats return Money's variant built from the stored units; Integer returns a
        // qint64, Date a QDate from the day number, and Bool a bool.
        return Money::fromUnits(f.nums[r]).toVariant();
    case GridFormat::Date:
        return QDate::fromJulianDay(f.nums[r]);
    case GridFormat::DateTime:
        return fromNaiveMs(f.nums[r]);
    case GridFormat::Bool:
        return f.nums[r] != 0;
    }
    return {};
}

int GridStore::decimals(int field, const GridNumberFormats &formats) const
{
    return gridDecimals(m_fields[size_t(field)].format, formats);
}

QString GridStore::displayText(int field, int record, const GridNumberFormats &formats) const
{
    const Field &f = m_fields[size_t(field)];
    const size_t r = size_t(record);
    if (f.nulls[r])
        return {};
    switch (f.format) {
    case GridFormat::Text:
    case GridFormat::Auto:
        return f.texts[r];
    case GridFormat::Float: {
        // Up to four decimals, without trailing zeros.
        QString s = QString::number(f.reals[r], 'f', 4);
        // For example, 1.5 prints as 1.5000 and trims to 1.5. 3.0 becomes "3." and then 3.
        // -0.00001 becomes -0.0000, then -0, which is shown as 0.
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
        return s == u"-0"_s ? u"0"_s : s;
    }
    case GridFormat::Integer:
        return QString::number(f.nums[r]);
    case GridFormat::Money:
    case GridFormat::Price:
    case GridFormat::Count:
        // The decimals come from formats at each call and are not stored with the data.
        return Money::fromUnits(f.nums[r]).toString(gridDecimals(f.format, formats));
    case GridFormat::Date:
        return QDate::fromJulianDay(f.nums[r]).toString(u"yyyy-MM-dd"_s);
    case GridFormat::DateTime:
        return fromNaiveMs(f.nums[r]).toString(u"yyyy-MM-dd hh:mm:ss"_s);
    case GridFormat::Bool:
        return f.nums[r] ? u"是"_s : u"否"_s;
    }
    return {};
}

int GridStore::appendRecord(const QVariantMap &values)
{
    // Each field first gets a null cell, so fields missing from values stay null; keys naming no
    // field are skipped by updateRecord.
    for (Field &f : m_fields)
        pushValue(f, QVariant());
    const int r = m_count++;
    updateRecord(r, values);
    return r;
}

void GridStore::updateRecord(int record, const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Keys are matched case-insensitively through fieldIndex, one linear search per key.
        const int i = fieldIndex(it.key());
        if (i >= 0)
            setValue(m_fields[size_t(i)], size_t(record), it.value());
    }
}

void GridStore::removeRecord(int record)
{
    const auto at = [record](auto &vec) {
        // Only non-empty vectors are touched: besides nulls a field uses one value vector, and
        // erasing from an unused empty one would be out of range. Later records move down by one
        // number.
        if (!vec.empty())
            vec.erase(vec.begin() + record);
    };
    for (Field &f : m_fields) {
        at(f.texts);
        at(f.nums);
        at(f.reals);
        at(f.nulls);
    }
    // record must be below the count; nothing checks it.
    --m_count;
}

void GridStore::sort(std::vector<int> &perm, int field, bool ascending) const
{
    const Field &f = m_fields[size_t(field)];
    const auto &nulls = f.nulls;
    // Orders two records by value with NULLs first; `less` compares two non-null records.
    auto run = [&](auto less) {
        auto cmp = [&](int a, int b) {
            const bool na = nulls[size_t(a)], nb = nulls[size_t(b)];
            // NULLs compare before every value and equal to each other, so they lead an ascending
            // sort.
            if (na || nb)
                return na && !nb;
            return less(a, b);
        };
        if (ascending)
            std::stable_sort(perm.begin(), perm.end(), cmp);
        else
            std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return cmp(b, a); });
    };
    switch (f.format) {
    case GridFormat::Text:
    case GridFormat::Auto: {
        // Chinese texts in pinyin order, as the program's users read a list; the sort keys
        // are made once per record, so 100,000 rows sort in a fraction of a second.
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        std::vector<QCollatorSortKey> keys;
        keys.reserve(f.texts.size());
        // The keys are indexed by record number, like texts, so the comparator reaches them
        // through the record numbers held in perm.
        for (const QString &s : f.texts)
            keys.push_back(collator.sortKey(s));
        run([&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        break;
    }
    case GridFormat::Float:
        run([&](int a, int b) { return f.reals[size_t(a)] < f.reals[size_t(b)]; });
        break;
    default:
        // nums serves Integer, money units, dates, date-times and booleans alike, so one integer
        // comparison orders them all.
        run([&](int a, int b) { return f.nums[size_t(a)] < f.nums[size_t(b)]; });
        break;
    }
}

Money GridStore::sum(int field) const
{
    const Field &f = m_fields[size_t(field)];
    // Null cells are skipped; formats that hold no numbers add nothing and return total as
    // constructed.
    Money total;
    switch (f.format) {
    case GridFormat::Money:
    case GridFormat::Price:
    case GridFormat::Count:
        for (size_t r = 0; r < f.nums.size(); ++r)
            if (!f.nulls[r])
                total += Money::fromUnits(f.nums[r]);
        break;
    case GridFormat::Integer:
        for (size_t r = 0; r < f.nums.size(); ++r)
            if (!f.nulls[r])
                total += Money::fromInt(f.nums[r]);
        break;
    case GridFormat::Float:
        for (size_t r = 0; r < f.reals.size(); ++r)
            if (!f.nulls[r])
                total += Money::fromDouble(f.reals[r]);
        break;
    default:
        break;
    }
    return total;
}

} // namespace mx
