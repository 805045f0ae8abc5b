#pragma once

#include "core/data/database.h"
#include "core/data/money.h"
#include "core/data/outcome.h"

#include <QList>
#include <QString>
#include <optional>

// Packing units of a goods item besides its base unit (箱 = 24 瓶, 包 = 10 个). A line of a
// bill may be entered in one of them; what it stores and posts stays in the base unit, the
// unit and the count in it are kept beside for showing and printing.
namespace mx::masterdata {

struct Pack {
    int ID = 0;
    QString SpCode;
    QString PackDw;              // the unit's name, "箱"
    Money PackRate;              // base units in one pack, > 0
    QString PackSN;              // its own bar code, empty when none
    std::optional<Money> PackPrice, PackOutPrice; // purchase and sale price per pack
};

// A packing unit as the goods dialog collects it: texts as typed (trimmed by the service).
struct PackInput {
    int ID = 0; // 0 adds a unit, else edits that one
    QString SpCode;
    QString PackDw, PackRate, PackSN, PackPrice, PackOutPrice;
};

// The packing units of a goods item, smallest factor first. Throws DbError.
QList<Pack> packsOf(Database &db, const QString &spCode);
// The packing units of several goods at once (one statement), by goods code. Throws DbError.
QHash<QString, QList<Pack>> packsOfGoods(Database &db, const QStringList &spCodes);

// Checks and stores a packing unit in one transaction; the refusal names the field at fault
// (edtPackDw, edtPackRate, edtPackSN, edtPackPrice, edtPackOutPrice). A bar code may belong
// to one goods or one pack only. A unit used on stored bills keeps its name and factor (the
// lines stored with it would no longer agree with it). On success *id holds its ID.
Outcome savePack(Database &db, const PackInput &in, int *id = nullptr);

// Deletes a packing unit no bill line uses; refuses naming the first bill that does.
Outcome deletePack(Database &db, int id);

// The packing unit whose own bar code is `barcode`; false when none. Throws DbError.
bool packByBarcode(Database &db, const QString &barcode, Pack *out);

// The bill code of a stored line entered in unit `packDw` of goods `spCode`, empty when
// none. Throws DbError.
QString billUsingPack(Database &db, const QString &spCode, const QString &packDw);

// A line's quantity as viewed and printed: "2箱(48瓶)" for a line entered in a pack, the
// base quantity alone otherwise. Numbers in the count format (plain when it is empty),
// exact when the format would round them.
QString packQuantityText(Money packCount, const QString &packDw, Money qty, const QString &baseDw,
                         const QString &countFormat);

// A base quantity as whole packs and the rest in the base unit: 52 at 24 a 箱 is "2箱4瓶",
// 48 "2箱", 4 "4瓶", -52 "-2箱4瓶". A factor that is not positive gives an empty text.
QString packsAndRest(Money qty, Money rate, const QString &packDw, const QString &baseDw);

// Quantities shown in a chosen packing unit beside the base unit (the stock view, the reports,
// the command line): a statement selects the unit's factor for each row's goods with
// packRateSql, and packShown turns the row's base quantity into packs and rest with it.
// The SQL of the factor of the unit bound as `unitParam` for the goods in `codeColumn`, NULL
// where that goods has no such unit.
QString packRateSql(const QString &codeColumn, const QString &unitParam);
// The base quantity in that unit as packsAndRest gives it; empty when `rate` is NULL.
QString packShown(Money qty, const QVariant &rate, const QString &packDw, const QString &baseDw);

// The base-unit quantity and price of `count` packs of `rate` at `packPrice` a pack: the
// quantity exact, the price rounded to four decimals (the line's amount stays count x pack
// price). False when a result is beyond the input limit.
bool packToBase(Money count, Money packPrice, Money rate, Money *qty, Money *price);

namespace texts {
inline const QString PackUnitMissing = QStringLiteral("包装单位不能为空。");
inline const QString PackUnitIsBase = QStringLiteral("包装单位不能与计量单位“%1”相同。");
inline const QString PackUnitTaken = QStringLiteral("该商品已有包装单位“%1”。");
inline const QString PackRateBad = QStringLiteral("换算数量必须是大于 0 的数字（1%1 含多少%2），请重新输入。");
inline const QString PackGoodsMissing = QStringLiteral("商品“%1”不存在，不能添加包装单位。");
inline const QString PackMissing = QStringLiteral("该包装单位已被其他用户删除。");
inline const QString PackBarcodeOfGoods = QStringLiteral("条码“%1”已是商品“%2 %3”的条码，不能重复使用。");
inline const QString PackBarcodeOfPack = QStringLiteral("条码“%1”已是商品“%2”的包装单位“%3”的条码，不能重复使用。");
inline const QString PackInUseChange =
    QStringLiteral("包装单位“%1”已用在单据 %2 中，不能修改它的名称和换算数量（可以修改条码和价格）。");
inline const QString PackInUseDelete = QStringLiteral("包装单位“%1”已用在单据 %2 中，不能删除。");
inline const QString LinePackUnknown = QStringLiteral("第%1行：商品“%2”没有包装单位“%3”，请重新选择单位。");
} // namespace texts

} // namespace mx::masterdata
