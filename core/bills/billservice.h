#pragma once

#include "core/bills/billdraft.h"
#include "core/bills/billtype.h"
#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/data/sysparams.h"

#include <QString>
#include <functional>
#include <optional>

namespace mx::bills {

// Where an audit was started: the entry window and the list window word their refusals
// and failures differently.
enum class AuditOrigin { EntryWindow, ListWindow };

// The moments where another client may act between a look at the bill and the guarded
// write that follows it.
enum class RaceMoment {
    CodeDrawn,     // a new bill's code is drawn, its transaction not yet begun
    BeforeAudit,   // the audit's checks are done, its transaction not yet begun
    BeforeUnaudit, // the un-audit's checks are done, its transaction not yet begun
    FlagFlipped,   // inside the audit's or un-audit's transaction: the flag is flipped (the
                   // bill's row held), the stock not yet posted
};

// Saves, deletes, audits and un-audits stock bills of every type. Each operation is one
// transaction on the data module's connection and reports its result as an Outcome with
// the program's text; nothing here shows a message. The operator's name comes from the
// system parameters at the time of the call (OperMan of saves, SHMan of audits).
class BillService {
public:
    BillService(Database &db, const SysParams &params);

    // A fresh bill code of the type for today, as the entry window shows it before the
    // first save. Empty (with the error in *error) when the numbering failed.
    QString newCode(const BillType &type, QString *error = nullptr);
    // Resets the draft for a new bill with a fresh code; false when numbering failed.
    Outcome newBill(const BillType &type, BillDraft *draft);

    // The entry window's input checks, in their fixed order. A refusal names the control
    // to focus in Outcome::field ("edtCode", "edtEmp", the partner or warehouse control,
    // "strGrid").
    Outcome checkInput(const BillType &type, const BillDraft &draft) const;

    // Stores a new bill under a freshly drawn code (another client saving the same number
    // at the same moment makes it draw the next). On success draft.BillCode holds the code
    // stored.
    Outcome saveNew(const BillType &type, BillDraft &draft);
    // Rewrites the header and all lines of a provisional bill in one transaction. Refused
    // for an audited bill, and for one that another client saved or deleted since the
    // draft's version was read (nothing is stored then). On success draft.version holds the
    // version stored.
    Outcome saveEdit(const BillType &type, BillDraft &draft);
    // Whether the stored bill is still the version a window read: success, or the refusal
    // of a bill changed or deleted by another client since.
    Outcome checkUnchanged(const BillType &type, const QString &code, qint64 version);

    // The list window's refusals before it opens a bill for change or asks about deleting.
    Outcome canEdit(const BillType &type, const QString &code);
    Outcome canDelete(const BillType &type, const QString &code);
    // Deletes header and lines together; refused for an audited bill.
    Outcome remove(const BillType &type, const QString &code);

    // Marks the bill audited and posts its stored lines to StockInfo. A bill is posted
    // once only, also when two clients audit it at the same moment. With the stock blocks
    // of SysSet (IfZeroStock, NoOutStock) a posting they forbid is refused and nothing of
    // the bill changes; the same holds for un-audit.
    // With the version a window read, the audit posts only that very version of the bill
    // (refused as checkUnchanged refuses otherwise).
    Outcome audit(const BillType &type, const QString &code, AuditOrigin origin = AuditOrigin::ListWindow,
                  std::optional<qint64> version = std::nullopt);
    // Takes the posting back from the stored lines. Refused for a bill that a purchase
    // payment or sales receipt names (trading types).
    Outcome unaudit(const BillType &type, const QString &code);

    // A stored bill into a draft (numbers as plain decimal texts) and its state.
    Outcome load(const BillType &type, const QString &code, BillDraft *draft, BillState *state = nullptr);
    // The stored bill's state; exists is false when there is no such bill. Throws DbError.
    BillState state(const BillType &type, const QString &code);

    // Whether a purchase payment line / a sales receipt line names the bill. Throw DbError.
    bool CheckJHFKBill(const QString &billCode);
    bool CheckSXSKBill(const QString &billCode);

    // The stock-take's book quantity of goods in a warehouse. Refused with "该仓库下没有此
    // 商品存在。" when the goods have never been in that warehouse.
    Outcome bookQuantity(int warehouseId, const QString &spCode, Money *quantity);

    // The entry grid's arithmetic: each complete line's amount (quantity x price, shown
    // with the money format) or, for a stock-take, its difference (counted - book, shown
    // with the count format); returns the bill total. Unparsable numbers count as 0; a line
    // whose numbers are too large to compute with gets no result, and a total that cannot
    // be computed is nullopt: no wrapped value is ever shown.
    static std::optional<Money> computeAmounts(const BillType &type, BillDraft &draft, const QString &moneyFormat,
                                               const QString &countFormat);
    // The total of a bill: the sum of the amounts of its complete lines. Throws DbError
    // when the sum overflows.
    static Money total(const BillType &type, const BillDraft &draft);

    // Test seam: runs at each RaceMoment, so a test can put another client's change exactly
    // there. Unset in the program.
    void setRaceHook(std::function<void(RaceMoment, const QString &code)> hook) { m_race = std::move(hook); }

private:
    void race(RaceMoment moment, const QString &code);
    Outcome store(const BillType &type, const BillDraft &draft, const QString &code, bool isNew);
    Outcome postBill(const BillType &type, const QString &code, bool reverse);
    // The refusal when a write guarded by the version a window read found no row: the bill
    // was deleted, audited (auditedText) or saved by another client.
    Outcome lostRace(const BillType &type, const QString &code, const QString &auditedText);
    bool settled(const BillType &type, const QString &code);

    Database &m_db;
    const SysParams &m_params;
    std::function<void(RaceMoment, const QString &)> m_race;
};

} // namespace mx::bills
