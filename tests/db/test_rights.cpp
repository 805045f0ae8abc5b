// The rights catalogue delivered in every account set and the rights queries of the menu
// and of the module windows.
#include "core/data/menucatalogue.h"
#include "core/data/rights.h"
#include "core/data/rightscatalogue.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using mx::rights::FunModule;

namespace {

// Gives operator `code` the catalogue rows with CanPop 0, as adding an operator does.
void addOperator(mx::Database &db, const QString &code)
{
    // The operator's code is stored as both its code and its name, with an empty password and
    // UseState 1.
    db.exec(u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState) VALUES (:c, :c2, '', 1)"_s,
            {{u":c"_s, code}, {u":c2"_s, code}});
    // Copies every ZlFunModule row into ZlUserModule for this operator with CanPop forced to 0, so
    // each catalogue entry gets one right row and all of them start forbidden.
    db.exec(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
            u"SELECT :c, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, 0 FROM ZlFunModule"_s,
            {{u":c"_s, code}});
}

// Sets CanPop on the operator's rows named `name`. Control names such as btnDel repeat under many
// windows, so `under` narrows the update to rows whose UpKey is the MainKey of the catalogue entry
// named `under`. For example, setRight(db, "op1", "btnDel", 0, "mmSXCH") forbids only the delete
// button of that one window.
void setRight(mx::Database &db, const QString &code, const QString &name, int canPop, const QString &under = {})
{
    QString sql = u"UPDATE ZlUserModule SET CanPop = :p WHERE UserCode = :c AND ModuleEnName = :n"_s;
    QVariantMap params{{u":p"_s, canPop}, {u":c"_s, code}, {u":n"_s, name}};
    // With `under` empty, every row of that name for the operator is updated, whatever its parent.
    if (!under.isEmpty()) {
        sql += u" AND UpKey IN (SELECT MainKey FROM ZlFunModule WHERE ModuleEnName = :u)"_s;
        params.insert(u":u"_s, under);
    }
    db.exec(sql, params);
}

// Returns the names of the catalogue rows whose UpKey equals the MainKey of `item`, or an empty
// list when `item` is not in the catalogue.
QStringList controlsBelow(const QString &item)
{
    const FunModule *parent = mx::rights::findEntry(item);
    QStringList out;
    if (!parent)
        return out;
    // The names come out in catalogue order; the QStringList comparison in controlsOfWindows
    // depends on that order.
    for (const auto &m : mx::rights::catalogue())
        if (m.UpKey == parent->MainKey)
            out << m.ModuleEnName;
    return out;
}

} // namespace

class TestRights : public QObject {
    Q_OBJECT
private slots:
    // Checks three rules for every row: MainKey is unique, UpKey is below MainKey, and both names
    // are set.
    void catalogueIsATree()
    {
        const auto &rows = mx::rights::catalogue();
        QSet<int> keys;
        for (const auto &m : rows) {
            QVERIFY2(!keys.contains(m.MainKey), qPrintable(m.ModuleEnName));
            keys.insert(m.MainKey);
            // A parent's key is below its children's, so ascending UpKey reads it first.
            QVERIFY2(m.UpKey < m.MainKey, qPrintable(m.ModuleEnName));
            QVERIFY(!m.ModuleEnName.isEmpty() && !m.ModuleChName.isEmpty());
        }
        // Built the way the rights window builds its tree: every parent is met first.
        QSet<int> seen;
        // Starting at -1 lets the first row pass with any UpKey of 0 or more.
        int lastUp = -1;
        for (const auto &m : rows) {
            QVERIFY(m.UpKey >= lastUp);
            lastUp = m.UpKey;
            QVERIFY2(m.UpKey == 0 || seen.contains(m.UpKey), qPrintable(m.ModuleEnName));
            seen.insert(m.MainKey);
        }
    }

