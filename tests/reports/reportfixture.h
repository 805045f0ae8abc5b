/*
 * Builds test bills as plain structs and writes them straight into each bill type's header and
 * line tables, so report tests can check reports against arithmetic over the same values.
 * buildFixture only produces the FBill values and writes nothing. insertBill turns one FBill into
 * one header INSERT plus one INSERT per line. Its columns depend on the BillType: whether it is a
 * transfer or a stock take, and its group. insertReceipt fills one purchase receipt and hands it
 * to insertBill.
 */
#pragma once

// A fixture of bills of every stock type across two months, two warehouses, two
// partners and two departments, audited and provisional, written straight into
// the tables, and the plain arithmetic the report tests check the reports
// against.
#include "core/bills/billtype.h"
#include "core/data/database.h"
#include "core/data/money.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace reporttest {

using namespace Qt::StringLiterals;

// One bill line. SH is its sequence number within the bill, and stock-take bills store only qty of
// the three amounts.
struct FLine {
    int SH = 0;
    QString SpCode, SpName, SpKg;
    mx::Money qty, price, amount;
};

// A bill header. Which fields reach the table depends on type: outWarehouse only for transfers,
// partner fields for trading and counterpart groups, dept fields for the department group. type is
// dereferenced by insertBill, so it must be set first.
struct FBill {
    const mx::bills::BillType *type = nullptr;
    QString code;
    QDateTime date;
    bool audited = false;
    int warehouse = 0, outWarehouse = 0;
    QString partner, partnerName; // supplier, customer or counterpart
    int dept = 0;
    QString deptName;
    QString man;
    std::vector<FLine> lines;
};

// The parse result is ignored, so text that does not parse yields a default-constructed Money.
inline mx::Money money(const QString &text)
{
    mx::Money v;
    mx::Money::parse(text, &v);
    return v;
}

// Builds the header column list and the placeholder list in step. Each optional column gets a
// placeholder named after itself, for example ":InCK". The table name is the bill type's code.
inline void insertBill(mx::Database &db, const FBill &b)
{
    const auto &t = *b.type;
    // The handler column name comes from the type's personColumn, while its placeholder stays
    // ":m".
    QVariantMap p{{u":c"_s, b.code}, {u":d"_s, b.date}, {u":sh"_s, b.audited}, {u":m"_s, b.man}};
    QString cols = u"BillCode, dDate, IsSH, "_s + t.personColumn, vals = u":c, :d, :sh, :m"_s;
    // Keeps the column list, placeholder list and parameter map in step. Adding the same column
    // twice would repeat it in the SQL text.
    auto add = [&](const QString &col, const QVariant &v) {
        cols += u", "_s + col;
        vals += u", :"_s + col;
        p.insert(u':' + col, v);
    };
    if (t.isTransfer()) {
        add(u"InCK"_s, b.warehouse);
        add(u"OutCK"_s, b.outWarehouse);
        // Warehouse names are the fixed prefix followed by the number, so warehouse 2 is named the
        // prefix plus "2".
        add(u"InCKName"_s, QString(u"仓"_s + QString::number(b.warehouse)));
        add(u"OutCKName"_s, QString(u"仓"_s + QString::number(b.outWarehouse)));
    } else {
        add(u"CKid"_s, b.warehouse);
    }
    // Trading bills write the partner to UnitCode/TheUnit and counterpart bills to
    // CusCode/CusName. Department bills write the department instead. Any other group writes none
    // of these.
    switch (t.group) {
    case mx::bills::BillGroup::Trading:
        add(u"UnitCode"_s, b.partner);
        add(u"TheUnit"_s, b.partnerName);
        break;
    case mx::bills::BillGroup::Department:
        add(u"DeptID"_s, b.dept);
        add(u"DeptName"_s, b.deptName);
        break;
    case mx::bills::BillGroup::Counterpart:
        add(u"CusCode"_s, b.partner);
        add(u"CusName"_s, b.partnerName);
        break;
    default:
        break;
    }
    // Only table and column names are spliced into the text; every value is bound through a
    // placeholder.
    db.exec(u"INSERT INTO "_s + t.code + u" ("_s + cols + u") VALUES ("_s + vals + u')', p);
    for (const auto &l : b.lines) {
        QVariantMap lp{{u":c"_s, b.code},   {u":sh"_s, l.SH},  {u":sp"_s, l.SpCode},
                       {u":n"_s, l.SpName}, {u":k"_s, l.SpKg}, {u":q"_s, l.qty.toVariant()}};
        // Stock-take lines go to KCPD_2 with counted and system quantities fixed at zero and qty
        // as SpQty. price and amount are not written.
        if (t.isStockTake()) {
            db.exec(u"INSERT INTO KCPD_2 (BillCode, SH, SpCode, SpName, SpKg, SpDw, "
                    u"SpPDQty, SpSysQty, SpQty) "
                    u"VALUES (:c, :sh, :sp, :n, :k, '个', 0, 0, :q)"_s,
                    lp);
        } else {
            // Every other type also writes price and amount, into the type's own lines table.
            lp.insert(u":p"_s, l.price.toVariant());
            lp.insert(u":a"_s, l.amount.toVariant());
            db.exec(u"INSERT INTO "_s + t.linesTable()
                        + u" (BillCode, SH, SpCode, SpName, SpKg, SpDw, SpQty, "
                          u"SpPrice, SpMoney) "
                          u"VALUES (:c, :sh, :sp, :n, :k, '个', :q, :p, :a)"_s,
                    lp);
        }
    }
}

