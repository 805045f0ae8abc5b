// The data module's shared lookups on both editions: existence tests, display texts, the
// cost price, the stock warning rows and compaction.
#include "core/data/dataservices.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Returns the new warehouse's ID, taken as the largest ID in ZlCKInfo after the insert.
int addWarehouse(mx::Database &db, const QString &name)
{
    db.exec(u"INSERT INTO ZlCKInfo (CKName) VALUES (:n)"_s, {{u":n"_s, name}});
    return db.scalar(u"SELECT MAX(ID) FROM ZlCKInfo"_s).toInt();
}

// Adds an enabled goods row named '名称' plus the code, with fixed spec fields that
// stockWarningRowsPerWarehouse checks; low and hi are the warning limits, where 0 means no limit.
void addGoods(mx::Database &db, const QString &code, double low = 0, double hi = 0)
{
    db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpColor, SpPinPai, SpLow, SpHi, SpState) "
            u"VALUES (:c, :n, 'A4', '包', '白', '晨光', :l, :h, '启用')"_s,
            {{u":c"_s, code}, {u":n"_s, QString(u"名称"_s + code)}, {u":l"_s, low}, {u":h"_s, hi}});
}

// Quantities and amounts arrive as decimal texts and are parsed into Money, so they are bound in
// Money's variant form rather than as doubles.
void addStock(mx::Database &db, int warehouse, const QString &code, const QString &count,
              const QString &cosQty = u"0"_s, const QString &money = u"0"_s)
{
    mx::Money c, q, m;
    mx::Money::parse(count, &c);
    mx::Money::parse(cosQty, &q);
    mx::Money::parse(money, &m);
    db.exec(u"INSERT INTO StockInfo (StockID, SpCode, SpName, SpCount, SpCosQty, SpMoney) "
            u"VALUES (:w, :c, '', :n, :q, :m)"_s,
            {{u":w"_s, warehouse}, {u":c"_s, code}, {u":n"_s, c.toVariant()}, {u":q"_s, q.toVariant()},
             {u":m"_s, m.toVariant()}});
}

} // namespace