    // Each main-menu item must either be one of the free items and absent from the catalogue, or
    // be present with the same caption. A present item's IfForm must match group or item, and its
    // UpKey must be its parent's MainKey, or 0 at the top level.
    void menuEntries()
    {
        // Groups are tree nodes only; every item that opens something is governed, except
        // closing, quitting, switching operator (the login asks for the other one's
        // password) and help, which everybody keeps.
        const QStringList free{u"mmClose"_s, u"mmOut"_s, u"mmChangeOper"_s, u"N40"_s, u"N24"_s, u"N9"_s, u"QQQQ1"_s, u"N65"_s};
        for (const auto &item : mx::menu::mainMenu()) {
            const FunModule *e = mx::rights::findEntry(item.name);
            if (free.contains(item.name)) {
                QVERIFY2(!e, qPrintable(item.name));
                continue;
            }
            QVERIFY2(e, qPrintable(item.name));
            QCOMPARE(e->ModuleChName, item.caption);
            // Only items whose action is MenuAction::Menu count as groups.
            const bool group = item.action == mx::menu::MenuAction::Menu;
            QCOMPARE(e->IfForm, group ? int(mx::rights::MenuGroupEntry) : int(mx::rights::MenuItemEntry));
            // Items with no parent must sit at UpKey 0.
            const FunModule *parent = item.parent.isEmpty() ? nullptr : mx::rights::findEntry(item.parent);
            QCOMPARE(e->UpKey, parent ? parent->MainKey : 0);
        }
    }

