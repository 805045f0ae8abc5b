#pragma once

#include "core/bills/billtype.h"
#include "core/data/database.h"
#include "core/data/money.h"
#include "core/data/outcome.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <map>

namespace mx::bills {

// A business bill as a settlement line shows it: its kind and its amount, settled amount
// and open amount as they stand now, negated for returns.
struct BusinessBill {
    QString code;
    QString kindText; // "销售出货单"
    Money billMoney, getedMoney, notGetMoney;
};

// The business bill of a code for a receipt or payment line. `*fits` is false when the
// code's first letters name no kind the type settles (nothing to fill); a code that fits
// but names no stored bill is refused.
Outcome businessBill(Database &db, const BillType &type, const QString &code, BusinessBill *out, bool *fits);
// The business bills of many codes at once, one statement per table whatever their number
// (the lines of a stored receipt): the codes that fit a kind and name a stored bill, by
// code. Throws DbError.
std::map<QString, BusinessBill> businessBills(Database &db, const BillType &type, const QStringList &codes);

// The open-bill chooser's statement: the partner's audited business bills whose amount
// differs from their settled amount, returns negated. `chooserKind` "OUT" lists sales
// deliveries and returns, "IN" purchase receipts and returns; any other kind gives an
// empty statement (nothing to list).
QString openBillsSql(Database &db, const QString &chooserKind, const QString &partnerCode, QVariantMap *params);

// Whether the fee register holds an item of this name. Throws DbError.
bool feeItemExists(Database &db, const QString &feeName);

} // namespace mx::bills
