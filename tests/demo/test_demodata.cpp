// mxstock-cli demo-data as a newcomer runs it: the demonstration company it writes must be
// one the program's own tools agree with (stock rebuilt from the bills, settled amounts and
// bank balances), show every bill type and some stock warnings, and never be written twice.
#include "core/bills/billtype.h"
#include "core/reports/rebuild.h"
#include "core/reports/stockview.h"
#include "tests/support/clirun.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using mx::test::runCli;

const QString Anchor = u"2026-06-30"_s;

// The rows of a query, each as its fields joined by tabs (numbers as stored, exactly).
QStringList rows(mx::Database &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = db.exec(sql);
    while (mx::Database::next(q)) {
        QStringList f;
        for (int i = 0; i < q.record().count(); ++i) {
            // PostgreSQL gives NUMERIC as text: numbers compare by value, other texts as they are.
            mx::Money m;
            const QVariant v = q.value(i);
            const bool text = v.typeId() == QMetaType::QString;
            f << (!text || mx::Money::parse(v.toString(), &m) ? (text ? m : mx::Money::fromVariant(v)).toPlainString()
                                                              : v.toString());
        }
        out << f.join(u'\t');
    }
    return out;
}

QStringList stockRows(mx::Database &db)
{
    return rows(db, u"SELECT StockID, SpCode, SpCount, SpCosQty, SpMoney FROM StockInfo "
                    u"WHERE SpCount <> 0 OR SpCosQty <> 0 ORDER BY StockID, SpCode"_s);
}

} // namespace