    // Each row pairs a governed menu item with the controls expected below it, in catalogue order.
    void controlsOfWindows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("controls");
        const QStringList bill{u"btnAdd"_s, u"btnMod"_s, u"btnDel"_s, u"btnView"_s, u"btnSave"_s,
                               u"btnSh"_s, u"btnNoSh"_s, u"btnExcel"_s, u"btnPrint"_s};
        const QStringList master{u"btnAdd"_s, u"btnMod"_s, u"btnDel"_s, u"btnView"_s, u"btnExcel"_s, u"btnPrint"_s};
        const QStringList report{u"btnView"_s, u"btnExcel"_s, u"btnPrint"_s};
        // Every bill window carries the same nine buttons.
        for (const char *b : {"mmCKJH", "mmCKTH", "mmSXCH", "mmSXTH", "mmSCRK", "mmLRCH", "mmLRRK", "mmJHRK",
                              "mmJHCK", "mmJCRK", "mmJRHC", "mmRKDJ", "mmCKDJ", "mmCKDB", "mmKCPD", "mmSXSK",
                              "mmCKFK", "mmSRDJ", "mmZCDJ"})
            QTest::newRow(b) << QString::fromLatin1(b) << bill;
        for (const char *m : {"mmSpInfo", "mmCustom", "mmEmp", "mmCkInfo", "mmFeeClass", "mmBank"})
            QTest::newRow(m) << QString::fromLatin1(m) << master;
        // Class windows add btnAddSub, and have no view, export or print buttons.
        for (const char *c : {"mmSpClass", "mmCustomClass", "mmEmpClass"})
            QTest::newRow(c) << QString::fromLatin1(c)
                             << QStringList{u"btnAdd"_s, u"btnAddSub"_s, u"btnMod"_s, u"btnDel"_s};
        for (const char *r : {"mmGYSum", "mmKhStDetail", "mmSpLrCKDetail", "mmSprkDetail", "mmJCHRDetail",
                              "mmInOutDetail"})
            QTest::newRow(r) << QString::fromLatin1(r) << report;
        QTest::newRow("stock view") << u"mmViewStock"_s
                                    << QStringList{u"btnExcel"_s, u"btnPrint"_s, u"ToolButton2"_s, u"ToolButton1"_s};
        QTest::newRow("operators") << u"mmOperMan"_s
                                   << QStringList{u"btnAdd"_s, u"btnMod"_s, u"btnDel"_s, u"btnSave"_s,
                                                  u"btnSelectAll"_s, u"btnClean"_s};
        QTest::newRow("bank balances") << u"mmBankView"_s << QStringList{u"btnExcel"_s, u"btnPrint"_s};
        // An empty list means the entry has no controls below it.
        QTest::newRow("bank movements") << u"mmBankDetail"_s << QStringList{};
        QTest::newRow("dialog") << u"mmSysSet"_s << QStringList{};
        QTest::newRow("statement") << u"mmYSCount"_s << report;
        QTest::newRow("receipt lines") << u"mmSXSKDetail"_s << report;
    }

    // The entry is checked first because controlsBelow returns an empty list for an unknown item.
    // Without this check, rows expecting no controls would pass for a missing entry.
    void controlsOfWindows()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, controls);
        QVERIFY(mx::rights::findEntry(item));
        QCOMPARE(controlsBelow(item), controls);
    }

    // A fresh account set must hold the catalogue in ZlFunModule, read in UpKey then MainKey order
    // and matched field by field. The index guard catches extra table rows, and the final count
    // catches missing ones.
    void templateHoldsCatalogue()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const auto &rows = mx::rights::catalogue();
        QSqlQuery q = set.db().exec(u"SELECT MainKey, UpKey, ModuleEnName, ModuleChName, IfForm FROM ZlFunModule "
                                    u"ORDER BY UpKey, MainKey"_s);
        size_t i = 0;
        for (; q.next(); ++i) {
            QVERIFY(i < rows.size());
            QCOMPARE(q.value(0).toInt(), rows[i].MainKey);
            QCOMPARE(q.value(1).toInt(), rows[i].UpKey);
            QCOMPARE(q.value(2).toString(), rows[i].ModuleEnName);
            QCOMPARE(q.value(3).toString(), rows[i].ModuleChName);
            QCOMPARE(q.value(4).toInt(), rows[i].IfForm);
        }
        QCOMPARE(i, rows.size());
        // The administrator is allowed everything.
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlUserModule WHERE UserCode = 'admin' AND CanPop = 1"_s).toInt(),
                 int(rows.size()));
    }

    // The operator code is passed with surrounding spaces, yet a non-empty map with every value
    // false must come back. The keys of menuRights are upper-cased item names.
    void menuRightsOfAnOperator()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        addOperator(db, u"op1"_s);
        // Nothing allowed yet: every governed item is forbidden.
        QHash<QString, bool> menu = mx::rights::menuRights(db, u" op1 "_s);
        QVERIFY(!menu.isEmpty());
        for (auto it = menu.cbegin(); it != menu.cend(); ++it)
            QVERIFY(!it.value());
        // Everything is allowed first, then one item is forbidden, so the two lookups below differ
        // only in that right.
        db.exec(u"UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = 'op1'"_s);
        setRight(db, u"op1"_s, u"mmCKJH"_s, 0);
        menu = mx::rights::menuRights(db, u"op1"_s);
        // The defaults are chosen so that a missing key fails the comparison instead of passing
        // it.
        QCOMPARE(menu.value(u"MMCKJH"_s, true), false);
        QCOMPARE(menu.value(u"MMSXCH"_s, false), true);
        QVERIFY(!menu.contains(u"N20"_s));    // groups are not menu items
        QVERIFY(!menu.contains(u"BTNADD"_s)); // nor are controls
        QVERIFY(!mx::rights::menuAllowed(db, u"op1"_s, u"mmCKJH"_s));
        QVERIFY(mx::rights::menuAllowed(db, u"op1"_s, u"mmSXCH"_s));
        // mmOut has no catalogue entry, so it is allowed without any right row.
        QVERIFY(mx::rights::menuAllowed(db, u"op1"_s, u"mmOut"_s)); // not governed
        // Another operator's rights are their own.
        QVERIFY(mx::rights::menuAllowed(db, u"admin"_s, u"mmCKJH"_s));
    }

    // controlRights keys are the exact control names below the module. Because btnDel is
    // restricted under mmSXCH only, the same name stays allowed under mmCKJH.
    void controlRightsBelowAModule()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        addOperator(db, u"op1"_s);
        db.exec(u"UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = 'op1'"_s);
        setRight(db, u"op1"_s, u"btnSh"_s, 0, u"mmCKJH"_s);
        setRight(db, u"op1"_s, u"btnDel"_s, 0, u"mmSXCH"_s);
        const QHash<QString, bool> ckjh = mx::rights::controlRights(db, u"op1"_s, u"mmCKJH"_s);
        const QStringList below = controlsBelow(u"mmCKJH"_s);
        // The set of returned names must equal the set of controls below the module in the
        // catalogue.
        QCOMPARE(QSet<QString>(ckjh.keyBegin(), ckjh.keyEnd()), QSet<QString>(below.cbegin(), below.cend()));
        QCOMPARE(ckjh.value(u"btnSh"_s, true), false);
        QCOMPARE(ckjh.value(u"btnDel"_s, false), true); // forbidden only in the sales list
        QCOMPARE(mx::rights::controlRights(db, u"op1"_s, u"mmSXCH"_s).value(u"btnDel"_s, true), false);
        // Names are compared exactly.
        QVERIFY(mx::rights::controlRights(db, u"op1"_s, u"MMCKJH"_s).isEmpty());
        // mmSysSet has no controls, and an unknown operator has no rows, so both lookups give an
        // empty map.
        QVERIFY(mx::rights::controlRights(db, u"op1"_s, u"mmSysSet"_s).isEmpty());
        QVERIFY(mx::rights::controlRights(db, u"nobody"_s, u"mmCKJH"_s).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRights)
#include "test_rights.moc"
