#pragma once

#include "core/data/money.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <vector>

class QSqlQuery;
class QSqlRecord;

namespace mx {

class RowReader;

// How a grid column stores, shows, sorts, sums and exports its values. Money, Price and
// Count are fixed point (Money) shown with the MoneySet, PriceSet and CountSet formats.
enum class GridFormat { Auto, Text, Integer, Float, Money, Price, Count, Date, DateTime, Bool };

// The display formats of the system parameters.
struct GridNumberFormats {
    QString price = QStringLiteral("0.00");
    QString count = QStringLiteral("0.00");
    QString money = QStringLiteral("0.00");
};

// Called every few thousand rows while a result loads; lets the caller keep the window
// painting.
using GridLoadProgress = std::function<void(int rowsLoaded)>;

// A loaded result set, one typed array per field (column-major), so 100,000 rows take
// little memory and sort fast. Rows are addressed by their load position ("record");
// the grid shows them through a permutation.
class GridStore {
public:
    struct Field {
        QString name;
        GridFormat format = GridFormat::Text; // never Auto once loaded
        std::vector<QString> texts;           // Text
        std::vector<std::int64_t> nums;       // Integer, Money/Price/Count units, Date (Julian day),
                                              // DateTime (naive ms), Bool (0/1)
        std::vector<double> reals;            // Float
        std::vector<bool> nulls;
    };

    // Loads every row of an executed query in one forward pass. `formats` maps field names
    // (any case) to the format wanted; other fields get one from their type and the schema.
    void load(RowReader &reader, const QHash<QString, GridFormat> &formats, const GridLoadProgress &progress = {});
    // Loads rows computed in memory (values by field, in `names` order). A field without a
    // format in `formats` takes one from the type of its first non-null value.
    void loadRows(const QStringList &names, const QList<QVariantList> &rows, const QHash<QString, GridFormat> &formats);
    void clear();

    int recordCount() const { return m_count; }
    int fieldCount() const { return int(m_fields.size()); }
    const Field &field(int i) const { return m_fields[size_t(i)]; }
    int fieldIndex(const QString &name) const; // case-insensitive, -1 when absent

    bool isNull(int field, int record) const { return m_fields[size_t(field)].nulls[size_t(record)]; }
    // The value as the program works with it: QString, qint64, double, Money, QDate,
    // QDateTime or bool; a null QVariant for NULL.
    QVariant value(int field, int record) const;
    QString displayText(int field, int record, const GridNumberFormats &formats) const;
    // Decimals a number column is shown with (0 for integers, -1 for non-numbers).
    int decimals(int field, const GridNumberFormats &formats) const;

    // Records appended, changed or removed in memory after a save, without a reload.
    // Values are given by field name (any case); fields not named stay NULL (append) or
    // unchanged (update).
    int appendRecord(const QVariantMap &values);
    void updateRecord(int record, const QVariantMap &values);
    void removeRecord(int record);

    // Sorts `perm` (record numbers) by a field, stably; NULLs come first ascending.
    void sort(std::vector<int> &perm, int field, bool ascending) const;

    // Exact sum of a numeric field over all records, as Money (Float values rounded to
    // four decimals first). Non-numeric fields give 0.
    Money sum(int field) const;

    // Format a field gets without an explicit one: from the driver's type and, for text
    // and REAL columns of our own tables, from the schema (money, dates, booleans).
    static GridFormat formatFor(const QString &name, int metaTypeId);
    static bool isNumeric(GridFormat f);

private:
    void setValue(Field &f, size_t record, const QVariant &v);
    bool readDirect(Field &f, const RowReader &reader, int i);
    void pushValue(Field &f, const QVariant &v);

    std::vector<Field> m_fields;
    int m_count = 0;
};

// Decimals of a format string as the settings give it ("0." -> 0, "0.00" -> 2).
int gridDecimals(GridFormat f, const GridNumberFormats &formats);

} // namespace mx
