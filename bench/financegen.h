#pragma once

// Finance bills for the benchmarks: banks, customers and suppliers, and income, expense,
// receipt and payment headers over the two years before today (nine in ten audited), as
// the movement list and the statements read them. Shared by mxbench-gen and bench_finance.
#include "core/bills/billdraft.h"
#include "core/data/database.h"
#include "core/data/money.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlQuery>

namespace benchgen {

using namespace Qt::StringLiterals;

inline void addFinanceBills(mx::Database &db, QRandomGenerator &rng, int count, int banks, int partners)
{
    mx::Transaction tx(db);
    QSqlQuery bank = db.prepare(u"INSERT INTO ZlBank (iID, BankName, BankCode, BankMoney, BankInitMoney) "
                                u"VALUES (:i, :n, :c, 0, 1000)"_s);
    for (int b = 1; b <= banks; ++b)
        db.run(bank, {{u":i"_s, b}, {u":n"_s, u"银行%1"_s.arg(b)}, {u":c"_s, u"6222%1"_s.arg(b, 8, 10, QChar(u'0'))}});
    const QDate first = QDate::currentDate().addYears(-2);
    const int days = int(first.daysTo(QDate::currentDate()));
    const QString tables[] = {u"SRDJ"_s, u"ZCDJ"_s, u"SXSK"_s, u"JHFK"_s};
    const QString men[] = {u"SRMan"_s, u"ZCMan"_s, u"SKMan"_s, u"FKMan"_s};
    std::vector<QSqlQuery> ins;
    for (int t = 0; t < 4; ++t) {
        const bool settle = t >= 2;
        ins.push_back(db.prepare(
            u"INSERT INTO "_s + tables[t] + u" (BillCode, dDate, IsSH, "_s + men[t]
            + u", BankID, BankName, BankCode, "_s + (settle ? u"GetedMoney, UnitCode, TheUnit"_s : u"BillMoney"_s)
            + u") VALUES (:c, :d, :sh, '张三', :b, :bn, :bc, :m"_s + (settle ? u", :u, :un)"_s : u")"_s)));
    }
    for (int i = 0; i < count; ++i) {
        const int t = i % 4;
        const int b = 1 + int(rng.bounded(banks));
        const int p = 1 + int(rng.bounded(partners));
        const QString partner = (t == 2 ? u"C%1"_s : u"S%1"_s).arg(p, 5, 10, QChar(u'0'));
        db.run(ins[size_t(t)], {{u":c"_s, u"%1.F%2"_s.arg(tables[t].left(2)).arg(i, 7, 10, QChar(u'0'))},
                                {u":d"_s, first.addDays(rng.bounded(days)).startOfDay()},
                                {u":sh"_s, rng.bounded(10) != 0},
                                {u":b"_s, b},
                                {u":bn"_s, u"银行%1"_s.arg(b)},
                                {u":bc"_s, u"6222%1"_s.arg(b, 8, 10, QChar(u'0'))},
                                {u":m"_s, mx::Money::fromUnits(qint64(rng.bounded(100, 100000000))).toVariant()},
                                {u":u"_s, partner},
                                {u":un"_s, partner}});
    }
    tx.commit();
}

// `count` audited deliveries of the customer C00001 (already stored), 1,000 each and nothing
// settled yet; returns their codes.
inline std::vector<QString> addDeliveries(mx::Database &db, int count)
{
    std::vector<QString> bills;
    mx::Transaction tx(db);
    QSqlQuery ins = db.prepare(u"INSERT INTO SXCH (BillCode, dDate, IsSH, SXMan, UnitCode, TheUnit, BillMoney, "
                               u"GetedMoney) VALUES (:c, :d, :sh, '张三', 'C00001', '客户1', 1000, 0)"_s);
    for (int i = 0; i < count; ++i) {
        bills.push_back(u"SX.S%1"_s.arg(i, 5, 10, QChar(u'0')));
        db.run(ins, {{u":c"_s, bills.back()}, {u":d"_s, QDate(2024, 1, 1).startOfDay()}, {u":sh"_s, true}});
    }
    tx.commit();
    return bills;
}

// A receipt of C00001 into bank 1 taking 1.25 of each of `bills`, as the entry window holds it.
inline mx::bills::BillDraft settlingReceipt(const QString &code, const std::vector<QString> &bills)
{
    mx::bills::BillDraft d;
    d.BillCode = code;
    d.person = u"张三"_s;
    d.partner = u"C00001)客户1"_s;
    d.bank = u"1)银行1)622200000001"_s;
    for (const QString &b : bills) {
        mx::bills::SettleLine l;
        l.BusBillCode = b;
        l.BillType = u"销售出货单"_s;
        l.BillMoney = l.GetedMoney = l.NotGetMoney = u"0"_s;
        l.ThisGet = u"1.25"_s;
        d.settleLines.push_back(l);
    }
    return d;
}

} // namespace benchgen
