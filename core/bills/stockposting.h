#pragma once

#include "core/bills/billtype.h"
#include "core/data/database.h"
#include "core/data/money.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace mx::bills {

// What one posting adds to the stock row of a warehouse and goods item.
struct StockDelta {
    int stockId = 0;
    QString SpCode, SpName, SpKg, SpDw;
    Money count;  // SpCount
    Money cosQty; // SpCosQty
    Money money;  // SpMoney
    std::optional<QString> SpColor; // set: the colour is copied into the row as well
};

// A bill line as stored, with the header's warehouses.
struct StoredLine {
    int SH = 0;
    QString SpCode, SpName, SpKg, SpDw, SpColor;
    Money qty;    // SpQty (stock-take: the recorded difference)
    Money amount; // SpMoney (stock-take: 0)
};

struct StoredWarehouses {
    int warehouse = 0;    // CKid; the transfer's destination InCK
    int outWarehouse = 0; // the transfer's source OutCK
};

// The postings of one line for an audit, or their opposite for an un-audit. A transfer
// posts twice: into the destination with its cost basis, out of the source without.
std::vector<StockDelta> lineDeltas(const BillType &type, const StoredWarehouses &wh, const StoredLine &line,
                                   bool reverse);

// A stock row: warehouse and goods code.
using StockKey = std::pair<int, QString>;

// Adds deltas to StockInfo in one atomic upsert (two when some rows also take a colour):
// each row is created when missing and changed in the database itself, never read and
// written back by the client, so concurrent postings to the same row all count. The deltas
// are merged per row first (the last one's names and colour win, as if posted one by one),
// and rows are touched in one fixed order, so two postings that share rows never wait for
// each other crosswise.
class StockPosting {
public:
    explicit StockPosting(Database &db);
    // Returns each row's SpCount after the posting. Throws DbError.
    std::map<StockKey, Money> post(const std::vector<StockDelta> &deltas);

private:
    Database &m_db;
};

// One row of the stock view of the command-line companion.
struct StockRow {
    int stockId = 0;
    QString CKName, SpCode, SpName, SpKg, SpDw;
    Money SpCount, SpCosQty, SpMoney;
    // SpCount in the packing unit asked for, "2箱4瓶" (empty without one or when the goods
    // has no such unit).
    QString packText;
};

// Stock rows, optionally of one warehouse and/or one goods code, ordered by warehouse and
// goods; with a packing unit, each row's count in it as well. Throws DbError.
std::vector<StockRow> stockRows(Database &db, std::optional<int> warehouse, const QString &goodsCode,
                                const QString &packUnit = {});

} // namespace mx::bills
