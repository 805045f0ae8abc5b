// RowReader: the rows, column names and types, bound parameters and errors come out as
// the Qt driver gives them, on both editions, although it reads its statements straight
// from the engine (SQLite's statement, libpq's result).
#include "core/data/pgvalues.h"
#include "core/data/rowreader.h"
#include "tests/support/testaccountset.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QtTest>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

// Each slot runs on a fresh account set that init fills with the same three CKJH rows.
class TestRowReader : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sameAsDriver_data();
    void sameAsDriver();
    void numericPolicy_data();
    void numericPolicy();
    void nullTextBindsNull();
    void errors_data();
    void errors();
    void insideTransaction();
    void statementsWhileReading();
    void afterPartlyReadQuery();
    void streamedReaderLeftPartWay();
    void statementWhileStreaming();
    void numberParameters_data();
    void numberParameters();
    void serverSyntaxAroundParameters();

private:
    // The driver's columns and rows of a statement, read before the reader runs it.
    struct DriverRows {
        // Column names in result order, as the driver's record reports them.
        QStringList names;
        // One QMetaType id per column, taken from the driver's field.
        QList<int> types;
        // Each row's values in column order, as QSqlQuery::value gives them.
        QList<QVariantList> rows;
    };
    // Runs the statement through the driver and reads it to the end before returning.
    DriverRows driverRows(const QString &sql, const QVariantMap &params);
    // Compares the reader's rows with the driver's, reading them whole and streamed.
    void compareWithDriver(const QString &sql, const QVariantMap &params);
    // Runs one fetch mode; the overload above calls it for both modes.
    void compareWithDriver(const QString &sql, const QVariantMap &params, mx::RowReader::Fetch fetch);
    // Returns true when the row applies to one edition only and the set runs the other. An edition
    // of 0 never skips.
    bool skipOnEdition(int edition);

    // Rebuilt by init before each test function, so no test sees another's changes.
    std::unique_ptr<mx::test::TestAccountSet> m_set;
};

namespace {

// One value as the driver gives it: same type, nullness and value (NaN as NaN, a date and
// time with its time spec).
void compareValue(const QVariant &got, const QVariant &want, int column)
{
    // Compares in a fixed order: type id first, then nullness, then value. The failure message
    // says which column differs.
    const QByteArray where = "column " + QByteArray::number(column);
    QVERIFY2(got.typeId() == want.typeId(),
             QByteArray(where + ": " + got.typeName() + " instead of " + want.typeName()).constData());
    QVERIFY2(got.isNull() == want.isNull(), where.constData());
    // NaN never equals itself, so only its being NaN is checked.
    if (want.typeId() == QMetaType::Double && std::isnan(want.toDouble())) {
        QVERIFY2(std::isnan(got.toDouble()), where.constData());
        return;
    }
    // Time spec and millisecond text are compared before the plain equality, so a mismatch shows
    // which part differs.
    if (want.typeId() == QMetaType::QDateTime) {
        QCOMPARE(got.toDateTime().timeSpec(), want.toDateTime().timeSpec());
        QCOMPARE(got.toDateTime().toString(Qt::ISODateWithMs), want.toDateTime().toString(Qt::ISODateWithMs));
    }
    // Both values are cut to 80 characters in the message, since one test binds a text of 500000
    // characters.
    QVERIFY2(got == want, QByteArray(where + ": " + got.toString().left(80).toUtf8() + " instead of "
                                     + want.toString().left(80).toUtf8())
                              .constData());
}

// A value as Money, or nothing when reading it fails (a number too large, NaN).
template <class Read>
std::optional<mx::Money> moneyOrFailure(Read &&read)
{
    // A DbError becomes an empty result, so two reads that both fail still compare equal. Any
    // other exception passes through.
    try {
        return read();
    } catch (const mx::DbError &) {
        return std::nullopt;
    }
}

// The reader's own number and bytes of a non-NULL value agree with the driver's value: the
// same Money (or the same failure), and the text's own bytes.
void compareDirectReads(const mx::RowReader &r, const QVariant &want, int column)
{
    const QByteArray where = "column " + QByteArray::number(column);
    // The reader's own money conversion of the column, set against the driver's value converted by
    // Money::fromVariant.
    const auto direct = moneyOrFailure([&] { return r.money(column); });
    const auto driver = moneyOrFailure([&] { return mx::Money::fromVariant(want); });
    // Both reads must succeed or both must fail.
    QVERIFY2(direct.has_value() == driver.has_value(), where.constData());
    // When they succeed, the money must be equal to the last unit.
    if (driver)
        QVERIFY2(direct->units() == driver->units(),
                 QByteArray(where + ": " + direct->toSqlText().toUtf8() + " instead of " + driver->toSqlText().toUtf8())
                     .constData());
    // For text columns, the raw bytes must exist and decode as UTF-8 to the same string text()
    // gives.
    if (r.isText(column)) {
        const auto bytes = r.bytes(column);
        QVERIFY2(bytes.has_value(), where.constData());
        QCOMPARE(QString::fromUtf8(*bytes), r.text(column));
    }
}

} // namespace

