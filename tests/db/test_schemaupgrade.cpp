// An account set made by an earlier version, opened by this one: the rights rows of the
// menu entries appended since and the indexes declared since are added once, on both
// editions, also when two clients open it at the same moment.
#include "core/admin/operatorrights.h"
#include "core/admin/operators.h"
#include "core/data/rights.h"
#include "core/data/rightscatalogue.h"
#include "core/data/schema.h"
#include "core/data/tdm.h"
#include "tests/support/testaccountset.h"

#include <QSqlRecord>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString Clerk = u"clerk"_s;

// The entries an earlier catalogue lacked: the finance line reports and the overview
// (items appended last), and the controls the two statements gained when they got windows.
QList<int> lateKeys()
{
    QList<int> keys;
    for (const QString &item : {u"mmSXSKDetail"_s, u"mmSRDJDetail"_s, u"mmZCDJDetail"_s, u"mmOverview"_s})
        keys << mx::rights::findEntry(item)->MainKey;
    for (const QString &item :
         {u"mmSXSKDetail"_s, u"mmSRDJDetail"_s, u"mmZCDJDetail"_s, u"mmYSCount"_s, u"mmYfCount"_s}) {
        const int up = mx::rights::findEntry(item)->MainKey;
        for (const auto &m : mx::rights::catalogue())
            if (m.UpKey == up && m.IfForm == mx::rights::ControlEntry)
                keys << m.MainKey;
    }
    return keys;
}

QString keyList(const QList<int> &keys)
{
    QStringList s;
    for (int k : keys)
        s << QString::number(k);
    return s.join(u", "_s);
}

// A clerk who holds the customer statement (mmYSCount) but not the supplier statement,
// in a set whose catalogue and rights rows are as an earlier version left them.
void makeOlderRights(mx::Database &db)
{
    mx::operators::OperatorInput in;
    in.code = Clerk;
    in.name = u"库管员"_s;
    in.password = in.repeated = u"pw"_s;
    in.state = mx::operators::StateInUse;
    const mx::Outcome added = mx::operators::addOperator(db, in, false);
    QVERIFY2(added.ok, qPrintable(added.text));
    db.exec(u"UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = :c AND ModuleEnName IN ('mmYSCount', 'mmCKJH')"_s,
            {{u":c"_s, Clerk}});
    const QString late = keyList(lateKeys());
    db.exec(u"DELETE FROM ZlFunModule WHERE MainKey IN ("_s + late + u')');
    db.exec(u"DELETE FROM ZlUserModule WHERE MainKey IN ("_s + late + u')');
}

// Every rights row, as text, in a stable order.
QStringList rightsRows(mx::Database &db)
{
    QStringList rows;
    QSqlQuery q = db.exec(u"SELECT UserCode, MainKey, UpKey, ModuleEnName, IfForm, CanPop FROM ZlUserModule "
                          u"ORDER BY UserCode, MainKey"_s);
    while (mx::Database::next(q))
        rows << u"%1 %2 %3 %4 %5 %6"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                           q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
    return rows;
}

QSet<QString> indexNames(mx::Database &db)
{
    QSet<QString> names;
    QSqlQuery q = db.exec(db.dialect().indexNamesQuery());
    while (mx::Database::next(q))
        names.insert(q.value(0).toString().toLower());
    return names;
}

// The indexes an earlier template lacked: the goods code of the goods lines, the
// case-insensitive operator code (it had a case-sensitive one), the goods code with the
// quantity of the stock rows (it had the goods code alone) and with the limits of the goods.
QStringList makeOlderIndexes(mx::Database &db)
{
    QStringList dropped;
    for (const auto &t : mx::schema::accountSetTables())
        for (const auto &ix : t.indexes)
            if (t.name.endsWith(u"_2"_s) && ix.columns == QStringList{u"SpCode"_s})
                dropped << mx::schema::indexName(t, ix);
    dropped << u"ix_ZlUserInfo_LOWERUserCode"_s << u"ix_StockInfo_SpCode_SpCount"_s
            << u"ix_ZlSpInfo_SpCode_SpLow_SpHi"_s;
    for (const QString &name : dropped)
        db.exec(u"DROP INDEX "_s + name);
    db.exec(u"CREATE UNIQUE INDEX ix_ZlUserInfo_UserCode ON ZlUserInfo (UserCode)"_s);
    db.exec(u"CREATE INDEX ix_StockInfo_SpCode ON StockInfo (SpCode)"_s);
    return dropped;
}

