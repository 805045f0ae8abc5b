#pragma once

// An account set for the report windows: the registers the pickers list, and the bills of
// the report fixture moved so that its first month is the current month.
#include "client/masterdata/modal.h"
#include "client/reports/tfrmbasequerymanager.h"
#include "client/shell/context.h"
#include "client/widgets/datagrid.h"
#include "core/reports/reportdef.h"
#include "tests/reports/reportfixture.h"
#include "tests/support/pickrow.h"
#include "tests/support/recordingsink.h"
#include "tests/support/testaccountset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QtTest>

namespace reportgui {

using namespace Qt::StringLiterals;

struct Fixture {
    mx::test::TestAccountSet set;
    mx::ClientContext ctx{set.tdm(), set.params()};
    mx::test::RecordingSink sink;
    std::vector<reporttest::FBill> bills;

    Fixture()
    {
        if (!set.ok())
            return;
        set.params().CurUserCode = u"admin"_s;
        set.params().CurUserName = u"超级管理员"_s;
        mx::Database &db = set.db();
        for (const auto &[code, name] : {std::pair{u"S01"_s, u"东方公司"_s}, std::pair{u"S02"_s, u"西山公司"_s},
                                         std::pair{u"C01"_s, u"北方商行"_s}, std::pair{u"C02"_s, u"南方商行"_s}})
            db.exec(u"INSERT INTO ZlCustom (CusCode, CusName, CusState) VALUES (:c, :n, '启用')"_s,
                    {{u":c"_s, code}, {u":n"_s, name}});
        for (const QString &g : {u"G1"_s, u"G2"_s, u"G3"_s})
            db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState) VALUES (:c, :n, :k, '个', '启用')"_s,
                    {{u":c"_s, g}, {u":n"_s, QString(u"货品"_s + g)}, {u":k"_s, QString(u"K"_s + g)}});
        for (const auto &[code, name] : {std::pair{u"E01"_s, u"张三"_s}, std::pair{u"E02"_s, u"李四"_s}})
            db.exec(u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) VALUES (:c, :n, '在职')"_s,
                    {{u":c"_s, code}, {u":n"_s, name}});
        db.exec(u"INSERT INTO ZlEmployeeClass (MainID, ParentID, ClassName) VALUES (1, 0, '生产部')"_s);
        db.exec(u"INSERT INTO ZlEmployeeClass (MainID, ParentID, ClassName) VALUES (2, 0, '销售部')"_s);
    }
    bool ok() const { return set.ok(); }

    // Three receipts, income or expense bills of the current month (two audited, one
    // provisional) with two lines each, written straight into the tables.
    void insertFinanceBills(const QString &table)
    {
        const auto *type = mx::bills::findBillType(table);
        const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        for (int n = 1; n <= 3; ++n) {
            reporttest::FBill b;
            b.type = type;
            b.code = type->prefix + u"F%1"_s.arg(n);
            b.date = QDateTime(first.addDays(n), QTime(n == 2 ? 23 : 0, 0));
            b.audited = n != 3;
            b.partner = u"C01"_s;
            b.partnerName = u"北方商行"_s;
            b.man = n == 1 ? u"张三"_s : u"李四"_s;
            const bool settle = type->lines == mx::bills::LineModel::Settlement;
            set.db().exec(u"INSERT INTO "_s + table + u" (BillCode, dDate, IsSH, "_s + type->personColumn
                              + (settle ? u", UnitCode, TheUnit"_s : QString())
                              + u", BankID, BankName, BankCode) "
                                u"VALUES (:c, :d, :sh, :m"_s
                              + (settle ? u", :u, :n"_s : QString()) + u", 1, '工商银行', '6222')"_s,
                          {{u":c"_s, b.code},
                           {u":d"_s, b.date},
                           {u":sh"_s, b.audited},
                           {u":m"_s, b.man},
                           {u":u"_s, b.partner},
                           {u":n"_s, b.partnerName}});
            for (int i = 1; i <= 2; ++i) {
                reporttest::FLine l;
                l.SH = i;
                l.amount = mx::Money::fromUnits((n * 100 + i * 7) * 125); // 0.0125 steps
                set.db().exec(u"INSERT INTO "_s + type->linesTable()
                                  + (settle ? u" (BillCode, SH, BusBillCode, BillType, ThisGet) VALUES (:c, :sh, "
                                              u"'SX.X', '销售出货单', :a)"_s
                                            : u" (BillCode, SH, FeeName, FeeMoney) VALUES (:c, :sh, '房租', :a)"_s),
                              {{u":c"_s, b.code}, {u":sh"_s, i}, {u":a"_s, l.amount.toVariant()}});
                b.lines.push_back(l);
            }
            bills.push_back(b);
        }
    }

    // The fixture's bills of a table, January moved to the current month.
    void insertBills(const QString &table)
    {
        if (mx::bills::findBillType(table)->isFinance()) {
            insertFinanceBills(table);
            return;
        }
        const QDate today = QDate::currentDate();
        const int shift = (today.year() - 2024) * 12 + today.month() - 1;
        for (reporttest::FBill b : reporttest::buildFixture(1, 2)) {
            if (b.type->code != table)
                continue;
            b.date = QDateTime(b.date.date().addMonths(shift), b.date.time());
            reporttest::insertBill(set.db(), b);
            bills.push_back(b);
        }
    }
};