// Row JH.001 has every column set, with a Chinese note in quotes. JH.002 has money of -5 units, a
// null note and no input time. JH.003 has no money and an empty note. CKid is 3, 1, 2, which later
// counts and filters rely on.
void TestRowReader::init()
{
    m_set.reset(); // its connection name is the one the new set takes
    m_set = std::make_unique<mx::test::TestAccountSet>();
    MX_REQUIRE_ACCOUNT_SET(*m_set);
    mx::Database &db = m_set->db();
    const QString insert = u"INSERT INTO CKJH (BillCode, dDate, IsSH, BillMoney, CKid, JhNote, InputDate) "
                           u"VALUES (:c, :d, :sh, :m, :k, :n, :i)"_s;
    db.exec(insert, {{u":c"_s, u"JH.001"_s},
                     {u":d"_s, QDate(2024, 3, 15)},
                     {u":sh"_s, true},
                     {u":m"_s, mx::Money::fromUnits(123456789).toVariant()},
                     {u":k"_s, 3},
                     {u":n"_s, u"月度补货，含“引号”"_s},
                     {u":i"_s, QDateTime(QDate(2024, 3, 15), QTime(8, 30, 5))}});
    db.exec(insert, {{u":c"_s, u"JH.002"_s},
                     {u":d"_s, QDate(2024, 3, 16)},
                     {u":sh"_s, false},
                     {u":m"_s, mx::Money::fromUnits(-5).toVariant()},
                     {u":k"_s, 1},
                     {u":n"_s, QString()},
                     {u":i"_s, QDateTime()}});
    db.exec(insert, {{u":c"_s, u"JH.003"_s},
                     {u":d"_s, QDate(2024, 3, 17)},
                     {u":sh"_s, false},
                     {u":m"_s, QVariant()},
                     {u":k"_s, 2},
                     {u":n"_s, u""_s},
                     {u":i"_s, QDateTime()}});
}

// For example, a row marked Server on the stand-alone edition is skipped.
bool TestRowReader::skipOnEdition(int edition)
{
    return edition != 0 && edition != int(m_set->edition());
}

// Names and types come from the record taken before any row is read, and its column count is
// reused for every row.
TestRowReader::DriverRows TestRowReader::driverRows(const QString &sql, const QVariantMap &params)
{
    DriverRows d;
    QSqlQuery q = m_set->db().exec(sql, params);
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        d.names << rec.fieldName(i);
        d.types << rec.field(i).metaType().id();
    }
    while (mx::Database::next(q)) {
        QVariantList row;
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        d.rows << row;
    }
    return d;
}

// Whole mode runs first, then streamed. After the first failure it stops and warns which mode
// failed.
void TestRowReader::compareWithDriver(const QString &sql, const QVariantMap &params)
{
    for (const auto fetch : {mx::RowReader::Fetch::Whole, mx::RowReader::Fetch::Streamed}) {
        compareWithDriver(sql, params, fetch);
        // A failing QCOMPARE returns only from the overload, so the failure is checked here.
        if (QTest::currentTestFailed()) {
            qWarning("reading %s", fetch == mx::RowReader::Fetch::Whole ? "whole" : "streamed");
            return;
        }
    }
}

