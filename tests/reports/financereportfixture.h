#pragma once

// A small fixture of business bills, receipts, payments, income and expenses over two
// customers, two suppliers and two bank accounts, stored and audited through the bill
// service (so every balance is what the audits posted), with dates moved afterwards onto
// the edges of January 2024; and the plain arithmetic the finance reports are checked by.
#include "tests/bills/financefixture.h"
#include "tests/support/testaccountset.h"

#include <QDateTime>
#include <map>
#include <vector>

namespace financetest {

using namespace Qt::StringLiterals;
using billtest::m;

struct Settle {
    QString bill; // key of a business bill of the fixture
    const char *amount;
};

struct Entry {
    QString key;   // the fixture's own name, mapped to the stored code
    QString table; // SXCH, SXTH, CKJH, CKTH, SXSK, JHFK, SRDJ, ZCDJ
    QString partner;
    QDateTime when;
    bool audited = true;
    int bank = 0;             // 1 or 2
    const char *amount = "0"; // business bills; income and expenses (one line each)
    std::vector<Settle> settles = {};
    QString man = u"张三"_s;
    QString fee = u"房租"_s;
};

inline QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// In store order: a receipt follows the bills it settles.
inline const std::vector<Entry> &entries()
{
    static const std::vector<Entry> v{
        {u"SX1"_s, u"SXCH"_s, u"C01"_s, at(2023, 12, 20), true, 0, "1000"},
        {u"SX2"_s, u"SXCH"_s, u"C01"_s, at(2024, 1, 10), true, 0, "500.25"},
        {u"ST1"_s, u"SXTH"_s, u"C01"_s, at(2024, 1, 15), true, 0, "200"},
        {u"SX3"_s, u"SXCH"_s, u"C01"_s, at(2024, 1, 31, 23, 59, 59), true, 0, "300"},
        {u"SX4"_s, u"SXCH"_s, u"C01"_s, at(2024, 2, 1), true, 0, "400"},
        {u"SX5"_s, u"SXCH"_s, u"C01"_s, at(2024, 1, 12), false, 0, "999"},
        {u"SX6"_s, u"SXCH"_s, u"C02"_s, at(2024, 1, 11), true, 0, "700"},
        {u"JH1"_s, u"CKJH"_s, u"S01"_s, at(2024, 1, 5), true, 0, "800"},
        {u"TH1"_s, u"CKTH"_s, u"S01"_s, at(2024, 1, 31, 23, 59, 59), true, 0, "100"},
        {u"JH2"_s, u"CKJH"_s, u"S02"_s, at(2023, 11, 30), true, 0, "50"},
        {u"SK1"_s, u"SXSK"_s, u"C01"_s, at(2023, 12, 28), true, 1, "0", {{u"SX1"_s, "600"}}, u"李四"_s},
        {u"SK2"_s, u"SXSK"_s, u"C01"_s, at(2024, 1, 20), true, 2, "0", {{u"SX1"_s, "400"}, {u"ST1"_s, "-200"}}},
        {u"SK3"_s, u"SXSK"_s, u"C01"_s, at(2024, 1, 25), false, 1, "0", {{u"SX2"_s, "100"}}},
        {u"SK4"_s, u"SXSK"_s, u"C02"_s, at(2024, 1, 1), true, 1, "0", {{u"SX6"_s, "700"}}, u"李四"_s},
        {u"FK1"_s, u"JHFK"_s, u"S01"_s, at(2024, 1, 31), true, 1, "0", {{u"JH1"_s, "700.5"}}},
        {u"FK2"_s, u"JHFK"_s, u"S02"_s, at(2024, 2, 1), true, 2, "0", {{u"JH2"_s, "50"}}},
        {u"SR1"_s, u"SRDJ"_s, {}, at(2024, 1, 8), true, 1, "300", {}, u"张三"_s, u"房租"_s},
        {u"SR2"_s, u"SRDJ"_s, {}, at(2024, 1, 9), false, 2, "50", {}, u"李四"_s, u"利息"_s},
        {u"SR3"_s, u"SRDJ"_s, {}, at(2023, 12, 31, 23, 59, 59), true, 2, "80", {}, u"李四"_s, u"利息"_s},
        {u"ZC1"_s, u"ZCDJ"_s, {}, at(2024, 2, 1), true, 1, "120", {}, u"张三"_s, u"水电"_s},
        {u"ZC2"_s, u"ZCDJ"_s, {}, at(2024, 1, 31, 23, 59, 59), true, 2, "80.75", {}, u"李四"_s, u"水电"_s},
        {u"ZC3"_s, u"ZCDJ"_s, {}, at(2024, 1, 1), true, 1, "10", {}, u"张三"_s, u"房租"_s},
    };
    return v;
}

inline QString partnerName(const QString &code)
{
    static const std::map<QString, QString> names{
        {u"C01"_s, u"北方商行"_s}, {u"C02"_s, u"南方商行"_s}, {u"S01"_s, u"东方公司"_s}, {u"S02"_s, u"西山公司"_s}};
    return names.at(code);
}

inline bool inPeriod(const QDateTime &when, const QDate &from, const QDate &to)
{
    return when >= from.startOfDay() && when < to.addDays(1).startOfDay();
}

// The stored fixture: codes by key, the two bank ids, the service.
struct Fixture {
    mx::test::TestAccountSet set;
    std::map<QString, QString> code;
    int bank[3] = {0, 0, 0};
    QString error;

