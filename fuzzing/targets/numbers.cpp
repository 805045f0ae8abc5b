// Numbers, amounts and dates as typed into entry fields or read from imported cells.
#include "core/data/database.h"
#include "core/data/helpers.h"
#include "core/data/money.h"
#include "fuzzing/fuzzsupport.h"
#include "spreadsheet/cellvalue.h"
#include "spreadsheet/workbook.h"

#include <cmath>

using namespace Qt::StringLiterals;
using mx::Money;

namespace {

// Arithmetic either gives an exact result or throws; it never wraps.
void arithmetic(Money a, Money b)
{
    try {
        const Money sum = a + b;
        MX_FUZZ_CHECK(sum - b == a, a.toSqlText() + u' ' + b.toSqlText());
    } catch (const mx::DbError &) {
    }
    try {
        const Money p = a * b;
        if (!b.isZero() && a.withinInputLimit() && b.withinInputLimit())
            (void)(p / b);
    } catch (const mx::DbError &) {
    }
    try {
        (void)a.divideBankers(b);
        (void)(-a);
    } catch (const mx::DbError &) {
    }
}

void amount(const QString &text)
{
    Money m;
    bool tooLarge = false;
    if (!Money::parse(text, &m, &tooLarge)) {
        // Text that is no number reads as 0 from the database; a long number is an error.
        try {
            const Money v = Money::fromVariant(text);
            MX_FUZZ_CHECK(!tooLarge && v.isZero(), text);
        } catch (const mx::DbError &) {
            MX_FUZZ_CHECK(tooLarge, text);
        }
        return;
    }
    MX_FUZZ_CHECK(!tooLarge, text);
    MX_FUZZ_CHECK(Money::fromVariant(text) == m, text);
    // Every printed form reads back: exactly with four or more decimals. Rounded to fewer,
    // a value at the very end of the range may print one beyond it; entries never get there.
    for (int d = m.withinInputLimit() ? 0 : 4; d <= 8; ++d) {
        Money back;
        MX_FUZZ_CHECK(Money::parse(m.toString(d), &back), m.toString(d));
        if (d >= 4)
            MX_FUZZ_CHECK(back == m, m.toString(d));
    }
    Money plain;
    MX_FUZZ_CHECK(Money::parse(m.toPlainString(), &plain) && plain == m, m.toPlainString());
    MX_FUZZ_CHECK(!mx::MoneyToChinese(m).isEmpty(), text);
    arithmetic(m, m);
    arithmetic(m, Money::fromUnits(3));
    for (const auto kind : {mx::sheet::CellKind::Number, mx::sheet::CellKind::Text})
        mx::sheet::resolveCell(m.toVariant(), kind);
}

void dateText(const QString &text)
{
    // A date the search accepts is one the filter can use.
    if (mx::IsValidDate(text))
        MX_FUZZ_CHECK(QDate::fromString(text.trimmed(), u"yyyy-M-d"_s).isValid(), text);
    const QDateTime dt = mx::dateTimeFromSql(text);
    if (dt.isValid()) {
        double serial = 0;
        mx::sheet::excelSerial(dt, &serial);
        mx::sheet::excelSerial(dt.date(), &serial);
    }
    for (const auto kind : {mx::sheet::CellKind::Number, mx::sheet::CellKind::Date, mx::sheet::CellKind::DateTime,
                            mx::sheet::CellKind::Text})
        mx::sheet::resolveCell(text, kind);
}

void floating(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok)
        return;
    mx::sheet::numberText(d);
    mx::MoneyToChinese(d);
    try {
        const Money m = Money::fromDouble(d);
        MX_FUZZ_CHECK(std::isfinite(d), text);
        MX_FUZZ_CHECK(std::fabs(m.toDouble() - d) <= 0.00005 + std::fabs(d) * 1e-12, text);
    } catch (const mx::DbError &) {
    }
}

void displayText(const QString &text)
{
    mx::KeyOfText(text);
    mx::SecondField(text);
    mx::ThirdField(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    mx::fuzz::ensureApp();
    const QString text = QString::fromUtf8(mx::fuzz::bytes(data, size));
    amount(text);
    dateText(text);
    floating(text);
    displayText(text);
    // Two numbers in one input: their arithmetic.
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() == 2) {
        Money a, b;
        if (Money::parse(parts[0], &a) && Money::parse(parts[1], &b))
            arithmetic(a, b);
    }
    return 0;
}