class TestDataServices : public QObject {
    Q_OBJECT
private slots:
    void haveValue()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addGoods(set.db(), u"O'Neil"_s);
        // The value is trimmed, and table and field names match in any case.
        QVERIFY(mx::HaveValue(set.db(), u"ZlSpInfo"_s, u"SpCode"_s, u" O'Neil "_s));
        QVERIFY(mx::HaveValue(set.db(), u" zlspinfo "_s, u"spcode"_s, u"O'Neil"_s));
        // The value is compared whole and bound, so text with an OR clause appended matches
        // nothing.
        QVERIFY(!mx::HaveValue(set.db(), u"ZlSpInfo"_s, u"SpCode"_s, u"O'Neil' OR '1'='1"_s));
        QVERIFY(!mx::HaveValue(set.db(), u"ZlSpInfo"_s, u"SpCode"_s, u"ONeil"_s));
        // Names are built into the statement: only the account set's own pass.
        QVERIFY_THROWS_EXCEPTION(mx::DbError, mx::HaveValue(set.db(), u"ZlSpInfo WHERE 1=1 --"_s, u"SpCode"_s, u"x"_s));
        // An unknown field name throws, just as an unknown table does.
        QVERIFY_THROWS_EXCEPTION(mx::DbError, mx::HaveValue(set.db(), u"ZlSpInfo"_s, u"NoSuchField"_s, u"x"_s));
    }

    void warehouseText()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const int id = addWarehouse(set.db(), u" 成品仓 "_s);
        // The text is the ID, ')' and the trimmed name; a deleted or unknown ID gives an empty
        // text.
        QCOMPARE(mx::GetCKInfo(set.db(), id), QString::number(id) + u")成品仓"_s);
        set.db().exec(u"DELETE FROM ZlCKInfo WHERE ID = :i"_s, {{u":i"_s, id}});
        QCOMPARE(mx::GetCKInfo(set.db(), id), QString());
        QCOMPARE(mx::GetCKInfo(set.db(), -1), QString());
    }

    void classText_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("known");
        QTest::newRow("goods") << u"ZlSpClass"_s << true;
        QTest::newRow("partners") << u"ZlCustomClass"_s << true;
        QTest::newRow("departments") << u"ZlEmployeeClass"_s << true;
        // Only the three class tables are accepted, in any case and with blanks; any other name,
        // even one with SQL appended, yields an empty text.
        QTest::newRow("any case, blanks") << u" zlspclass "_s << true;
        QTest::newRow("not a class table") << u"ZlCKInfo"_s << false;
        QTest::newRow("statement") << u"ZlSpClass WHERE 1=1 OR MainID"_s << false;
    }

    void classText()
    {
        QFETCH(QString, table);
        QFETCH(bool, known);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        for (const QString &t : {u"ZlSpClass"_s, u"ZlCustomClass"_s, u"ZlEmployeeClass"_s})
            set.db().exec(u"INSERT INTO "_s + t + u" (ParentID, ClassName) VALUES (0, ' 办公用品 ')"_s);
        // key is taken from ZlSpClass and looked up in whichever table the data row names.
        const int key = set.db().scalar(u"SELECT MAX(MainID) FROM ZlSpClass"_s).toInt();
        QCOMPARE(mx::GetZlClassCodeAndName(set.db(), table, key),
                 known ? QString::number(key) + u")办公用品"_s : QString());
        // An ID with no row gives an empty text.
        QCOMPARE(mx::GetZlClassCodeAndName(set.db(), table, key + 100), QString());
    }

    void costPrice_data()
    {
        // Per warehouse: cost quantity, cost amount. Expected price text with four decimals.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("expected");
        // Quantities and amounts are summed across warehouses before dividing: (20 + 40) / (10 +
        // 10) = 3.
        QTest::newRow("across warehouses") << QStringList{u"10:20"_s, u"10:40"_s} << u"3.0000"_s;
        QTest::newRow("no stock rows") << QStringList{} << u"0.0000"_s;
        // A total cost quantity of zero or less gives 0 instead of a division: 0 + 0 here, -2 in
        // the next row.
        QTest::newRow("no cost basis") << QStringList{u"0:0"_s, u"0:15"_s} << u"0.0000"_s;
        QTest::newRow("negative basis") << QStringList{u"-2:-10"_s} << u"0.0000"_s;
        // 10 / 3 is cut to four decimals as 3.3333.
        QTest::newRow("thirds") << QStringList{u"3:10"_s} << u"3.3333"_s;
        // Halves round to even at the fourth decimal: 0.0001 / 2 = 0.00005 gives 0.0000, and
        // 0.0003 / 2 = 0.00015 gives 0.0002.
        QTest::newRow("tie to even, down") << QStringList{u"2:0.0001"_s} << u"0.0000"_s;
        QTest::newRow("tie to even, up") << QStringList{u"2:0.0003"_s} << u"0.0002"_s;
    }

    void costPrice()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, expected);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        int w = 0;
        // Each row goes to its own warehouse, numbered from 1; the stock count stays 0 because
        // only cost quantity and amount matter here.
        for (const QString &r : rows)
            addStock(set.db(), ++w, u"SP01"_s, u"0"_s, r.section(u':', 0, 0), r.section(u':', 1, 1));
        addStock(set.db(), 1, u"SP02"_s, u"0"_s, u"1"_s, u"99"_s); // other goods do not count
        // The goods code is trimmed before the lookup.
        QCOMPARE(mx::GetCosPrice(set.db(), u" SP01 "_s).toSqlText(), expected);
    }

    void stockWarning_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("hi");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("warns");
        // A limit of 0 means none, so without limits no count warns; a count equal to a limit does
        // not warn, only one strictly below low or above high.
        QTest::newRow("no limits, negative") << 0.0 << 0.0 << u"-5"_s << false;
        QTest::newRow("no limits, large") << 0.0 << 0.0 << u"100000"_s << false;
        QTest::newRow("below low") << 10.0 << 0.0 << u"9.5"_s << true;
        QTest::newRow("at low") << 10.0 << 0.0 << u"10"_s << false;
        QTest::newRow("above high") << 0.0 << 100.0 << u"100.5"_s << true;
        QTest::newRow("at high") << 0.0 << 100.0 << u"100"_s << false;
        QTest::newRow("inside both") << 10.0 << 100.0 << u"50"_s << false;
        QTest::newRow("below both") << 10.0 << 100.0 << u"0"_s << true;
    }

    void stockWarning()
    {
        QFETCH(double, low);
        QFETCH(double, hi);
        QFETCH(QString, count);
        QFETCH(bool, warns);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // A fresh account set has no stock, so there must be no warning before goods are added.
        QVERIFY(!mx::IfShowStockWarning(set.db()));
        addGoods(set.db(), u"SP01"_s, low, hi);
        addStock(set.db(), addWarehouse(set.db(), u"一号仓"_s), u"SP01"_s, count);
        QCOMPARE(mx::IfShowStockWarning(set.db()), warns);
    }

    void stockWarningRowsPerWarehouse()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addGoods(set.db(), u"SP01"_s, 10, 0);
        const int a = addWarehouse(set.db(), u"一号仓"_s), b = addWarehouse(set.db(), u"二号仓"_s);
        addStock(set.db(), a, u"SP01"_s, u"5"_s);  // below the limit here
        // Rows are judged per warehouse: 5 in the first is under the limit 10, although the total
        // of 55 is not.
        addStock(set.db(), b, u"SP01"_s, u"50"_s); // the total (55) would not warn either way
        // Stock of goods no longer in ZlSpInfo has no limits to compare, so it yields no row.
        addStock(set.db(), b, u"GONE"_s, u"-3"_s); // goods deleted: no limits known
        // A single row is expected, carrying columns from the stock, warehouse and goods tables.
        QSqlQuery q = set.db().exec(mx::stockWarningSql());
        QVERIFY(q.next());
        const QSqlRecord r = q.record();
        QCOMPARE(r.value(u"StockID"_s).toInt(), a);
        QCOMPARE(r.value(u"CKName"_s).toString(), u"一号仓"_s);
        QCOMPARE(r.value(u"SpCode"_s).toString(), u"SP01"_s);
        QCOMPARE(r.value(u"SpName"_s).toString(), u"名称SP01"_s);
        QCOMPARE(r.value(u"SpKg"_s).toString(), u"A4"_s);
        QCOMPARE(r.value(u"SpDW"_s).toString(), u"包"_s);
        QCOMPARE(r.value(u"SpColor"_s).toString(), u"白"_s);
        QCOMPARE(r.value(u"SpPinPai"_s).toString(), u"晨光"_s);
        QCOMPARE(r.value(u"SpLow"_s).toDouble(), 10.0);
        QCOMPARE(r.value(u"SpHi"_s).toDouble(), 0.0);
        QCOMPARE(mx::Money::fromVariant(r.value(u"SpCount"_s)), mx::Money::fromInt(5));
        QVERIFY(!q.next());
    }

    void compressKeepsData()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        {
            // Two thousand goods are added in one transaction and all but one deleted afterwards,
            // leaving free space for compaction to reclaim.
            mx::Transaction tx(db);
            for (int i = 0; i < 2000; ++i)
                addGoods(db, u"SP"_s + QString::number(i));
            tx.commit();
        }
        db.exec(u"DELETE FROM ZlSpInfo WHERE SpCode <> 'SP7'"_s);
        const QString file = set.tdm().accountSetFile();
        if (set.edition() == mx::Edition::Access)
            db.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s); // measure the file alone
        const qint64 before = QFileInfo(file).size();
        // CompressDB is given the connection and the file path; afterwards the same connection
        // must be usable again.
        const mx::Outcome o = mx::CompressDB(db, file);
        QVERIFY2(o.ok, qPrintable(o.text));
        // The connection is open again and the data is there.
        QVERIFY(db.isOpen());
        QCOMPARE(db.scalar(u"SELECT SpName FROM ZlSpInfo"_s).toString(), u"名称SP7"_s);
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM ZlUserInfo WHERE UserCode = 'admin'"_s).toInt(), 1);
        // Only the file edition's size is measured; there it must shrink.
        if (set.edition() == mx::Edition::Access)
            QVERIFY2(QFileInfo(file).size() < before, qPrintable(QString::number(before)));
    }

    void compressRefusals()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        if (set.edition() == mx::Edition::Server)
            QSKIP("the network edition vacuums its connection's database");
        // A file that does not exist fails with no message text and leaves the connection open.
        const mx::Outcome missing = mx::CompressDB(set.db(), set.appPath() + u"data/none.MDB"_s);
        QVERIFY(!missing.ok);
        QVERIFY(missing.text.isEmpty());
        QVERIFY(set.db().isOpen());
        // A file that is no database fails with the error's message, the connection stays.
        QFile junk(set.appPath() + u"data/junk.MDB"_s);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        const mx::Outcome bad = mx::CompressDB(set.db(), junk.fileName());
        QVERIFY(!bad.ok);
        QCOMPARE(bad.kind, mx::MessageKind::Error);
        QVERIFY(!bad.text.isEmpty());
        QVERIFY(set.db().isOpen());
        // Busy: a transaction is open on the connection.
        {
            mx::Transaction tx(set.db());
            // With a transaction open, compaction is refused with the fixed busy text and nothing
            // is done.
            const mx::Outcome busy = mx::CompressDB(set.db(), set.tdm().accountSetFile());
            QVERIFY(!busy.ok);
            QCOMPARE(busy.text, u"系统正忙。。。请稍后再试。"_s);
        }
    }
};

// QTEST_GUILESS_MAIN runs the class under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDataServices)
#include "test_dataservices.moc"
