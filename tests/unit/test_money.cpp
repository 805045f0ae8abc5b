// Money's range: every operator, parse and database read either gives the exact
// value or throws; nothing wraps around.
#include "core/data/database.h"
#include "core/data/money.h"

#include <QtTest>
#include <limits>

using namespace Qt::StringLiterals;
using mx::Money;

namespace {

// The int64 edges of the unit count; the rows use them to push each operator exactly one step past
// the range, or to land exactly on it.
constexpr qint64 Max = std::numeric_limits<qint64>::max();
constexpr qint64 Min = std::numeric_limits<qint64>::min();

// Builds a Money straight from a count of ten-thousandths, so a row can state an edge value
// exactly without any parse or rounding in between.
Money units(qint64 u)
{
    return Money::fromUnits(u);
}

} // namespace

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    // Operands and results in units (1/10000).
    void operators_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        // Rows marked as overflowing expect mx::DbError and ignore the result column, which they
        // fill with 0.
        QTest::addColumn<bool>("overflows");
        QTest::addColumn<qint64>("result");
        // A 13-digit barcode typed as a quantity, times a price of 100,000.
        QTest::newRow("barcode x price") << u"*"_s << 6901234567890LL * 10000 << 100000LL * 10000 << true << 0LL;
        // 6901234567890 × 5 = 34506172839450 in whole units. The plain product of the two unit
        // counts, about 3.45e22, lies beyond int64, yet the row expects the exact result, so the
        // multiplication must reach it without that intermediate.
        QTest::newRow("product fits") << u"*"_s << 6901234567890LL * 10000 << 5LL * 10000 << false
                                      << 34506172839450LL * 10000;
        // 1.5 × 3.3333 = 4.99995, which is 49999.5 units; the half rounds up to 50000.
        QTest::newRow("product rounds") << u"*"_s << 15000LL << 33333LL << false << 50000LL;
        QTest::newRow("sum overflows") << u"+"_s << Max << 1LL << true << 0LL;
        QTest::newRow("negative sum overflows") << u"+"_s << Min << -1LL << true << 0LL;
        // Max − 1 plus one unit is Max itself, so the check must let the very edge through.
        QTest::newRow("sum at the edge") << u"+"_s << Max - 1 << 1LL << false << Max;
        QTest::newRow("difference overflows") << u"-"_s << Min << 1LL << true << 0LL;
        // Max − (−1) is Max + 1: subtracting a negative amount overflows upward.
        QTest::newRow("difference of signs") << u"-"_s << Max << -1LL << true << 0LL;
        QTest::newRow("+= overflows") << u"+="_s << Max << Max << true << 0LL;
        QTest::newRow("-= overflows") << u"-="_s << Min << Max << true << 0LL;
        // −Min has no int64 value, because |Min| is Max + 1; b is unused for negation, hence 0.
        QTest::newRow("negation of the smallest") << u"neg"_s << Min << 0LL << true << 0LL;
        // −Max is Min + 1, which still fits.
        QTest::newRow("negation") << u"neg"_s << Max << 0LL << false << -Max;
        // Dividing by 0.0001 multiplies by 10,000.
        QTest::newRow("quotient overflows") << u"/"_s << Max / 100 << 1LL << true << 0LL;
        // 60 / 20 = 3, which is 30000 units.
        QTest::newRow("quotient") << u"/"_s << 600000LL << 200000LL << false << 30000LL;
        QTest::newRow("cost price overflows") << u"bankers"_s << Max / 100 << 1LL << true << 0LL;
        // 0.0003 / 2 = 0.00015, which is 1.5 units; the tie goes to the even neighbour, 2.
        QTest::newRow("cost price ties to even") << u"bankers"_s << 3LL << 20000LL << false << 2LL;
    }
    void operators()
    {
        QFETCH(QString, op);
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(bool, overflows);
        QFETCH(qint64, result);
        // Any op that is not listed falls through to negation, which is why the "neg" rows need no
        // separate branch.
        auto run = [&] {
            Money x = units(a);
            if (op == u"*"_s)
                return x * units(b);
            if (op == u"+"_s)
                return x + units(b);
            if (op == u"-"_s)
                return x - units(b);
            if (op == u"+="_s)
                return x += units(b);
            if (op == u"-="_s)
                return x -= units(b);
            if (op == u"/"_s)
                return x / units(b);
            if (op == u"bankers"_s)
                return x.divideBankers(units(b));
            return -x;
        };
        if (overflows)
            QVERIFY_THROWS_EXCEPTION(mx::DbError, run());
        else
            QCOMPARE(run().units(), result);
    }

    void fromDatabaseValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("overflows");
        QTest::addColumn<qint64>("result");
        QTest::newRow("huge REAL") << QVariant(1e300) << true << 0LL;
        // 1e15 whole units are 1e19 units, above Max (about 9.22e18).
        QTest::newRow("REAL beyond int64 units") << QVariant(1e15) << true << 0LL;
        QTest::newRow("infinite REAL") << QVariant(std::numeric_limits<double>::infinity()) << true << 0LL;
        // −12.5 × 10000 = −125000 units.
        QTest::newRow("REAL") << QVariant(-12.5) << false << -125000LL;
        QTest::newRow("huge NUMERIC text") << QVariant(u"123456789012345678901234.5"_s) << true << 0LL;
        // Max is 9223372036854775807 units, that is 922337203685477.5807; this text is one unit
        // beyond it.
        QTest::newRow("NUMERIC just beyond") << QVariant(u"922337203685477.5808"_s) << true << 0LL;
        QTest::newRow("NUMERIC at the edge") << QVariant(u"922337203685477.5807"_s) << false << Max;
        QTest::newRow("NUMERIC") << QVariant(u"100000000000.0000"_s) << false << 100000000000LL * 10000;
        // Max / 1000 whole units are about ten times Max in units.
        QTest::newRow("huge integer") << QVariant(Max / 1000) << true << 0LL;
        QTest::newRow("huge unsigned") << QVariant(std::numeric_limits<quint64>::max()) << true << 0LL;
        QTest::newRow("integer") << QVariant(42) << false << 420000LL;
        // A text that is no number, and a NULL, both read as zero without throwing.
        QTest::newRow("text that is no number") << QVariant(u"abc"_s) << false << 0LL;
        QTest::newRow("NULL") << QVariant() << false << 0LL;
    }
    void fromDatabaseValues()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, overflows);
        QFETCH(qint64, result);
        if (overflows)
            QVERIFY_THROWS_EXCEPTION(mx::DbError, Money::fromVariant(value));
        else
            QCOMPARE(Money::fromVariant(value).units(), result);
    }

    // A REAL reads as its decimal text (eight places) rounded to four, whichever way the
    // reading goes.
    void realReadsAsItsDecimalText_data()
    {
        // The ten-thousandths each value's decimal text rounds to, worked out by hand.
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("units");
        // As a double the sum is slightly above 0.3, but its eight-place text is 0.30000000, which
        // gives 3000 units.
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << qint64(3000);
        // 3703.7034 − 0.0001 = 3703.7033, which is 37037033 units.
        QTest::newRow("a sum of many lines") << 1234.5678 * 3 - 0.0001 << qint64(37037033);
        QTest::newRow("negative") << -987654.3211 << qint64(-9876543211);
        // Negative zero gives a count of 0, not a negative count.
        QTest::newRow("negative zero") << -0.0 << qint64(0);
        QTest::newRow("half a ten-thousandth") << 0.00005 << qint64(1);
        // Its eight-place text is 0.00005000: the text rounds up.
        QTest::newRow("just under half") << 0.0000499999 << qint64(1);
        // 2.71828182: the fifth decimal, 8, rounds the fourth up, giving 2.7183.
        QTest::newRow("between ten-thousandths") << 2.71828182 << qint64(27183);
        // The eight-place text is 5.00000000, so the hair is gone before the rounding to four
        // places.
        QTest::newRow("a hair above a whole") << 5.0000000001 << qint64(50000);
        QTest::newRow("large") << 89999999999.9999 << qint64(899999999999999);
        // The fifth decimal, 6, rounds 1.2345 up to 1.2346.
        QTest::newRow("large, between") << 12345678901.23456 << qint64(123456789012346);
        // The same value as the "large" row, reached by arithmetic; both must give the same units.
        QTest::newRow("the fast reading's edge") << 9e10 - 0.0001 << qint64(899999999999999);
    }
    // Each value is read three ways (fromDouble, fromVariant, and parse of its eight-place text),
    // and all three must give the same count.
    void realReadsAsItsDecimalText()
    {
        QFETCH(double, value);
        QFETCH(qint64, units);
        QCOMPARE(Money::fromDouble(value).units(), units);
        QCOMPARE(Money::fromVariant(QVariant(value)).units(), units);
        Money viaText;
        QVERIFY(Money::parse(QString::number(value, 'f', 8), &viaText));
        QCOMPARE(viaText.units(), units);
    }

    void parseTellsTooLargeFromNotANumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("tooLarge");
        // Twenty digits exceed the fifteen integer digits Max allows: too large, not malformed.
        QTest::newRow("twenty digits") << u"12345678901234567890"_s << false << true;
        QTest::newRow("sixty digits") << QString(60, u'9') << false << true;
        // The text equals Min in units, yet it counts as too large, so parsed values stay within
        // ±Max.
        QTest::newRow("negative, too large") << u"-922337203685477.5808"_s << false << true;
        // A trailing non-digit makes the text "not a number" however long it is.
        QTest::newRow("long and not a number") << QString(30, u'9') + u"x"_s << false << false;
        QTest::newRow("not a number") << u"12a"_s << false << false;
        QTest::newRow("barcode") << u"6901234567890"_s << true << false;
    }
    void parseTellsTooLargeFromNotANumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(bool, tooLarge);
        // m starts at 7 and the flag at the opposite of the expected value, so the test proves
        // that parse sets the flag and leaves m alone on failure.
        Money m = Money::fromInt(7);
        bool large = !tooLarge;
        QCOMPARE(Money::parse(text, &m, &large), ok);
        QCOMPARE(large, tooLarge);
        if (!ok)
            QCOMPARE(m, Money::fromInt(7)); // left alone
    }

    void inputLimit()
    {
        Money m;
        QVERIFY(Money::parse(u"100000000000"_s, &m));
        QVERIFY(m.withinInputLimit());
        QVERIFY((-m).withinInputLimit());
        // One unit above 100000000000 still parses, but it lies outside the input limit on either
        // sign.
        QVERIFY(Money::parse(u"100000000000.0001"_s, &m));
        QVERIFY(!m.withinInputLimit());
        QVERIFY(!(-m).withinInputLimit());
        // Max / 10000 = 922337203685477 whole units; one more cannot be held in units.
        QVERIFY_THROWS_EXCEPTION(mx::DbError, Money::fromInt(Max / 10000 + 1));
        QVERIFY_THROWS_EXCEPTION(mx::DbError, Money::fromDouble(std::numeric_limits<double>::quiet_NaN()));
    }

    // Formats with more than four decimals print the value exactly, also near the
    // limit.
    void wideFormatsDoNotWrap()
    {
        // InputLimit whole units, printed with eight and with six decimals, must not wrap past the
        // end of the integer.
        const Money limit = Money::fromInt(Money::InputLimit);
        QCOMPARE(limit.format(u"0.00000000"_s), u"100000000000.00000000"_s);
        QCOMPARE((-limit).format(u"0.000000"_s), u"-100000000000.000000"_s);
        // Max units printed to eight places: the four real decimals followed by four zeros.
        QCOMPARE(Money::fromUnits(Max).toString(8), u"922337203685477.58070000"_s);
        QCOMPARE(Money::fromUnits(-Max).toString(2), u"-922337203685477.58"_s);
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
