#pragma once

// What the demo's master data holds, as the bill generator needs it (internal to demodata).
#include "core/data/database.h"
#include "core/data/money.h"

#include <QDate>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <vector>

namespace mx::demo {

struct DemoGoods {
    QString code, name, kg, dw;
    Money price, outPrice;
};

struct DemoPartner {
    QString code, name, addr, phone, man;
    // "CusCode)CusName", as the bill windows' pick lists give it.
    QString keyed() const { return code + u')' + name; }
};

struct DemoWorld {
    std::vector<DemoGoods> goods;
    std::vector<int> traded;       // indexes of the goods that move in bills
    std::vector<int> warehouseIds; // ZlCKInfo.ID
    QStringList warehouseNames;
    std::vector<DemoPartner> suppliers, customers;
    QStringList buyers, sellers, keepers, accountants; // employees by task
    QStringList departments;                           // "MainID)ClassName" of production and use
    QStringList banks;                                 // "iID)BankName)BankCode"
    QStringList incomeFees, expenseFees;

    QString warehouse(int i) const { return QString::number(warehouseIds[size_t(i)]) + u')' + warehouseNames[i]; }
};

// Writes the master data (one transaction) and returns what the bills need. Throws DbError.
DemoWorld writeMasterData(Database &db, QRandomGenerator &rng, const QString &oper, const QDate &anchor);

// Sets the stock limits from the stock the bills left: ordinary limits that most goods
// keep, and a few goods deliberately outside them. Throws DbError.
void writeStockLimits(Database &db, QRandomGenerator &rng, const DemoWorld &world);

} // namespace mx::demo