void TestRowReader::compareWithDriver(const QString &sql, const QVariantMap &params, mx::RowReader::Fetch fetch)
{
    // The driver's rows first: the server edition reads one result at a time.
    const DriverRows want = driverRows(sql, params);
    // The reader is built only after the driver's rows are all read.
    mx::RowReader r(m_set->db(), sql, params, fetch);
    // Column count, names and type ids must match the driver's.
    QCOMPARE(r.columnCount(), want.names.size());
    for (int i = 0; i < want.names.size(); ++i) {
        QCOMPARE(r.columnName(i), want.names[i]);
        QCOMPARE(r.columnType(i), want.types[i]);
    }
    // The reader must yield one row for each driver row, in the same order.
    for (const QVariantList &row : want.rows) {
        QVERIFY(r.next());
        for (int i = 0; i < row.size(); ++i) {
            compareValue(r.value(i), row[i], i);
            // compareValue's checks return only from that helper, so the test stops here on
            // failure.
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(r.isNull(i), row[i].isNull());
            // Direct money and byte reads are compared only for non-NULL values.
            if (!row[i].isNull())
                compareDirectReads(r, row[i], i);
            if (QTest::currentTestFailed())
                return;
            // isText must hold exactly when the driver gives a non-NULL QString.
            QCOMPARE(r.isText(i), !row[i].isNull() && row[i].typeId() == QMetaType::QString);
            if (r.isText(i))
                QCOMPARE(r.text(i), row[i].toString());
        }
    }
    // Calling next twice after the last row must keep returning false.
    QVERIFY(!r.next());
    QVERIFY(!r.next());
}

