// The databases delivered in data/ and a fresh account set hold exactly the tables and
// columns of the schema description.
#include "core/data/accountsetstore.h"
#include "core/data/passwordhash.h"
#include "core/data/schema.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Layout = QMap<QString, QStringList>; // lower-case table -> lower-case columns in order

// Builds the expected layout from the schema description. Table and column names are lower-cased,
// so the comparison ignores case, and columns keep their declared order. If a table name appears
// twice, the later entry replaces the earlier one.
Layout describedLayout(const std::vector<mx::schema::Table> &tables)
{
    Layout out;
    for (const auto &t : tables) {
        QStringList cols;
        for (const auto &c : t.columns)
            cols << c.name.toLower();
        out.insert(t.name.toLower(), cols);
    }
    return out;
}

// Reads the real layout from the open database. Each edition has its own catalog, and both produce
// the same lower-cased map, so column order is compared as well.
Layout actualLayout(mx::Database &db)
{
    Layout out;
    if (db.edition() == mx::Edition::Access) {
        QStringList tables;
        // Leaves out SQLite's own internal tables, which are not part of the schema.
        QSqlQuery q = db.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"_s);
        while (q.next())
            tables << q.value(0).toString();
        for (const QString &t : tables) {
            QSqlQuery c = db.exec(u"PRAGMA table_info(\""_s + t + u"\")"_s);
            QStringList cols;
            while (c.next())
                cols << c.value(1).toString().toLower();
            out.insert(t.toLower(), cols);
        }
    } else {
        // Only the public schema is read. Rows are sorted by ordinal_position, so the columns of
        // each table are appended in declared order, and operator[] creates the table's list on
        // its first column.
        QSqlQuery q = db.exec(u"SELECT table_name, column_name FROM information_schema.columns "
                              u"WHERE table_schema = 'public' ORDER BY table_name, ordinal_position"_s);
        while (q.next())
            out[q.value(0).toString().toLower()] << q.value(1).toString().toLower();
    }
    return out;
}

// The first loop checks that every described table exists with the same columns in the same order.
// The second loop catches tables that exist but are not described.
void compareLayouts(const Layout &actual, const Layout &described)
{
    for (auto it = described.cbegin(); it != described.cend(); ++it) {
        QVERIFY2(actual.contains(it.key()), qPrintable(u"missing table "_s + it.key()));
        QCOMPARE(actual.value(it.key()), it.value());
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it)
        QVERIFY2(described.contains(it.key()), qPrintable(u"extra table "_s + it.key()));
}

// The delivered files are found under the folder named by MX_APP_DIR, in its data/ subfolder.
QString delivered(const QString &file)
{
    return qEnvironmentVariable("MX_APP_DIR") + u"/data/"_s + file;
}

} // namespace

class TestDelivered : public QObject {
    Q_OBJECT
private slots:
    void templateMatchesSchema()
    {
        // Both the sale template and the default account-set file must match the account-set
        // schema. Each must also hold exactly one active admin operator.
        for (const QString &f : {u"mxSale.MDB"_s, QString(mx::accountset::DefaultName + u".MDB"_s)}) {
            mx::Database db(u"template"_s);
            QString err;
            QVERIFY2(db.openFile(delivered(f), &err), qPrintable(f + u": "_s + err));
            compareLayouts(actualLayout(db), describedLayout(mx::schema::accountSetTables()));
            QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM ZlUserInfo WHERE UserCode = 'admin' AND UseState = 1"_s).toInt(), 1);
        }
    }

    void listMatchesSchema()
    {
        mx::Database db(u"list"_s);
        QString err;
        QVERIFY2(db.openFile(delivered(u"MultiDB.MDB"_s), &err), qPrintable(err));
        // The list database is checked against the single multi-database table and nothing else.
        compareLayouts(actualLayout(db), describedLayout({mx::schema::multiDbTable()}));
        QSqlQuery q = db.exec(u"SELECT DBName, DBPwd FROM MultiDBTable"_s);
        // Exactly one row is expected: it names the default set, and its password is stored hashed
        // and matches the default password.
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), mx::accountset::DefaultName);
        QVERIFY(mx::password::isHash(q.value(1).toString()));
        QVERIFY(mx::password::verify(mx::accountset::DefaultAccountSetPassword, q.value(1).toString()));
        QVERIFY(!q.next());
    }

    void accountSetMatchesSchema()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        compareLayouts(actualLayout(set.db()), describedLayout(mx::schema::accountSetTables()));
    }
};

QTEST_GUILESS_MAIN(TestDelivered)
#include "test_delivered.moc"