mx::Outcome openAsClient(mx::test::TestAccountSet &set, const QString &connection)
{
    mx::Tdm tdm(set.params(), connection);
    return tdm.DataModuleCreate();
}

} // namespace

class TestSchemaUpgrade : public QObject {
    Q_OBJECT
private slots:
    void olderSetGetsTheRightsRowsOfLaterEntries()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        makeOlderRights(db);
        if (QTest::currentTestFailed())
            return;
        // Without a row nothing governs an item: the clerk would see the overview enabled.
        QVERIFY(mx::rights::menuAllowed(db, Clerk, u"mmOverview"_s));

        const mx::Outcome o = openAsClient(set, u"older"_s);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM ZlFunModule"_s).toInt(), int(mx::rights::catalogue().size()));
        for (const QString &user : {u"admin"_s, Clerk})
            QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM ZlUserModule WHERE UserCode = :c"_s, {{u":c"_s, user}}).toInt(),
                     int(mx::rights::catalogue().size()));
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM ZlUserModule WHERE UserCode = 'admin' AND CanPop <> 1"_s).toInt(), 0);

        const auto menu = mx::rights::menuRights(db, Clerk);
        for (const QString &item : {u"mmSXSKDetail"_s, u"mmSRDJDetail"_s, u"mmZCDJDetail"_s, u"mmOverview"_s}) {
            QVERIFY2(menu.contains(item.toUpper()), qPrintable(item));
            QVERIFY2(!mx::rights::menuAllowed(db, Clerk, item), qPrintable(item));
            QVERIFY2(mx::rights::menuAllowed(db, u"admin"_s, item), qPrintable(item));
        }
        // The buttons of a statement the clerk holds stay usable; those of one he lacks are closed.
        const auto held = mx::rights::controlRights(db, Clerk, u"mmYSCount"_s);
        QCOMPARE(held.size(), 3);
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            QVERIFY2(it.value(), qPrintable(it.key()));
        const auto lacked = mx::rights::controlRights(db, Clerk, u"mmYfCount"_s);
        QCOMPARE(lacked.size(), 3);
        for (auto it = lacked.cbegin(); it != lacked.cend(); ++it)
            QVERIFY2(!it.value(), qPrintable(it.key()));

        // The rights tree now shows the overview, and granting it takes effect.
        const int overview = mx::rights::findEntry(u"mmOverview"_s)->MainKey;
        const auto tree = mx::operators::readRights(db, Clerk);
        QVERIFY(std::any_of(tree.begin(), tree.end(), [&](const auto &r) { return r.MainKey == overview; }));
        const mx::Outcome granted = mx::operators::saveRights(db, u"admin"_s, Clerk, {{overview, true}});
        QVERIFY2(granted.ok, qPrintable(granted.text));
        QVERIFY(mx::rights::menuAllowed(db, Clerk, u"mmOverview"_s));

        // Opened again: nothing changes, the grant included.
        const QStringList before = rightsRows(db);
        const mx::Outcome again = openAsClient(set, u"again"_s);
        QVERIFY2(again.ok, qPrintable(again.text));
        QCOMPARE(rightsRows(db), before);
    }

    void twoClientsOpeningAtOnceBothUpgrade()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        makeOlderRights(set.db());
        if (QTest::currentTestFailed())
            return;
        makeOlderIndexes(set.db());
        QString errors[2];
        std::atomic<int> ready{0};
        auto client = [&](int i) {
            // A connection belongs to the thread that opens it.
            mx::Database db(u"opener"_s + QString::number(i));
            QString err;
            const bool opened = set.edition() == mx::Edition::Access
                                    ? db.openFile(set.tdm().accountSetFile(), &err)
                                    : db.openServer(mx::test::pgConfig(), set.params().CurDBName, &err);
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            if (!opened) {
                errors[i] = err;
                return;
            }
            try {
                mx::schema::upgradeAccountSet(db);
            } catch (const mx::DbError &e) {
                errors[i] = e.message();
            }
        };
        std::thread a(client, 0), b(client, 1);
        a.join();
        b.join();
        QVERIFY2(errors[0].isEmpty(), qPrintable(errors[0]));
        QVERIFY2(errors[1].isEmpty(), qPrintable(errors[1]));
        QCOMPARE(countOf(set.db(), u"SELECT COUNT(*) FROM (SELECT UserCode, MainKey FROM ZlUserModule "
                                   u"GROUP BY UserCode, MainKey HAVING COUNT(*) > 1) d"_s),
                 0);
        QCOMPARE(countOf(set.db(), u"SELECT COUNT(*) FROM ZlUserModule"_s), 2 * int(mx::rights::catalogue().size()));
        QCOMPARE(countOf(set.db(), u"SELECT COUNT(*) FROM ZlFunModule"_s), int(mx::rights::catalogue().size()));
        QVERIFY(!mx::rights::menuAllowed(set.db(), Clerk, u"mmOverview"_s));
    }

    void olderSetGetsTheDeclaredIndexes()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const QStringList dropped = makeOlderIndexes(set.db());
        QCOMPARE(dropped.size(), 18); // fifteen goods lines tables, operators, stock, goods
        const mx::Outcome o = openAsClient(set, u"older"_s);
        QVERIFY2(o.ok, qPrintable(o.text));
        const QSet<QString> present = indexNames(set.db());
        for (const QString &name : dropped)
            QVERIFY2(present.contains(name.toLower()), qPrintable(name));
        // The goods code alone is covered by the new stock index: dropped, so writes pay for one.
        QVERIFY(!present.contains(u"ix_stockinfo_spcode"_s));
        QVERIFY(present.contains(u"ix_zluserinfo_usercode"_s)); // kept: it refuses nothing the new one allows
        // Codes now differ in more than case only.
        set.db().exec(u"INSERT INTO ZlUserInfo (UserCode, UserName) VALUES ('bob', 'b')"_s);
        QVERIFY_THROWS_EXCEPTION(mx::DbError,
                                 set.db().exec(u"INSERT INTO ZlUserInfo (UserCode, UserName) VALUES ('BOB', 'c')"_s));
        // The goods ledger's lookup by goods code uses the index again.
        if (set.edition() == mx::Edition::Access) {
            QSqlQuery q = set.db().exec(u"EXPLAIN QUERY PLAN SELECT * FROM SXCH_2 WHERE SpCode = 'x'"_s);
            QVERIFY(mx::Database::next(q));
            QVERIFY2(q.value(3).toString().contains(u"ix_SXCH_2_SpCode"_s), qPrintable(q.value(3).toString()));
        }
    }

    // Two codes that differ only in case (allowed by the earlier, case-sensitive index) keep
    // the case-insensitive index out; the set still opens and gets everything else.
    void clashingCodesLeaveTheCaseInsensitiveIndexOut()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        makeOlderIndexes(set.db());
        set.db().exec(u"INSERT INTO ZlUserInfo (UserCode, UserName) VALUES ('bob', 'b'), ('Bob', 'B')"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^ix_ZlUserInfo_LOWERUserCode left out"_s));
        QStringList notes;
        try {
            notes = mx::schema::upgradeAccountSet(set.db());
        } catch (const mx::DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        QCOMPARE(notes.size(), 1);
        QVERIFY(notes.first().startsWith(u"ix_ZlUserInfo_LOWERUserCode left out"_s));
        const QSet<QString> present = indexNames(set.db());
        QVERIFY(!present.contains(u"ix_zluserinfo_lowerusercode"_s));
        QVERIFY(present.contains(u"ix_sxch_2_spcode"_s));
        // Through the data module too: the set opens.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^ix_ZlUserInfo_LOWERUserCode left out"_s));
        const mx::Outcome o = openAsClient(set, u"clash"_s);
        QVERIFY2(o.ok, qPrintable(o.text));
    }

    // A set made before bills and registers kept a row version: each table gets the column,
    // and the rows already stored read version 0, as new rows start.
    void olderSetGetsTheRowVersions()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        QStringList tables;
        for (const auto &t : mx::schema::accountSetTables())
            if (t.column(mx::schema::VersionColumn))
                tables << t.name;
        QCOMPARE(tables.size(), 25); // nineteen bill headers, six registers
        for (const QString &t : tables)
            db.exec(u"ALTER TABLE "_s + t + u" DROP COLUMN RowVersion"_s);
        db.exec(u"INSERT INTO ZlCKInfo (CKName) VALUES ('总仓')"_s);
        db.exec(u"INSERT INTO CKJH (BillCode, dDate, IsSH, JhMan) VALUES ('JH.1', '2024-03-15', FALSE, '张三')"_s);
        QVERIFY(!mx::schema::upgradeAccountSet(db).size());
        for (const QString &t : tables)
            QCOMPARE(countOf(db, u"SELECT COUNT(*) FROM "_s + t + u" WHERE RowVersion = 0"_s),
                     countOf(db, u"SELECT COUNT(*) FROM "_s + t));
        QCOMPARE(countOf(db, u"SELECT COUNT(*) FROM CKJH WHERE RowVersion = 0"_s), 1);
        // New rows start at 0 too (NOT NULL DEFAULT 0), on both editions.
        db.exec(u"INSERT INTO CKJH (BillCode, dDate, IsSH) VALUES ('JH.2', '2024-03-15', FALSE)"_s);
        QCOMPARE(countOf(db, u"SELECT COUNT(*) FROM CKJH WHERE RowVersion = 0"_s), 2);
        // Opened again: nothing to add.
        const mx::Outcome o = openAsClient(set, u"again"_s);
        QVERIFY2(o.ok, qPrintable(o.text));
    }

    // A set made before packing units: the upgrade adds their table (with its indexes) and
    // the goods lines' unit and count, keeps every stored line as it was and changes nothing
    // else; a second opening has nothing to add.
    void olderSetGetsThePackingUnits()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        const QStringList current = layout(db);
        QStringList lineTables;
        for (const auto &t : mx::schema::accountSetTables())
            if (t.name.endsWith(u"_2"_s) && t.column(mx::schema::PackUnitColumn))
                lineTables << t.name;
        QCOMPARE(lineTables.size(), 15); // every goods lines table, the stock-take's too
        db.exec(u"DROP TABLE SpPack"_s);
        for (const QString &t : lineTables)
            for (const QString &c : {mx::schema::PackUnitColumn, mx::schema::PackCountColumn})
                db.exec(u"ALTER TABLE "_s + t + u" DROP COLUMN "_s + c);
        db.exec(u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpName, SpDw, SpQty, SpPrice, SpMoney) "
                u"VALUES ('JH.1', 1, 'B1', '矿泉水', '瓶', 48, 4.1667, 200)"_s);
        const QStringList older = layout(db);
        QVERIFY(older != current);
        QVERIFY(!mx::schema::upgradeAccountSet(db).size());
        QCOMPARE(layout(db), current);
        QSqlQuery q = db.exec(u"SELECT BillCode, SH, SpCode, SpQty, SpMoney, PackDw, PackQty FROM CKJH_2"_s);
        QVERIFY(mx::Database::next(q));
        QCOMPARE(q.value(0).toString(), u"JH.1"_s);
        QCOMPARE(mx::Money::fromVariant(q.value(3)), mx::Money::fromInt(48));
        QCOMPARE(mx::Money::fromVariant(q.value(4)), mx::Money::fromInt(200));
        QVERIFY(q.value(5).toString().isEmpty());
        QVERIFY(!mx::Database::next(q));
        // The new table works, its bar code index refuses a second holder.
        db.exec(u"INSERT INTO SpPack (SpCode, PackDw, PackRate, PackSN) VALUES ('B1', '箱', 24, '123')"_s);
        QVERIFY_THROWS_EXCEPTION(
            mx::DbError, db.exec(u"INSERT INTO SpPack (SpCode, PackDw, PackRate, PackSN) VALUES ('B2', '箱', 6, '123')"_s));
        const mx::Outcome o = openAsClient(set, u"again"_s);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(layout(db), current);
    }

private:
    // Every table with its columns (as the engine names them) and every index name, sorted.
    static QStringList layout(mx::Database &db)
    {
        QStringList out;
        for (const auto &t : mx::schema::accountSetTables()) {
            QStringList cols;
            try {
                QSqlQuery q = db.exec(u"SELECT * FROM "_s + t.name + u" WHERE 1 = 0"_s);
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i)
                    cols << r.fieldName(i).toLower();
            } catch (const mx::DbError &) {
                cols << u"(missing)"_s;
            }
            out << t.name + u": "_s + cols.join(u',');
        }
        QStringList ix = indexNames(db).values();
        ix.sort();
        out << ix;
        return out;
    }
    static int countOf(mx::Database &db, const QString &sql) { return db.scalar(sql).toInt(); }
};

QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "test_schemaupgrade.moc"