// edition: 0 on both, else only on that one (the statement is the engine's own dialect).
void TestRowReader::sameAsDriver_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantMap>("params");
    // The expected row count guards against a statement that returns nothing and passes trivially.
    QTest::addColumn<int>("rows");
    const int server = int(mx::Edition::Server);
    // Quotes, backslashes, ":c" and "?" inside a bound value must not be taken as syntax or
    // parameters.
    const QString tricky = u"它's \"引号\" 'x' \\ back\\\\slash \\x41 :c ?, 中文"_s;
    // All seven declared columns over the three rows init inserts.
    QTest::newRow("declared columns of every kind")
        << 0 << u"SELECT BillCode, dDate, IsSH, BillMoney, CKid, JhNote, InputDate FROM CKJH ORDER BY BillCode"_s
        << QVariantMap() << 3;
    QTest::newRow("bound text and number")
        << 0 << u"SELECT BillCode, BillMoney FROM CKJH WHERE BillCode >= :c AND CKid < :k ORDER BY BillCode"_s
        << QVariantMap{{u":c"_s, u"JH.002"_s}, {u":k"_s, 3}} << 2;
    // Only JH.002 is dated 2024-03-16, so binding :d twice yields one row.
    QTest::newRow("bound date, the same parameter twice")
        << 0 << u"SELECT BillCode FROM CKJH WHERE dDate >= :d AND dDate <= :d"_s
        << QVariantMap{{u":d"_s, QDate(2024, 3, 16)}} << 1;
    // The keys lack their colon and :c appears twice. JH.001 matches by code and JH.003 by CKid 2,
    // giving 2 rows.
    QTest::newRow("a parameter again after another one, keys without their colon")
        << 0 << u"SELECT BillCode, :n AS n FROM CKJH WHERE BillCode = :c OR (CKid = :k AND BillCode <> :c) ORDER BY 1"_s
        << QVariantMap{{u"c"_s, u"JH.001"_s}, {u"k"_s, 2}, {u"n"_s, u"备注"_s}} << 2;
    QTest::newRow("bound text with quotes, backslashes and Chinese comes back as it went in")
        << 0 << u"SELECT :t AS t, BillCode FROM CKJH WHERE BillCode = :c"_s
        << QVariantMap{{u":t"_s, tricky}, {u":c"_s, u"JH.001"_s}} << 1;
    // The colons sit inside a quoted text and inside quoted column names with doubled quotes.
    QTest::newRow("colons inside quoted texts and names are no parameters")
        << 0 << u"SELECT 'a:b '':c' AS \"x:y\", BillCode AS \"q\"\":c\" FROM CKJH WHERE BillCode = :c"_s
        << QVariantMap{{u":c"_s, u"JH.002"_s}} << 1;
    // Only JH.001 is checked and above one unit; :gone binds NULL.
    QTest::newRow("bound boolean, money and a missing value")
        << 0 << u"SELECT BillCode, :gone AS gone FROM CKJH WHERE IsSH = :sh AND BillMoney > :m"_s
        << QVariantMap{{u":sh"_s, true}, {u":m"_s, mx::Money::fromUnits(1).toVariant()}, {u":gone"_s, QVariant()}} << 1;
    // The repeated piece is five characters, so 100000 copies make a text of 500000 characters.
    QTest::newRow("a very long text") << 0 << u"SELECT :t AS t, LENGTH(:t) AS n FROM CKJH WHERE BillCode = :c"_s
                                      << QVariantMap{{u":t"_s, QString(u"长文本'\\"_s).repeated(100000)},
                                                     {u":c"_s, u"JH.001"_s}}
                                      << 1;
    // Aggregates and a literal have no declared column type, so each type comes from the value.
    QTest::newRow("expressions without a declared type")
        << 0 << u"SELECT COUNT(*) AS n, MAX(CKid) AS top, 'text' AS t, SUM(BillMoney) AS total FROM CKJH"_s
        << QVariantMap() << 1;
    // Texts that look like numbers stay texts; the money reads in compareDirectReads must still
    // agree with the driver on each one.
    QTest::newRow("numbers and number-like texts of every shape")
        << 0
        << u"SELECT '12' AS a, ' 7 ' AS b, '1,234.5' AS c, '-0' AS d, '007.50000' AS e, '1.23456' AS f, "
           u"'-99999999999.9999' AS g, '123456789012' AS h, '12.' AS i, '.5' AS j, '+3' AS k, 'x1' AS l, "
           u"'' AS m, '99999999999999999999' AS n, 5 AS o, -2.5 AS p, 123456789012345 AS q, 0.1 AS r, "
           u"-99999999999.9999 AS s, 1.00005 AS t, 2.000050 AS u FROM CKJH WHERE BillCode = 'JH.001'"_s
        << QVariantMap() << 1;
    // With no rows, the column names and types are still compared.
    QTest::newRow("no rows") << 0 << u"SELECT BillCode, CKid FROM CKJH WHERE 1 = 0"_s << QVariantMap() << 0;
    QTest::newRow("no rows, bound") << 0 << u"SELECT BillCode, CKid FROM CKJH WHERE BillCode = :c"_s
                                    << QVariantMap{{u":c"_s, u"none"_s}} << 0;
    QTest::newRow("every server type")
        << server
        << u"SELECT CAST(1 AS SMALLINT) AS i2, 2 AS i4, CAST(3000000000 AS BIGINT) AS i8, "
           u"CAST(-4 AS BIGINT) AS neg8, CAST(12345678901.2345 AS NUMERIC(19,4)) AS num, "
           u"CAST(-0.0001 AS NUMERIC(19,4)) AS small, CAST(0.1 AS REAL) AS f4, CAST(0.1 AS DOUBLE PRECISION) AS f8, "
           u"'NaN'::numeric AS nan, '-Infinity'::float8 AS inf, CAST('中文' AS VARCHAR(20)) AS vc, "
           u"'x'::char(3) AS ch, TRUE AS yes, FALSE AS no, DATE '2024-02-29' AS d, TIME '13:14:15.5' AS tm, "
           u"TIMESTAMP '2024-03-15 08:30:05.123' AS ts, TIMESTAMP '2024-03-15 00:00:00' AS midnight, "
           u"TIMESTAMPTZ '2024-03-15 08:30:05+08' AS tstz, '\\x00ff5c27e4b8ad'::bytea AS ba, ''::bytea AS empty, "
           u"'{\"a\": 1}'::json AS js, 42::oid AS o, 'a'::name AS nm"_s
        << QVariantMap() << 1;
    QTest::newRow("dates and times in every form the server writes")
        << server
        << u"SELECT TIMESTAMP '2024-12-31 23:59:59' AS last, TIMESTAMP '0099-01-02 03:04:05' AS early, "
           u"TIMESTAMP '10000-01-01 00:00:00' AS far, TIMESTAMP '2024-01-01 12:00:00 BC' AS bc, "
           u"TIMESTAMP '2024-06-01 12:00:00.000001' AS micro, 'infinity'::timestamp AS inf, "
           u"'-infinity'::timestamp AS ninf, DATE '0099-01-02' AS d1, DATE '10000-01-01' AS d2, "
           u"DATE '2024-01-01 BC' AS d3, 'infinity'::date AS d4, TIME '23:59:59.999999' AS t1"_s
        << QVariantMap() << 1;
    QTest::newRow("NULLs of every server type")
        << server
        << u"SELECT NULL::smallint, NULL::int, NULL::bigint, NULL::numeric(19,4), NULL::real, NULL::float8, "
           u"NULL::text, NULL::varchar(5), NULL::bool, NULL::date, NULL::time, NULL::timestamp, "
           u"NULL::timestamptz, NULL::bytea, NULL"_s
        << QVariantMap() << 1;
    // -9007199254740993 lies beyond the largest integer a double holds exactly, so it only comes
    // back unchanged if read as a 64-bit integer.
    QTest::newRow("bound values of every kind, read back as the server took them")
        << server
        << u"SELECT :i::int, :l::bigint, :m::numeric(19,4), :f::float8, :b::bool, :d::date, :ts::timestamp, "
           u":ba::bytea, :t::text, :nul::int, CAST(:i AS text) || '/' || :i::text AS twice"_s
        << QVariantMap{{u":i"_s, 7},
                       {u":l"_s, qlonglong(-9007199254740993)},
                       {u":m"_s, mx::Money::fromUnits(-123456789012345).toVariant()},
                       {u":f"_s, 0.1},
                       {u":b"_s, false},
                       {u":d"_s, QDate(2024, 12, 31)},
                       {u":ts"_s, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))},
                       {u":ba"_s, QByteArray("\0\xff'\\x", 5)},
                       {u":t"_s, u"E'\\'"_s},
                       {u":nul"_s, QVariant()}}
        << 1;
}

