// RowReader: the rows, column names and types, bound parameters and errors come out as
// the Qt driver gives them, on both editions, although the stand-alone edition reads its
// statements straight from the engine.
#include "core/data/rowreader.h"
#include "tests/support/testaccountset.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestRowReader : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sameAsDriver_data();
    void sameAsDriver();
    void nullTextBindsNull();
    void errors_data();
    void errors();

private:
    std::unique_ptr<mx::test::TestAccountSet> m_set;
};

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

void TestRowReader::sameAsDriver_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<int>("rows");
    QTest::newRow("declared columns of every kind")
        << u"SELECT BillCode, dDate, IsSH, BillMoney, CKid, JhNote, InputDate FROM CKJH ORDER BY BillCode"_s
        << QVariantMap() << 3;
    QTest::newRow("bound text and number")
        << u"SELECT BillCode, BillMoney FROM CKJH WHERE BillCode >= :c AND CKid < :k ORDER BY BillCode"_s
        << QVariantMap{{u":c"_s, u"JH.002"_s}, {u":k"_s, 3}} << 2;
    QTest::newRow("bound date, the same parameter twice")
        << u"SELECT BillCode FROM CKJH WHERE dDate >= :d AND dDate <= :d"_s
        << QVariantMap{{u":d"_s, QDate(2024, 3, 16)}} << 1;
    QTest::newRow("expressions without a declared type")
        << u"SELECT COUNT(*) AS n, MAX(CKid) AS top, 'text' AS t, SUM(BillMoney) AS total FROM CKJH"_s << QVariantMap()
        << 1;
    QTest::newRow("no rows") << u"SELECT BillCode, CKid FROM CKJH WHERE 1 = 0"_s << QVariantMap() << 0;
}

void TestRowReader::sameAsDriver()
{
    QFETCH(QString, sql);
    QFETCH(QVariantMap, params);
    QFETCH(int, rows);
    mx::Database &db = m_set->db();
    // The driver's rows first: the server edition reads one result at a time.
    QStringList names;
    QList<int> types;
    QList<QVariantList> want;
    {
        QSqlQuery q = db.exec(sql, params);
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            names << rec.fieldName(i);
            types << rec.field(i).metaType().id();
        }
        while (mx::Database::next(q)) {
            QVariantList row;
            for (int i = 0; i < rec.count(); ++i)
                row << q.value(i);
            want << row;
        }
    }
    QCOMPARE(want.size(), rows);
    mx::RowReader r(db, sql, params);
    QCOMPARE(r.columnCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(r.columnName(i), names[i]);
        QCOMPARE(r.columnType(i), types[i]);
    }
    for (const QVariantList &row : std::as_const(want)) {
        QVERIFY(r.next());
        for (int i = 0; i < row.size(); ++i) {
            const QVariant got = r.value(i);
            QCOMPARE(got.typeId(), row[i].typeId());
            QCOMPARE(got.isNull(), row[i].isNull());
            QCOMPARE(got, row[i]);
            QCOMPARE(r.isNull(i), row[i].isNull());
            if (r.isText(i))
                QCOMPARE(r.text(i), row[i].toString());
        }
    }
    QVERIFY(!r.next());
    QVERIFY(!r.next());
}

// A null text is NULL, an empty one is text, as the driver binds them.
void TestRowReader::nullTextBindsNull()
{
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
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantMap>("params");
    QTest::newRow("unknown table") << u"SELECT * FROM NoSuchTable"_s << QVariantMap();
    QTest::newRow("unknown column") << u"SELECT NoSuchColumn FROM CKJH"_s << QVariantMap();
    QTest::newRow("a value that fails while the rows are read")
        << u"SELECT CAST(BillCode AS INTEGER) + 1 FROM CKJH WHERE abs(-9223372036854775807 - CKid) > 0"_s
        << QVariantMap();
}

// A statement that fails throws DbError with the driver's message, never an empty result.
void TestRowReader::errors()
{
    QFETCH(QString, sql);
    QFETCH(QVariantMap, params);
    try {
        mx::RowReader r(m_set->db(), sql, params);
        while (r.next()) {
        }
        QFAIL("no DbError");
    } catch (const mx::DbError &e) {
        QVERIFY(!e.message().isEmpty());
    }
    // The connection stays usable.
    QCOMPARE(m_set->db().scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), 3);
}

QTEST_GUILESS_MAIN(TestRowReader)
#include "test_rowreader.moc"
