/*
 * Test helpers that write warehouses, goods and stock rows straight into the database with SQL,
 * read stock back, and build bill lines and drafts in memory. Stock is written with setStock and
 * read with stock, both keyed by warehouse ID and goods code, so a test can set the stock before a
 * bill runs and compare it afterwards. goodsLine, takeLine and draft give filled-in values that a
 * bill service can save.
 */
#pragma once

// Small fixtures of the bill tests: warehouses, goods, stock rows and drafts.
#include "core/bills/billdraft.h"
#include "core/bills/billtype.h"
#include "core/data/database.h"
#include "core/data/helpers.h"
#include "core/data/money.h"

#include <QSqlQuery>
#include <QString>

namespace billtest {

using namespace Qt::StringLiterals;

// The parse result is not checked, so a malformed literal gives whatever parse leaves in a default
// Money.
inline mx::Money m(const char *text)
{
    mx::Money v;
    mx::Money::parse(QString::fromLatin1(text), &v);
    return v;
}

// The bill type of a code ("CKJH"); the tests name only codes that exist.
inline const mx::bills::BillType &billType(const QString &code)
{
    return *mx::bills::findBillType(code);
}

inline int addWarehouse(mx::Database &db, const QString &name)
{
    // The new ID is read back by name, so two warehouses with one name would make the returned ID
    // ambiguous.
    db.exec(u"INSERT INTO ZlCKInfo (CKName) VALUES (:n)"_s, {{u":n"_s, name}});
    return db.scalar(u"SELECT ID FROM ZlCKInfo WHERE CKName = :n"_s, {{u":n"_s, name}}).toInt();
}

inline void addGoods(mx::Database &db, const QString &code, const QString &name)
{
    db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState) VALUES (:c, :n, 'K', '个', '启用')"_s,
            {{u":c"_s, code}, {u":n"_s, name}});
}

struct Stock {
    bool exists = false;
    mx::Money count, cosQty, money;
    bool operator==(const Stock &o) const
    {
        return exists == o.exists && count == o.count && cosQty == o.cosQty && money == o.money;
    }
};

inline Stock stock(mx::Database &db, int warehouse, const QString &code)
{
    QSqlQuery q = db.exec(u"SELECT SpCount, SpCosQty, SpMoney FROM StockInfo WHERE StockID = :i AND SpCode = :c"_s,
                          {{u":i"_s, warehouse}, {u":c"_s, code}});
    Stock s;
    // With no row, exists stays false and all three amounts keep their default Money, so a missing
    // row and a row of zeros compare unequal.
    if (q.next()) {
        s.exists = true;
        s.count = mx::Money::fromVariant(q.value(0));
        s.cosQty = mx::Money::fromVariant(q.value(1));
        s.money = mx::Money::fromVariant(q.value(2));
    }
    return s;
}

inline void setStock(mx::Database &db, int warehouse, const QString &code, mx::Money count, mx::Money cosQty,
                     mx::Money money)
{
    // The delete comes first, so each warehouse and code keeps one stock row however often this is
    // called.
    db.exec(u"DELETE FROM StockInfo WHERE StockID = :i AND SpCode = :c"_s, {{u":i"_s, warehouse}, {u":c"_s, code}});
    db.exec(u"INSERT INTO StockInfo (StockID, SpCode, SpName, SpCount, SpCosQty, SpMoney) VALUES (:i, :c, :c2, :a, :b, :d)"_s,
            {{u":i"_s, warehouse}, {u":c"_s, code}, {u":c2"_s, code}, {u":a"_s, count.toVariant()},
             {u":b"_s, cosQty.toVariant()}, {u":d"_s, money.toVariant()}});
}

inline mx::bills::BillLine goodsLine(const QString &code, const QString &qty, const QString &price,
                                     const QString &amount = {})
{
    mx::bills::BillLine l;
    l.SpCode = code;
    l.SpName = u"货品"_s + code;
    l.SpKg = u"K"_s;
    l.SpDw = u"个"_s;
    l.SpQty = qty;
    l.SpPrice = price;
    mx::Money q, p;
    mx::Money::parse(qty, &q);
    mx::Money::parse(price, &p);
    // Only the null default computes the amount; an explicit empty string is kept. For example,
    // qty "2" and price "1.5" give 3, written with 4 decimals.
    l.SpMoney = amount.isNull() ? (q * p).toString(4) : amount;
    return l;
}

inline mx::bills::BillLine takeLine(const QString &code, const QString &counted, const QString &book)
{
    mx::bills::BillLine l;
    l.SpCode = code;
    l.SpName = u"货品"_s + code;
    l.SpPDQty = counted;
    l.SpSysQty = book;
    mx::Money c, b;
    mx::Money::parse(counted, &c);
    mx::Money::parse(book, &b);
    // The quantity is the difference, so counted "8" against book "10" gives -2 with 4 decimals.
    l.SpQty = (c - b).toString(4);
    return l;
}

// A complete draft of the type into warehouse `into` (transfer: from `from`).
inline mx::bills::BillDraft draft(const mx::bills::BillType &type, int into, int from = 0)
{
    mx::bills::BillDraft d;
    d.BillCode = type.prefix + u"new"_s;
    d.dDate = QDate(2024, 3, 15);
    d.person = u"张三"_s;
    // The partner text depends on the type's partner kind; types with no partner leave it empty.
    if (type.partner == mx::bills::PartnerKind::Department)
        d.partner = u"7)生产部"_s;
    else if (type.partner != mx::bills::PartnerKind::None)
        d.partner = u"S01)东方公司"_s;
    d.warehouse = mx::DisplayText(into, u"仓库"_s);
    // Only transfer types get a source warehouse.
    if (type.isTransfer())
        d.outWarehouse = mx::DisplayText(from, u"源仓"_s);
    d.note = u"说明"_s;
    return d;
}

} // namespace billtest
