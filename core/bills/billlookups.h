#pragma once

#include "core/data/database.h"
#include "core/data/money.h"
#include "core/data/outcome.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mx::bills {

// The goods fields a bill line takes from the goods register.
struct GoodsForLine {
    QString SpCode, SpName, SpKg, SpDw, SpNote, SpSN, SpState;
    Money SpPrice;    // purchase price
    Money SpOutPrice; // sale price
    // Set when a packing unit's own bar code was scanned: the line is entered in that unit.
    QString PackDw;
    Money PackRate;
    std::optional<Money> PackPrice, PackOutPrice;
};

// The default price of a new line by the line family ("JH", "TH", "RK", "DB": purchase
// price; "SX", "ST", "CK": sale price); false for any other family (nothing is written).
// For goods in a packing unit (PackDw set): the price per pack, the pack's own or else its
// content at the base price.
bool defaultLinePrice(const GoodsForLine &goods, const QString &lineFamily, Money *price);

// The goods of a code, whatever its state. Refused with a warning when there is none.
Outcome goodsByCode(Database &db, const QString &spCode, GoodsForLine *out);

// The goods a scanned or typed text names: a barcode (SpSN) or a goods code, or the bar code
// of one of its packing units (then PackDw and the pack's factor and prices are set). A code
// match wins over a barcode match; a barcode shared by several goods is refused, as are
// unknown and stopped goods. Nothing is changed anywhere.
Outcome goodsForScan(Database &db, const QString &text, GoodsForLine *out);

// The warehouses as the bills' lists show them: "ID)CKName", in ID order.
QStringList warehouseItems(Database &db);
// The departments (employee classes): "MainID)ClassName", in MainID order.
QStringList departmentItems(Database &db);
// The bank accounts as the finance windows show them: "iID)BankName)BankCode", in iID order.
QStringList bankItems(Database &db);
// The fee item names, in the register's order.
QStringList feeItems(Database &db);

// A partner's address, telephone and contact person (trimmed), copied into a trading bill's
// header when the partner is chosen. False when there is no such partner.
struct PartnerDetails {
    QString addr, phone, man;
};
bool partnerDetails(Database &db, const QString &cusCode, PartnerDetails *out);

namespace texts {
inline const QString ScanUnknown = QStringLiteral("没有找到条码或编码为“%1”的商品，请检查后重新扫描。");
inline const QString ScanStopped = QStringLiteral("商品“%1 %2”已停用，不能录入单据。");
inline const QString ScanAmbiguous = QStringLiteral("条码“%1”对应多个商品，请改用商品编码录入。");
} // namespace texts

} // namespace mx::bills