    mx::Database &db() { return set.db(); }
    const Entry &entry(const QString &key) const
    {
        for (const auto &e : entries())
            if (e.key == key)
                return e;
        qFatal("no fixture entry");
    }
    // The entry of a stored code.
    const Entry *byCode(const QString &stored) const
    {
        for (const auto &[k, c] : code)
            if (c == stored)
                return &entry(k);
        return nullptr;
    }
    // What a finance entry moved in its bank (signed as the audit posts it).
    mx::Money bankMoved(const Entry &e) const
    {
        mx::Money sum;
        if (e.table == u"SRDJ"_s || e.table == u"ZCDJ"_s)
            sum = m(e.amount);
        for (const auto &s : e.settles)
            sum += m(s.amount);
        return e.table == u"ZCDJ"_s || e.table == u"JHFK"_s ? -sum : sum;
    }

    bool build()
    {
        if (!set.ok())
            return false;
        set.params().CurUserName = u"审核员"_s;
        mx::Database &d = db();
        const int w = billtest::addWarehouse(d, u"总仓"_s);
        billtest::addGoods(d, u"G1"_s, u"螺丝"_s);
        for (const char *p : {"C01", "C02", "S01", "S02"})
            billtest::addPartner(d, QString::fromLatin1(p), partnerName(QString::fromLatin1(p)));
        bank[1] = billtest::addBank(d, u"工商银行"_s);
        bank[2] = billtest::addBank(d, u"建设银行"_s);
        d.exec(u"UPDATE ZlBank SET BankInitMoney = 1000 WHERE iID = :i"_s, {{u":i"_s, bank[1]}});
        mx::bills::BillService service(d, set.params());
        for (const auto &e : entries()) {
            const auto &type = billtest::billType(e.table);
            mx::bills::BillDraft dr = billtest::draft(type, w);
            if (!e.partner.isEmpty())
                dr.partner = e.partner + u')' + partnerName(e.partner);
            dr.person = e.man;
            if (type.isFinance()) {
                dr.bank = billtest::bankText(bank[e.bank]);
                for (const auto &s : e.settles) {
                    const Entry &bill = entry(s.bill);
                    const auto &billType = billtest::billType(bill.table);
                    const auto *kind = type.settledKind(billType.prefix);
                    dr.settleLines.push_back(
                        billtest::settleLine(code[s.bill], kind->text, QString::fromLatin1(s.amount)));
                }
                if (!type.settles.size()) {
                    mx::bills::FeeLine l;
                    l.FeeName = e.fee;
                    l.FeeMoney = QString::fromLatin1(e.amount);
                    l.FeeNote = e.key;
                    dr.feeLines.push_back(l);
                }
            } else {
                dr.lines = {billtest::goodsLine(u"G1"_s, u"1"_s, QString::fromLatin1(e.amount))};
            }
            mx::Outcome o = service.saveNew(type, dr);
            if (o.ok && e.audited)
                o = service.audit(type, dr.BillCode);
            if (!o.ok) {
                error = e.key + u": "_s + o.text;
                return false;
            }
            code[e.key] = dr.BillCode;
            d.exec(u"UPDATE "_s + e.table + u" SET dDate = :d WHERE BillCode = :c"_s,
                   {{u":d"_s, e.when}, {u":c"_s, dr.BillCode}});
        }
        return true;
    }
};

} // namespace financetest
