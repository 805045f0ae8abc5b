#pragma once

#include "core/bills/billlookups.h"
#include "core/data/database.h"
#include "core/data/money.h"
#include "core/data/outcome.h"
#include "core/masterdata/pickers.h"

#include <QString>
#include <optional>
#include <vector>

// The look-ups of the floor app: the same registers, pickers and scan rules as the bill
// windows, in short lists a phone can show.
namespace mx::bills {

inline constexpr int FloorListLimit = 50;

struct CodeName {
    QString code;
    QString name;
    QString parent; // classes: the parent class's code, empty at the top
};

// The warehouses, by ID (the code a phone sends). Throws DbError.
std::vector<CodeName> floorWarehouses(Database &db);
// The warehouse of a code, or none. Throws DbError.
std::optional<CodeName> floorWarehouse(Database &db, const QString &code);
// Partners in use whose code or name holds `key`, of one side of the trade when the
// register has a class for it, at most FloorListLimit. Throws DbError.
std::vector<CodeName> floorPartners(Database &db, masterdata::PartnerSide side, const QString &key);
// The partner in use with this code, or none. Throws DbError.
std::optional<CodeName> floorPartner(Database &db, const QString &code);
// The goods classes, parents first. Throws DbError.
std::vector<CodeName> floorGoodsClasses(Database &db);

// A goods item as the phone shows it.
struct FloorGoods {
    QString code, name, spec, colour, unit, barcode;
    Money purchasePrice, salePrice;
    std::optional<Money> stockMin, stockMax;
    int classId = 0;
};
// Goods in use whose code, name, specification or bar code holds `key`, at most
// FloorListLimit, by code. Throws DbError.
std::vector<FloorGoods> floorGoodsSearch(Database &db, const QString &key);

struct FloorStock {
    QString warehouse, name;
    Money qty;
};
struct FloorScan {
    FloorGoods goods;
    QString packUnit; // set when a packing unit's own bar code was scanned
    Money packFactor;
    std::vector<FloorStock> stock; // per warehouse, or of the one asked for
};
// What a scanned or typed code names, by the bill windows' scan rules and texts (unknown,
// stopped, ambiguous), with its stock. A DbError comes back as an error outcome.
Outcome floorScan(Database &db, const QString &code, std::optional<int> warehouse, FloorScan *out);

} // namespace mx::bills
