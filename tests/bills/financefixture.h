#pragma once

// Small fixtures of the finance bill tests: partners, bank accounts, audited business
// bills and receipt drafts.
#include "billfixture.h"
#include "core/bills/billservice.h"

namespace billtest {

inline void addPartner(mx::Database &db, const QString &code, const QString &name)
{
    db.exec(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES (:c, :n)"_s, {{u":c"_s, code}, {u":n"_s, name}});
}

inline int addBank(mx::Database &db, const QString &name)
{
    db.exec(u"INSERT INTO ZlBank (BankName, BankCode) VALUES (:n, '6222')"_s, {{u":n"_s, name}});
    return db.scalar(u"SELECT iID FROM ZlBank WHERE BankName = :n"_s, {{u":n"_s, name}}).toInt();
}

inline QString bankText(int id)
{
    return QString::number(id) + u")工商银行)6222"_s;
}

inline mx::Money moneyOf(mx::Database &db, const QString &sql, const QVariantMap &params = {})
{
    return mx::Money::fromVariant(db.scalar(sql, params));
}

inline mx::Money settledOf(mx::Database &db, const QString &table, const QString &code)
{
    return moneyOf(db, u"SELECT GetedMoney FROM "_s + table + u" WHERE BillCode = :c"_s, {{u":c"_s, code}});
}

// Saves and audits a one-line business bill of `amount` (quantity 1) of partner S01;
// `settled` is what earlier receipts already settled of it.
inline QString auditedBill(mx::bills::BillService &service, mx::Database &db, const QString &table, int warehouse,
                           const QString &amount, const QString &settled = u"0"_s)
{
    const auto &type = *mx::bills::findBillType(table);
    mx::bills::BillDraft d = draft(type, warehouse);
    d.lines = {goodsLine(u"G1"_s, u"1"_s, amount)};
    if (!service.saveNew(type, d).ok || !service.audit(type, d.BillCode).ok)
        return {};
    mx::Money s;
    mx::Money::parse(settled, &s);
    db.exec(u"UPDATE "_s + table + u" SET GetedMoney = :s WHERE BillCode = :c"_s,
            {{u":s"_s, s.toVariant()}, {u":c"_s, d.BillCode}});
    return d.BillCode;
}

inline mx::bills::SettleLine settleLine(const QString &code, const QString &kind, const QString &thisGet)
{
    mx::bills::SettleLine l;
    l.BusBillCode = code;
    l.BillType = kind;
    l.BillMoney = l.GetedMoney = l.NotGetMoney = u"0"_s; // as shown; the audit reads the bill itself
    l.ThisGet = thisGet;
    return l;
}

// A receipt or payment of partner S01 through bank `bank`.
inline mx::bills::BillDraft settleDraft(const mx::bills::BillType &type, int bank,
                                        std::vector<mx::bills::SettleLine> lines)
{
    mx::bills::BillDraft d;
    d.BillCode = type.prefix + u"new"_s;
    d.dDate = QDate(2024, 3, 20);
    d.person = u"张三"_s;
    d.partner = u"S01)东方公司"_s;
    d.bank = bankText(bank);
    d.note = u"说明"_s;
    d.settleLines = std::move(lines);
    return d;
}

} // namespace billtest