class TestDemoData : public QObject {
    Q_OBJECT
private slots:
    void fillsAConsistentCompanyOnce()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::test::CliRun r = runCli(set, {u"demo-data"_s, u"--anchor"_s, Anchor});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(u"演示数据已生成"_s), qPrintable(r.out));
        mx::Database &db = set.db();

        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt(), 300);
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM ZlCustom"_s).toInt(), 40);
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM ZlCKInfo"_s).toInt(), 3);
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM ZlBank"_s).toInt(), 2);
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM ZlCompany"_s).toInt(), 1);
        // A class tree: leaves below top classes, goods on the leaves.
        QVERIFY(db.scalar(u"SELECT COUNT(*) FROM ZlSpClass WHERE ParentID <> 0"_s).toInt() > 5);
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM ZlSpInfo a JOIN ZlSpClass c ON c.MainID = a.ClassID "
                           u"WHERE c.ParentID <> 0"_s)
                     .toInt(),
                 300);

        // Every bill type, audited bills of each, all within the half year up to the anchor.
        const QDate last = QDate::fromString(Anchor, Qt::ISODate), first = last.addDays(-182);
        int provisional = 0;
        for (const auto &t : mx::bills::allBillTypes()) {
            const int audited =
                db.scalar(u"SELECT COUNT(*) FROM "_s + t.code + u" WHERE IsSH = "_s + db.dialect().boolLiteral(true))
                    .toInt();
            QVERIFY2(audited > 0, qPrintable(t.code));
            provisional +=
                db.scalar(u"SELECT COUNT(*) FROM "_s + t.code + u" WHERE IsSH = "_s + db.dialect().boolLiteral(false))
                    .toInt();
            QSqlQuery q = db.exec(u"SELECT MIN(dDate), MAX(dDate) FROM "_s + t.code);
            QVERIFY(mx::Database::next(q));
            QVERIFY2(q.value(0).toDate() >= first && q.value(1).toDate() <= last, qPrintable(t.code));
        }
        QVERIFY(provisional > 0);

        // Some goods outside their limits, below and above.
        const auto warnings = mx::reports::stockWarnings(db);
        QVERIFY(std::any_of(warnings.begin(), warnings.end(),
                            [](const auto &w) { return w.SpCount.toDouble() < w.SpLow; }));
        QVERIFY(std::any_of(warnings.begin(), warnings.end(),
                            [](const auto &w) { return w.SpHi != 0 && w.SpCount.toDouble() > w.SpHi; }));
        QVERIFY(warnings.size() < 300);

        // Receipts and payments settled exactly what their audited lines say, and the bank
        // balances are the audited finance bills.
        for (const auto &[table, settle] : {std::pair{u"SXCH"_s, u"SXSK"_s}, std::pair{u"CKJH"_s, u"JHFK"_s}}) {
            const QString t = db.dialect().boolLiteral(true);
            QCOMPARE(rows(db, u"SELECT h.BillCode, h.GetedMoney FROM "_s + table
                                  + u" h WHERE h.GetedMoney <> 0 "
                                    u"ORDER BY h.BillCode"_s),
                     rows(db, u"SELECT l.BusBillCode, SUM(l.ThisGet) FROM "_s + settle + u"_2 l JOIN "_s + settle
                                  + u" s ON s.BillCode = l.BillCode WHERE s.IsSH = "_s + t
                                  + u" GROUP BY l.BusBillCode ORDER BY l.BusBillCode"_s));
        }
        const QString t = db.dialect().boolLiteral(true);
        QCOMPARE(
            rows(db, u"SELECT BankMoney FROM ZlBank ORDER BY iID"_s),
            rows(db, u"SELECT (SELECT COALESCE(SUM(GetedMoney), 0) FROM SXSK WHERE BankID = b.iID AND IsSH = "_s + t
                         + u") - (SELECT COALESCE(SUM(GetedMoney), 0) FROM JHFK WHERE BankID = b.iID AND IsSH = "_s + t
                         + u") + (SELECT COALESCE(SUM(BillMoney), 0) FROM SRDJ WHERE BankID = b.iID AND IsSH = "_s + t
                         + u") - (SELECT COALESCE(SUM(BillMoney), 0) FROM ZCDJ WHERE BankID = b.iID AND IsSH = "_s + t
                         + u") FROM ZlBank b ORDER BY b.iID"_s));

        // The program's rebuilds find nothing to change: every posting went through the audit.
        const QStringList before = stockRows(db);
        QVERIFY(before.size() > 100);
        QVERIFY(mx::reports::rebuildStock(db).ok);
        QVERIFY(mx::reports::rebuildCost(db).ok);
        QCOMPARE(stockRows(db), before);

        // A second run finds the bills and writes nothing.
        const int bills = db.scalar(u"SELECT COUNT(*) FROM SXCH_2"_s).toInt();
        r = runCli(set, {u"demo-data"_s, u"--anchor"_s, Anchor});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"账套中已有单据，不能生成演示数据，请选择一个新账套。"_s);
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM SXCH_2"_s).toInt(), bills);
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt(), 300);
    }

    // Without --account-set the demo gets its own account set, created on first use; the
    // same anchor and seed give the same company.
    void createsItsOwnAccountSetDeterministically()
    {
        if (mx::test::testEdition() == mx::Edition::Server)
            QSKIP("creating a named database on the shared test server; the stand-alone run covers it");
        mx::test::TestAccountSet a(u"mxdemo-a"_s), b(u"mxdemo-b"_s);
        MX_REQUIRE_ACCOUNT_SET(a);
        MX_REQUIRE_ACCOUNT_SET(b);
        QStringList contents[2];
        int i = 0;
        for (auto *set : {&a, &b}) {
            const mx::test::CliRun r = runCli(
                {u"--app-dir"_s, set->appPath(), u"demo-data"_s, u"--anchor"_s, Anchor, u"--seed"_s, u"7"_s}, {});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QVERIFY(r.out.startsWith(u"账套：演示账套"_s));
            const QString file = set->appPath() + u"data/演示账套.MDB"_s;
            QVERIFY(QFile::exists(file));
            mx::Database db(u"mxdemo-read"_s + QString::number(i));
            QString error;
            QVERIFY2(db.openFile(file, &error), qPrintable(error));
            contents[i++] = rows(db, u"SELECT dDate, UnitCode, BillMoney FROM SXCH ORDER BY BillCode"_s)
                            + rows(db, u"SELECT SpCode, SpQty, SpMoney FROM SXCH_2 ORDER BY BillCode, SH"_s)
                            + rows(db, u"SELECT SpCode, SpLow, SpHi FROM ZlSpInfo ORDER BY SpCode"_s) + stockRows(db);
            db.close();
        }
        QVERIFY(contents[0].size() > 500);
        QCOMPARE(contents[1], contents[0]);
        // The account set the client opens is listed too.
        QVERIFY(runCli({u"--app-dir"_s, a.appPath(), u"--account-set"_s, u"演示账套"_s, u"stock"_s}, {}).code == 0);
    }
};

QTEST_GUILESS_MAIN(TestDemoData)
#include "test_demodata.moc"