// The driver's row count is checked first, so the comparison runs on the intended rows.
void TestRowReader::sameAsDriver()
{
    QFETCH(int, edition);
    QFETCH(QString, sql);
    QFETCH(QVariantMap, params);
    QFETCH(int, rows);
    if (skipOnEdition(edition))
        QSKIP("the other edition's dialect");
    QCOMPARE(driverRows(sql, params).rows.size(), rows);
    compareWithDriver(sql, params);
}

// One row per numerical precision policy of the driver.
void TestRowReader::numericPolicy_data()
{
    QTest::addColumn<int>("policy");
    QTest::newRow("text") << int(QSql::HighPrecision);
    QTest::newRow("64-bit integer") << int(QSql::LowPrecisionInt64);
    QTest::newRow("32-bit integer") << int(QSql::LowPrecisionInt32);
    QTest::newRow("double") << int(QSql::LowPrecisionDouble);
}

// NUMERIC columns follow the driver's precision policy, as QSqlQuery::value does.
void TestRowReader::numericPolicy()
{
    // The policy is set on the connection handle before comparing. compareWithDriver returns
    // normally on failure, so the handle is always left on LowPrecisionDouble afterwards.
    QFETCH(int, policy);
    if (m_set->edition() != mx::Edition::Server)
        QSKIP("the stand-alone edition keeps money as REAL");
    QSqlDatabase h = m_set->db().handle();
    h.setNumericalPrecisionPolicy(QSql::NumericalPrecisionPolicy(policy));
    compareWithDriver(u"SELECT BillMoney, CAST(2.5 AS NUMERIC(19,4)) AS half, CAST(0.5 AS float8) AS f "
                      u"FROM CKJH ORDER BY BillCode"_s,
                      {});
    h.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
}

// A null text is NULL, an empty one is text, as the driver binds them.
void TestRowReader::nullTextBindsNull()
{
    // COALESCE turns NULL into '?' on both sides. A NULL parameter therefore matches only JH.002's
    // null note, and an empty one only JH.003's empty note.
    const QString sql = u"SELECT BillCode FROM CKJH WHERE COALESCE(JhNote, '?') = COALESCE(:n, '?')"_s;
    mx::RowReader nulls(m_set->db(), sql, {{u":n"_s, QString()}});
    QVERIFY(nulls.next());
    QCOMPARE(nulls.text(0), u"JH.002"_s);
    QVERIFY(!nulls.next());
    mx::RowReader empty(m_set->db(), sql, {{u":n"_s, u""_s}});
    QVERIFY(empty.next());
    QCOMPARE(empty.text(0), u"JH.003"_s);
    QVERIFY(!empty.next());
}

