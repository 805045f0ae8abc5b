#pragma once

#include "core/bills/billdraft.h"
#include "core/bills/billtype.h"
#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <vector>

namespace mx::bills {

// One header column to write: a bound value or an SQL literal.
struct HeaderValue {
    QString column;
    QVariant value;
    QString literal;
    bool insertOnly = false;
};

// A finance bill's lines as they are stored, and their total.
struct FinanceLines {
    struct Line {
        int SH = 0;
        QString name, kind, note;                         // BusBillCode, BillType, GetNote / FeeName, -, FeeNote
        Money billMoney, getedMoney, notGetMoney, amount; // amount: ThisGet / FeeMoney
    };
    std::vector<Line> lines;
    Money total;
};

// The entry window's checks of receipts, payments, income and expenses after the code and
// the person, in their order.
Outcome checkFinanceInput(const BillType &type, const BillDraft &draft);
// Parses the lines and, for receipts and payments, checks that every business bill named
// exists and belongs to the header's partner. The total is the sum of the lines stored.
Outcome parseFinanceLines(Database &db, const BillType &type, const BillDraft &draft, FinanceLines *out);
std::vector<HeaderValue> financeHeaderValues(const BillType &type, const BillDraft &draft, const Dialect &dialect,
                                             const QString &code, const QString &oper, Money total);
void storeFinanceLines(Database &db, const BillType &type, const QString &code, const FinanceLines &lines);
// Header fields and lines of a stored finance bill into a draft. Throws DbError.
void loadFinance(Database &db, const BillType &type, const QSqlRecord &header, BillDraft *draft);

// The posting hook of finance bills, inside the caller's transaction: each settled business
// bill's GetedMoney, the partner's balance and the bank's BankMoney change by one guarded
// update each, from the stored lines. Any missing, foreign or unaudited target, or a line
// beyond its business bill's open amount, throws DbError and the audit changes nothing.
void postFinance(Database &db, const BillType &type, const QString &code, bool reverse);

} // namespace mx::bills
