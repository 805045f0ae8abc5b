#pragma once

// A purchase receipt of `lines` lines for the benchmarks: goods B000001, B000002, … (the
// codes bench_remote stores as goods), amounts computed as the entry window does.
#include "core/bills/billservice.h"

#include <QString>

namespace benchreceipt {

using namespace Qt::StringLiterals;

inline mx::bills::BillDraft bigReceipt(const QString &code, int lines, int warehouse)
{
    mx::bills::BillDraft d;
    d.BillCode = code;
    d.person = u"张三"_s;
    d.partner = u"S01)东方公司"_s;
    d.warehouse = QString::number(warehouse) + u")总仓"_s;
    for (int i = 1; i <= lines; ++i) {
        mx::bills::BillLine l;
        l.SH = i;
        l.SpCode = u"B%1"_s.arg(i, 6, 10, QChar(u'0'));
        l.SpName = u"货品"_s + QString::number(i);
        l.SpKg = u"规格"_s;
        l.SpDw = u"个"_s;
        l.SpQty = QString::number(i % 7 + 1) + u".5"_s;
        l.SpPrice = u"1.25"_s;
        d.lines.push_back(l);
    }
    mx::bills::BillService::computeAmounts(*mx::bills::findBillType(u"CKJH"_s), d, u"0.0000"_s, u"0.00"_s);
    return d;
}

} // namespace benchreceipt