void TestRowReader::errors_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantMap>("params");
    QTest::newRow("unknown table") << 0 << u"SELECT * FROM NoSuchTable"_s << QVariantMap();
    QTest::newRow("unknown column") << 0 << u"SELECT NoSuchColumn FROM CKJH"_s << QVariantMap();
    QTest::newRow("unknown column, bound")
        << 0 << u"SELECT NoSuchColumn FROM CKJH WHERE BillCode = :c"_s << QVariantMap{{u":c"_s, u"JH.001"_s}};
    QTest::newRow("a value that fails while the rows are read")
        << 0 << u"SELECT CAST(BillCode AS INTEGER) + 1 FROM CKJH WHERE abs(-9223372036854775807 - CKid) > 0"_s
        << QVariantMap();
    // A Chinese text compared with an integer column.
    QTest::newRow("a bound value the server refuses")
        << int(mx::Edition::Server) << u"SELECT BillCode FROM CKJH WHERE CKid = :k"_s
        << QVariantMap{{u":k"_s, u"三"_s}};
}

// A statement that fails throws DbError with the driver's message, never an empty result.
void TestRowReader::errors()
{
    // The driver must fail on the statement first. Each fetch mode must then throw, either while
    // building the reader or while reading its rows; reaching QFAIL means neither threw.
    QFETCH(int, edition);
    QFETCH(QString, sql);
    QFETCH(QVariantMap, params);
    if (skipOnEdition(edition))
        QSKIP("the other edition's dialect");
    std::optional<QSqlError> driverError;
    try {
        driverRows(sql, params);
    } catch (const mx::DbError &e) {
        driverError = e.sqlError();
    }
    QVERIFY(driverError);
    // The try covers one fetch mode per pass, so both modes are checked.
    for (const auto fetch : {mx::RowReader::Fetch::Whole, mx::RowReader::Fetch::Streamed}) try {
        mx::RowReader r(m_set->db(), sql, params, fetch);
        while (r.next()) {
        }
        QFAIL("no DbError");
    } catch (const mx::DbError &e) {
        QVERIFY(!e.message().isEmpty());
        // On the server edition, the code, the message's first line, the driver text and the error
        // type must all match the driver's error.
        if (m_set->edition() == mx::Edition::Server) {
            // The server's message (its first line: the rest quotes the statement as sent)
            // and code as the driver gives them, and the driver's own words.
            QCOMPARE(e.sqlError().nativeErrorCode(), driverError->nativeErrorCode());
            QCOMPARE(e.sqlError().databaseText().section(u'\n', 0, 0),
                     driverError->databaseText().section(u'\n', 0, 0));
            // The reader's database text ends with the native error code in parentheses.
            QVERIFY(e.sqlError().databaseText().endsWith(u'(' + driverError->nativeErrorCode() + u')'));
            QCOMPARE(e.sqlError().driverText(), driverError->driverText());
            QCOMPARE(e.sqlError().type(), QSqlError::StatementError);
            // The whole message is compared with the driver's only for statements without
            // parameters.
            if (params.isEmpty())
                QCOMPARE(e.message(), driverError->text());
        }
    }
    // The connection stays usable.
    QCOMPARE(m_set->db().scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), 3);
}

// The reader runs on the transaction's own connection: it sees the transaction's rows, and
// leaves the transaction to commit or roll back as before.
void TestRowReader::insideTransaction()
{
    // Inside the transaction, the reader must see JH.003's changed note.
    mx::Database &db = m_set->db();
    const QString sql = u"SELECT BillCode, JhNote FROM CKJH ORDER BY BillCode"_s;
    {
        mx::Transaction tx(db);
        db.exec(u"UPDATE CKJH SET JhNote = :n WHERE BillCode = :c"_s, {{u":n"_s, u"改过"_s}, {u":c"_s, u"JH.003"_s}});
        compareWithDriver(sql, {});
        mx::RowReader r(db, u"SELECT JhNote FROM CKJH WHERE BillCode = :c"_s, {{u":c"_s, u"JH.003"_s}});
        QVERIFY(r.next());
        QCOMPARE(r.text(0), u"改过"_s);
        QVERIFY(!r.next());
    } // rolled back
    // JH.003's note was empty in init, so an empty note shows that the update was rolled back.
    mx::RowReader after(db, u"SELECT JhNote FROM CKJH WHERE BillCode = :c"_s, {{u":c"_s, u"JH.003"_s}});
    QVERIFY(after.next());
    QCOMPARE(after.text(0), u""_s);
    {
        // A reader with a row read is still open when commit runs; the commit must still take
        // effect and end the transaction.
        mx::Transaction tx(db);
        db.exec(u"UPDATE CKJH SET JhNote = 'x' WHERE BillCode = 'JH.001'"_s);
        mx::RowReader r(db, sql);
        QVERIFY(r.next());
        tx.commit();
    }
    QCOMPARE(db.scalar(u"SELECT JhNote FROM CKJH WHERE BillCode = 'JH.001'"_s).toString(), u"x"_s);
    QVERIFY(!db.inTransaction());
}