// A purchase receipt into warehouse 1 from supplier `unit` ("名" after the code as its name).
inline void insertReceipt(mx::Database &db, const QString &code, const QDateTime &when, bool audited,
                          const QString &unit, std::vector<FLine> lines)
{
    // The bill type is looked up by its code, and the caller's line vector is moved into the bill.
    FBill b;
    b.type = mx::bills::findBillType(u"CKJH"_s);
    b.code = code;
    b.date = when;
    b.audited = audited;
    b.warehouse = 1;
    b.partner = unit;
    b.partnerName = unit + u"名"_s;
    b.man = u"张三"_s;
    b.lines = std::move(lines);
    insertBill(db, b);
}

// For each type: January and February, audited and provisional, alternating
// warehouses, partners, departments and handlers, two lines each; plus an
// audited header without lines of every type, a bill in the last second of
// January and one at midnight of February the first.
inline std::vector<FBill> buildFixture(int w1, int w2)
{
    // Each type yields nine bills: three per month for two months, then one empty, EDGE-A and
    // EDGE-B. n runs across all types, so generated codes never repeat within one call.
    std::vector<FBill> v;
    int n = 0;
    for (const auto &t : mx::bills::billTypes()) {
        for (int month = 1; month <= 2; ++month) {
            for (int k = 0; k < 3; ++k) {
                ++n;
                FBill b;
                b.type = &t;
                // For example month 1 and n = 1 give the prefix followed by "202401-0001": the
                // month padded to two digits, n to four.
                b.code = t.prefix + u"2024%1-%2"_s.arg(month, 2, 10, QChar(u'0')).arg(n, 4, 10, QChar(u'0'));
                // Days run from 3 (k = 0, n % 4 = 0) to 16 (k = 2, n % 4 = 3), all valid in
                // February 2024. Only the k = 1 bill is at 15:00; the others are at midnight.
                const int day = 3 + 5 * k + (n % 4);
                b.date = QDateTime(QDate(2024, month, day), QTime(k == 1 ? 15 : 0, 0));
                // The first two bills of each month are audited and the third is provisional.
                b.audited = k != 2;
                // Odd n goes into w1 and is transferred out of w2; even n the other way round.
                b.warehouse = (n % 2) ? w1 : w2;
                b.outWarehouse = (n % 2) ? w2 : w1;
                const bool second = (n + month) % 2;
                if (t.partner == mx::bills::PartnerKind::Customer) {
                    b.partner = second ? u"C02"_s : u"C01"_s;
                    b.partnerName = second ? u"南方商行"_s : u"北方商行"_s;
                } else {
                    b.partner = second ? u"S02"_s : u"S01"_s;
                    b.partnerName = second ? u"西山公司"_s : u"东方公司"_s;
                }
                b.dept = second ? 2 : 1;
                b.deptName = second ? u"销售部"_s : u"生产部"_s;
                b.man = second ? u"李四"_s : u"张三"_s;
                for (int i = 1; i <= 2; ++i) {
                    FLine l;
                    l.SH = i;
                    l.SpCode = i == 1 ? u"G1"_s : ((n % 3) ? u"G2"_s : u"G3"_s);
                    l.SpName = u"货品"_s + l.SpCode;
                    l.SpKg = u"K"_s + l.SpCode;
                    // For n = 1 and i = 1 this gives qty 2.5 and price 0.3, so the amount is 0.75.
                    l.qty = mx::Money::fromUnits((n * 7 + i * 3) * 2500); // 0.25 steps
                    l.price = mx::Money::fromUnits((n + i) * 1500);       // 0.15 steps
                    l.amount = l.qty * l.price;
                    b.lines.push_back(l);
                }
                v.push_back(b);
            }
        }
        // A line-less audited header of each type on January 20. Its partner is S01 unless the
        // type's partner kind is customer, which gives C01.
        FBill empty;
        empty.type = &t;
        empty.code = t.prefix + u"EMPTY"_s;
        empty.date = QDateTime(QDate(2024, 1, 20), QTime(0, 0));
        empty.audited = true;
        empty.warehouse = w1;
        empty.outWarehouse = w2;
        empty.partner = u"S01"_s;
        empty.partnerName = u"东方公司"_s;
        if (t.partner == mx::bills::PartnerKind::Customer) {
            empty.partner = u"C01"_s;
            empty.partnerName = u"北方商行"_s;
        }
        empty.dept = 1;
        empty.deptName = u"生产部"_s;
        empty.man = u"张三"_s;
        v.push_back(empty);
        // The edges of January.
        FBill last = v[v.size() - 2];
        last.code = t.prefix + u"EDGE-A"_s;
        last.date = QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59));
        last.audited = true;
        v.push_back(last);
        // EDGE-B is EDGE-A moved to February's first instant, so a January period must include A
        // and exclude B.
        FBill next = last;
        next.code = t.prefix + u"EDGE-B"_s;
        next.date = QDateTime(QDate(2024, 2, 1), QTime(0, 0));
        v.push_back(next);
    }
    return v;
}

} // namespace reporttest
