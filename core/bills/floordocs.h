#pragma once

#include "core/bills/billdraft.h"
#include "core/bills/floorkinds.h"
#include "core/bills/floorlookups.h"
#include "core/data/database.h"
#include "core/data/money.h"
#include "core/data/sysparams.h"

#include <QString>
#include <optional>
#include <vector>

// Documents made on the phone: each is an ordinary draft bill (a purchase receipt, a sales
// delivery or a stock-take) that the desktop lists, edits, audits and deletes. A phone names
// a document and each batch of scans with ids of its own; the account set keeps both
// (FloorDoc, FloorBatch), written in the transaction that stores the bill, so a request
// repeated because its answer was lost changes nothing.
namespace mx::bills {

// How a request ended, as the phone is told (the HTTP status of each).
enum class FloorStatus {
    Ok = 200,
    BadInput = 400,
    NoRight = 403,
    NotFound = 404,
    Conflict = 409, // audited or changed meanwhile, stock refused the audit
    Gone = 410,     // the desktop deleted the bill
    Unavailable = 503,
};

struct FloorResult {
    FloorStatus status = FloorStatus::Ok;
    QString text;
    bool ok() const { return status == FloorStatus::Ok; }
};

struct FloorDocInput {
    QString docId; // lower-case UUID
    QString kind;  // "receive", "issue", "count"
    QString warehouse;
    QString partner;    // receive and issue
    QString goodsClass; // count, optional: one class (and those below it) of the warehouse
    QString note;
};

struct FloorScanInput {
    QString goods; // the goods code (or a bar code the bills' scan rules know)
    QString qty;   // a decimal text
    QString unit;  // a packing unit's name, empty: the base unit
};

struct FloorDocLine {
    QString goods, name, spec, unit;
    Money qty;       // in the base unit; a stock-take: the counted quantity
    QString packUnit;
    Money packQty;
    std::optional<Money> stock; // receive and issue: the warehouse's stock now
    std::optional<Money> book;  // count: the book quantity
};

struct FloorDocState {
    QString docId, kind, billCode;
    bool audited = false;
    bool applied = true; // false: the request had been applied before and changed nothing
    CodeName warehouse;
    std::optional<CodeName> partner;
    std::vector<FloorDocLine> lines;
    QStringList warnings; // the desktop's oversell warning, one per line below zero
    QString message;      // the audit's success text
};

class FloorDocs {
public:
    // The operator of `params` (CurUserCode, CurUserName) makes and fills the documents.
    FloorDocs(Database &db, SysParams &params);

    FloorResult create(const FloorDocInput &in, FloorDocState *state);
    FloorResult applyBatch(const QString &docId, const QString &batchId, const std::vector<FloorScanInput> &scans,
                           FloorDocState *state);
    FloorResult state(const QString &docId, FloorDocState *state);
    FloorResult audit(const QString &docId, FloorDocState *state);

private:
    struct Doc;
    FloorResult readDoc(const QString &docId, Doc *doc);
    FloorResult right(const QString &name);
    FloorResult fill(const Doc &doc, FloorDocState *state);
    FloorResult addScans(const Doc &doc, const std::vector<FloorScanInput> &scans, BillDraft *draft);

    Database &m_db;
    SysParams &m_params;
};

} // namespace mx::bills