// Other statements may run on the connection while a reader's rows are read: none of its
// rows is lost.
void TestRowReader::statementsWhileReading()
{
    // A scalar query and a second reader run on each row. All three codes must still be read,
    // since every CKid is above 0.
    mx::Database &db = m_set->db();
    mx::RowReader r(db, u"SELECT BillCode FROM CKJH WHERE CKid > :k ORDER BY BillCode"_s, {{u":k"_s, 0}});
    QStringList codes;
    while (r.next()) {
        codes << r.text(0);
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM CKJH WHERE BillCode = :c"_s, {{u":c"_s, codes.last()}}).toInt(), 1);
        mx::RowReader inner(db, u"SELECT CKid FROM CKJH WHERE BillCode = :c"_s, {{u":c"_s, codes.last()}});
        QVERIFY(inner.next());
    }
    QCOMPARE(codes, QStringList({u"JH.001"_s, u"JH.002"_s, u"JH.003"_s}));
}

// A driver query read only in part when a reader starts: the reader gets its own rows
// whole, and the query either goes on (SQLite) or fails loudly (the server's connection
// carries one result at a time); it never ends quietly as if its rows were all read.
void TestRowReader::afterPartlyReadQuery()
{
    // The driver query has read JH.001 and still holds two rows when the reader runs.
    mx::Database &db = m_set->db();
    QSqlQuery q = db.exec(u"SELECT BillCode FROM CKJH ORDER BY BillCode"_s);
    QVERIFY(mx::Database::next(q));
    QCOMPARE(q.value(0).toString(), u"JH.001"_s);
    {
        mx::RowReader r(db, u"SELECT BillCode FROM CKJH WHERE BillCode > :c ORDER BY BillCode"_s,
                        {{u":c"_s, u"JH.001"_s}});
        QStringList codes;
        while (r.next())
            codes << r.text(0);
        QCOMPARE(codes, QStringList({u"JH.002"_s, u"JH.003"_s}));
    }
    // If next returned false instead of throwing, the QVERIFY would catch a quiet end.
    try {
        QVERIFY(mx::Database::next(q));
        QCOMPARE(q.value(0).toString(), u"JH.002"_s);
    } catch (const mx::DbError &) {
        QCOMPARE(m_set->edition(), mx::Edition::Server);
    }
    // The connection still answers after either outcome.
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), 3);
}

// A streamed reader left after its first row gives the connection back whole: the next
// statements and readers see all their rows.
void TestRowReader::streamedReaderLeftPartWay()
{
    // The reader is destroyed after one row, with two rows left unread.
    mx::Database &db = m_set->db();
    const QString sql = u"SELECT BillCode FROM CKJH WHERE CKid > :k ORDER BY BillCode"_s;
    {
        mx::RowReader r(db, sql, {{u":k"_s, 0}}, mx::RowReader::Fetch::Streamed);
        QVERIFY(r.next());
        QCOMPARE(r.text(0), u"JH.001"_s);
    }
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), 3);
    mx::RowReader again(db, sql, {{u":k"_s, 0}}, mx::RowReader::Fetch::Streamed);
    QStringList codes;
    while (again.next())
        codes << again.text(0);
    QCOMPARE(codes, QStringList({u"JH.001"_s, u"JH.002"_s, u"JH.003"_s}));
    QVERIFY(!again.next());
}

// A statement run on the connection while a streamed reader is open takes the server's
// results: the reader then fails loudly (its rows never end short as if all were read), and
// the statement itself gets its own answer.
void TestRowReader::statementWhileStreaming()
{
    // While the streamed reader sits on its first row, a scalar counts CKid above 1 (3 and 2),
    // giving 2.
    mx::Database &db = m_set->db();
    mx::RowReader r(db, u"SELECT BillCode FROM CKJH ORDER BY BillCode"_s, {}, mx::RowReader::Fetch::Streamed);
    QVERIFY(r.next());
    QCOMPARE(r.text(0), u"JH.001"_s);
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM CKJH WHERE CKid > :k"_s, {{u":k"_s, 1}}).toInt(), 2);
    QStringList codes{r.text(0)};
    // On the stand-alone edition, reading goes on through all three rows; on the server edition,
    // next throws.
    try {
        while (r.next())
            codes << r.text(0);
        QCOMPARE(m_set->edition(), mx::Edition::Access);
        QCOMPARE(codes, QStringList({u"JH.001"_s, u"JH.002"_s, u"JH.003"_s}));
    } catch (const mx::DbError &e) {
        QCOMPARE(m_set->edition(), mx::Edition::Server);
        QVERIFY(!e.message().isEmpty());
        // After the error, next stays false.
        QVERIFY(!r.next());
    }
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), 3);
}