// What a report shows over the fixture, computed from the bills themselves; `keep` is
// the filter, asked per line (or with no line for a header without lines).
struct Expected {
    int rows = 0;
    mx::Money qty, amount;
};

inline Expected expected(const std::vector<reporttest::FBill> &bills, const mx::reports::ReportDef &def,
                         const QDate &from, const QDate &to, mx::reports::BillState state,
                         const std::function<bool(const reporttest::FBill &, const reporttest::FLine *)> &keep = {})
{
    Expected e;
    QSet<QString> keys;
    const QString key = def.groupBy.value(0);
    for (const auto &b : bills) {
        if (b.date < from.startOfDay() || b.date >= to.addDays(1).startOfDay())
            continue;
        if (state != mx::reports::BillState::All && b.audited != (state == mx::reports::BillState::Audited))
            continue;
        if (b.lines.empty()) {
            // A header without lines: `keep` sees no line (a goods filter drops it).
            if (keep && !keep(b, nullptr))
                continue;
            if (def.kind == mx::reports::ReportKind::Summary)
                keys << (key == u"a.UnitCode"_s ? b.partner
                         : key == u"a.DeptID"_s ? QString::number(b.dept)
                                                : QString());
            else if (!def.innerJoin)
                ++e.rows;
            continue;
        }
        for (const auto &l : b.lines) {
            if (keep && !keep(b, &l))
                continue;
            e.qty += l.qty;
            e.amount += l.amount;
            if (def.kind == mx::reports::ReportKind::Detail)
                ++e.rows;
            else
                keys << (key == u"a.UnitCode"_s ? b.partner
                         : key == u"a.DeptID"_s ? QString::number(b.dept)
                                                : l.SpCode);
        }
    }
    if (def.kind == mx::reports::ReportKind::Summary)
        e.rows = int(keys.size());
    return e;
}

using mx::test::pickRow;

// Checks a filter's box and drops its combo down; the picker is answered with `text` (a
// cancel when empty).
inline void pickFilter(mx::TfrmBaseQueryLeftManager *w, const QString &key, const QString &text)
{
    QCheckBox *check = w->filterCheck(key);
    QVERIFY2(check, qPrintable(key));
    if (!check->isChecked())
        check->click();
    QComboBox *combo = w->filterCombo(key);
    QVERIFY(combo->isEnabled());
    bool opened = false;
    {
        mx::ModalRunnerScope modal([&](QDialog *d) {
            opened = true;
            if (!text.isEmpty())
                pickRow(d, text);
        });
        combo->showPopup();
    }
    // A cancel that never reached a picker would leave the combo as it was and pass.
    QVERIFY2(opened, qPrintable(key + u": no picker opened"_s));
}

} // namespace reportgui
