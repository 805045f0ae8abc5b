#pragma once

#include "core/data/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

namespace mx::bills {

// One line of a bill as the entry grid holds it. Numbers stay texts here, exactly as
// typed, so the checks can tell an empty cell from a zero; the service parses them.
struct BillLine {
    int SH = 0;      // column 0, the line number; 0 lets the service number the line
    QString SpCode;  // column 1
    QString SpName;  // column 2
    QString SpKg;    // column 3
    QString SpDw;    // column 4
    QString SpQty;   // column 5 (stock-take: column 7, the difference)
    QString SpPrice; // column 6
    QString SpMoney; // column 7, quantity x price
    QString SpNote;  // column 8
    QString SpPDQty;  // stock-take column 5, the counted quantity
    QString SpSysQty; // stock-take column 6, the book quantity
    QString SpColor;  // kept from a stored line; the windows never type it
    // A line entered in a packing unit: the unit and the count in it (SpQty and SpPrice stay
    // in the base unit). Empty unit: entered in the base unit.
    QString PackDw;
    QString PackQty;
};

// A settlement line of a receipt or payment, texts as the grid holds them.
struct SettleLine {
    int SH = 0;
    QString BusBillCode;                        // column 1
    QString BillType;                           // column 2, "销售出货单"
    QString BillMoney, GetedMoney, NotGetMoney; // columns 3-5 as shown
    QString ThisGet;                            // column 6, negative for returns
    QString GetNote;                            // column 7
};

// A fee line of an income or expense bill.
struct FeeLine {
    int SH = 0;
    QString FeeName;  // column 1
    QString FeeMoney; // column 2
    QString FeeNote;  // column 3
};

// A bill's header values and lines, as an entry window collects them. Keyed items are
// display texts "key)name" as the pick lists show them.
struct BillDraft {
    QString BillCode;
    QDate dDate = QDate::currentDate();
    QString person;       // the person in charge (an employee's name)
    QString partner;      // "CusCode)CusName" or, for department bills, "MainID)ClassName"
    QString warehouse;    // "ID)CKName"; the transfer's destination warehouse
    QString outWarehouse; // the transfer's source warehouse
    QString originalCode; // the partner's own document number ("原始单号")
    QString note;         // the remark edit ("采购备注", "入库说明", "盘点说明", ...)
    QString remark;       // the second remark of other receipts/issues and stock-takes
    QString fpCode;       // invoice number of trading bills
    // Partner details copied when the partner was chosen (FCusAddr, FCusPhone, FCusMan).
    QString partnerAddr, partnerPhone, partnerMan;
    std::vector<BillLine> lines;
    // Finance bills: "iID)BankName)BankCode" and the lines of their model.
    QString bank;
    std::vector<SettleLine> settleLines;
    std::vector<FeeLine> feeLines;
    // The stored bill's RowVersion when it was read or last saved here (0 for a new bill):
    // an edit stores only over that very version.
    qint64 version = 0;
};

// A stored bill's audit and bookkeeping state.
struct BillState {
    bool exists = false;
    bool IsSH = false;
    QString SHMan;
    QString OperMan;
    QDateTime InputDate, LastDate;
    qint64 version = 0; // RowVersion: raised by every saved edit
    Money BillMoney, GetedMoney, NotGetMoney;
};

} // namespace mx::bills