// Each occurrence of a :name gets the next $n, even a repeated name. `names` lists every
// occurrence with its colon, in order.
void TestRowReader::numberParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("numbered");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("in order of appearance, a name again as a parameter of its own")
        << u"a = :x AND b = :y OR c = :x"_s << u"a = $1 AND b = $2 OR c = $3"_s
        << QStringList{u":x"_s, u":y"_s, u":x"_s};
    // A double colon is a cast, not a parameter.
    QTest::newRow("casts stay") << u"a::int = :x::int"_s << u"a::int = $1::int"_s << QStringList{u":x"_s};
    QTest::newRow("quoted texts with doubled quotes")
        << u"'it'':x' || :y || ':z'"_s << u"'it'':x' || $1 || ':z'"_s << QStringList{u":y"_s};
    QTest::newRow("quoted names") << u"\"a:x\"\"b:y\" = :z"_s << u"\"a:x\"\"b:y\" = $1"_s << QStringList{u":z"_s};
    // In a plain text a backslash is an ordinary character, so '\' closes at the second quote. In
    // E'\':b' the backslash escapes the quote, so :b stays inside the text.
    QTest::newRow("backslashes in plain and E texts")
        << u"'\\' = :a AND E'\\':b' = :c"_s << u"'\\' = $1 AND E'\\':b' = $2"_s << QStringList{u":a"_s, u":c"_s};
    QTest::newRow("comments") << u"-- :a\n:b /* :c */ :d"_s << u"-- :a\n$1 /* :c */ $2"_s
                              << QStringList{u":b"_s, u":d"_s};
    // A name is letters, digits and underscores, and ends at any other character such as ')'. A :d
    // right after Chinese text is still numbered.
    QTest::newRow("names end at other characters; Chinese aliases stay")
        << u"SELECT :a1_B, :c) AS 商品:d"_s << u"SELECT $1, $2) AS 商品$3"_s
        << QStringList{u":a1_B"_s, u":c"_s, u":d"_s};
    // Past an unclosed quote, nothing is numbered.
    QTest::newRow("an open quote runs to the end") << u":a 'b :c"_s << u"$1 'b :c"_s << QStringList{u":a"_s};
}

void TestRowReader::numberParameters()
{
    QFETCH(QString, sql);
    QFETCH(QString, numbered);
    QFETCH(QStringList, names);
    const mx::pg::NumberedSql got = mx::pg::numberParameters(sql);
    // NumberedSql holds its statement as UTF-8 bytes.
    QCOMPARE(QString::fromUtf8(got.sql), numbered);
    QCOMPARE(got.names, names);
}

// Casts, comments and escaped texts of the server's dialect around parameters, which the
// driver's own scan mistakes for parameters or quotes.
void TestRowReader::serverSyntaxAroundParameters()
{
    // Only :c is a parameter here. The :c inside the E text and the block comment, and the :k in
    // the line comment, must not be bound.
    if (m_set->edition() != mx::Edition::Server)
        QSKIP("the server's dialect");
    mx::RowReader r(m_set->db(),
                    u"SELECT CKid::text AS k, E'it\\'s :c' AS e, /* :c */ BillCode -- :k\n"
                    u"FROM CKJH WHERE BillCode = :c"_s,
                    {{u":c"_s, u"JH.003"_s}});
    QVERIFY(r.next());
    // JH.003 has CKid 2, and the ::text cast returns it as the string "2".
    QCOMPARE(r.value(0), QVariant(u"2"_s));
    QCOMPARE(r.text(1), u"it's :c"_s);
    QCOMPARE(r.text(2), u"JH.003"_s);
    QVERIFY(!r.next());
}

QTEST_GUILESS_MAIN(TestRowReader)
#include "test_rowreader.moc"
